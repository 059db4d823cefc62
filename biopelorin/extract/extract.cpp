// The extraction pipeline: load, median, contrast stretch, segmentation,
// local normalisation, orientation, ridge period, ridge enhancement,
// binarisation, clean-up, end-point detection on the ridge and valley
// skeletons, candidate filtering, merge, padding and template building.
#include "extract/extract.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

#include "extract/enhance.h"
#include "extract/tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELORIN_WIDE_VECTORS 1
#endif
#endif

// A function compiled twice, for AVX2 and for any processor of the family,
// the one to run chosen when the library loads (where the platform's
// loader can choose: x86 with ELF); elsewhere compiled once.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__ELF__)
#define PELORIN_ALSO_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define PELORIN_ALSO_AVX2
#endif

namespace pelorin {

namespace {

// Skeleton images: the binary images turned back to image orientation, 384
// bytes a line (image columns plus margins), 321 lines.
constexpr int kSkStride = 384;
constexpr int kSkLines = 321;
constexpr int kSkPixels = kSkStride * kSkLines;

// Offsets of the 8 neighbours in a skeleton image, bit order of the tables.
constexpr int kNeighbourOffset[8] = {1, -kSkStride + 1, -kSkStride, -kSkStride - 1,
                                     -1, kSkStride - 1, kSkStride, kSkStride + 1};

// Every buffer is written whole by the stage that fills it before anything
// reads it, so a Work is not cleared when it is made.
struct Work {
    std::uint8_t image[kWorkPixels];
    std::int16_t image16[kWorkPixels];
    std::uint8_t blocks[kBlockLines * kBlockStride];
    std::uint8_t orientation[kBlockLines * kBlockStride];
    std::uint16_t coherence[kBlockLines * kBlockStride]; // 0..1000
    std::uint8_t period[kTileLines * kTileStride];
    std::int32_t filtered[kWorkPixels];
    std::uint8_t binary[kWorkPixels];
    std::uint8_t ridge[kSkPixels];
    std::uint8_t valley[kSkPixels];
    std::uint8_t scratch[kSkPixels];
    double noise;   // deviation of the sensor's pixel noise, grey levels of the stretched image
    bool smoothed;  // the image was smoothed against that noise
    // The white sides a narrower image was centred on (dropFrameStrips):
    // side 0 left, 1 right, 2 top, 3 bottom; the white reaches offset +
    // slope * (row or column along the side) pixels in from it.
    struct WhiteSide {
        int side;
        double offset, slope;
    };
    WhiteSide whiteSides[4];
    int whiteSideCount;
};

struct Candidate {
    int index;      // position in a skeleton image
    int direction;  // degrees 0..359, -1 before it is known
    bool alive;
};

#if defined(__SSE2__)
// Four bytes from any address into the low lane of a register.
inline __m128i load32(const std::uint8_t *at)
{
    std::int32_t v;
    std::memcpy(&v, at, sizeof v);
    return _mm_cvtsi32_si128(v);
}
#endif

// ---- noise ----------------------------------------------------------------

// The deviation of the sensor's pixel noise in the loaded image, from the
// response to the 3 x 3 mask [1 -2 1] x [1 -2 1], which cancels every grey
// ramp and nearly cancels ridges as wide as a print's (a ridge period of
// 9 pixels leaves about a twentieth of its contrast), while white noise of
// deviation s gives a deviation of 6 s. The median of the absolute
// responses (0.6745 deviations for normal noise) is taken, so that the
// sharp edges of a print's ridges do not count; every other line is
// enough.
// This stage and a few others (the image load, median, stretch,
// orientation, the period profile and the thinning) are compiled twice and
// chosen when the library loads: with AVX2 the compiler's own vector loops
// take lanes twice as wide, and the three-operand instructions spare
// register copies. Integer sums give the same in any order, and no float
// operation is fused or reordered (AVX2 alone, no FMA), so both give the
// same values.
PELORIN_ALSO_AVX2 double noiseDeviation(const Work &w)
{
    // Four partial histograms, so that runs of equal responses (most are
    // small) do not wait on one counter.
    std::array<std::array<int, 1021>, 4> partial{};
    int count = 0;
    for (int l = kMargin + 1; l < kWorkLines - kMargin - 1; l += 2) {
        const std::uint8_t *a = w.image + (l - 1) * kWorkStride, *b = a + kWorkStride, *c = b + kWorkStride;
        int p = kMargin + 1;
#if defined(__SSE2__)
        // Sixteen responses at once in 16 bits (they lie within +-16 x 255),
        // their absolute values limited to the histogram's top and counted
        // one by one.
        const __m128i zero = _mm_setzero_si128(), top = _mm_set1_epi16(1020);
        alignas(16) std::int16_t bins[16];
        // The responses at p..p+15; those from `from` on are counted.
        auto sixteen = [&](int at, int from) {
            __m128i lo[3], hi[3];
            const std::uint8_t *rows[3] = {a, b, c};
            for (int k = 0; k < 3; ++k) {
                const __m128i left = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[k] + at - 1));
                const __m128i mid = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[k] + at));
                const __m128i right = _mm_loadu_si128(reinterpret_cast<const __m128i *>(rows[k] + at + 1));
                const __m128i m0 = _mm_unpacklo_epi8(mid, zero), m1 = _mm_unpackhi_epi8(mid, zero);
                lo[k] = _mm_sub_epi16(_mm_add_epi16(_mm_unpacklo_epi8(left, zero), _mm_unpacklo_epi8(right, zero)),
                                      _mm_add_epi16(m0, m0));
                hi[k] = _mm_sub_epi16(_mm_add_epi16(_mm_unpackhi_epi8(left, zero), _mm_unpackhi_epi8(right, zero)),
                                      _mm_add_epi16(m1, m1));
            }
            __m128i r0 = _mm_sub_epi16(_mm_add_epi16(lo[0], lo[2]), _mm_add_epi16(lo[1], lo[1]));
            __m128i r1 = _mm_sub_epi16(_mm_add_epi16(hi[0], hi[2]), _mm_add_epi16(hi[1], hi[1]));
            r0 = _mm_min_epi16(_mm_max_epi16(r0, _mm_sub_epi16(zero, r0)), top);
            r1 = _mm_min_epi16(_mm_max_epi16(r1, _mm_sub_epi16(zero, r1)), top);
            _mm_store_si128(reinterpret_cast<__m128i *>(bins), r0);
            _mm_store_si128(reinterpret_cast<__m128i *>(bins + 8), r1);
            for (int k = from; k < 16; ++k)
                ++partial[std::size_t(k & 3)][std::size_t(bins[k])];
        };
        constexpr int kEnd = kWorkStride - kMargin - 1;
        for (; p + 16 <= kEnd; p += 16)
            sixteen(p, 0);
        // The rest of the line as the last sixteen, overlapping the ones
        // before.
        if (p < kEnd) {
            sixteen(kEnd - 16, 16 - (kEnd - p));
            p = kEnd;
        }
#endif
        for (; p < kWorkStride - kMargin - 1; ++p) {
            const int r = (a[p - 1] - 2 * a[p] + a[p + 1]) - 2 * (b[p - 1] - 2 * b[p] + b[p + 1]) +
                          (c[p - 1] - 2 * c[p] + c[p + 1]);
            ++partial[0][std::size_t(std::min(std::abs(r), 1020))]; // only the lower half is looked at
        }
        count += kWorkStride - 2 * kMargin - 2;
    }
    std::array<int, 1021> histogram;
    for (std::size_t v = 0; v < histogram.size(); ++v)
        histogram[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    int median = 0;
    for (int sum = 0; median < 1020; ++median) {
        sum += histogram[std::size_t(median)];
        if (2 * sum > count)
            break;
    }
    return double(median) / (6 * 0.6745);
}

// ---- 1. load -------------------------------------------------------------

#if defined(__SSE2__)
// A square of 8 x 8 bytes turned with byte interleaves: the eight lines of
// 8 bytes from source, stride apart, as four registers holding the turned
// lines two by two (the low half the even one).
void turnSquare(const std::uint8_t *source, int stride, __m128i (&turned)[4])
{
    __m128i a[8];
    for (int j = 0; j < 8; ++j)
        a[j] = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(source + j * stride));
    const __m128i b0 = _mm_unpacklo_epi8(a[0], a[1]), b1 = _mm_unpacklo_epi8(a[2], a[3]);
    const __m128i b2 = _mm_unpacklo_epi8(a[4], a[5]), b3 = _mm_unpacklo_epi8(a[6], a[7]);
    const __m128i c0 = _mm_unpacklo_epi16(b0, b1), c1 = _mm_unpackhi_epi16(b0, b1);
    const __m128i c2 = _mm_unpacklo_epi16(b2, b3), c3 = _mm_unpackhi_epi16(b2, b3);
    turned[0] = _mm_unpacklo_epi32(c0, c2);
    turned[1] = _mm_unpackhi_epi32(c0, c2);
    turned[2] = _mm_unpacklo_epi32(c1, c3);
    turned[3] = _mm_unpackhi_epi32(c1, c3);
}
#endif

PELORIN_ALSO_AVX2 void load(const std::uint8_t *image, Work &w)
{
    // Only the margins are cleared; the image covers the rest.
    std::memset(w.image, 0, kMargin * kWorkStride);
    std::memset(w.image + (kWorkLines - kMargin) * kWorkStride, 0, kMargin * kWorkStride);
    for (int l = kMargin; l < kWorkLines - kMargin; ++l) {
        std::memset(w.image + l * kWorkStride, 0, kMargin);
        std::memset(w.image + l * kWorkStride + kWorkStride - kMargin, 0, kMargin);
    }
    static_assert(kWorkLines - 2 * kMargin == kImageWidth && kWorkStride - 2 * kMargin == kImageHeight);
#if defined(__SSE2__)
    static_assert(kImageHeight % 8 == 0 && kImageWidth % 8 == 0);
    for (int r = 0; r < kImageHeight; r += 8)
        for (int c = 0; c < kImageWidth; c += 8) {
            __m128i turned[4];
            turnSquare(image + r * kImageWidth + c, kImageWidth, turned);
            for (int k = 0; k < 4; ++k) {
                std::uint8_t *to = w.image + (c + 2 * k + kMargin) * kWorkStride + r + kMargin;
                _mm_storel_epi64(reinterpret_cast<__m128i *>(to), turned[k]);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(to + kWorkStride), _mm_unpackhi_epi64(turned[k], turned[k]));
            }
        }
#else
    for (int r = 0; r < kImageHeight; ++r)
        for (int c = 0; c < kImageWidth; ++c)
            w.image[(c + kMargin) * kWorkStride + r + kMargin] = image[r * kImageWidth + c];
#endif
}

// ---- 2. median of a pixel, its next along the line and the next line ------

PELORIN_ALSO_AVX2 void median(Work &w)
{
    for (int l = kMargin; l < kWorkLines - kMargin; ++l) {
        std::uint8_t *line = w.image + l * kWorkStride;
        int p = kMargin;
#if defined(__SSE2__)
        // Sixteen pixels at a time: each reads its next along the line
        // before that one is replaced (the next sixteen are loaded after
        // these are stored, and the first of them was read unchanged).
        for (; p + 16 <= kWorkStride - kMargin; p += 16) {
            auto at = [](const std::uint8_t *a) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(a)); };
            const __m128i a = at(line + p), b = at(line + p + 1), c = at(line + p + kWorkStride);
            _mm_storeu_si128(reinterpret_cast<__m128i *>(line + p),
                             _mm_max_epu8(_mm_min_epu8(a, b), _mm_min_epu8(_mm_max_epu8(a, b), c)));
        }
#endif
        for (; p < kWorkStride - kMargin; ++p) {
            const int a = line[p], b = line[p + 1], c = line[p + kWorkStride];
            line[p] = std::uint8_t(std::max(std::min(a, b), std::min(std::max(a, b), c)));
        }
    }
}

// ---- 3. contrast stretch -------------------------------------------------

constexpr int kMinStretchLevels = 128;

// Whether the inner ends of runs of one grey level from an image side lie
// on a straight line: on all but a twentieth of the rows (or columns) the
// run is there, and nine in ten of its ends lie within 2 pixels of the line
// fitted to them (fitted twice more to the ends within 4, so that a few
// rows where the print touches the frame do not tilt it).
bool straightEdge(const std::array<int, kImageWidth> &runs, int n, double *offset = nullptr, double *slope = nullptr)
{
    if (std::count(runs.begin(), runs.begin() + n, 0) > n / 20)
        return false;
    double a = 0, b = 0;
    std::array<bool, kImageWidth> used;
    std::fill(used.begin(), used.begin() + n, true);
    for (int round = 0; round < 3; ++round) {
        double m = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (int i = 0; i < n; ++i)
            if (used[std::size_t(i)]) {
                m += 1;
                sx += i;
                sy += runs[std::size_t(i)];
                sxx += double(i) * i;
                sxy += double(i) * runs[std::size_t(i)];
            }
        if (m < n / 2)
            return false;
        const double d = m * sxx - sx * sx;
        b = d > 0 ? (m * sxy - sx * sy) / d : 0;
        a = (sy - b * sx) / m;
        for (int i = 0; i < n; ++i)
            used[std::size_t(i)] = std::abs(runs[std::size_t(i)] - (a + b * i)) <= 4;
    }
    int near = 0;
    for (int i = 0; i < n; ++i)
        near += std::abs(runs[std::size_t(i)] - (a + b * i)) <= 2;
    if (offset)
        *offset = a;
    if (slope)
        *slope = b;
    return 10 * near >= 9 * n;
}

