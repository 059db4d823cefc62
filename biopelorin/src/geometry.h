// The image every stage of the library hands out or takes in: 8-bit grey,
// row after row, no padding.
#pragma once

namespace pelorin {

inline constexpr int kImageWidth = 352;
inline constexpr int kImageHeight = 288;
inline constexpr int kImageSize = kImageWidth * kImageHeight; // 101,376

} // namespace pelorin
