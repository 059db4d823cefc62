// The encoder on arbitrary small images and settings, and the decoder on
// what it wrote: every encoding must decode to an image of the same size.
#include <wsq/wsq.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    const int width = 1 + data[0] % 96, height = 1 + data[1] % 96;
    const std::uint8_t mode = data[2], level = data[3];
    data += 4;
    size -= 4;
    suite::GreyImage img{width, height, std::vector<std::uint8_t>(std::size_t(width) * std::size_t(height))};
    for (std::size_t i = 0; i < img.pixels.size(); ++i)
        img.pixels[i] = size ? data[i % size] : std::uint8_t(i);
    std::optional<std::string> bytes;
    if (mode & 1)
        bytes = wsq::encode(img, wsq::byQuality(0.01 * (1 + level)));
    else
        bytes = wsq::encode(img, wsq::byBitRate(0.05 * (1 + level)));
    if (!bytes)
        std::abort();
    const auto back = wsq::decode(*bytes);
    if (!back || back->width != width || back->height != height)
        std::abort();
    return 0;
}