// The runs of grey `level` from one of the image's sides (0 left, 1 right,
// 2 top, 3 bottom), one per row (left and right) or column (top and
// bottom), each at most a quarter of the image across; false when one
// reaches that far. Returns the number of runs in `count`.
bool runsFromSide(const Work &w, int level, int side, std::array<int, kImageWidth> &runs, int &count)
{
    if (side < 2) {
        // Along a row: the working image is turned, a row is one position
        // on every line.
        const int first = side == 0 ? kMargin : kWorkLines - kMargin - 1, step = side == 0 ? 1 : -1;
        count = kImageHeight;
        for (int r = 0; r < kImageHeight; ++r) {
            const std::uint8_t *p = w.image + first * kWorkStride + kMargin + r;
            int k = 0;
            while (k < kImageWidth / 4 && p[k * step * kWorkStride] == level)
                ++k;
            runs[std::size_t(r)] = k;
            if (k == kImageWidth / 4)
                return false;
        }
        return true;
    }
    const int first = side == 2 ? kMargin : kWorkStride - kMargin - 1, step = side == 2 ? 1 : -1;
    count = kImageWidth;
    for (int c = 0; c < kImageWidth; ++c) {
        const std::uint8_t *p = w.image + (kMargin + c) * kWorkStride + first;
        int k = 0;
        while (k < kImageHeight / 4 && p[k * step] == level)
            ++k;
        runs[std::size_t(c)] = k;
        if (k == kImageHeight / 4)
            return false;
    }
    return true;
}

// Whether the pixels of grey `level` form a frame along one of the image's
// sides: on every row (or column) a run of that level from the side,
// narrower than a quarter of the image, ending on a straight edge (upright
// or slanted). A sensor's frame or a border put around a narrower print
// does; a flat background does not (it reaches across the image beside
// whatever lies on it), nor the bright surround of a print (it ends on the
// print's ragged outline).
bool frameAlongASide(const Work &w, int level)
{
    std::array<int, kImageWidth> runs{};
    int n = 0;
    for (int side = 0; side < 4; ++side)
        if (runsFromSide(w, level, side, runs, n) && straightEdge(runs, n))
            return true;
    return false;
}

PELORIN_ALSO_AVX2 void stretch(Work &w)
{
    // Four partial histograms, so that runs of equal grey values do not wait
    // on one counter.
    std::array<std::array<int, 256>, 4> partial{};
    for (int l = kMargin; l < kWorkLines - kMargin; ++l) {
        const std::uint8_t *line = w.image + l * kWorkStride;
        static_assert((kWorkStride - 2 * kMargin) % 4 == 0);
        for (int p = kMargin; p < kWorkStride - kMargin; p += 4) {
            ++partial[0][line[p]];
            ++partial[1][line[p + 1]];
            ++partial[2][line[p + 2]];
            ++partial[3][line[p + 3]];
        }
    }
    std::array<int, 256> histogram{};
    for (std::size_t v = 0; v < 256; ++v)
        histogram[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
    int low = 0, sum = 0;
    for (low = 0; low < 255; ++low) {
        sum += histogram[std::size_t(low)];
        if (sum > 29702)
            break;
    }
    // The bright point is taken below the top level: pixels at 255 are
    // saturated, the sensor's frame or a border added around a narrower
    // print, not ridges or valleys. Counted in, a white border wider than
    // the bright quantile puts that point at 255 and leaves a print on a
    // grey background in the lower half of the range, too flat for the
    // segmentation to find.
    // Noise spreads a saturated area over the levels below 255 (by about
    // three deviations), and its pixels there would be taken for the
    // print's brightest: such pixels within two of a saturated one along
    // the line count as saturated too.
    std::array<int, 256> bright = histogram;
    const int spread = 255 - int(std::ceil(3 * w.noise));
    if (histogram[255] && spread < 255)
        for (int l = kMargin; l < kWorkLines - kMargin; ++l) {
            const std::uint8_t *line = w.image + l * kWorkStride;
            for (int p = kMargin; p < kWorkStride - kMargin; ++p) {
                if (line[p] == 255 || line[p] < spread || !(line[p - 2] == 255 || line[p - 1] == 255 || line[p + 1] == 255 ||
                                        line[p + 2] == 255))
                    continue;
                --bright[line[p]];
            }
        }
    // A lowered gain (a sensor of lower contrast) leaves the frame below 255,
    // one level above everything else, where it would become the bright
    // point and leave the print's valleys in the middle of the range. The
    // image's top level counts as saturated when it holds at least a
    // hundredth of the image and forms a frame along a side; a flat
    // background of one level does not, nor a sensor that saturates its
    // bright surround a level below 255 (its valleys reach that level too).
    int top = 254;
    while (top > 0 && histogram[std::size_t(top)] == 0)
        --top;
    if (!histogram[255] && histogram[std::size_t(top)] >= kImageSize / 100 && frameAlongASide(w, top))
        bright[std::size_t(top)] = 0;
    int high = 254;
    sum = 0;
    for (high = 254; high > 0; --high) {
        sum += bright[std::size_t(high)];
        if (sum > 5067)
            break;
    }
    // A light print on a bright background puts most pixels above the dark
    // quantile, and the stretch would flatten the print (ridges and valleys
    // alike) to black. When the two points leave less than half the grey
    // range between them, the low end is taken at the darkest percent of the
    // image instead.
    if (high - low - 1 < kMinStretchLevels) {
        sum = 0;
        for (low = 0; low < 255; ++low) {
            sum += histogram[std::size_t(low)];
            if (sum > kImageSize / 100)
                break;
        }
        low = std::max(0, low - 2);
    }
    w.noise *= 255.0 / double(high - low - 1);
    std::array<std::uint8_t, 256> map{};
    for (int v = 0; v < 256; ++v) {
        if (v <= low + 1)
            map[std::size_t(v)] = 0;
        else if (v >= high)
            map[std::size_t(v)] = 255;
        else
            map[std::size_t(v)] = std::uint8_t(255 * (v - low - 1) / (high - low - 1));
    }
    for (int l = kMargin; l < kWorkLines - kMargin; ++l)
        for (int p = kMargin; p < kWorkStride - kMargin; ++p)
            w.image[l * kWorkStride + p] = map[w.image[l * kWorkStride + p]];
}

// ---- 4. segmentation -------------------------------------------------------

constexpr int kHalfLines = kImageWidth / 2; // 176
constexpr int kHalfStride = kImageHeight / 2;   // 144

constexpr int kMaskMajority = 12;

void cleanMask(std::uint8_t *blocks)
{
    // Smooth the outline: a block is foreground when at least 12 of the 25
    // blocks of its 5 x 5 neighbourhood are (not quite half: an outline
    // left ragged by dry or blotched skin is kept rather than eaten away).
    // The counts are sums of five column counts, each of five blocks.
    std::array<std::uint8_t, kBlockLines * kBlockStride> copy{};
#if !defined(__SSE2__)
    std::array<int, kBlockStride> column{};
#endif
    for (int pass = 0; pass < 2; ++pass) {
        for (int b = 0; b < kBlockLines * kBlockStride; ++b)
            copy[std::size_t(b)] = blocks[b] != kBackground;
#if defined(__SSE2__)
        // Sixteen blocks at a time in bytes (column counts at most 5, sums
        // at most 25); the last sixteen of a span overlap the ones before.
        static_assert(kBlockStride - 4 >= 16 && kBlockStride - 8 >= 16);
        std::array<std::uint8_t, kBlockStride> columns{};
        auto load = [](const std::uint8_t *at) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at)); };
        for (int bl = 4; bl < kBlockLines - 4; ++bl) {
            const std::uint8_t *c = copy.data() + (bl - 2) * kBlockStride;
            auto sumColumns = [&](int bp) {
                const __m128i sum = _mm_add_epi8(
                    _mm_add_epi8(_mm_add_epi8(load(c + bp), load(c + kBlockStride + bp)),
                                 _mm_add_epi8(load(c + 2 * kBlockStride + bp), load(c + 3 * kBlockStride + bp))),
                    load(c + 4 * kBlockStride + bp));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(columns.data() + bp), sum);
            };
            for (int bp = 2; bp + 16 <= kBlockStride - 2; bp += 16)
                sumColumns(bp);
            sumColumns(kBlockStride - 2 - 16);
            const std::uint8_t *k = columns.data();
            auto majority = [&](int bp) {
                const __m128i fg = _mm_add_epi8(_mm_add_epi8(_mm_add_epi8(load(k + bp - 2), load(k + bp - 1)),
                                                             _mm_add_epi8(load(k + bp), load(k + bp + 1))),
                                                load(k + bp + 2));
                _mm_storeu_si128(reinterpret_cast<__m128i *>(blocks + bl * kBlockStride + bp),
                                 _mm_andnot_si128(_mm_cmpgt_epi8(fg, _mm_set1_epi8(kMaskMajority - 1)),
                                                  _mm_set1_epi8(char(kBackground))));
            };
            for (int bp = 4; bp + 16 <= kBlockStride - 4; bp += 16)
                majority(bp);
            majority(kBlockStride - 4 - 16);
        }
#else
        for (int bl = 4; bl < kBlockLines - 4; ++bl) {
            for (int bp = 2; bp < kBlockStride - 2; ++bp) {
                const std::uint8_t *c = copy.data() + (bl - 2) * kBlockStride + bp;
                column[std::size_t(bp)] = c[0] + c[kBlockStride] + c[2 * kBlockStride] + c[3 * kBlockStride] +
                                          c[4 * kBlockStride];
            }
            for (int bp = 4; bp < kBlockStride - 4; ++bp) {
                const int fg = column[std::size_t(bp - 2)] + column[std::size_t(bp - 1)] + column[std::size_t(bp)] +
                               column[std::size_t(bp + 1)] + column[std::size_t(bp + 2)];
                blocks[bl * kBlockStride + bp] = fg >= kMaskMajority ? 0 : kBackground;
            }
        }
#endif
    }
    // Label the connected parts: holes (background not reaching the map's
    // edge) are filled; foreground parts much smaller than the largest one
    // (a dark image border, a smudge) are removed.
    // Blocks on the map's edge: only there are the neighbours checked
    // against the map's bounds.
    static constexpr auto onEdge = [] {
        std::array<bool, kBlockLines * kBlockStride> edge{};
        for (int b = 0; b < kBlockLines * kBlockStride; ++b) {
            const int bl = b / kBlockStride, bp = b % kBlockStride;
            edge[std::size_t(b)] = bl == 0 || bp == 0 || bl == kBlockLines - 1 || bp == kBlockStride - 1;
        }
        return edge;
    }();
    std::array<int, kBlockLines * kBlockStride> label{};
    std::array<int, kBlockLines * kBlockStride> stack; // written before it is read
    std::vector<int> sizes(1, 0);
    std::vector<std::uint8_t> foreground(1, 0), edges(1, 0);
    for (int start = 0; start < kBlockLines * kBlockStride; ++start) {
        if (label[std::size_t(start)])
            continue;
        const bool fg = blocks[start] != kBackground;
        const int id = int(sizes.size());
        int top = 0, size = 0;
        bool edge = false;
        stack[std::size_t(top++)] = start;
        label[std::size_t(start)] = id;
        while (top) {
            const int b = stack[std::size_t(--top)];
            ++size;
            auto visit = [&](int nb) {
                if (label[std::size_t(nb)] || (blocks[nb] != kBackground) != fg)
                    return;
                label[std::size_t(nb)] = id;
                stack[std::size_t(top++)] = nb;
            };
            if (!onEdge[std::size_t(b)]) {
                visit(b - kBlockStride);
                visit(b + kBlockStride);
                visit(b - 1);
                visit(b + 1);
                continue;
            }
            edge = true;
            const int bl = b / kBlockStride, bp = b % kBlockStride;
            if (bl > 0)
                visit(b - kBlockStride);
            if (bl < kBlockLines - 1)
                visit(b + kBlockStride);
            if (bp > 0)
                visit(b - 1);
            if (bp < kBlockStride - 1)
                visit(b + 1);
        }
        sizes.push_back(size);
        foreground.push_back(fg);
        edges.push_back(edge);
    }
    int largest = 0;
    for (std::size_t id = 1; id < sizes.size(); ++id)
        if (foreground[id])
            largest = std::max(largest, sizes[id]);
    const int minimum = std::max(48, largest / 6);
    for (int b = 0; b < kBlockLines * kBlockStride; ++b) {
        const auto id = std::size_t(label[std::size_t(b)]);
        if (foreground[id] && sizes[id] < minimum)
            blocks[b] = kBackground;
        else if (!foreground[id] && !edges[id])
            blocks[b] = 0;
    }
}

constexpr int kRelativeSegmentation = 10;
constexpr int kLowestSegmentation = 8;

// A block must carry more gradient energy than noise alone gives its
// window: the window sums 9 x 9 half-scale pixels, each the mean of four
// pixels, whose differences to the right and downwards add up to s^2 of
// noise of deviation s. Ridges give windows many times that.
constexpr double kNoiseMargin = 1.0;
// An image is noisy when noise alone gives a window more than an eighth of
// the energy of the print's strongest blocks (no print of the shared sets
// comes above a thirtieth).
constexpr double kNoisyShare = 8;

// A 3 x 3 mean over the image (its border pixels take the mean of their
// neighbours inside), which leaves a third of the noise's deviation.
void smoothNoise(Work &w)
{
    std::vector<std::uint8_t> copy(w.image, w.image + kWorkPixels);
    for (int l = kMargin; l < kWorkLines - kMargin; ++l)
        for (int p = kMargin; p < kWorkStride - kMargin; ++p) {
            int sum = 0, n = 0;
            for (int dl = -1; dl <= 1; ++dl)
                for (int dp = -1; dp <= 1; ++dp) {
                    const int ll = l + dl, pp = p + dp;
                    if (ll < kMargin || pp < kMargin || ll >= kWorkLines - kMargin || pp >= kWorkStride - kMargin)
                        continue;
                    sum += copy[std::size_t(ll * kWorkStride + pp)];
                    ++n;
                }
            w.image[l * kWorkStride + p] = std::uint8_t((sum + n / 2) / n);
        }
    w.noise /= 3;
    w.smoothed = true;
}

