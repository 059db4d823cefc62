// Turns a raw 440 x 360 sensor frame into the library's 352 x 288 image:
// nearest-neighbour scaling by 0.8, then each row mirrored.
#pragma once

#include <cstdint>

namespace pelorin {

inline constexpr int kFrameWidth = 440;
inline constexpr int kFrameHeight = 360;
inline constexpr int kFrameSize = kFrameWidth * kFrameHeight; // 158,400

// Raw frame row or column sampled for an image row or column.
constexpr int frameRowOf(int imageRow) { return imageRow * 10 / 8; }
constexpr int frameColumnOf(int imageColumn) { return imageColumn * 10 / 8; }

// raw: kFrameSize bytes; image: kImageSize bytes.
void scaleAndMirror(const std::uint8_t *raw, std::uint8_t *image);

} // namespace pelorin
