#include "extract/enhance.h"

#include <cstring>

#include "extract/tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELORIN_WIDE_VECTORS 1
#endif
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

// The kernel of every foreground block, or null where the block is not
// filtered.
template <class Filter>
void forEachBlock(const std::uint8_t *blocks, const std::uint8_t *orientation, const std::uint8_t *period,
                  std::int32_t *filtered, Filter filter)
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
            filter(bl * 4, bp * 4, t.kernels[orientation[b] / 4][p - kPeriodMin]);
        }
    }
}

#if defined(PELORIN_WIDE_VECTORS)
// The four pixels of a block line against one kernel with 16-lane
// multiply-adds: one kernel line load serves the four pixels, and the four
// sums are folded together.
__attribute__((target("avx2"))) void filterBlockWide(const std::int16_t *image, int line, int pos,
                                                     const std::int16_t *kernel, std::int32_t *filtered)
{
    for (int l = line; l < line + 4; ++l) {
        const std::int16_t *origin = image + (l - 7) * kWorkStride + (pos - 7);
        __m256i acc0 = _mm256_setzero_si256(), acc1 = acc0, acc2 = acc0, acc3 = acc0;
        // Unrolled whole, gcc regroups the 60 products into a tree of sums
        // that holds them all at once and spills them to the stack; five
        // kernel lines at a time keep every product in a register.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 5
#endif
        for (int i = 0; i < kKernelSize; ++i) {
            const __m256i k = _mm256_load_si256(reinterpret_cast<const __m256i *>(kernel + i * kKernelStride));
            const std::int16_t *src = origin + i * kWorkStride;
            acc0 = _mm256_add_epi32(acc0, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src)), k));
            acc1 = _mm256_add_epi32(acc1, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 1)), k));
            acc2 = _mm256_add_epi32(acc2, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 2)), k));
            acc3 = _mm256_add_epi32(acc3, _mm256_madd_epi16(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(src + 3)), k));
        }
        // Lanes of acc0..acc3 to one sum each: pairwise adds, then the two
        // halves.
        const __m256i h = _mm256_hadd_epi32(_mm256_hadd_epi32(acc0, acc1), _mm256_hadd_epi32(acc2, acc3));
        const __m128i sums = _mm_add_epi32(_mm256_castsi256_si128(h), _mm256_extracti128_si256(h, 1));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(filtered + l * kWorkStride + pos), sums);
    }
}

__attribute__((target("avx2"))) void enhanceWide(const std::int16_t *image, const std::uint8_t *blocks,
                                                 const std::uint8_t *orientation, const std::uint8_t *period,
                                                 std::int32_t *filtered)
{
    forEachBlock(blocks, orientation, period, filtered, [&](int line, int pos, const std::int16_t *kernel) {
        filterBlockWide(image, line, pos, kernel, filtered);
    });
}

bool wideVectors()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}
#else
bool wideVectors() { return false; }
#endif

} // namespace

void enhanceRidgesBaseline(const std::int16_t *image, const std::uint8_t *blocks, const std::uint8_t *orientation,
                           const std::uint8_t *period, std::int32_t *filtered)
{
    forEachBlock(blocks, orientation, period, filtered, [&](int line, int pos, const std::int16_t *kernel) {
        for (int l = line; l < line + 4; ++l)
            for (int q = pos; q < pos + 4; ++q)
                filtered[l * kWorkStride + q] = convolve(image + (l - 7) * kWorkStride + (q - 7), kernel);
    });
}

bool enhanceUsesWideVectors() { return wideVectors(); }

void enhanceRidges(const std::int16_t *image, const std::uint8_t *blocks,
                   const std::uint8_t *orientation, const std::uint8_t *period,
                   std::int32_t *filtered)
{
#if defined(PELORIN_WIDE_VECTORS)
    if (wideVectors()) {
        enhanceWide(image, blocks, orientation, period, filtered);
        return;
    }
#endif
    enhanceRidgesBaseline(image, blocks, orientation, period, filtered);
}

} // namespace pelorin