// A background darker than the valleys (a dark or grey surround) carries
// the gradient energy of its step to the print into the blocks beyond the
// outline, which are then foreground; the band-pass filter makes a ridge
// of the flat dark band there, every ridge of the outline runs into it, and
// the border probes do not reach the row of false bifurcations it leaves.
// Blocks at the mask's edge whose 12 x 12 pixels are flat (a deviation
// below 10 grey levels, or three noise deviations) and darker than half the
// print's mean grey are peeled off, three rounds at most (the reach of the
// step's energy); flat dark parts inside the print (wide ridges, a dark
// core) are out of reach.
constexpr double kDarkOutlineShare = 0.5;
constexpr double kFlatDeviation = 10;
constexpr int kDarkOutlineRounds = 3;

void peelDarkOutline(Work &w)
{
    // Summed in integers (exact, as the sum in floating point was: it
    // stays far below 2^53).
    std::int64_t sum = 0;
    int n = 0;
    for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl)
        for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp)
            if (w.blocks[bl * kBlockStride + bp] != kBackground) {
                const std::uint8_t *q = w.image + bl * 4 * kWorkStride + bp * 4;
#if defined(__SSE2__)
                const __m128i v = _mm_unpacklo_epi64(_mm_unpacklo_epi32(load32(q), load32(q + kWorkStride)),
                                                     _mm_unpacklo_epi32(load32(q + 2 * kWorkStride),
                                                                        load32(q + 3 * kWorkStride)));
                const __m128i t = _mm_sad_epu8(v, _mm_setzero_si128());
                sum += _mm_cvtsi128_si32(t) + _mm_cvtsi128_si32(_mm_srli_si128(t, 8));
#else
                for (int l = 0; l < 4; ++l, q += kWorkStride)
                    sum += q[0] + q[1] + q[2] + q[3];
#endif
                n += 16;
            }
    if (!n)
        return;
    const double printMean = double(sum) / n;
    const double flat = std::max(kFlatDeviation, 3 * w.noise);
    // Whether a block is flat and dark, worked out for the blocks the
    // peeling reaches only, and once: a block found otherwise stays so.
    std::array<bool, kBlockLines * kBlockStride> kept{};
    auto darkAndFlat = [&](int bl, int bp) {
        if (kept[std::size_t(bl * kBlockStride + bp)])
            return false;
        int s = 0, q = 0;
#if defined(__SSE2__)
        // Twelve pixels of a line in one register (the top four bytes
        // zero): their sum by one sum of absolute differences, their squares
        // by multiply-adds.
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = zero, squares = zero;
        for (int l = bl * 4 - 4; l < bl * 4 + 8; ++l) {
            const std::uint8_t *at = w.image + l * kWorkStride + bp * 4 - 4;
            const __m128i v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(at)), load32(at + 8));
            sums = _mm_add_epi64(sums, _mm_sad_epu8(v, zero));
            const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
            squares = _mm_add_epi32(squares, _mm_add_epi32(_mm_madd_epi16(lo, lo), _mm_madd_epi16(hi, hi)));
        }
        s = _mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8));
        squares = _mm_add_epi32(squares, _mm_srli_si128(squares, 8));
        q = _mm_cvtsi128_si32(_mm_add_epi32(squares, _mm_srli_si128(squares, 4)));
#else
        for (int l = bl * 4 - 4; l < bl * 4 + 8; ++l)
            for (int p = bp * 4 - 4; p < bp * 4 + 8; ++p) {
                const int v = w.image[l * kWorkStride + p];
                s += v;
                q += v * v;
            }
#endif
        const double mean = s / 144.0, deviation = std::sqrt(std::max(0.0, q / 144.0 - mean * mean));
        const bool drop = deviation < flat && mean < printMean * kDarkOutlineShare;
        kept[std::size_t(bl * kBlockStride + bp)] = !drop;
        return drop;
    };
    std::vector<int> drop;
    for (int round = 0; round < kDarkOutlineRounds; ++round) {
        drop.clear();
        for (int bl = 1; bl < kBlockLines - 1; ++bl)
            for (int bp = 1; bp < kBlockStride - 1; ++bp) {
                const int b = bl * kBlockStride + bp;
                if (w.blocks[b] == kBackground)
                    continue;
                if ((w.blocks[b - 1] == kBackground || w.blocks[b + 1] == kBackground ||
                     w.blocks[b - kBlockStride] == kBackground || w.blocks[b + kBlockStride] == kBackground) &&
                    darkAndFlat(bl, bp))
                    drop.push_back(b);
            }
        if (drop.empty())
            break;
        for (int b : drop)
            w.blocks[b] = kBackground;
    }
}

// A frame of its own grey inside the image (a platen's edge against a
// darker or lighter surround, not saturated): its straight step to the
// platen carries gradient energy into the blocks along it, which become a
// strip of foreground where the band-pass filter makes ridges of the step,
// and the print's ridges ending near it give false minutiae at the same
// place in every impression, which impostors share. Along each side where
// the pixels of the side's own grey form a frame (a run from the side on
// every row or column, narrower than a quarter of the image, its inner
// ends on a straight line), the blocks within kFrameReach pixels of the
// frame's inner edge are background. A saturated frame (255 after the
// stretch) keeps its blocks: its flat white is no foreground of its own,
// and the print's blocks along it are print. But where it runs straight
// along the image's side it is the white a narrower image was centred on,
// and the ridges that reach it end there only because the sensor's window
// does; such a side is noted for the border probes (borderFilter), which
// the mask's 4-pixel blocks would otherwise let reach a few pixels into
// the white. A slanted white edge is a platen's side inside the sensor's
// view and is left alone.
constexpr int kFrameReach = 16;
// A line or two of one grey along a side (a dead column of the sensor) is
// no platen's edge.
constexpr double kFrameLeast = 3;
// At most this many pixels in per pixel along the side: upright.
constexpr double kWhiteSideSlope = 0.02;

// A point of the image (column c, row r) as seen from one of its sides (0
// left, 1 right, 2 top, 3 bottom): how far along the side and how far in.
struct FromSide {
    double along, across;
};
FromSide fromSide(int side, double c, double r)
{
    return {side < 2 ? r : c, side == 0   ? c
                              : side == 1 ? kImageWidth - 1 - c
                              : side == 2 ? r
                                          : kImageHeight - 1 - r};
}

void dropFrameStrips(Work &w)
{
    w.whiteSideCount = 0;
    std::array<int, kImageWidth> runs{};
    for (int side = 0; side < 4; ++side) {
        // The side's grey: the most common level on its outermost line.
        std::array<int, 256> levels{};
        if (side < 2) {
            const int line = side == 0 ? kMargin : kWorkLines - kMargin - 1;
            for (int r = 0; r < kImageHeight; ++r)
                ++levels[w.image[line * kWorkStride + kMargin + r]];
        } else {
            const int pos = side == 2 ? kMargin : kWorkStride - kMargin - 1;
            for (int c = 0; c < kImageWidth; ++c)
                ++levels[w.image[(kMargin + c) * kWorkStride + pos]];
        }
        const int level = int(std::max_element(levels.begin(), levels.end()) - levels.begin());
        int n = 0;
        double a = 0, b = 0;
        if (!runsFromSide(w, level, side, runs, n) || !straightEdge(runs, n, &a, &b) || a < kFrameLeast)
            continue;
        if (level == 255) {
            if (std::abs(b) <= kWhiteSideSlope)
                w.whiteSides[w.whiteSideCount++] = {side, a, b};
            continue;
        }
        // Every block whose centre lies within the reach of the frame's
        // inner edge, measured across the side.
        for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl)
            for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp) {
                const FromSide p = fromSide(side, bl * 4 + 2 - kMargin, bp * 4 + 2 - kMargin);
                if (p.across < a + b * p.along + kFrameReach)
                    w.blocks[bl * kBlockStride + bp] = kBackground;
            }
    }
}

void segment(Work &w)
{
    static_assert(kHalfLines * kHalfStride == 25344);
    // The half-scale image, each pixel the mean of four (rounded down), with
    // a spare line's worth of room after it for reads that run past the end.
    std::vector<std::uint8_t> half(kHalfLines * kHalfStride + 16);
    // Integral image of the gradient energy.
    std::vector<std::int64_t> integral((kHalfLines + 1) * (kHalfStride + 1), 0);
    std::int64_t total = 0;
#if defined(__SSE2__)
    static_assert(kHalfStride % 16 == 0);
    {
        const __m128i low = _mm_set1_epi16(0xff);
        auto pairs = [&](const std::uint8_t *p) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + kWorkStride));
            return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_and_si128(a, low), _mm_srli_epi16(a, 8)),
                                                _mm_add_epi16(_mm_and_si128(b, low), _mm_srli_epi16(b, 8))),
                                  2);
        };
        for (int hl = 0; hl < kHalfLines; ++hl) {
            const std::uint8_t *p = w.image + (kMargin + 2 * hl) * kWorkStride + kMargin;
            for (int hp = 0; hp < kHalfStride; hp += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i *>(half.data() + hl * kHalfStride + hp),
                                 _mm_packus_epi16(pairs(p + 2 * hp), pairs(p + 2 * hp + 16)));
        }
    }
    {
        // The energy of a line's pixels eight at a time: the differences to
        // the right and downwards (none past the line's or the image's end)
        // interleaved and squared with one multiply-add.
        const __m128i zero = _mm_setzero_si128();
        const __m128i lastRight = _mm_setr_epi16(-1, -1, -1, -1, -1, -1, -1, 0);
        alignas(16) std::array<std::int32_t, kHalfStride> energies;
        for (int hl = 0; hl < kHalfLines; ++hl) {
            const std::uint8_t *line = half.data() + hl * kHalfStride;
            const std::uint8_t *below = hl + 1 < kHalfLines ? line + kHalfStride : line;
            for (int hp = 0; hp < kHalfStride; hp += 8) {
                const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + hp)), zero);
                __m128i right = _mm_sub_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(line + hp + 1)), zero), v);
                if (hp + 8 == kHalfStride)
                    right = _mm_and_si128(right, lastRight);
                const __m128i down = _mm_sub_epi16(
                    _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(below + hp)), zero), v);
                const __m128i lo = _mm_unpacklo_epi16(right, down), hi = _mm_unpackhi_epi16(right, down);
                _mm_store_si128(reinterpret_cast<__m128i *>(energies.data() + hp), _mm_madd_epi16(lo, lo));
                _mm_store_si128(reinterpret_cast<__m128i *>(energies.data() + hp + 4), _mm_madd_epi16(hi, hi));
            }
            std::int64_t row = 0;
            for (int hp = 0; hp < kHalfStride; ++hp) {
                const int e = energies[std::size_t(hp)];
                total += e;
                row += e;
                integral[std::size_t((hl + 1) * (kHalfStride + 1) + hp + 1)] =
                    integral[std::size_t(hl * (kHalfStride + 1) + hp + 1)] + row;
            }
        }
    }
#else
    for (int hl = 0; hl < kHalfLines; ++hl)
        for (int hp = 0; hp < kHalfStride; ++hp) {
            const std::uint8_t *p = w.image + (kMargin + 2 * hl) * kWorkStride + kMargin + 2 * hp;
            half[std::size_t(hl * kHalfStride + hp)] = std::uint8_t((p[0] + p[1] + p[kWorkStride] + p[kWorkStride + 1]) / 4);
        }
    for (int hl = 0; hl < kHalfLines; ++hl) {
        std::int64_t row = 0;
        for (int hp = 0; hp < kHalfStride; ++hp) {
            const int v = half[std::size_t(hl * kHalfStride + hp)];
            const int right = hp + 1 < kHalfStride ? half[std::size_t(hl * kHalfStride + hp + 1)] - v : 0;
            const int down = hl + 1 < kHalfLines ? half[std::size_t((hl + 1) * kHalfStride + hp)] - v : 0;
            const int e = right * right + down * down;
            total += e;
            row += e;
            integral[std::size_t((hl + 1) * (kHalfStride + 1) + hp + 1)] =
                integral[std::size_t(hl * (kHalfStride + 1) + hp + 1)] + row;
        }
    }
