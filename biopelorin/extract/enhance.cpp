#include "extract/enhance.h"

#include <cstring>

#include "extract/tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace pelorin {

namespace {

// One filtered value: 15 kernel lines of 16 coefficients against the 15
// image lines around the pixel, 16-bit products summed into 32 bits.
inline std::int32_t convolve(const std::int16_t *origin, const std::int16_t *kernel)
{
#if defined(__SSE2__)
    __m128i acc = _mm_setzero_si128();
    for (int i = 0; i < kKernelSize; ++i) {
        const std::int16_t *src = origin + i * kWorkStride;
        const std::int16_t *k = kernel + i * kKernelStride;
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + 8));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(a, _mm_load_si128(reinterpret_cast<const __m128i *>(k))));
        acc = _mm_add_epi32(acc, _mm_madd_epi16(b, _mm_load_si128(reinterpret_cast<const __m128i *>(k + 8))));
    }
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0x4E));
    acc = _mm_add_epi32(acc, _mm_shuffle_epi32(acc, 0xB1));
    return _mm_cvtsi128_si32(acc);
#elif defined(__ARM_NEON)
    int32x4_t acc = vdupq_n_s32(0);
    for (int i = 0; i < kKernelSize; ++i) {
        const std::int16_t *src = origin + i * kWorkStride;
        const std::int16_t *k = kernel + i * kKernelStride;
        for (int h = 0; h < 16; h += 4)
            acc = vmlal_s16(acc, vld1_s16(src + h), vld1_s16(k + h));
    }
    return vaddvq_s32(acc);
#else
    // Portable form: four independent accumulators, which compilers turn
    // into packed multiply-adds where the target has them.
    std::int32_t lane[4] = {0, 0, 0, 0};
    for (int i = 0; i < kKernelSize; ++i) {
        const std::int16_t *src = origin + i * kWorkStride;
        const std::int16_t *k = kernel + i * kKernelStride;
        for (int h = 0; h < 16; h += 4)
            for (int l = 0; l < 4; ++l)
                lane[l] += std::int32_t(src[h + l]) * std::int32_t(k[h + l]);
    }
    return lane[0] + lane[1] + lane[2] + lane[3];
#endif
}

} // namespace

void enhanceRidges(const std::int16_t *image, const std::uint8_t *blocks,
                   const std::uint8_t *orientation, const std::uint8_t *period,
                   std::int32_t *filtered)
{
    const AlgorithmTables &t = algorithmTables();
    std::memset(filtered, 0, sizeof(std::int32_t) * kWorkPixels);
    // Foreground blocks lie inside the margins, so the 15 x 15 window of any
    // of their pixels stays inside the working image.
    for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl) {
        for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp) {
            const int b = bl * kBlockStride + bp;
            if (blocks[b] == kBackground)
                continue;
            const int p = period[(bl / 4) * kTileStride + bp / 4];
            if (p < kPeriodMin || p > kPeriodMax)
                continue;
            const std::int16_t *kernel = t.kernels[orientation[b] / 4][p - kPeriodMin];
            for (int l = bl * 4; l < bl * 4 + 4; ++l)
                for (int q = bp * 4; q < bp * 4 + 4; ++q)
                    filtered[l * kWorkStride + q] = convolve(image + (l - 7) * kWorkStride + (q - 7), kernel);
        }
    }
}

} // namespace pelorin
