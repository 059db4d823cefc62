// Ridge enhancement: oriented band-pass filtering with the kernel bank.
#pragma once

#include <cstdint>

namespace pelorin {

// Working-image geometry: the image transposed (one line per image column)
// with a 16-pixel margin on every side.
inline constexpr int kMargin = 16;
inline constexpr int kWorkLines = 384;   // image columns + margins
inline constexpr int kWorkStride = 320;  // image rows + margins
inline constexpr int kWorkPixels = kWorkLines * kWorkStride;
inline constexpr int kBlockLines = kWorkLines / 4;   // 96 blocks of 4 x 4
inline constexpr int kBlockStride = kWorkStride / 4; // 80
inline constexpr int kTileLines = kWorkLines / 16;   // 24 tiles of 16 x 16
inline constexpr int kTileStride = kWorkStride / 16; // 20
inline constexpr std::uint8_t kBackground = 255;

// Filters every pixel of the foreground blocks whose tile has a period of 4
// to 16 with the kernel of its block orientation and tile period; all other
// pixels become 0. image holds 16-bit grey values with the margins.
void enhanceRidges(const std::int16_t *image, const std::uint8_t *blocks,
                   const std::uint8_t *orientation, const std::uint8_t *period,
                   std::int32_t *filtered);

// The same filtering with only the vectors every processor of the build's
// architecture has (SSE2 on x86-64, NEON on ARM, plain loops elsewhere).
// enhanceRidges uses 16-lane vectors (AVX2) where the processor has them;
// both give the same values.
void enhanceRidgesBaseline(const std::int16_t *image, const std::uint8_t *blocks,
                           const std::uint8_t *orientation, const std::uint8_t *period,
                           std::int32_t *filtered);
bool enhanceUsesWideVectors();

} // namespace pelorin