#endif
    const std::int64_t a = total / 25344;
    std::int64_t threshold;
    if (a <= 672)
        threshold = 49210;
    else if (a >= 3315)
        threshold = 26470;
    else
        threshold = 55004 + ((-35268 * a) >> 12);

    // Window energy of every block.
    std::vector<std::int64_t> energy(kBlockLines * kBlockStride, 0);
    std::vector<std::int64_t> sorted;
    sorted.reserve(energy.size());
    for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl)
        for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp) {
            const int hl = (bl - kMargin / 4) * 2, hp = (bp - kMargin / 4) * 2;
            const int l0 = std::max(0, hl - 3), l1 = std::min(kHalfLines, hl + 6);
            const int p0 = std::max(0, hp - 3), p1 = std::min(kHalfStride, hp + 6);
            const std::int64_t e = integral[std::size_t(l1 * (kHalfStride + 1) + p1)] -
                                   integral[std::size_t(l0 * (kHalfStride + 1) + p1)] -
                                   integral[std::size_t(l1 * (kHalfStride + 1) + p0)] +
                                   integral[std::size_t(l0 * (kHalfStride + 1) + p0)];
            energy[std::size_t(bl * kBlockStride + bp)] = e;
            sorted.push_back(e);
        }
    // The written threshold is absolute. A print of low contrast (a grey
    // background close to the valleys' grey, a light print) has all its
    // block energies below it and would lose most of its area; the threshold
    // is therefore lowered to a tenth of the energy of the print's strongest
    // blocks (the 90th percentile of all blocks) when that is lower. On
    // prints of normal contrast a tenth of that energy is far above the
    // written threshold and nothing changes. It is never lowered below an
    // eighth of the written threshold: an image without ridges (shading,
    // a soft smudge) has strongest blocks of a hundredth of a print's energy
    // and must stay background, while the faintest prints of the shared
    // sets need no less than about a sixth.
    const auto at = sorted.begin() + std::ptrdiff_t(sorted.size() * 9 / 10);
    std::nth_element(sorted.begin(), at, sorted.end());
    threshold = std::min(threshold, std::max(*at / kRelativeSegmentation, threshold / kLowestSegmentation));
    // Noise (a grainy or thermal sensor) spreads gradient energy over the
    // whole image, background included, where the band-pass filter then
    // makes ridges and false minutiae of it. When the noise's share of the
    // print's strongest blocks is large, the image is smoothed first (the
    // band-pass filter keeps the ridges of a softened image well); either
    // way no block is taken for less than noise alone gives.
    {
        const double noiseEnergy = 81 * w.noise * w.noise;
        if (!w.smoothed && noiseEnergy * kNoisyShare > double(*at)) {
            smoothNoise(w);
            segment(w);
            return;
        }
        threshold = std::max(threshold, std::int64_t(kNoiseMargin * noiseEnergy));
    }
    std::memset(w.blocks, kBackground, sizeof w.blocks);
    for (int b = 0; b < kBlockLines * kBlockStride; ++b)
        if (energy[std::size_t(b)] > threshold)
            w.blocks[b] = 0;
    cleanMask(w.blocks);
    peelDarkOutline(w);
    dropFrameStrips(w);
}

bool foregroundAtWork(const Work &w, int line, int pos)
{
    if (line < 0 || pos < 0 || line >= kWorkLines || pos >= kWorkStride)
        return false;
    return w.blocks[(line / 4) * kBlockStride + pos / 4] != kBackground;
}

// ---- 5. local normalisation ------------------------------------------------

// Every foreground pixel v becomes 128 + 64 (v - mean) / deviation, clipped
// to 0..255, where mean and deviation are those of the foreground pixels in
// the 33 x 33 window around it (a deviation under 4 counts as 4). Unlike a
// stretch between the darkest and the lightest pixel around, a few very dark
// dots (broken ridges) or a dark, smeared area do not squeeze the remaining
// ridges together at one end of the grey range. Background pixels are set
// to 0.
constexpr int kNormaliseRadius = 16;
constexpr float kNormaliseGain = 64;
constexpr float kNormaliseMinDeviation = 4;

std::atomic<bool> wideNormalisation{true};

#if defined(PELORIN_WIDE_VECTORS)
bool wideVectorsHere()
{
    static const bool available = __builtin_cpu_supports("avx2");
    return available && wideNormalisation.load(std::memory_order_relaxed);
}

__attribute__((target("avx2"), always_inline)) inline __m256i eightInts(const std::int32_t *a)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(a));
}

// The running sums of eight values after carry (the sum before them in
// every lane): within each half by two shifted adds, the low half's total
// into the high half; stores them at out and returns the new carry.
__attribute__((target("avx2"), always_inline)) inline __m256i runningSums(const std::int32_t *in, __m256i carry,
                                                                         std::int32_t *out)
{
    __m256i x = eightInts(in);
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
    x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
    x = _mm256_add_epi32(x, _mm256_permute2x128_si256(_mm256_shuffle_epi32(x, 0xFF), x, 0x08));
    x = _mm256_add_epi32(x, carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), x);
    return _mm256_permutevar8x32_epi32(x, _mm256_set1_epi32(7));
}

// One line of the normalisation (see normalise), eight positions at a
// time: the padded prefix sums of the column sums (integers: any order
// gives the same sums), then the same float operations in the same order
// as the four-position loop there, each lane rounded alike. No fused
// multiply-add: the target is AVX2 alone.
__attribute__((target("avx2"))) void normaliseLineWide(const std::int32_t *colCount, const std::int32_t *colSum,
                                                       const std::int32_t *colSquares, std::int32_t *rowCount,
                                                       std::int32_t *rowSum, std::int32_t *rowSquares,
                                                       const std::uint8_t *v, const std::uint8_t *f, std::uint8_t *o)
{
    constexpr int kPad = kNormaliseRadius;
    constexpr int kWindow = 2 * kNormaliseRadius + 1;
    constexpr int kPrefix = kWorkStride + 2 * kPad + 1;
    static_assert(kWorkStride % 8 == 0);
    {
        // The first kPad + 1 entries stay zero.
        __m256i count = _mm256_setzero_si256(), sum = count, squares = count;
        for (int p = 0; p < kWorkStride; p += 8) {
            count = runningSums(colCount + p, count, rowCount + kPad + 1 + p);
            sum = runningSums(colSum + p, sum, rowSum + kPad + 1 + p);
            squares = runningSums(colSquares + p, squares, rowSquares + kPad + 1 + p);
        }
        for (int p = kPad + kWorkStride + 1; p < kPrefix; ++p) {
            rowCount[p] = rowCount[kPad + kWorkStride];
            rowSum[p] = rowSum[kPad + kWorkStride];
            rowSquares[p] = rowSquares[kPad + kWorkStride];
        }
    }
    auto eight = [](const std::uint8_t *a) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(a)); };
    for (int p = 0; p < kWorkStride; p += 8) {
        const __m256i count = _mm256_sub_epi32(eightInts(rowCount + p + kWindow), eightInts(rowCount + p));
        const __m256i countAtLeast1 = _mm256_or_si256(
            count, _mm256_and_si256(_mm256_cmpeq_epi32(count, _mm256_setzero_si256()), _mm256_set1_epi32(1)));
        const __m256 n = _mm256_cvtepi32_ps(countAtLeast1);
        const __m256 mean = _mm256_div_ps(
            _mm256_cvtepi32_ps(_mm256_sub_epi32(eightInts(rowSum + p + kWindow), eightInts(rowSum + p))), n);
        const __m256 variance = _mm256_sub_ps(
            _mm256_div_ps(
                _mm256_cvtepi32_ps(_mm256_sub_epi32(eightInts(rowSquares + p + kWindow), eightInts(rowSquares + p))),
                n),
            _mm256_mul_ps(mean, mean));
        const __m256 floor = _mm256_set1_ps(kNormaliseMinDeviation * kNormaliseMinDeviation);
        const __m256 above = _mm256_cmp_ps(floor, variance, _CMP_LT_OS);
        const __m256 bounded = _mm256_or_ps(_mm256_and_ps(above, variance), _mm256_andnot_ps(above, floor));
        const __m256 scale = _mm256_div_ps(_mm256_set1_ps(kNormaliseGain), _mm256_sqrt_ps(bounded));
        const __m256 value = _mm256_add_ps(
            _mm256_set1_ps(128.5f),
            _mm256_mul_ps(scale, _mm256_sub_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(eight(v + p))), mean)));
        const __m256i clipped = _mm256_cvttps_epi32(
            _mm256_min_ps(_mm256_max_ps(value, _mm256_setzero_ps()), _mm256_set1_ps(255.0f)));
        // Bytes 0-3 of each half are its four values.
        const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(clipped, clipped), _mm256_setzero_si256());
        const __m128i both = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        const __m128i background = _mm_cmpeq_epi8(eight(f + p), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i *>(o + p), _mm_andnot_si128(background, both));
    }
}
#endif

void normalise(Work &w)
{
    // Sums over the window's lines, per position, kept up to date as the
    // window moves down, and summed along the line through prefix sums.
    // Foreground flags per position, one line of them per block line.
    std::vector<std::uint8_t> fg(kBlockLines * kWorkStride);
    std::array<bool, kBlockLines> anyForeground{};
    for (int bl = 0; bl < kBlockLines; ++bl)
        for (int p = 0; p < kWorkStride; ++p) {
            const bool f = w.blocks[bl * kBlockStride + p / 4] != kBackground;
            fg[std::size_t(bl * kWorkStride + p)] = f;
            anyForeground[std::size_t(bl)] = anyForeground[std::size_t(bl)] || f;
        }
    std::array<std::int32_t, kWorkStride> colCount{}, colSum{}, colSquares{};
    // Prefix sums along the line, padded so that the window of position p
    // is always [p, p + 33): 16 zeros before, 16 copies of the total after.
    constexpr int kPad = kNormaliseRadius;
    constexpr int kWindow = 2 * kNormaliseRadius + 1;
    constexpr int kPrefix = kWorkStride + 2 * kPad + 1;
    std::array<std::int32_t, kPrefix> rowCount{}, rowSum{}, rowSquares{};
    auto addLine = [&](int l, int sign) {
        if (l < 0 || l >= kWorkLines || !anyForeground[std::size_t(l / 4)])
            return;
        const std::uint8_t *f = fg.data() + (l / 4) * kWorkStride;
        const std::uint8_t *v = w.image + l * kWorkStride;
        int p = 0;
#if defined(__SSE2__)
        // Eight positions at a time: the values of foreground positions in
        // 16 bits, their squares from the low and high halves of the
        // 16-bit products.
        static_assert(kWorkStride % 8 == 0);
        const __m128i zero = _mm_setzero_si128();
        for (; p < kWorkStride; p += 8) {
            const __m128i f16 =
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(f + p)), zero);
            const __m128i v16 = _mm_and_si128(
                _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(v + p)), zero),
                _mm_sub_epi16(zero, f16));
            const __m128i lowSquares = _mm_mullo_epi16(v16, v16), highSquares = _mm_mulhi_epu16(v16, v16);
            const __m128i add[3][2] = {
                {_mm_unpacklo_epi16(f16, zero), _mm_unpackhi_epi16(f16, zero)},
                {_mm_unpacklo_epi16(v16, zero), _mm_unpackhi_epi16(v16, zero)},
                {_mm_unpacklo_epi16(lowSquares, highSquares), _mm_unpackhi_epi16(lowSquares, highSquares)}};
            std::int32_t *sums[3] = {colCount.data() + p, colSum.data() + p, colSquares.data() + p};
            for (int s = 0; s < 3; ++s)
                for (int h = 0; h < 2; ++h) {
                    auto *at = reinterpret_cast<__m128i *>(sums[s] + 4 * h);
                    const __m128i old = _mm_loadu_si128(at);
                    _mm_storeu_si128(at, sign > 0 ? _mm_add_epi32(old, add[s][h]) : _mm_sub_epi32(old, add[s][h]));
                }
        }
#endif
        for (; p < kWorkStride; ++p) {
            const int fp = sign * f[p];
            const int vp = v[p];
            colCount[std::size_t(p)] += fp;
            colSum[std::size_t(p)] += fp * vp;
            colSquares[std::size_t(p)] += fp * vp * vp;
        }
    };
    const auto out = std::make_unique_for_overwrite<std::uint8_t[]>(kWorkPixels);
    for (int l = 0; l < kNormaliseRadius; ++l)
        addLine(l, 1);
    std::array<float, kWorkStride> normalised{};
    for (int l = 0; l < kWorkLines; ++l) {
        addLine(l + kNormaliseRadius, 1);
        addLine(l - kNormaliseRadius - 1, -1);
        std::uint8_t *o = out.get() + l * kWorkStride;
        if (!anyForeground[std::size_t(l / 4)]) {
            std::memset(o, 0, kWorkStride);
            continue;
        }
        const std::uint8_t *v = w.image + l * kWorkStride;
        const std::uint8_t *f = fg.data() + (l / 4) * kWorkStride;
#if defined(PELORIN_WIDE_VECTORS)
        if (wideVectorsHere()) {
            normaliseLineWide(colCount.data(), colSum.data(), colSquares.data(), rowCount.data(), rowSum.data(),
                              rowSquares.data(), v, f, o);
            continue;
        }
#endif
        // Prefix sums of squares stay below 384 * 33 * 255 * 255, within 32 bits.
        for (int p = 0; p < kWorkStride; ++p) {
            rowCount[std::size_t(kPad + p + 1)] = rowCount[std::size_t(kPad + p)] + colCount[std::size_t(p)];
            rowSum[std::size_t(kPad + p + 1)] = rowSum[std::size_t(kPad + p)] + colSum[std::size_t(p)];
            rowSquares[std::size_t(kPad + p + 1)] = rowSquares[std::size_t(kPad + p)] + colSquares[std::size_t(p)];
        }
        for (int p = kPad + kWorkStride + 1; p < kPrefix; ++p) {
            rowCount[std::size_t(p)] = rowCount[std::size_t(kPad + kWorkStride)];
            rowSum[std::size_t(p)] = rowSum[std::size_t(kPad + kWorkStride)];
            rowSquares[std::size_t(p)] = rowSquares[std::size_t(kPad + kWorkStride)];
        }
        // Every position of the line in turn, without branches (background
        // positions give nonsense that is thrown away below).
        int p = 0;
#if defined(__SSE2__)
        // Four positions at a time; the same operations, each rounded alike,
        // and the values clipped, cut to bytes and background positions
        // cleared as below.
        for (; p + 4 <= kWorkStride; p += 4) {
            auto at = [](const std::int32_t *a) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(a)); };
            const __m128i count = _mm_sub_epi32(at(&rowCount[std::size_t(p + kWindow)]), at(&rowCount[std::size_t(p)]));
            const __m128i countAtLeast1 =
                _mm_or_si128(count, _mm_and_si128(_mm_cmpeq_epi32(count, _mm_setzero_si128()), _mm_set1_epi32(1)));
            const __m128 n = _mm_cvtepi32_ps(countAtLeast1);
            const __m128 mean = _mm_div_ps(
                _mm_cvtepi32_ps(_mm_sub_epi32(at(&rowSum[std::size_t(p + kWindow)]), at(&rowSum[std::size_t(p)]))), n);
            const __m128 variance = _mm_sub_ps(
                _mm_div_ps(_mm_cvtepi32_ps(_mm_sub_epi32(at(&rowSquares[std::size_t(p + kWindow)]),
                                                         at(&rowSquares[std::size_t(p)]))),
                           n),
                _mm_mul_ps(mean, mean));
            // max(16, variance) as std::max takes it: 16 unless 16 < variance.
            const __m128 floor = _mm_set1_ps(kNormaliseMinDeviation * kNormaliseMinDeviation);
            const __m128 above = _mm_cmplt_ps(floor, variance);
            const __m128 bounded = _mm_or_ps(_mm_and_ps(above, variance), _mm_andnot_ps(above, floor));
            const __m128 scale = _mm_div_ps(_mm_set1_ps(kNormaliseGain), _mm_sqrt_ps(bounded));
            std::uint32_t four;
            std::memcpy(&four, v + p, 4);
            const __m128i pixels = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(four)), _mm_setzero_si128()),
                                                      _mm_setzero_si128());
            const __m128 value =
                _mm_add_ps(_mm_set1_ps(128.5f), _mm_mul_ps(scale, _mm_sub_ps(_mm_cvtepi32_ps(pixels), mean)));
            // The value is never NaN (the deviation is at least 4), so the
            // clip is max then min; the conversion to a byte truncates.
            const __m128i clipped = _mm_cvttps_epi32(
                _mm_min_ps(_mm_max_ps(value, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
            std::uint32_t flags;
            std::memcpy(&flags, f + p, 4);
            const __m128i background = _mm_cmpeq_epi8(_mm_cvtsi32_si128(int(flags)), _mm_setzero_si128());
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(clipped, clipped), _mm_setzero_si128());
            const std::uint32_t out4 = std::uint32_t(_mm_cvtsi128_si32(_mm_andnot_si128(background, bytes)));
            std::memcpy(o + p, &out4, 4);
        }
        const int vectorEnd = p;
#else
        const int vectorEnd = 0;
#endif
        for (; p < kWorkStride; ++p) {
            const auto p0 = std::size_t(p), p1 = std::size_t(p + kWindow);
            const float n = float(std::max(1, rowCount[p1] - rowCount[p0]));
            const float mean = float(rowSum[p1] - rowSum[p0]) / n;
            const float variance = float(rowSquares[p1] - rowSquares[p0]) / n - mean * mean;
            const float scale = kNormaliseGain /
                                std::sqrt(std::max(kNormaliseMinDeviation * kNormaliseMinDeviation, variance));
            normalised[std::size_t(p)] = 128.5f + scale * (float(v[p]) - mean);
        }
        for (int p = vectorEnd; p < kWorkStride; ++p)
            o[p] = f[p] ? std::uint8_t(std::clamp(normalised[std::size_t(p)], 0.0f, 255.0f)) : 0;
    }
    std::memcpy(w.image, out.get(), kWorkPixels);
}

