#include "deskmimic/biometrics.h"

#include "biopelorin.h"

#include <vector>

namespace deskmimic {

int PelorinMatcher::compare404(const std::uint8_t *stored, const std::uint8_t *received)
{
    return CompareFt404vs404(stored, received);
}

int PelorinMatcher::compare9052(const std::uint8_t *stored, const std::uint8_t *received)
{
    return CompareFt9052vs9052(stored, received);
}

int PelorinSensor::deviceStatus()
{
    return GetDeviceStatus();
}

int PelorinSensor::usbMode()
{
    return IsOperatingUsbMode();
}

int PelorinSensor::open()
{
    return OpenPelorinDevice();
}

int PelorinSensor::close()
{
    return ClosePelorinDevice();
}

int PelorinSensor::image(std::uint8_t *frame)
{
    return GetPelorinImage(frame);
}

int PelorinSensor::enroll(const std::uint8_t *a, const std::uint8_t *b, const std::uint8_t *c, std::uint8_t *fused)
{
    std::vector<std::uint8_t> f1(kFeatureBytes), f2(kFeatureBytes), f3(kFeatureBytes);
    return Enroll_SingleTemplate(a, b, c, f1.data(), f2.data(), f3.data(), fused);
}

} // namespace deskmimic
