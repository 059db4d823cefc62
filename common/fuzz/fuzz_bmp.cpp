// Any bytes: the bitmap reader answers or refuses without reading out of
// bounds, and what it reads writes back to a bitmap it reads again alike.
#include "suite/bmp.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    std::string_view bytes(reinterpret_cast<const char *>(data), size);
    auto bmp = suite::parseBmp8(bytes);
    if (!bmp)
        return 0;
    if (bmp->image.pixels.size() > (1u << 22))
        return 0;
    auto again = suite::encodeBmp8(bmp->image, bmp->palette);
    if (!again)
        std::abort();
    auto back = suite::parseBmp8(*again);
    if (!back || back->image.pixels != bmp->image.pixels || back->palette != bmp->palette)
        std::abort();
    return 0;
}