// ---- 6. orientation ---------------------------------------------------------

constexpr int kOrientationSmoothing = 3; // blocks either side

PELORIN_ALSO_AVX2 void orient(Work &w)
{
    const AlgorithmTables &t = algorithmTables();
    constexpr int kAreaLines = kWorkLines / 12;             // 32
    constexpr int kAreaStride = (kWorkStride + 11) / 12;    // 27
    std::vector<std::int64_t> sxy(kAreaLines * kAreaStride, 0), sdd(sxy.size(), 0), see(sxy.size(), 0);
    // Only areas next to a foreground block are read below.
    std::array<bool, kAreaLines * kAreaStride> hasForeground{}, needed{};
    for (int bl = 0; bl < kBlockLines; ++bl)
        for (int bp = 0; bp < kBlockStride; ++bp)
            if (w.blocks[bl * kBlockStride + bp] != kBackground)
                hasForeground[std::size_t((bl / 3) * kAreaStride + bp / 3)] = true;
    for (int al = 0; al < kAreaLines; ++al)
        for (int ap = 0; ap < kAreaStride; ++ap)
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) {
                    const int nl = al + i, np = ap + j;
                    if (nl >= 0 && np >= 0 && nl < kAreaLines && np < kAreaStride &&
                        hasForeground[std::size_t(nl * kAreaStride + np)])
                        needed[std::size_t(al * kAreaStride + ap)] = true;
                }
    // Every line 1..382 and position 1..318 falls in area (line / 12,
    // position / 12). The gradient products of whole lines are worked out
    // at once and summed per position over the area row's lines, then per
    // area; 144 products of at most 2 * 1020 * 1020 stay within 32 bits.
    std::array<std::int32_t, kWorkStride> lineXy{}, lineDd{}, lineEe{}, across{}, along{};
    for (int al = 0; al < kAreaLines; ++al) {
        bool rowNeeded = false;
        for (int ap = 0; ap < kAreaStride; ++ap)
            rowNeeded = rowNeeded || needed[std::size_t(al * kAreaStride + ap)];
        if (!rowNeeded)
            continue;
        std::array<std::int32_t, kAreaStride> axy{}, add{}, aee{};
        lineXy.fill(0);
        lineDd.fill(0);
        lineEe.fill(0);
        const int l1 = std::min(kWorkLines - 1, al * 12 + 12);
        for (int l = std::max(1, al * 12); l < l1; ++l) {
            const std::uint8_t *m = w.image + l * kWorkStride;
            const std::uint8_t *u = m - kWorkStride;
            const std::uint8_t *d = m + kWorkStride;
            // gx along lines (image columns), gy along positions (image
            // rows), from the column differences and sums of three lines.
            for (int p = 0; p < kWorkStride; ++p) {
                across[std::size_t(p)] = d[p] - u[p];
                along[std::size_t(p)] = u[p] + 2 * m[p] + d[p];
            }
            const std::int32_t *before = across.data(), *after = across.data() + 2;
            const std::int32_t *left = along.data(), *right = along.data() + 2;
            std::int32_t *xyOut = lineXy.data() + 1, *ddOut = lineDd.data() + 1, *eeOut = lineEe.data() + 1;
            for (int p = 0; p < kWorkStride - 2; ++p) {
                const int gx = before[p] + 2 * before[p + 1] + after[p];
                const int gy = right[p] - left[p];
                xyOut[p] += 2 * gx * gy;
                ddOut[p] += gx * gx - gy * gy;
                eeOut[p] += gx * gx + gy * gy;
            }
        }
        // The area row's lines are summed per position above, now the
        // positions per area.
        for (int ap = 0; ap < kAreaStride; ++ap) {
            const int p0 = std::max(1, ap * 12), p1 = std::min(kWorkStride - 1, ap * 12 + 12);
            std::int32_t xy = 0, dd = 0, ee = 0;
            for (int p = p0; p < p1; ++p) {
                xy += lineXy[std::size_t(p)];
                dd += lineDd[std::size_t(p)];
                ee += lineEe[std::size_t(p)];
            }
            axy[std::size_t(ap)] = xy;
            add[std::size_t(ap)] = dd;
            aee[std::size_t(ap)] = ee;
        }
        for (int ap = 0; ap < kAreaStride; ++ap) {
            const std::size_t a = std::size_t(al * kAreaStride + ap);
            if (!needed[a])
                continue;
            sxy[a] = axy[std::size_t(ap)];
            sdd[a] = add[std::size_t(ap)];
            see[a] = aee[std::size_t(ap)];
        }
    }
    std::memset(w.orientation, 0, sizeof w.orientation);
    std::memset(w.coherence, 0, sizeof w.coherence);
    for (int al = 0; al < kAreaLines; ++al)
        for (int ap = 0; ap < kAreaStride; ++ap) {
            std::int64_t xy = 0, dd = 0, ee = 0;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) {
                    const int nl = al + i, np = ap + j;
                    if (nl < 0 || np < 0 || nl >= kAreaLines || np >= kAreaStride)
                        continue;
                    xy += sxy[std::size_t(nl * kAreaStride + np)];
                    dd += sdd[std::size_t(nl * kAreaStride + np)];
                    ee += see[std::size_t(nl * kAreaStride + np)];
                }
            xy /= 1000;
            dd /= 1000;
            ee /= 1000;
            // Doubled gradient angle on the 512-step circle, halved, turned a
            // quarter circle from the gradient to the ridge.
            const int o = ((atan512(int(xy), int(dd)) >> 1) + 128) & 255;
            const double strength = std::sqrt(double(xy) * double(xy) + double(dd) * double(dd));
            const int coh = ee > 0 ? int(std::min(1000.0, 1000.0 * strength / double(ee))) : 0;
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) {
                    const int bl = al * 3 + i, bp = ap * 3 + j;
                    if (bl >= kBlockLines || bp >= kBlockStride)
                        continue;
                    w.orientation[bl * kBlockStride + bp] = std::uint8_t(o);
                    w.coherence[bl * kBlockStride + bp] = std::uint16_t(coh);
                }
        }
    // Smoothing of the doubled-angle field over the foreground blocks of a
    // 7 x 7 window (28 x 28 pixels): wide enough that the ridge flow carries
    // across creases, gaps of broken ridges and smeared patches, so that the
    // band-pass kernels follow the ridges there too.
    // The window sums are integer, so they are taken as sums over the
    // window's lines of sums over its columns.
    constexpr int kBlocks = kBlockLines * kBlockStride;
    std::array<int, kBlocks> cosines{}, sines{}, columnCos{}, columnSin{};
    for (int b = 0; b < kBlocks; ++b)
        if (w.blocks[b] != kBackground) {
            cosines[std::size_t(b)] = t.cos2[w.orientation[b]];
            sines[std::size_t(b)] = t.sin2[w.orientation[b]];
        }
    for (int bl = 0; bl < kBlockLines; ++bl)
        for (int i = std::max(0, bl - kOrientationSmoothing);
             i <= std::min(kBlockLines - 1, bl + kOrientationSmoothing); ++i)
            for (int bp = 0; bp < kBlockStride; ++bp) {
                columnCos[std::size_t(bl * kBlockStride + bp)] += cosines[std::size_t(i * kBlockStride + bp)];
                columnSin[std::size_t(bl * kBlockStride + bp)] += sines[std::size_t(i * kBlockStride + bp)];
            }
    for (int bl = 0; bl < kBlockLines; ++bl)
        for (int bp = 0; bp < kBlockStride; ++bp) {
            if (w.blocks[bl * kBlockStride + bp] == kBackground)
                continue;
            int c = 0, s = 0;
            for (int j = std::max(0, bp - kOrientationSmoothing);
                 j <= std::min(kBlockStride - 1, bp + kOrientationSmoothing); ++j) {
                c += columnCos[std::size_t(bl * kBlockStride + j)];
                s += columnSin[std::size_t(bl * kBlockStride + j)];
            }
            w.orientation[bl * kBlockStride + bp] = std::uint8_t(atan512(s, c) >> 1);
        }
}

// ---- 7. ridge period ----------------------------------------------------------

PELORIN_ALSO_AVX2 int profilePeriod(const Work &w, int tl, int tp)
{
    const int cl = tl * 16 + 8, cp = tp * 16 + 8;
    const int o = w.orientation[(cl / 4) * kBlockStride + cp / 4];
    const double theta = o * std::numbers::pi / kOrientationSteps;
    // Ridge direction and normal in working coordinates (line, position).
    const double rl = std::cos(theta), rp = std::sin(theta);
    const double nl = -std::sin(theta), np = std::cos(theta);
    double shift = 0;
    bool placed = false;
    for (int k : {0, 4, -4, 8, -8, 12, -12}) {
        const double s0 = k - 19.5, s1 = k + 19.5;
        if (foregroundAtWork(w, int(std::lround(cl + s0 * nl)), int(std::lround(cp + s0 * np))) &&
            foregroundAtWork(w, int(std::lround(cl + s1 * nl)), int(std::lround(cp + s1 * np))) &&
            foregroundAtWork(w, int(std::lround(cl + k * nl)), int(std::lround(cp + k * np)))) {
            shift = k;
            placed = true;
            break;
        }
    }
    if (!placed)
        return 0;
    // Fixed-point sampling: coordinates in 1/512 pixel, offsets along the
    // normal in half pixels so that the 40 samples sit symmetrically.
    const int nl9 = int(std::lround(nl * 256)), np9 = int(std::lround(np * 256));
    const int rl9 = int(std::lround(rl * 512)), rp9 = int(std::lround(rp * 512));
    const int base = int(std::lround(2 * shift));
    double profile[40];
    double mean = 0;
    for (int i = 0; i < 40; ++i) {
        const int s2 = base + 2 * i - 39; // twice the offset along the normal
        const int l0 = cl * 512 + s2 * nl9 + 256, p0 = cp * 512 + s2 * np9 + 256;
        int sum = 0, n = 0;
        // The points lie on a line: when both ends are inside the image, all
        // are, and none needs checking.
        auto inside = [](int l, int p) { return l >= 0 && p >= 0 && l < kWorkLines && p < kWorkStride; };
        if (inside((l0 - 6 * rl9) >> 9, (p0 - 6 * rp9) >> 9) && inside((l0 + 6 * rl9) >> 9, (p0 + 6 * rp9) >> 9)) {
            int k = -6;
#if defined(__SSE2__)
            // The places of four samples at a time (the same arithmetic
            // shifts), the pixels then read one by one.
            static_assert(kWorkStride == (1 << 8) + (1 << 6));
            __m128i lines = _mm_add_epi32(_mm_set1_epi32(l0), _mm_set_epi32(-3 * rl9, -4 * rl9, -5 * rl9, -6 * rl9));
            __m128i places = _mm_add_epi32(_mm_set1_epi32(p0), _mm_set_epi32(-3 * rp9, -4 * rp9, -5 * rp9, -6 * rp9));
            const __m128i lineStep = _mm_set1_epi32(4 * rl9), placeStep = _mm_set1_epi32(4 * rp9);
            for (; k + 3 <= 6; k += 4) {
                const __m128i l = _mm_srai_epi32(lines, 9);
                const __m128i at =
                    _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(l, 8), _mm_slli_epi32(l, 6)), _mm_srai_epi32(places, 9));
                alignas(16) std::int32_t index[4];
                _mm_store_si128(reinterpret_cast<__m128i *>(index), at);
                sum += w.image[index[0]] + w.image[index[1]] + w.image[index[2]] + w.image[index[3]];
                lines = _mm_add_epi32(lines, lineStep);
                places = _mm_add_epi32(places, placeStep);
            }
#endif
            for (; k <= 6; ++k)
                sum += w.image[((l0 + k * rl9) >> 9) * kWorkStride + ((p0 + k * rp9) >> 9)];
            n = 13;
        } else {
            for (int k = -6; k <= 6; ++k) {
                const int l = (l0 + k * rl9) >> 9, p = (p0 + k * rp9) >> 9;
                if (!inside(l, p))
                    continue;
                sum += w.image[l * kWorkStride + p];
                ++n;
            }
        }
        profile[i] = n ? double(sum) / n : 0;
        mean += profile[i];
    }
    mean /= 40;
    // Every lag's sum is taken in order of i, all lags side by side (the
    // sums do not wait on one another).
    double centred[40];
    for (int i = 0; i < 40; ++i)
        centred[i] = profile[i] - mean;
    double r[40] = {};
    for (int i = 0; i < 40; ++i)
        for (int lag = 0; i + lag < 40; ++lag)
            r[lag] += centred[i] * centred[i + lag];
    for (int lag = 0; lag < 40; ++lag)
        r[lag] /= 40 - lag;
    if (r[0] <= 1.0)
        return 0;
    int valley = 1;
    while (valley < 38 && !(r[valley] < r[valley - 1] && r[valley] <= r[valley + 1]))
        ++valley;
    int peak = valley + 1;
    while (peak < 38 && !(r[peak] >= r[peak - 1] && r[peak] > r[peak + 1]))
        ++peak;
    if (peak >= 38 || r[peak] <= 0 || r[peak] - r[valley] < 0.15 * r[0])
        return 0;
    // Parabolic refinement of the peak position.
    const double den = r[peak - 1] - 2 * r[peak] + r[peak + 1];
    double pos = peak;
    if (den < 0)
        pos += 0.5 * (r[peak - 1] - r[peak + 1]) / den;
    return int(std::lround(pos));
}

