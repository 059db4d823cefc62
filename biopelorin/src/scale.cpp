/*
 * Samples every fifth frame row and column out of four and writes each image row reversed.
 */
#include "scale.h"

#include "exposure.h"

namespace pelorin {

// Worked: row 287 maps to 358 and column 351 to 438, both inside the 360 x 440 frame.
static_assert(frameRowOf(kImageHeight - 1) < kFrameHeight);
static_assert(frameColumnOf(kImageWidth - 1) < kFrameWidth);

void scaleAndMirror(const std::uint8_t *raw, std::uint8_t *image)
{
    for (int r = 0; r < kImageHeight; ++r) {
        const std::uint8_t *src = raw + frameRowOf(r) * kFrameWidth;
        std::uint8_t *dst = image + r * kImageWidth;
        for (int c = 0; c < kImageWidth; ++c)
            dst[kImageWidth - 1 - c] = src[frameColumnOf(c)];
    }
}

} // namespace pelorin
