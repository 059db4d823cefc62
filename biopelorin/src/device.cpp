/*
 * Keeps the optional replacement back end; while it is null, every caller gets the socket back
 * end.
 */
#include "device.h"

namespace pelorin {

namespace {
DeviceBackend *g_backend = nullptr;
}

DeviceBackend &deviceBackend()
{
    return g_backend ? *g_backend : socketBackend();
}

void setDeviceBackend(DeviceBackend *backend)
{
    g_backend = backend;
}

} // namespace pelorin