void ridgePeriod(Work &w)
{
    std::array<int, kTileLines * kTileStride> raw{};
    for (int tl = 0; tl < kTileLines; ++tl)
        for (int tp = 0; tp < kTileStride; ++tp) {
            int fg = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                    fg += w.blocks[(tl * 4 + i) * kBlockStride + tp * 4 + j] != kBackground;
            raw[std::size_t(tl * kTileStride + tp)] = fg >= 6 ? profilePeriod(w, tl, tp) : 0;
        }
    auto valid = [](int p) { return p >= kPeriodMin && p <= kPeriodMax; };
    int sum = 0, count = 0;
    for (int tl = 0; tl < kTileLines; ++tl)
        for (int tp = 0; tp < kTileStride; ++tp) {
            int s = 0, n = 0;
            for (int i = -1; i <= 1; ++i)
                for (int j = -1; j <= 1; ++j) {
                    const int l = tl + i, p = tp + j;
                    if (l < 0 || p < 0 || l >= kTileLines || p >= kTileStride)
                        continue;
                    const int v = raw[std::size_t(l * kTileStride + p)];
                    const int weight = (i == 0 && j == 0) ? 2 : 1;
                    if (valid(v)) {
                        s += weight * v;
                        n += weight;
                    }
                }
            const int v = n ? (s + n / 2) / n : 0;
            w.period[tl * kTileStride + tp] = std::uint8_t(v);
            if (valid(v)) {
                sum += v;
                ++count;
            }
        }
    const int fallback = count ? (sum + count / 2) / count : 9;
    for (auto &p : w.period)
        if (!valid(p))
            p = std::uint8_t(fallback);
}

// ---- 8./9. enhancement and binarisation ---------------------------------------

// The filtered values shifted into 16 bits (image16 is free once the
// enhancement has read it).
void narrowFiltered(Work &w)
{
    const int shift = algorithmTables().narrowShift;
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= kWorkPixels; i += 8) {
        const __m128i lo = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w.filtered + i)), shift);
        const __m128i hi = _mm_srai_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i *>(w.filtered + i + 4)), shift);
        _mm_storeu_si128(reinterpret_cast<__m128i *>(w.image16 + i), _mm_packs_epi32(lo, hi));
    }
#endif
    for (; i < kWorkPixels; ++i)
        w.image16[i] = std::int16_t(std::clamp(w.filtered[i] >> shift, -32768, 32767));
}

void binarise(Work &w)
{
    const AlgorithmTables &t = algorithmTables();
    narrowFiltered(w);
    const std::int16_t *narrow = w.image16;
    std::memset(w.binary, 0, sizeof w.binary);
    for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl)
        for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp) {
            const int b = bl * kBlockStride + bp;
            if (w.blocks[b] == kBackground)
                continue;
            const BinariseStencil &st = t.binariseStencils[w.orientation[b]];
            int offsets[kStencilTaps];
            for (int i = 0; i < st.taps; ++i)
                offsets[i] = st.offset[i].column * kWorkStride + st.offset[i].row;
            const std::int16_t *f = narrow + bl * 4 * kWorkStride + bp * 4;
            std::uint8_t *out = w.binary + bl * 4 * kWorkStride + bp * 4;
#if defined(__SSE2__)
            // Two taps at a time: the four pixels of a block line at both
            // interleaved, one multiply-add against the two weights (the
            // pair as one 32-bit lane); the block's four lines side by side.
            __m128i sums[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128()};
            for (int i = 0; i < st.taps; i += 2) {
                std::int32_t pair;
                std::memcpy(&pair, st.weight + i, sizeof pair);
                const __m128i weights = _mm_set1_epi32(pair);
                for (int l = 0; l < 4; ++l) {
                    const std::int16_t *g = f + l * kWorkStride;
                    const __m128i a = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(g + offsets[i]));
                    const __m128i c = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(g + offsets[i + 1]));
                    sums[l] = _mm_add_epi32(sums[l], _mm_madd_epi16(_mm_unpacklo_epi16(a, c), weights));
                }
            }
            for (int l = 0; l < 4; ++l) {
                const __m128i dark = _mm_cmplt_epi32(sums[l], _mm_setzero_si128()); // all ones: 255
                const __m128i bytes = _mm_packs_epi16(_mm_packs_epi32(dark, dark), _mm_setzero_si128());
                const int four = _mm_cvtsi128_si32(bytes);
                std::memcpy(out + l * kWorkStride, &four, 4);
            }
#else
            for (int l = 0; l < 4; ++l) {
                std::int32_t sum[4] = {};
                for (int i = 0; i < st.taps; ++i)
                    for (int j = 0; j < 4; ++j)
                        sum[j] += st.weight[i] * f[l * kWorkStride + offsets[i] + j];
                for (int j = 0; j < 4; ++j)
                    out[l * kWorkStride + j] = sum[j] < 0 ? 255 : 0;
            }
#endif
        }
}

// ---- 10. clean-up on the re-transposed image ---------------------------------

void cleanUp(Work &w)
{
    const AlgorithmTables &t = algorithmTables();
    std::uint8_t *sk = w.scratch;
    // The turned image covers every line but the last.
    static_assert(kSkStride == kWorkLines && kSkLines == kWorkStride + 1);
    std::memset(sk + kWorkStride * kSkStride, 0, kSkStride);
#if defined(__SSE2__)
    // Squares of 8 x 8 pixels turned with byte interleaves; binary pixels
    // are 0 or 255, skeleton pixels 0 or 1.
    static_assert(kWorkLines % 8 == 0 && kWorkStride % 8 == 0);
    const __m128i one = _mm_set1_epi8(1);
    for (int l = 0; l < kWorkLines; l += 8)
        for (int p = 0; p < kWorkStride; p += 8) {
            __m128i d[4];
            turnSquare(w.binary + l * kWorkStride + p, kWorkStride, d);
            for (__m128i &pair : d)
                pair = _mm_and_si128(pair, one);
            for (int c = 0; c < 4; ++c) {
                _mm_storel_epi64(reinterpret_cast<__m128i *>(sk + (p + 2 * c) * kSkStride + l), d[c]);
                _mm_storel_epi64(reinterpret_cast<__m128i *>(sk + (p + 2 * c + 1) * kSkStride + l),
                                 _mm_unpackhi_epi64(d[c], d[c]));
            }
        }
#else
    for (int l = 0; l < kWorkLines; ++l)
        for (int p = 0; p < kWorkStride; ++p)
            sk[p * kSkStride + l] = w.binary[l * kWorkStride + p] ? 1 : 0;
#endif

    // Directional smoothing along the ridge, block by block.
    std::memset(w.ridge, 0, kSkPixels);
    for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl)       // image columns
        for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp) { // image rows
            const int b = bl * kBlockStride + bp;
            if (w.blocks[b] == kBackground)
                continue;
            const Offset2 *off = t.smoothOffsets[w.orientation[b] / 5];
            int offsets[7];
            for (int k = 0; k < 7; ++k)
                offsets[k] = off[k].row * kSkStride + off[k].column;
            // The four pixels of a block line at once, one byte each: the
            // counts (at most 7) never carry into the next byte, and adding
            // 124 sets a byte's top bit exactly when its count is above 3.
            for (int y = bp * 4; y < bp * 4 + 4; ++y) {
                const int i = y * kSkStride + bl * 4;
                std::uint32_t n = 0;
                for (int k = 0; k < 7; ++k) {
                    std::uint32_t four;
                    std::memcpy(&four, sk + i + offsets[k], 4);
                    n += four;
                }
                const std::uint32_t above = ((n + 0x7C7C7C7Cu) >> 7) & 0x01010101u;
                std::memcpy(w.ridge + i, &above, 4);
            }
        }
    // 3 x 3 majority, from column sums of three lines. The first and last
    // lines and columns are left as they are: they lie in the margins,
    // cleared at the end.
    std::array<std::uint8_t, kSkStride> columns{};
    for (int y = 1; y < kSkLines - 1; ++y) {
        const std::uint8_t *r = w.ridge + y * kSkStride;
        for (int x = 0; x < kSkStride; ++x)
            columns[std::size_t(x)] = std::uint8_t(r[x - kSkStride] + r[x] + r[x + kSkStride]);
        const std::uint8_t *left = columns.data(), *centre = left + 1, *right = left + 2;
        std::uint8_t *out = sk + y * kSkStride + 1;
#if defined(__SSE2__)
        // Sixteen at a time (sums of at most 9 compare as signed bytes); the
        // last sixteen end at the line's end, overlapping the ones before.
        auto sixteen = [&](int x) {
            const __m128i sum = _mm_add_epi8(
                _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(left + x)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i *>(centre + x))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(right + x)));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x),
                             _mm_and_si128(_mm_cmpgt_epi8(sum, _mm_set1_epi8(4)), _mm_set1_epi8(1)));
        };
        static_assert(kSkStride - 2 >= 16);
        for (int x = 0; x + 16 <= kSkStride - 2; x += 16)
            sixteen(x);
        sixteen(kSkStride - 2 - 16);
#else
        for (int x = 0; x < kSkStride - 2; ++x)
            out[x] = left[x] + centre[x] + right[x] > 4;
#endif
    }
    std::memcpy(w.ridge, sk, kSkPixels);
    // The valleys are written inside the margins, the margins cleared below.
    for (int y = kMargin; y < kSkLines - kMargin; ++y) {
        // The foreground flags of the line's blocks, one per pixel.
        std::array<std::uint8_t, kSkStride> inside{};
        for (int bx = kMargin / 4; bx < (kSkStride - kMargin) / 4; ++bx) {
            const std::uint8_t f = w.blocks[bx * kBlockStride + y / 4] != kBackground;
            for (int j = 0; j < 4; ++j)
                inside[std::size_t(bx * 4 + j)] = f;
        }
        for (int x = kMargin; x < kSkStride - kMargin; ++x) {
            const int i = y * kSkStride + x;
            w.valley[i] = std::uint8_t((w.ridge[i] ^ 1) & inside[std::size_t(x)]);
        }
    }
    for (std::uint8_t *img : {w.ridge, w.valley}) {
        std::memset(img, 0, kMargin * kSkStride);
        std::memset(img + (kSkLines - kMargin) * kSkStride, 0, kMargin * kSkStride);
        for (int y = 0; y < kSkLines; ++y) {
            std::memset(img + y * kSkStride, 0, kMargin);
            std::memset(img + y * kSkStride + kSkStride - kMargin, 0, kMargin);
        }
    }
}

// ---- 11. skeleton and end points -----------------------------------------------

// Neighbour pattern of a pixel; skeleton images hold only 0 and 1.
inline int pattern(const std::uint8_t *img, int i)
{
    const std::uint8_t *up = img + i - kSkStride, *mid = img + i, *down = img + i + kSkStride;
    return mid[1] | (up[1] << 1) | (up[0] << 2) | (up[-1] << 3) | (mid[-1] << 4) | (down[-1] << 5) |
           (down[0] << 6) | (down[1] << 7);
}

// The neighbour pattern in row order (see thinnableByRows): the lines above
// and below are read three pixels at a time (one byte each, packed into
// three bits by one multiplication), the pixel's own line byte by byte.
inline int rowPattern(const std::uint8_t *img, int i)
{
    auto three = [](const std::uint8_t *at) {
        std::uint32_t v;
        std::memcpy(&v, at, 4);
        return int((((v & 0x010101u) * 0x10204u) >> 16) & 7u);
    };
    return three(img + i - kSkStride - 1) | (img[i - 1] << 3) | (img[i + 1] << 4) | (three(img + i + kSkStride - 1) << 5);
}

// The 3 x 3 square around a pixel as three nibbles (see thinnableSquare),
// the lines read four bytes each from the column before the pixel.
inline int squareOf(const std::uint8_t *img, int i)
{
#if defined(__SSE2__)
    auto four = [](const std::uint8_t *at) {
        std::int32_t v;
        std::memcpy(&v, at, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i lines = _mm_unpacklo_epi32(four(img + i - kSkStride - 1), four(img + i + kSkStride - 1));
    const int rows = _mm_movemask_epi8(_mm_slli_epi64(lines, 7));
    return (rows & 7) | (rows << 4 & 0x700) | img[i - 1] << 4 | img[i + 1] << 6;
#else
    auto three = [](const std::uint8_t *at) { return at[0] | at[1] << 1 | at[2] << 2; };
    return three(img + i - kSkStride - 1) | three(img + i - 1) << 4 | three(img + i + kSkStride - 1) << 8;
#endif
}

inline std::uint64_t loadWord(const std::uint8_t *at)
{
    std::uint64_t v;
    std::memcpy(&v, at, 8);
    return v;
}

// The lowest bits of the three lowest bytes of a word, as three bits.
inline int rowBits(std::uint64_t v) { return int((((v & 0x010101u) * 0x10204u) >> 16) & 7u); }

// Sets to 1 the three bytes at at whose bits are set in three bits (the
// fourth byte read and written back unchanged).
inline void orBits(std::uint8_t *at, int bits)
{
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    v |= (std::uint32_t(bits) * 0x4081u) & 0x010101u;
    std::memcpy(at, &v, 4);
}

// For each set of neighbours in row order (see rowPattern), their offsets
// in neighbour order (kNeighbourOffset), the rest of the eight slots zero,
// and how many there are.
struct NeighbourOrder {
    std::int32_t offsets[256][8];
    std::uint8_t count[256];
};

constexpr NeighbourOrder makeNeighbourOrder()
{
    // Bit of the row-order pattern for each neighbour direction.
    constexpr int kRowBit[8] = {4, 2, 1, 0, 3, 5, 6, 7};
    NeighbourOrder o{};
    for (int set = 0; set < 256; ++set) {
        int n = 0;
        for (int d = 0; d < 8; ++d)
            if (set >> kRowBit[d] & 1)
                o.offsets[set][n++] = kNeighbourOffset[d];
        o.count[set] = std::uint8_t(n);
    }
    return o;
}

const NeighbourOrder &neighbourOrder()
{
    static constexpr NeighbourOrder order = makeNeighbourOrder();
    return order;
}

// For each set of eight bits, the positions of the set bits from the
// lowest up (the rest of the slots zero), and how many there are.
struct PositionsOf {
    std::uint8_t at[256][8];
    std::uint8_t count[256];
};

constexpr PositionsOf makePositionsOf()
{
    PositionsOf o{};
    for (int set = 0; set < 256; ++set) {
        int n = 0;
        for (int b = 0; b < 8; ++b)
            if (set >> b & 1)
                o.at[set][n++] = std::uint8_t(b);
        o.count[set] = std::uint8_t(n);
    }
    return o;
}

const PositionsOf &positionsOf()
{
    static constexpr PositionsOf positions = makePositionsOf();
    return positions;
}

PELORIN_ALSO_AVX2 void thin(std::uint8_t *img, std::uint8_t *mark)
{
    const AlgorithmTables &t = algorithmTables();
    // Three lists of distinct set pixels (border, next border, removed),
    // each at most as long as there are set pixels, with one slot to spare:
    // entries are stored unconditionally and counted only when they belong.
    // Pixels are 0 or 1: eight at a time, a byte each, summed in words of
    // at most 255 additions.
    static_assert(kSkPixels % 8 == 0);
    int setPixels = 0;
    for (int i = 0; i < kSkPixels;) {
        std::uint64_t bytes = 0;
        for (const int end = std::min(kSkPixels, i + 255 * 8); i < end; i += 8)
            bytes += loadWord(img + i);
        const std::uint64_t pairs = (bytes & 0x00FF00FF00FF00FFull) + ((bytes >> 8) & 0x00FF00FF00FF00FFull);
        setPixels += int((pairs * 0x0001000100010001ull) >> 48);
    }
    const int listSize = setPixels + 8;
    const auto lists = std::make_unique_for_overwrite<int[]>(3 * std::size_t(listSize));
    int *border = lists.get(), *next = border + listSize, *removed = next + listSize;
    // The border pixels (set, with a clear side) in raster order, eight
    // pixels a word, their positions stored without branching.
    int borderCount = 0;
    for (int i = kSkStride; i < kSkPixels - kSkStride; i += 8) {
        const std::uint64_t line = loadWord(img + i);
        if (!line)
            continue;
        const std::uint64_t edge = line & ~(loadWord(img + i - 1) & loadWord(img + i + 1) &
                                            loadWord(img + i - kSkStride) & loadWord(img + i + kSkStride));
        // One bit per byte (bit k for byte k), then the byte positions of
        // those bits from a table.
        const auto bits = std::size_t((edge * 0x0102040810204080ull) >> 56);
        const PositionsOf &positions = positionsOf();
        for (int k = 0; k < 8; ++k)
            border[borderCount + k] = i + positions.at[bits][k];
        borderCount += positions.count[bits];
    }
    // No pixel is marked between rounds.
    std::memset(mark, 0, kSkPixels);
    // Peel border pixels from the north, south, east and west in turn,
    // clearing those whose removal keeps the topology and that are not the
    // end of a line, until nothing changes. Only pixels on the border at the
    // start of a round are tried in that round, so the skeleton keeps to the
    // middle of the line. The pixels are tried in list order, one after the
    // other, and without branches: which one goes first decides between
    // neighbours.
    while (borderCount) {
        int removedCount = 0;
        for (const auto &thinnable : t.thinnableSquare) {
            // Pixels gone are not tried again this round; the rest keep
            // their order (the list is compacted in place as it is read: a
            // pixel is only ever cleared when it is tried). Every pixel of
            // the list is set: the lists hold set pixels only, and those
            // cleared leave them.
            int kept = 0;
            for (int k = 0; k < borderCount; ++k) {
                const int i = border[k];
                const int clear = thinnable[squareOf(img, i)];
                const int after = clear ^ 1;
                img[i] = std::uint8_t(after);
                removed[removedCount] = i;
                removedCount += clear;
                border[kept] = i;
                kept += after;
            }
            borderCount = kept;
        }
        if (!removedCount)
            break;
        // A pixel that stayed keeps staying until its neighbourhood changes:
        // the next round tries only the border pixels next to a removal, in
        // the order they are first met.
        // The eight neighbours of a removed pixel are looked at together:
        // the 5 x 5 square around it read as five words (columns -2 to +5),
        // a neighbour on the border when it is set and one of its four sides
        // is clear (always so beside the removed pixel), fresh when not yet
        // marked; the fresh ones are stored in neighbour order from a table
        // of offsets, all eight slots written and only the fresh counted.
        int nextCount = 0;
        const NeighbourOrder &order = neighbourOrder();
        for (int k = 0; k < removedCount; ++k) {
            const int r = removed[k];
            const std::uint64_t l0 = loadWord(img + r - 2 * kSkStride - 2), l1 = loadWord(img + r - kSkStride - 2),
                                l2 = loadWord(img + r - 2), l3 = loadWord(img + r + kSkStride - 2),
                                l4 = loadWord(img + r + 2 * kSkStride - 2);
            auto edge = [](std::uint64_t above, std::uint64_t line, std::uint64_t below) {
                return line & ~(above & below & (line << 8) & (line >> 8));
            };
            // Beside the removed pixel on its own line: set is enough.
            const int candidates = (rowBits(edge(l0, l1, l2) >> 8) | (rowBits(edge(l2, l3, l4) >> 8) << 5) |
                                    (int(l2 >> 8 & 1) << 3) | (int(l2 >> 24 & 1) << 4)) &
                                   ~rowPattern(mark, r);
            const std::int32_t *offsets = order.offsets[std::size_t(candidates)];
            for (int j = 0; j < 8; ++j)
                next[nextCount + j] = r + offsets[j];
            nextCount += order.count[std::size_t(candidates)];
            orBits(mark + r - kSkStride - 1, candidates & 7);
            orBits(mark + r - 1, (candidates >> 3 & 1) | (candidates >> 2 & 4));
            orBits(mark + r + kSkStride - 1, candidates >> 5);
        }
        for (int k = 0; k < nextCount; ++k)
            mark[next[k]] = 0;
        std::swap(border, next);
        borderCount = nextCount;
    }
    // Isolated pixels go. Clearing one changes no other pixel's answer (its
    // neighbours are all clear), so eight pixels are done at once; pixels
    // are 0 or 1, and a pixel stays when one of its neighbours is set. The
    // words of a line go to a copy first and back when the line is done: a
    // word read across the one just written back would wait for that store.
    auto word = [](const std::uint8_t *at) {
        std::uint64_t v;
        std::memcpy(&v, at, 8);
        return v;
    };
    std::uint8_t keptLine[kSkStride];
    for (int y = 1; y < kSkLines - 1; ++y) {
        std::uint8_t *mid = img + y * kSkStride;
        const std::uint8_t *up = mid - kSkStride, *down = mid + kSkStride;
        int x = 1;
        for (; x + 8 <= kSkStride - 1; x += 8) {
            const std::uint64_t around = word(up + x - 1) | word(up + x) | word(up + x + 1) | word(mid + x - 1) |
                                         word(mid + x + 1) | word(down + x - 1) | word(down + x) | word(down + x + 1);
            const std::uint64_t kept = word(mid + x) & around;
            std::memcpy(keptLine + x, &kept, 8);
        }
        std::memcpy(mid + 1, keptLine + 1, std::size_t(x - 1));
        for (; x < kSkStride - 1; ++x)
            mid[x] = std::uint8_t(mid[x] & (up[x - 1] | up[x] | up[x + 1] | mid[x - 1] | mid[x + 1] | down[x - 1] |
                                            down[x] | down[x + 1]));
    }
}

std::vector<Candidate> endPoints(const std::uint8_t *img)
{
    std::vector<Candidate> list;
    // Right to left along each line, eight pixels at a time, one byte each
    // (pixels are 0 or 1, so a byte's neighbour count never carries). The
    // last word of a line starts at column 1 and keeps only the columns not
    // yet looked at.
    auto word = [img](int at) {
        std::uint64_t v;
        std::memcpy(&v, img + at, 8);
        return v;
    };
    constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    for (int y = 1; y < kSkLines - 1; ++y)
        for (int top = kSkStride - 2; top >= 1; top -= 8) {
            const int first = std::max(1, top - 7);
            const int at = y * kSkStride + first;
            const int columns = top - first + 1;
            const std::uint64_t centre = word(at) & (columns == 8 ? ~0ull : (1ull << (8 * columns)) - 1);
            if (!centre)
                continue;
            const std::uint64_t count = word(at - kSkStride - 1) + word(at - kSkStride) + word(at - kSkStride + 1) +
                                        word(at - 1) + word(at + 1) + word(at + kSkStride - 1) +
                                        word(at + kSkStride) + word(at + kSkStride + 1);
            // 0x80 in every byte whose count is exactly 1 and whose pixel is set.
            const std::uint64_t other = count ^ 0x0101010101010101ull;
            std::uint64_t ends = ~(((other & kLow7) + kLow7) | other | kLow7) & (centre << 7);
            while (ends) {
                const int byte = 63 - std::countl_zero(ends);
                list.push_back({at + byte / 8, -1, true});
                ends &= ~(std::uint64_t(0x80) << (byte & ~7));
            }
        }
    return list;
}

// ---- 12. candidate filtering -------------------------------------------------------

struct Trace {
    int length = 0;       // steps taken
    bool stopped = false; // met a junction or another end
    bool atEnd = false;   // ... and it was an end
    std::array<int, 41> path{};
};

// Follows a line from an end point for at most maxSteps steps.
Trace follow(const std::uint8_t *img, int start, int maxSteps)
{
    const AlgorithmTables &t = algorithmTables();
    Trace tr;
    tr.path[0] = start;
    int cur = start, back = -1, heading = 0;
    for (int step = 1; step <= maxSteps; ++step) {
        int v = pattern(img, cur);
        if (back >= 0)
            v &= ~(1 << back);
        if (v == 0) {
            tr.stopped = true;
            tr.atEnd = true;
            tr.length = step - 1;
            return tr;
        }
        const int d = t.neighbourCode[heading][v];
        cur += kNeighbourOffset[d];
        tr.path[std::size_t(step)] = cur;
        tr.length = step;
        const int n = t.neighbourCount[pattern(img, cur)];
        if (n != 2) {
            tr.stopped = true;
            tr.atEnd = n == 1;
            return tr;
        }
        back = (d + 4) & 7;
        heading = d;
    }
    return tr;
}

void removeSpurs(std::uint8_t *img, std::vector<Candidate> &list)
{
    for (int length = 3; length <= 13; ++length) {
        for (Candidate &c : list) {
            if (!c.alive)
                continue;
            const Trace tr = follow(img, c.index, length);
            if (!tr.stopped)
                continue;
            for (int s = 0; s < tr.length; ++s)
                img[tr.path[std::size_t(s)]] = 0;
            if (tr.atEnd) {
                const int other = tr.path[std::size_t(tr.length)];
                img[other] = 0;
                for (Candidate &o : list)
                    if (o.index == other)
                        o.alive = false;
            }
            c.alive = false;
        }
    }
    for (Candidate &c : list) {
        if (!c.alive)
            continue;
        const Trace tr = follow(img, c.index, 13);
        if (tr.length < 8) {
            c.alive = false;
            continue;
        }
        const int end = tr.path[std::size_t(tr.length)];
        const int dRow = end / kSkStride - c.index / kSkStride;
        const int dCol = c.index % kSkStride - end % kSkStride;
        const double degrees = 180.0 + std::atan2(double(dRow), double(dCol)) * 180.0 / std::numbers::pi;
        c.direction = int(degrees) % 360;
    }
}

// Whether a point of the working image lies in the white a narrower image
// was centred on (dropFrameStrips).
bool onWhiteSide(const Work &w, int line, int pos)
{
    for (int i = 0; i < w.whiteSideCount; ++i) {
        const Work::WhiteSide &s = w.whiteSides[i];
        const FromSide p = fromSide(s.side, line - kMargin, pos - kMargin);
        if (p.across < s.offset + s.slope * p.along)
            return true;
    }
    return false;
}

void borderFilter(const Work &w, std::vector<Candidate> &list)
{
    const AlgorithmTables &t = algorithmTables();
    for (Candidate &c : list) {
        if (!c.alive)
            continue;
        const int row = c.index / kSkStride, column = c.index % kSkStride;
        const Offset2 *probe = t.probes[c.direction / 4];
        for (int k = 0; k < kProbes; ++k)
            if (!foregroundAtWork(w, column + probe[k].column, row + probe[k].row) ||
                onWhiteSide(w, column + probe[k].column, row + probe[k].row)) {
                c.alive = false;
                break;
            }
    }
}

int angleBetween(int a, int b)
{
    const int d = std::abs(a - b) % 360;
    return d > 180 ? 360 - d : d;
}

// Pixels of the straight line from a to b (both included).
int linePixels(int a, int b, std::array<int, 64> &out)
{
    int y0 = a / kSkStride, x0 = a % kSkStride;
    const int y1 = b / kSkStride, x1 = b % kSkStride;
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy, n = 0;
    for (;;) {
        if (n < 64)
            out[std::size_t(n++)] = y0 * kSkStride + x0;
        if (x0 == x1 && y0 == y1)
            break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
    return n;
}

void joinGaps(std::uint8_t *img, std::uint8_t *other, std::vector<Candidate> &list)
{
    for (std::size_t i = 0; i < list.size(); ++i) {
        Candidate &a = list[i];
        if (!a.alive)
            continue;
        for (std::size_t j = i + 1; j < list.size() && a.alive; ++j) {
            Candidate &b = list[j];
            if (!b.alive)
                continue;
            const int dRow = b.index / kSkStride - a.index / kSkStride;
            const int dCol = b.index % kSkStride - a.index % kSkStride;
            const double distance = std::sqrt(double(dRow * dRow + dCol * dCol));
            if (distance >= 16)
                continue;
            const int turn = std::abs(a.direction - b.direction);
            if (!((turn > 125 && turn < 235) || distance < 6))
                continue;
            // The gap must continue a's line beyond its end.
            const int lineDirection =
                (int(std::lround(std::atan2(-double(dRow), double(dCol)) * 180.0 / std::numbers::pi)) + 360) % 360;
            const bool aligned = angleBetween(lineDirection, (a.direction + 180) % 360) <= 432.0 / (distance + 1);
            if (!aligned && distance >= 5)
                continue;
            std::array<int, 64> px{};
            const int n = linePixels(a.index, b.index, px);
            bool free = true;
            for (int k = 2; k < n - 2; ++k)
                if (img[px[std::size_t(k)]])
                    free = false;
            if (!free)
                continue;
            for (int k = 0; k < n; ++k) {
                const int p = px[std::size_t(k)];
                img[p] = 1;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        other[p + dy * kSkStride + dx] = 0;
            }
            a.alive = false;
            b.alive = false;
        }
    }
}

std::vector<Candidate> minutiaeOf(Work &w, std::uint8_t *img, std::uint8_t *other)
{
    std::vector<Candidate> list = endPoints(img);
    removeSpurs(img, list);
    borderFilter(w, list);
    joinGaps(img, other, list);
    std::erase_if(list, [](const Candidate &c) { return !c.alive; });
    return list;
}

// Two minutiae closer than 6 pixels are a break or a bridge of the skeleton
// that the gap joining did not mend, or a crease cutting the ridges; neither
// is kept.
constexpr int kClusterDistance = 6;
void dropClusters(std::vector<Candidate> &ridges, std::vector<Candidate> &valleys)
{
    std::vector<Candidate *> all;
    for (auto *list : {&ridges, &valleys})
        for (Candidate &c : *list)
            all.push_back(&c);
    std::vector<bool> drop(all.size(), false);
    const int limit = kClusterDistance * kClusterDistance;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (std::size_t j = i + 1; j < all.size(); ++j) {
            const int dy = all[i]->index / kSkStride - all[j]->index / kSkStride;
            const int dx = all[i]->index % kSkStride - all[j]->index % kSkStride;
            if (dy * dy + dx * dx < limit)
                drop[i] = drop[j] = true;
        }
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i]->alive = !drop[i];
    for (auto *list : {&ridges, &valleys})
        std::erase_if(*list, [](const Candidate &c) { return !c.alive; });
}

struct Found {
    std::vector<FoundMinutia> minutiae;
    DegreeMap degrees;
    ExtractionExtras extras;
};

// Image pixel (row, column) of a working-image buffer (transposed, with
// margins) and of a skeleton image (image orientation, with margins).
template <class T, class F>
std::vector<std::uint8_t> fromWork(const T *buffer, F grey)
{
    std::vector<std::uint8_t> out(std::size_t(kImageWidth * kImageHeight));
    for (int r = 0; r < kImageHeight; ++r)
        for (int c = 0; c < kImageWidth; ++c)
            out[std::size_t(r * kImageWidth + c)] = grey(buffer[(c + kMargin) * kWorkStride + r + kMargin]);
    return out;
}

std::vector<std::uint8_t> fromSkeleton(const std::uint8_t *ridges, const std::uint8_t *valleys)
{
    std::vector<std::uint8_t> out(std::size_t(kImageWidth * kImageHeight));
    for (int r = 0; r < kImageHeight; ++r)
        for (int c = 0; c < kImageWidth; ++c) {
            const int i = (r + kMargin) * kSkStride + c + kMargin;
            out[std::size_t(r * kImageWidth + c)] = ridges[i] ? 255 : valleys && valleys[i] ? 128 : 0;
        }
    return out;
}

void runPipeline(const std::uint8_t *image, Work &w, Found &out, ExtractionStages *stages = nullptr)
{
    load(image, w);
    w.noise = noiseDeviation(w);
    w.smoothed = false;
    median(w);
    stretch(w);
    segment(w);
    normalise(w);
    orient(w);
    ridgePeriod(w);
    for (int i = 0; i < kWorkPixels; ++i)
        w.image16[i] = w.image[i];
    enhanceRidges(w.image16, w.blocks, w.orientation, w.period, w.filtered);
    binarise(w);
    cleanUp(w);
    if (stages) {
        stages->normalised = fromWork(w.image, [](std::uint8_t v) { return v; });
        std::int64_t largest = 1;
        for (int i = 0; i < kWorkPixels; ++i)
            largest = std::max<std::int64_t>(largest, std::abs(std::int64_t(w.filtered[i])));
        stages->enhanced = fromWork(w.filtered, [largest](std::int32_t v) {
            return std::uint8_t(std::clamp<std::int64_t>(128 + 127 * std::int64_t(v) / largest, 0, 255));
        });
        stages->binary = fromSkeleton(w.ridge, nullptr);
        stages->mask.assign(std::size_t(kImageWidth * kImageHeight), 0);
        stages->period.assign(std::size_t(kImageWidth * kImageHeight), 0);
        for (int r = 0; r < kImageHeight; ++r)
            for (int c = 0; c < kImageWidth; ++c) {
                const int l = c + kMargin, p = r + kMargin;
                stages->mask[std::size_t(r * kImageWidth + c)] =
                    w.blocks[(l / 4) * kBlockStride + p / 4] == kBackground ? 0 : 255;
                stages->period[std::size_t(r * kImageWidth + c)] = w.period[(l / 16) * kTileStride + p / 16];
            }
    }

    thin(w.ridge, w.scratch);
    thin(w.valley, w.scratch);
    std::vector<Candidate> ridges = minutiaeOf(w, w.ridge, w.valley);
    std::vector<Candidate> valleys = minutiaeOf(w, w.valley, w.ridge);
    if (stages)
        stages->skeleton = fromSkeleton(w.ridge, w.valley);
    dropClusters(ridges, valleys);

    out.minutiae.clear();
    for (const auto *list : {&ridges, &valleys})
        for (const Candidate &c : *list) {
            if (int(out.minutiae.size()) >= kMaxExtracted)
                break;
            FoundMinutia f;
            f.m.row = c.index / kSkStride - kMargin;
            f.m.column = c.index % kSkStride - kMargin;
            f.m.direction = c.direction;
            f.bifurcation = list == &valleys;
            out.minutiae.push_back(f);
        }

    // Degree map: one value per 8 x 8 block of the margin-padded image.
    for (int br = 0; br < kDegreeMapRows; ++br)
        for (int bc = 0; bc < kDegreeMapColumns; ++bc) {
            const int b = (bc * 2) * kBlockStride + br * 2;
            out.degrees.value[br * kDegreeMapColumns + bc] =
                w.blocks[b] == kBackground ? 0 : std::uint16_t(1 + 179 * w.orientation[b] / 255);
        }

    // Side products: per-tile quality of the image and the block map.
    for (int tr = 0; tr < 18; ++tr)
        for (int tc = 0; tc < 22; ++tc) {
            int sum = 0;
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j) {
                    const int b = ((tc + 1) * 4 + i) * kBlockStride + (tr + 1) * 4 + j;
                    if (w.blocks[b] != kBackground)
                        sum += w.coherence[b];
                }
            out.extras.blockQuality[tr * 22 + tc] = std::uint8_t(std::min(100, sum / 160));
        }
    for (int r = 0; r < 72; ++r)
        for (int c = 0; c < 88; ++c)
            out.extras.blockMap[(71 - r) * 88 + c] = w.blocks[(c + 4) * kBlockStride + r + 4];
}

// Image quality 0..100 from the structures found (the minutiae, n) and the
// strength of the ridge pattern (s: half the number of 16 x 16 tiles with a
// clear, coherent ridge flow): a large clear area carrying a moderate number
// of minutiae scores high; many minutiae on a small or blurred area, low.
int qualityScore(const ExtractionExtras &extras, int minutiae)
{
    if (minutiae <= 0)
        return 0;
    int good = 0;
    for (std::uint8_t q : extras.blockQuality)
        good += q >= 40;
    const int n = minutiae;
    const int ratio = 100 * (good / 2) / n;
    int c = std::max(0, n - 20);
    int d = std::max(0, ratio - 40);
    if (c > 75)
        c = 80;
    if (d > 260)
        d = 260;
    return int(0.7 * (100 * d / 260) + 0.3 * (100 * c / 80));
}

} // namespace

void buildAlgorithmTables() { (void)algorithmTables(); }

bool allowWideNormalisation(bool on) { return wideNormalisation.exchange(on); }

std::size_t extractionWorkingBytes() { return sizeof(Work) + sizeof(Found); }

int padMinutiaWords(std::uint32_t *words, int count)
{
    if (count < 5 || count > 8)
        return count;
    const int real = count;
    int source = 0;
    std::uint32_t c = 1;
    while (count < kMinRecords) {
        const std::uint32_t w = words[source];
        const std::uint32_t low = ((w & 0x3FF) + c) & 0x3FF;
        const std::uint32_t mid = (((w >> 10) & 0x3FF) + c) & 0x3FF;
        words[count++] = low | (mid << 10) | (w & (0x1FFu << 20));
        if (++source == real) {
            source = 0;
            ++c;
        }
    }
    return count;
}

std::vector<FoundMinutia> findMinutiae(const std::uint8_t *image)
{
    auto work = std::make_unique_for_overwrite<Work>();
    auto found = std::make_unique<Found>();
    runPipeline(image, *work, *found);
    return found->minutiae;
}

ExtractionStages extractionStages(const std::uint8_t *image)
{
    auto work = std::make_unique_for_overwrite<Work>();
    auto found = std::make_unique<Found>();
    ExtractionStages stages;
    runPipeline(image, *work, *found, &stages);
    stages.minutiae = found->minutiae;
    return stages;
}

Extraction extractFeaturesDetailed(const std::uint8_t *image, std::uint8_t *record,
                                   ExtractionExtras *extras)
{
    auto work = std::make_unique_for_overwrite<Work>();
    auto found = std::make_unique<Found>();
    runPipeline(image, *work, *found);
    if (extras)
        *extras = found->extras;
    std::memset(record, 0, kRecordSize);
    const int n = int(found->minutiae.size());
    if (n < 5)
        return {};
    std::uint32_t words[kMaxRecords] = {};
    for (int i = 0; i < n; ++i)
        words[i] = packMinutia(found->minutiae[std::size_t(i)].m);
    const int count = padMinutiaWords(words, n);
    writeFeatureRecord(words, count, &found->degrees, record);
    return {count, std::max(0, std::min(100, qualityScore(found->extras, n)))};
}

Extraction extractFeatures(const std::uint8_t *image, std::uint8_t *record)
{
    return extractFeaturesDetailed(image, record, nullptr);
}

} // namespace pelorin
