#include "match/matcher.h"
#include "match/float_length.h"
#include "match/local_pairing.h"
#include "match/nearest.h"
#include "match/tuning.h"

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
// The screening of candidate pairs also has a form on 256-bit lanes,
// chosen while running where the processor has them.
#include <immintrin.h>
#define PELORIN_WIDE_SCREENING 1
#endif
#endif

namespace pelorin {

MatcherTuning &tuning()
{
    static MatcherTuning t;
    return t;
}

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kUnknown = -1;
constexpr int kDeferred = -2;   // a candidate pair that cannot be a seed, weighed when growth asks
// A weighed pair's entry in the memo may also name where its neighbour
// correspondences were kept (slot + 1 above the similarity, which is at
// most eight neighbours of 16-bit similarity each: below 2^18).
constexpr int kSlotShift = 18;
constexpr int kSimilarityMask = (1 << kSlotShift) - 1;
constexpr int kWideWindow = 60;   // key window of the second seed search, degrees
constexpr int kFewestPairs = 3;   // a correspondence that fixes an alignment and checks it

// Cosine and sine of a turn by a whole number of degrees, the difference
// of two keys (-359..359) from a table; the same values as computing them.
struct Turns {
    double c[719], s[719];
};
const Turns &turns()
{
    static const Turns t = [] {
        Turns u;
        for (int d = -359; d <= 359; ++d) {
            const double th = d * kPi / 180.0;
            u.c[d + 359] = std::cos(th);
            u.s[d + 359] = std::sin(th);
        }
        return u;
    }();
    return t;
}

inline void turnBy(int d, double &c, double &s)
{
    if (d >= -359 && d <= 359) {
        const Turns &t = turns();
        c = t.c[d + 359];
        s = t.s[d + 359];
    } else {
        const double th = d * kPi / 180.0;
        c = std::cos(th);
        s = std::sin(th);
    }
}

// Difference of two angles in degrees folded into 0..180.
inline int foldDegrees(int d)
{
    d %= 360;
    if (d < 0)
        d += 360;
    return d > 180 ? 360 - d : d;
}

// The same for a difference of two angles that are both 0..359.
inline int foldSmall(int d)
{
    d = d < 0 ? -d : d;
    return d > 180 ? 360 - d : d;
}

// A whole number of degrees folded into 0..359.
inline int mod360(int d)
{
    d %= 360;
    return d < 0 ? d + 360 : d;
}

// Running sums of n counts (n a multiple of 8, no sum beyond T's range):
// sums[c] = count[0] + ... + count[c]. Where the processor stores
// little-endian, a word of counts at a time: multiplying by the word of
// ones adds every lane into all lanes above it.
template <typename T>
void runningSums(const T *count, T *sums, int n)
{
    static_assert(std::is_unsigned_v<T> && sizeof(T) <= 2);
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    if constexpr (sizeof(T) == 2) {
        // Eight counts per register, summed within it by shifted copies,
        // and the total of the registers before added to every lane. That
        // total grows by each register's last sum, spread over the lanes,
        // so from one register to the next only an addition waits for the
        // one before.
        __m128i carried = _mm_setzero_si128();
        for (int c = 0; c < n; c += 8) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(count + c));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 2));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 4));
            v = _mm_add_epi16(v, _mm_slli_si128(v, 8));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(sums + c), _mm_add_epi16(v, carried));
            carried = _mm_add_epi16(carried, _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0xFF), 0xFF));
        }
        return;
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        constexpr std::uint64_t kOnes = ~std::uint64_t(0) / T(~T(0));
        constexpr int kTop = 64 - 8 * int(sizeof(T));
        std::uint64_t carried = 0;
        for (int c = 0; c < n; c += int(8 / sizeof(T))) {
            std::uint64_t v;
            std::memcpy(&v, count + c, 8);
            v = v * kOnes + carried * kOnes;
            std::memcpy(sums + c, &v, 8);
            carried = v >> kTop;
        }
    } else {
        unsigned sum = 0;
        for (int c = 0; c < n; ++c)
            sums[c] = T(sum += count[c]);
    }
}

// Four minutiae of the second pass's bands at a time: their places as
// doubles and keys, and a lane mask (-1 where a test holds, else 0).
typedef double PlaceLanes __attribute__((vector_size(32)));
typedef std::int32_t IntLanes __attribute__((vector_size(16)));
typedef std::int64_t PlaceMask __attribute__((vector_size(32)));

// The lanes whose place (bx, by) is not beyond r2, squared, of (x, y):
// each square and sum rounded as the test of a single place rounds them.
__attribute__((always_inline)) inline IntLanes nearLanes(const std::int32_t *bx, const std::int32_t *by, double x,
                                                         double y, double r2)
{
    IntLanes ix, iy;
    std::memcpy(&ix, bx, sizeof ix);
    std::memcpy(&iy, by, sizeof iy);
    const PlaceLanes ex = __builtin_convertvector(ix, PlaceLanes) - x;
    const PlaceLanes ey = __builtin_convertvector(iy, PlaceLanes) - y;
    const PlaceMask beyond = ex * ex + ey * ey > r2;
    return ~__builtin_convertvector(beyond, IntLanes);
}

// The lanes of a mask (0 or -1 each) as four bits, lane 0 lowest.
__attribute__((always_inline)) inline unsigned laneBits(IntLanes lanes)
{
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    return unsigned(_mm_movemask_ps(__m128(lanes)));
#else
    return unsigned(lanes[0] & 1) | unsigned(lanes[1] & 2) | unsigned(lanes[2] & 4) | unsigned(lanes[3] & 8);
#endif
}

// nearLanes as four bits, read straight from the comparison of the
// doubles (the narrowing of a 64-bit mask costs more than the test).
__attribute__((always_inline)) inline unsigned nearBits(const std::int32_t *bx, const std::int32_t *by, double x,
                                                        double y, double r2)
{
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    IntLanes ix, iy;
    std::memcpy(&ix, bx, sizeof ix);
    std::memcpy(&iy, by, sizeof iy);
    const PlaceLanes ex = __builtin_convertvector(ix, PlaceLanes) - x;
    const PlaceLanes ey = __builtin_convertvector(iy, PlaceLanes) - y;
    const PlaceMask beyond = ex * ex + ey * ey > r2;
    typedef std::int64_t HalfMask __attribute__((vector_size(16)));
    const HalfMask low = __builtin_shufflevector(beyond, beyond, 0, 1);
    const HalfMask high = __builtin_shufflevector(beyond, beyond, 2, 3);
    return ~unsigned(_mm_movemask_pd(__m128d(low)) | _mm_movemask_pd(__m128d(high)) << 2) & 15u;
#else
    return laneBits(nearLanes(bx, by, x, y, r2));
#endif
}

#ifdef PELORIN_WIDE_SCREENING
// nearBits for the forms on 256-bit lanes: the four places converted and
// tested in one register each (the same roundings), the mask read at once.
__attribute__((target("avx2"))) inline unsigned nearBitsWide(const std::int32_t *bx, const std::int32_t *by,
                                                             double x, double y, double r2)
{
    const __m256d ex = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bx))),
                                     _mm256_set1_pd(x));
    const __m256d ey = _mm256_sub_pd(_mm256_cvtepi32_pd(_mm_loadu_si128(reinterpret_cast<const __m128i *>(by))),
                                     _mm256_set1_pd(y));
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey));
    return ~unsigned(_mm256_movemask_pd(_mm256_cmp_pd(d2, _mm256_set1_pd(r2), _CMP_GT_OQ))) & 15u;
}
#endif

// The bits of the first length (0 and more) of four lanes.
inline unsigned firstLanes(int length)
{
    return 15u >> (4 - std::min(length, 4));
}

// The same as a mask, to be joined with another before its bits are read.
__attribute__((always_inline)) inline IntLanes firstLaneMask(int length)
{
    constexpr IntLanes kIndex = {0, 1, 2, 3};
    return kIndex < length;
}

// The lanes whose key (0..359) lies within angle degrees of key, or of its
// reverse where reversed directions pair. A difference folded into 0..180
// (360 less it beyond 180) is within angle where the difference itself is
// or where it is at least 360 less angle, so the plain test needs no fold.
__attribute__((always_inline)) inline IntLanes turnLanes(const std::int32_t *bk, int key, int angle, bool reversed)
{
    IntLanes d;
    std::memcpy(&d, bk, sizeof d);
    d -= key;
    d = d < 0 ? -d : d;
    const int beyond = int(std::min<long long>(360LL - angle, INT_MAX));
    IntLanes within = (d <= angle) | (d >= beyond);
    if (reversed) {
        d += (d > 180) & (360 - 2 * d);   // folded into 0..180
        within |= 180 - d <= angle;
    }
    return within;
}

// Mean difference of two orientation sample sets (values 0..179, 255 where
// there is no sample) below a limit: pairs where both have a sample count;
// a difference is an orientation difference (0..90); the mean is the
// integer quotient, 0 when no pair counts. floor(sum / count) < limit is
// sum < limit * count.
typedef std::uint8_t SampleLanes __attribute__((vector_size(16)));
typedef std::uint16_t SampleSums __attribute__((vector_size(16)));

// Sixteen byte lanes: the coarse neighbour test (two neighbours of one
// record against the eight of another).
typedef std::uint8_t CoarseLanes __attribute__((vector_size(16)));

inline bool meanOrientationBelow(const std::uint8_t *x, const std::uint8_t *y, int limit)
{
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    // The same in SSE2 terms: |u - v| from two saturating subtractions,
    // folded by min(d, 180 - d) (d is at most 179 where both are present).
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i *>(x));
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(y));
    const __m128i none = _mm_set1_epi8(char(255));
    const __m128i both = _mm_andnot_si128(_mm_or_si128(_mm_cmpeq_epi8(u, none), _mm_cmpeq_epi8(v, none)), none);
    const __m128i apart = _mm_or_si128(_mm_subs_epu8(u, v), _mm_subs_epu8(v, u));
    const __m128i d = _mm_and_si128(_mm_min_epu8(apart, _mm_sub_epi8(_mm_set1_epi8(char(180)), apart)), both);
#else
    SampleLanes u, v;
    std::memcpy(&u, x, sizeof u);
    std::memcpy(&v, y, sizeof v);
    const SampleLanes both = (u != 255) & (v != 255);
    SampleLanes d = u > v ? u - v : v - u;
    d = d > 90 ? std::uint8_t(180) - d : d;
    d &= both;
#endif
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    // Sum of absolute differences against zero adds each half's bytes.
    const __m128i sad = _mm_sad_epu8(__m128i(d), _mm_setzero_si128());
    const int sum = _mm_cvtsi128_si32(sad) + _mm_extract_epi16(sad, 4);
    // The mask bytes are 0 or 255: their low bits summed count the pairs.
    const __m128i ones = _mm_sad_epu8(_mm_and_si128(__m128i(both), _mm_set1_epi8(1)), _mm_setzero_si128());
    const int count = _mm_cvtsi128_si32(ones) + _mm_extract_epi16(ones, 4);
#else
    const SampleSums lo = __builtin_convertvector(
        __builtin_shufflevector(d, d, 0, 1, 2, 3, 4, 5, 6, 7), SampleSums);
    const SampleSums hi = __builtin_convertvector(
        __builtin_shufflevector(d, d, 8, 9, 10, 11, 12, 13, 14, 15), SampleSums);
    const SampleSums t = lo + hi;
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += t[i];
    std::uint64_t bits[2];
    std::memcpy(bits, &both, sizeof bits);
    const int count = (__builtin_popcountll(bits[0]) + __builtin_popcountll(bits[1])) / 8;
#endif
    return count == 0 ? limit > 0 : sum < limit * count;
}

// The sample test of a run of candidates. Per set, pairs of bytes that
// both hold a sample contribute their difference d to a sum and the limit
// to another, L x count: the mean is below the limit when the first sum is
// below the second, or when no pair counts (both 0) and the limit is
// positive. A limit above 90 passes every pair (no difference exceeds 90),
// and one of 0 or less none, so the limit's byte is clamped to 0..91.
#ifdef PELORIN_WIDE_SCREENING
// The bytes of each 128-bit half summed, in its low 64 bits.
__attribute__((target("avx2"), always_inline)) inline __m256i byteTotals(__m256i bytes)
{
    const __m256i halves = _mm256_sad_epu8(bytes, _mm256_setzero_si256());
    return _mm256_add_epi64(halves, _mm256_bsrli_epi128(halves, 8));
}

// Sixteen bytes from low and sixteen from high, each aligned, as the two
// halves of a register.
__attribute__((target("avx2"), always_inline)) inline __m256i halvesOf(const void *low, const void *high)
{
    return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_load_si128(static_cast<const __m128i *>(low))),
                                   _mm_load_si128(static_cast<const __m128i *>(high)), 1);
}

// The rows of a table by distance (16 bytes each) of a record's eight
// neighbours, two to a register: rows u and u + 4 in r[u], u below four.
// Loads and shuffles give them sooner than gathers do.
template <class Row>
__attribute__((target("avx2"), always_inline)) inline void neighbourRows(const Row *rows, const NeighbourLanes &distance,
                                                                         __m256i *r)
{
    static_assert(sizeof(Row) == 16 && kNeighbours == 8);
    for (int u = 0; u < 4; ++u)
        r[u] = halvesOf(rows + (distance[u] & 1023), rows + (distance[u + 4] & 1023));
}

// The low 16 bits of eight 32-bit lanes (as a cast to std::int16_t takes
// them), side by side in both 128-bit halves.
__attribute__((target("avx2"), always_inline)) inline __m256i lowWordsTwice(__m256i v)
{
    const __m256i low = _mm256_shuffle_epi8(
        v, _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1, 4, 5, 8, 9, 12, 13, -1,
                            -1, -1, -1, -1, -1, -1, -1));
    return _mm256_permute4x64_epi64(low, 0x88);
}

// Bit 0: the first 128-bit half's samples v agree with u (below the
// limit); bit 16: the second half's.
__attribute__((target("avx2"), always_inline)) inline unsigned samplesBelow(__m256i u, __m256i uMissing, __m256i limits,
                                                                          __m256i v)
{
    const __m256i missing = _mm256_or_si256(uMissing, _mm256_cmpeq_epi8(v, _mm256_set1_epi8(char(255))));
    const __m256i apart = _mm256_or_si256(_mm256_subs_epu8(u, v), _mm256_subs_epu8(v, u));
    const __m256i d = _mm256_andnot_si256(missing, _mm256_min_epu8(apart, _mm256_sub_epi8(_mm256_set1_epi8(char(180)), apart)));
    const __m256i differences = byteTotals(d), allowed = byteTotals(_mm256_andnot_si256(missing, limits));
    return unsigned(
        _mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_max_epi32(allowed, _mm256_set1_epi32(1)), differences)));
}

// The records' samples are read through at(n), the n-th candidate's bytes
// (sideBySide: those of the next candidate follow them).
template <bool sideBySide, class At>
__attribute__((target("avx2"), always_inline)) inline int agreeingSamplesOf(const std::uint8_t *x, At at,
                                                                          const std::uint8_t *candidates, int count,
                                                                          int limit, std::uint8_t *survivors)
{
    if (limit <= 0)
        return 0;
    const __m256i u = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(x)));
    const __m256i uMissing = _mm256_cmpeq_epi8(u, _mm256_set1_epi8(char(255)));
    const __m256i limits = _mm256_set1_epi8(char(std::min(limit, 91)));
    int kept = 0, n = 0;
    for (; n + 1 < count; n += 2) {
        const int k0 = candidates[n], k1 = candidates[n + 1];
        __m256i v;
        if constexpr (sideBySide)
            v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(at(n)));
        else
            v = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at(n)))),
                _mm_loadu_si128(reinterpret_cast<const __m128i *>(at(n + 1))), 1);
        const unsigned below = samplesBelow(u, uMissing, limits, v);
        survivors[kept] = std::uint8_t(k0);
        kept += below & 1;
        survivors[kept] = std::uint8_t(k1);
        kept += below >> 16 & 1;
    }
    if (n < count) {
        const int k0 = candidates[n];
        const __m256i v = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at(n))));
        survivors[kept] = std::uint8_t(k0);
        kept += samplesBelow(u, uMissing, limits, v) & 1;
    }
    return kept;
}

__attribute__((target("avx2"))) int agreeingSamplesWide(const std::uint8_t *x, const MatchTemplate &b, SampleSet set,
                                                        const std::uint8_t *candidates, int count, int limit,
                                                        std::uint8_t *survivors)
{
    const std::uint8_t *first = b.m[0].*set;
    return agreeingSamplesOf<false>(
        x, [&](int n) { return first + std::size_t(candidates[n]) * sizeof(MatchMinutia); }, candidates, count,
        limit, survivors);
}

// The same for a run of B's key order whose samples lie side by side
// (byKey[n] are the samples of the run's n-th record).
// A key run of B, both sets: the outer samples, which lie side by side in
// byKey, then the inner ones of the candidates left; the survivors of both
// go to survivors in their order. Inline: the scan of the key runs is
// compiled into the wide form of the comparison, which takes it in whole.
__attribute__((target("avx2"))) inline int agreeingSamplesInRun(const MatchMinutia &x, const MatchTemplate &b,
                                                         const std::uint8_t (*byKey)[kSamples],
                                                         const std::uint8_t *candidates, int count, int outerLimit,
                                                         int innerLimit, std::uint8_t *survivors)
{
    const int left = agreeingSamplesOf<true>(
        x.outer, [&](int n) { return byKey[n]; }, candidates, count, outerLimit, survivors);
    if (left == 0)
        return 0;
    const std::uint8_t *first = b.m[0].inner;
    return agreeingSamplesOf<false>(
        x.inner, [&](int n) { return first + std::size_t(survivors[n]) * sizeof(MatchMinutia); }, survivors, left,
        innerLimit, survivors);
}

// A candidate pair of a search as the stream of the sample test holds it:
// the position in B's key order above the record of A.
inline std::uint16_t streamPair(int i, int pos) { return std::uint16_t(pos << 8 | i); }
inline int pairRecord(std::uint16_t pair) { return pair & 0xFF; }
inline int pairPosition(std::uint16_t pair) { return pair >> 8; }

// Bit 0: the samples u and v of the first 128-bit half agree (the mean
// difference below the limit in limits' bytes), bit 16: the second half's.
__attribute__((target("avx2"), always_inline)) inline unsigned pairSamplesBelow(__m256i u, __m256i v, __m256i limits)
{
    const __m256i missing = _mm256_cmpeq_epi8(_mm256_max_epu8(u, v), _mm256_set1_epi8(char(255)));
    const __m256i apart = _mm256_or_si256(_mm256_subs_epu8(u, v), _mm256_subs_epu8(v, u));
    const __m256i d =
        _mm256_andnot_si256(missing, _mm256_min_epu8(apart, _mm256_sub_epi8(_mm256_set1_epi8(char(180)), apart)));
    const __m256i differences = byteTotals(d), allowed = byteTotals(_mm256_andnot_si256(missing, limits));
    return unsigned(
        _mm256_movemask_epi8(_mm256_cmpgt_epi32(_mm256_max_epi32(allowed, _mm256_set1_epi32(1)), differences)));
}

// One set of samples (A's by record in ofA, B's in key order in byKey)
// for the first n pairs: those that agree are moved to the front, in their
// order, and counted. Two pairs per register: A's samples of the first in
// the low half, of the second in the high one, and B's alike.
__attribute__((target("avx2"), always_inline)) inline int agreeingPairs(const std::uint8_t (*ofA)[kSamples],
                                                                      const std::uint8_t (*byKey)[kSamples],
                                                                      int limit, std::uint16_t *pairs, int n)
{
    const __m256i limits = _mm256_set1_epi8(char(std::min(limit, 91)));
    const std::uint8_t *first = ofA[0], *firstByKey = byKey[0];
    auto atA = [](std::uint16_t pair) { return std::size_t(pairRecord(pair)) * kSamples; };
    auto atB = [](std::uint16_t pair) { return std::size_t(pairPosition(pair)) * kSamples; };
    int kept = 0, at = 0;
    for (; at + 1 < n; at += 2) {
        const std::uint16_t p0 = pairs[at], p1 = pairs[at + 1];
        const __m256i u = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first + atA(p0)))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(first + atA(p1))), 1);
        const __m256i v = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(firstByKey + atB(p0)))),
            _mm_loadu_si128(reinterpret_cast<const __m128i *>(firstByKey + atB(p1))), 1);
        const unsigned agree = pairSamplesBelow(u, v, limits);
        pairs[kept] = p0;
        kept += agree & 1;
        pairs[kept] = p1;
        kept += agree >> 16 & 1;
    }
    if (at < n) {
        const std::uint16_t p0 = pairs[at];
        const __m256i u = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(first + atA(p0))));
        const __m256i v = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(firstByKey + atB(p0))));
        pairs[kept] = p0;
        kept += pairSamplesBelow(u, v, limits) & 1;
    }
    return kept;
}

// Every pair of the key runs, in their order (streamPair), sixteen per
// store: a run longer than sixteen takes more, and the pairs past its end
// are overwritten by the next run. Returns their number.
__attribute__((target("avx2"), always_inline)) inline int runPairs(const KeyRun *runs, int runCount,
                                                                   std::uint16_t *pairs)
{
    int count = 0;
    const __m256i ascending = _mm256_setr_epi16(0, 1 << 8, 2 << 8, 3 << 8, 4 << 8, 5 << 8, 6 << 8, 7 << 8, 8 << 8,
                                                9 << 8, 10 << 8, 11 << 8, 12 << 8, 13 << 8, 14 << 8, 15 << 8);
    for (int r = 0; r < runCount; ++r) {
        const KeyRun run = runs[r];
        __m256i words = _mm256_add_epi16(_mm256_set1_epi16(std::int16_t(streamPair(run.i, run.from))), ascending);
        const int length = run.to - run.from;
        for (int n = 0; n < length; n += 16) {
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(pairs + count + n), words);
            words = _mm256_add_epi16(words, _mm256_set1_epi16(16 << 8));
        }
        count += length;
    }
    return count;
}

// The pairs of a search's key runs (in their order) whose orientation
// samples agree, both sets: the outer ones, then the inner ones of the pairs
// left. A's samples lie by record (outerOfA, innerOfA), B's in key order
// (outerByKey, innerByKey). All the
// runs of a search are tested as one stream, two pairs per register
// whatever run each belongs to: the runs are short (about seventeen pairs),
// and a loop per run paid for its start and its end (the outcomes of its
// last steps, and whether anything was left, no processor predicts) about
// as much as for its tests. pairs: room for every pair of the runs and
// sixteen more (written past the last); the survivors go there
// (streamPair), in their order, and are counted.
__attribute__((target("avx2"))) int agreeingSamplesOfRuns(const std::uint8_t (*outerOfA)[kSamples],
                                                          const std::uint8_t (*innerOfA)[kSamples],
                                                          const std::uint8_t (*outerByKey)[kSamples],
                                                          const std::uint8_t (*innerByKey)[kSamples],
                                                          const KeyRun *runs, int runCount, int outerLimit,
                                                          int innerLimit, std::uint16_t *pairs)
{
    if (outerLimit <= 0 || innerLimit <= 0)
        return 0;
    const int count = runPairs(runs, runCount, pairs);
    const int left = agreeingPairs(outerOfA, outerByKey, outerLimit, pairs, count);
    return agreeingPairs(innerOfA, innerByKey, innerLimit, pairs, left);
}

// A template's orientation samples side by side, sixteen bytes apart: in
// its key order (so that the samples of a key run lie together), or by
// record.
void samplesByKey(const MatchTemplate &t, std::uint8_t (*outer)[kSamples], std::uint8_t (*inner)[kSamples])
{
    for (int pos = 0; pos < t.count; ++pos) {
        std::memcpy(outer[pos], t.m[t.byKey[pos]].outer, kSamples);
        std::memcpy(inner[pos], t.m[t.byKey[pos]].inner, kSamples);
    }
}

void samplesByRecord(const MatchTemplate &t, std::uint8_t (*outer)[kSamples], std::uint8_t (*inner)[kSamples])
{
    for (int i = 0; i < t.count; ++i) {
        std::memcpy(outer[i], t.m[i].outer, kSamples);
        std::memcpy(inner[i], t.m[i].inner, kSamples);
    }
}

#define PELORIN_WIDEST __attribute__((target("avx512f,avx512bw,avx2")))
// The same with the bit instructions every processor with those lanes has.
#define PELORIN_WIDEST_SCREEN __attribute__((target("avx512f,avx512bw,avx2,bmi,bmi2,popcnt")))
// Sixteen bytes in every 128-bit quarter of a 512-bit register.
PELORIN_WIDEST __attribute__((always_inline)) inline __m512i quarters(const void *bytes)
{
    return _mm512_broadcast_i32x4(_mm_loadu_si128(static_cast<const __m128i *>(bytes)));
}

// Rows a0 .. a3 of a table of sixteen-byte rows, one in each 128-bit
// quarter.
PELORIN_WIDEST __attribute__((always_inline)) inline __m512i fourRows(const std::uint8_t *rows, std::size_t a0,
                                                                     std::size_t a1, std::size_t a2, std::size_t a3)
{
    auto row = [rows](std::size_t at) __attribute__((always_inline)) {
        return reinterpret_cast<const __m128i *>(rows + at * kSamples);
    };
    const __m512i low = _mm512_castsi128_si512(_mm_loadu_si128(row(a0)));
    __m512i all = _mm512_inserti32x4(low, _mm_loadu_si128(row(a1)), 1);
    all = _mm512_inserti32x4(all, _mm_loadu_si128(row(a2)), 2);
    return _mm512_inserti32x4(all, _mm_loadu_si128(row(a3)), 3);
}

// The bytes of each 128-bit quarter summed, in its low 64 bits.
PELORIN_WIDEST __attribute__((always_inline)) inline __m512i quarterTotals(__m512i bytes)
{
    const __m512i halves = _mm512_sad_epu8(bytes, _mm512_setzero_si512());
    return _mm512_add_epi64(halves, _mm512_bsrli_epi128(halves, 8));
}

// The samples test of four pairs, one in each 128-bit quarter of u (A's
// rows) and v (B's): bit 2q is set where the pair of quarter q agrees, its
// summed angle differences below the summed limits of the samples both
// sides have (agreeingPairs' sums and test).
PELORIN_WIDEST __attribute__((always_inline)) inline unsigned quartersAgree(__m512i u, __m512i v, __m512i limits)
{
    const __m512i none = _mm512_set1_epi8(char(255)), turn = _mm512_set1_epi8(char(180));
    const __mmask64 both = _mm512_cmpneq_epi8_mask(_mm512_max_epu8(u, v), none);
    const __m512i apart = _mm512_or_si512(_mm512_subs_epu8(u, v), _mm512_subs_epu8(v, u));
    const __m512i d = _mm512_maskz_min_epu8(both, apart, _mm512_sub_epi8(turn, apart));
    const __m512i differences = quarterTotals(d), allowed = quarterTotals(_mm512_maskz_mov_epi8(both, limits));
    return _mm512_cmpgt_epi64_mask(_mm512_max_epi64(allowed, _mm512_set1_epi64(1)), differences);
}

// The byte shuffle that moves the 16-bit lanes 0..3 set in bits to the
// front, in their order.
alignas(16) constexpr std::array<std::array<std::uint8_t, 16>, 16> kAgreeingFirst = [] {
    std::array<std::array<std::uint8_t, 16>, 16> t{};
    for (unsigned bits = 0; bits < 16; ++bits) {
        int at = 0;
        for (int lane = 0; lane < 4; ++lane)
            if (bits >> lane & 1) {
                t[bits][std::size_t(2 * at)] = std::uint8_t(2 * lane);
                t[bits][std::size_t(2 * at + 1)] = std::uint8_t(2 * lane + 1);
                ++at;
            }
        for (int b = 2 * at; b < 16; ++b)
            t[bits][std::size_t(b)] = 0x80;
    }
    return t;
}();

// The four 16-bit words in the low half of words whose bits are set, moved
// to the front in their order and written whole to to (which has room for
// four); returns their number.
__attribute__((target("avx2"), always_inline)) inline int storeFirst(std::uint16_t *to, __m128i words, unsigned bits)
{
    const __m128i order = _mm_load_si128(reinterpret_cast<const __m128i *>(kAgreeingFirst[bits].data()));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(to), _mm_shuffle_epi8(words, order));
    return std::popcount(bits);
}

// The entries of a block of four of the second pass's bands whose bits are
// set (record of A above record of B: slots holds the four records of B),
// moved to the front by one shuffle and written whole to to, which has
// room for four; returns their number.
__attribute__((target("avx2"))) inline int hitsInReach(std::uint16_t *to, const std::uint8_t *slots, int i,
                                                       unsigned bits)
{
    int four;
    std::memcpy(&four, slots, sizeof four);
    const __m128i entries =
        _mm_or_si128(_mm_cvtepu8_epi16(_mm_cvtsi32_si128(four)), _mm_set1_epi16(std::int16_t(i << 8)));
    return storeFirst(to, entries, bits);
}

// agreeingPairs on 512-bit lanes: four pairs per register, one in each
// 128-bit quarter, the same sums and the same test; the last one to three
// pairs as there.
PELORIN_WIDEST_SCREEN __attribute__((always_inline)) inline int agreeingPairsWidest(const std::uint8_t (*ofA)[kSamples],
                                                                            const std::uint8_t (*byKey)[kSamples],
                                                                            int limit, std::uint16_t *pairs, int n)
{
    const __m512i limits = _mm512_set1_epi8(char(std::min(limit, 91)));
    const std::uint8_t *first = ofA[0], *firstByKey = byKey[0];
    int kept = 0, at = 0;
    for (; at + 3 < n; at += 4) {
        const std::uint16_t p0 = pairs[at], p1 = pairs[at + 1], p2 = pairs[at + 2], p3 = pairs[at + 3];
        const __m512i u = fourRows(first, pairRecord(p0), pairRecord(p1), pairRecord(p2), pairRecord(p3));
        const __m512i v =
            fourRows(firstByKey, pairPosition(p0), pairPosition(p1), pairPosition(p2), pairPosition(p3));
        // The four words, those that agree moved to the front, written
        // whole.
        const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(pairs + at));
        kept += storeFirst(pairs + kept, words, _pext_u32(quartersAgree(u, v, limits), 0x55u));
    }
    // The pairs before at are settled; the rest go after those kept.
    const int rest = n - at;
    if (rest > 0) {
        std::memmove(pairs + kept, pairs + at, std::size_t(rest) * sizeof *pairs);
        kept += agreeingPairs(ofA, byKey, limit, pairs + kept, rest);
    }
    return kept;
}

// agreeingSamplesOfRuns on 512-bit lanes. The outer samples, which every
// pair of the runs is tested on, by runs of four pairs of one key run: the
// record of A's row in every quarter and four rows of B side by side
// (outerByKey has room for three rows beyond the last), with no record
// numbers to read and no rows to put together. The runs' fours are listed
// first, all of the search's as one list (a loop per run ended where no
// processor predicts): position in B's key order, record of A and number
// of pairs (1 to 4) of each. The inner samples of the few left are tested
// pair by pair.
PELORIN_WIDEST_SCREEN int agreeingSamplesOfRunsWidest(const std::uint8_t (*outerOfA)[kSamples],
                                               const std::uint8_t (*innerOfA)[kSamples],
                                               const std::uint8_t (*outerByKey)[kSamples],
                                               const std::uint8_t (*innerByKey)[kSamples], const KeyRun *runs,
                                               int runCount, int outerLimit, int innerLimit, std::uint16_t *pairs)
{
    if (outerLimit <= 0 || innerLimit <= 0)
        return 0;
    // Eight fours per store (a run of more than 32 pairs takes more; the
    // fours past a run's last are overwritten by the next run's).
    constexpr int kFours = kMaxTemplateMinutiae * kMaxTemplateMinutiae / 4 + 4 * kMaxTemplateMinutiae + 8;
    std::uint32_t fours[kFours];
    int nf = 0;
    const __m256i steps = _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28);
    for (int r = 0; r < runCount; ++r) {
        const KeyRun run = runs[r];
        const int length = run.to - run.from;
        // Position and record in the low 16 bits (a pair's stream word,
        // turned round), pairs left from there above them, at most 4.
        const __m256i first = _mm256_set1_epi32(run.from | run.i << 8);
        for (int n = 0; n < length; n += 32) {
            const __m256i at = _mm256_add_epi32(_mm256_set1_epi32(n), steps);
            const __m256i left = _mm256_min_epi32(_mm256_sub_epi32(_mm256_set1_epi32(length), at), _mm256_set1_epi32(4));
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(fours + nf + n / 4),
                                _mm256_or_si256(_mm256_add_epi32(first, at), _mm256_slli_epi32(left, 16)));
        }
        nf += (length + 3) / 4;
    }
    const __m512i limits = _mm512_set1_epi8(char(std::min(outerLimit, 91)));
    // A four's pairs, one position of B apart.
    const __m128i kFourSteps = _mm_setr_epi16(0, 1 << 8, 2 << 8, 3 << 8, 0, 0, 0, 0);
    int kept = 0;
    for (int f = 0; f < nf; ++f) {
        const std::uint32_t four = fours[f];
        const int pos = four & 0xFF, i = four >> 8 & 0xFF;
        const __m512i u = quarters(outerOfA[i]);
        const __m512i v = _mm512_loadu_si512(outerByKey[pos]);
        // Only the four's own pairs count.
        const unsigned agree = quartersAgree(u, v, limits) & (0x55u >> (8 - 2 * (four >> 16)));
        // The four's stream words, those that agree moved to the front,
        // written whole: the words past those kept are overwritten by the
        // next four.
        const __m128i words = _mm_add_epi16(_mm_set1_epi16(std::int16_t(streamPair(i, pos))), kFourSteps);
        kept += storeFirst(pairs + kept, words, _pext_u32(agree, 0x55u));
    }
    return agreeingPairsWidest(innerOfA, innerByKey, innerLimit, pairs, kept);
}
#endif

} // namespace

int agreeingSamples(const std::uint8_t *x, const MatchTemplate &b, SampleSet set, const std::uint8_t *candidates,
                    int count, int limit, std::uint8_t *survivors, bool wide)
{
#ifdef PELORIN_WIDE_SCREENING
    if (wide && __builtin_cpu_supports("avx2"))
        return agreeingSamplesWide(x, b, set, candidates, count, limit, survivors);
#endif
    (void)wide;
    int kept = 0;
    for (int n = 0; n < count; ++n) {
        const int k = candidates[n];
        survivors[kept] = std::uint8_t(k);
        kept += meanOrientationBelow(x, b.m[k].*set, limit);
    }
    return kept;
}

int agreeingSamplesOfRuns(const MatchTemplate &a, const MatchTemplate &b, const KeyRun *runs, int runCount,
                          int outerLimit, int innerLimit, std::uint16_t *pairs, bool wide)
{
#ifdef PELORIN_WIDE_SCREENING
    if (wide && __builtin_cpu_supports("avx2")) {
        std::uint8_t outerByKey[kMaxTemplateMinutiae][kSamples], innerByKey[kMaxTemplateMinutiae][kSamples];
        std::uint8_t outerOfA[kMaxTemplateMinutiae][kSamples], innerOfA[kMaxTemplateMinutiae][kSamples];
        samplesByKey(b, outerByKey, innerByKey);
        samplesByRecord(a, outerOfA, innerOfA);
        std::vector<std::uint16_t> stream(kMaxTemplateMinutiae * kMaxTemplateMinutiae + 16);
        const int kept = agreeingSamplesOfRuns(outerOfA, innerOfA, outerByKey, innerByKey, runs, runCount, outerLimit,
                                               innerLimit, stream.data());
        for (int n = 0; n < kept; ++n)
            pairs[n] = std::uint16_t(pairRecord(stream[n]) << 8 | pairPosition(stream[n]));
        return kept;
    }
#endif
    (void)wide;
    int kept = 0;
    for (int r = 0; r < runCount; ++r)
        for (int pos = runs[r].from; pos < runs[r].to; ++pos) {
            const MatchMinutia &x = a.m[runs[r].i], &y = b.m[b.byKey[pos]];
            pairs[kept] = std::uint16_t(runs[r].i << 8 | pos);
            kept += meanOrientationBelow(x.outer, y.outer, outerLimit) && meanOrientationBelow(x.inner, y.inner, innerLimit);
        }
    return kept;
}

namespace {

// Bits set in each byte value: a count that needs no instruction of its
// own on any processor.
constexpr std::array<std::uint8_t, 256> kBitsSet = [] {
    std::array<std::uint8_t, 256> n{};
    for (int v = 1; v < 256; ++v)
        n[v] = std::uint8_t(n[v >> 1] + (v & 1));
    return n;
}();

struct Partner {
    std::uint8_t a;
    std::uint8_t b;
};

struct Transform {
    double angle = 0.0;   // degrees
    double c = 1.0, s = 0.0, tx = 0.0, ty = 0.0;
    double cx = 0.0, cy = 0.0;   // centre of the pairs it was fitted to, second template's frame
    void apply(double x, double y, double &ox, double &oy) const
    {
        ox = c * x - s * y + tx;
        oy = s * x + c * y + ty;
    }
    void applyInverse(double x, double y, double &ox, double &oy) const
    {
        const double u = x - tx;
        const double v = y - ty;
        ox = c * u + s * v;
        oy = -s * u + c * v;
    }
};

// One side of the polygon of a hull's extreme points: from (ox, oy) along
// (dx, dy). A point (px, py) lies strictly to its left where
// dx * py - dy * px > bound = dx * oy - dy * ox.
struct CornerSide {
    int ox, oy, dx, dy, bound;
};

// The sides of the polygon of a hull's extreme points (kCornerSides, a
// side repeated where the polygon has fewer).
constexpr int kCornerSides = 8;

// Bit i of outside (words of 64, bits from n on clear): point i (cols[i],
// rows[i], both within their fields, i < n <= kMaxTemplateMinutiae) does
// not lie strictly inside the sides; a point inside cannot be a corner of
// the hull. Every cross product fits 32 bits.
constexpr int kCornerWords = (kMaxTemplateMinutiae + 63) / 64;
void outsideCornersPlain(const CornerSide *sides, const int *cols, const int *rows, int n, std::uint64_t *outside)
{
    std::fill(outside, outside + kCornerWords, 0);
    for (int i = 0; i < n; ++i) {
        const int px = cols[i], py = rows[i];
        bool in = true;
        for (int s = 0; s < kCornerSides; ++s)
            in &= sides[s].dx * py - sides[s].dy * px > sides[s].bound;
        outside[i >> 6] |= std::uint64_t(!in) << (i & 63);
    }
}

#ifdef PELORIN_WIDE_SCREENING
// Eight points per register where the processor has 256-bit lanes, each
// side's figures held in registers, the last points loaded under a mask
// (nothing is read beyond n).
__attribute__((target("avx2"), noinline)) void outsideCornersWide(const CornerSide *sides, const int *cols,
                                                                  const int *rows, int n, std::uint64_t *outside)
{
    static_assert(64 % 8 == 0);
    __m256i dx[kCornerSides], dy[kCornerSides], bound[kCornerSides];
    for (int s = 0; s < kCornerSides; ++s) {
        dx[s] = _mm256_set1_epi32(sides[s].dx);
        dy[s] = _mm256_set1_epi32(sides[s].dy);
        bound[s] = _mm256_set1_epi32(sides[s].bound);
    }
    std::fill(outside, outside + kCornerWords, 0);
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < n; i += 8) {
        const __m256i present = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lane);
        const __m256i px = _mm256_maskload_epi32(cols + i, present);
        const __m256i py = _mm256_maskload_epi32(rows + i, present);
        __m256i in = present;
        for (int s = 0; s < kCornerSides; ++s)
            in = _mm256_and_si256(in, _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_mullo_epi32(dx[s], py),
                                                                          _mm256_mullo_epi32(dy[s], px)),
                                                         bound[s]));
        const unsigned out =
            unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_andnot_si256(in, present))));
        outside[i >> 6] |= std::uint64_t(out) << (i & 63);
    }
}
#endif

// The first of the points furthest left, down, right and up and along the
// diagonals between them, each as its figure and record (below 128) in
// one number: minima (a figure times 128 plus the record) and maxima (plus
// 127 less the record), so that the eight searches are plain minima and
// maxima without a branch, which compilers put in lanes.
constexpr int kExtremes = 8;
__attribute__((always_inline)) inline void extremeKeysOf(const int *cols, const int *rows, int n, int *keys)
{
    int kLo = INT_MAX, kDn = INT_MAX, kHi = INT_MIN, kUp = INT_MIN;
    int kLoDn = INT_MAX, kDnHi = INT_MIN, kHiUp = INT_MIN, kUpLo = INT_MAX;
    for (int i = 0; i < n; ++i) {
        const int c = cols[i], r = rows[i], last = 127 - i;
        kLo = std::min(kLo, c * 128 + i);
        kDn = std::min(kDn, r * 128 + i);
        kHi = std::max(kHi, c * 128 + last);
        kUp = std::max(kUp, r * 128 + last);
        kLoDn = std::min(kLoDn, (c + r) * 128 + i);
        kDnHi = std::max(kDnHi, (c - r) * 128 + last);
        kHiUp = std::max(kHiUp, (c + r) * 128 + last);
        kUpLo = std::min(kUpLo, (c - r) * 128 + i);
    }
    const int found[kExtremes] = {kLo, kLoDn, kDn, kDnHi, kHi, kHiUp, kUp, kUpLo};
    std::copy(found, found + kExtremes, keys);
}

#ifdef PELORIN_WIDE_SCREENING
// Whether the 256-bit forms run: the processor has them and the tuning
// does not keep the matcher off them.
bool wideLanesHere() { return tuning().wideLanes && __builtin_cpu_supports("avx2"); }

// Eight points per register where the processor has 256-bit lanes (the
// narrow form has no 32-bit minimum in lanes).
__attribute__((target("avx2"), noinline)) void extremeKeysWide(const int *cols, const int *rows, int n, int *keys)
{
    extremeKeysOf(cols, rows, n, keys);
}
#endif

void extremeKeys(const int *cols, const int *rows, int n, int *keys)
{
#ifdef PELORIN_WIDE_SCREENING
    if (wideLanesHere()) {
        extremeKeysWide(cols, rows, n, keys);
        return;
    }
#endif
    extremeKeysOf(cols, rows, n, keys);
}

void outsideCorners(const CornerSide *sides, const int *cols, const int *rows, int n, std::uint64_t *outside)
{
#ifdef PELORIN_WIDE_SCREENING
    if (wideLanesHere()) {
        outsideCornersWide(sides, cols, rows, n, outside);
        return;
    }
#endif
    outsideCornersPlain(sides, cols, rows, n, outside);
}

// Convex hull of a template's minutia positions, counter-clockwise in
// (column, row) coordinates.
struct Hull {
    int count = 0;
    double x[kMaxTemplateMinutiae + 1];
    double y[kMaxTemplateMinutiae + 1];
    double ux[kMaxTemplateMinutiae + 1];   // unit vector along edge i (0 for a null edge)
    double uy[kMaxTemplateMinutiae + 1];

    // The hull of the n points (cols[i], rows[i]), n <= kMaxTemplateMinutiae.
    void build(const int *cols, const int *rows, int n, bool byColumns = true)
    {
        // A place; left uninitialised in arrays (a pair would clear them
        // on every build).
        struct Point {
            int first, second;
            bool operator==(const Point &) const = default;
        };
        auto cross = [](Point o, Point a, Point b) {
            return (long long)(a.first - o.first) * (b.second - o.second) -
                   (long long)(a.second - o.second) * (b.first - o.first);
        };
        // The leftmost, lowest, rightmost and highest points lie on the
        // hull, in this turning order, and so do the points furthest along
        // the diagonals between them; a point strictly inside the polygon
        // of the eight is no corner and is left out before ordering. Each
        // is the first of the points furthest that way (extremeKeys).
        static_assert(kMaxTemplateMinutiae <= 128);
        int extreme[kExtremes];
        extremeKeys(cols, rows, n, extreme);
        const int kLo = extreme[0], kLoDn = extreme[1], kDn = extreme[2], kDnHi = extreme[3];
        const int kHi = extreme[4], kHiUp = extreme[5], kUp = extreme[6], kUpLo = extreme[7];
        auto lowest = [&](int key) { return n == 0 ? Point{0, 0} : Point{cols[key & 127], rows[key & 127]}; };
        auto highest = [&](int key) {
            return n == 0 ? Point{0, 0} : Point{cols[127 - (key & 127)], rows[127 - (key & 127)]};
        };
        const Point lo = lowest(kLo), dn = lowest(kDn), hi = highest(kHi), up = highest(kUp);
        const Point loDn = lowest(kLoDn), dnHi = highest(kDnHi), hiUp = highest(kHiUp), upLo = lowest(kUpLo);
        // Sorted by column, then row: both are 9-bit fields, so one integer
        // key orders them.
        int keys[kMaxTemplateMinutiae];
        int m = 0;
        // Within the fields every cross product fits 32 bits; each side is
        // then one multiply-add per point, all tested without a branch.
        const bool inFields = lo.first >= 0 && hi.first < 512 && dn.second >= 0 && up.second < 1024;
        // The eight in turning order, a point repeated once: a side of no
        // length would keep every point.
        Point ring[8];
        int corners = 0;
        for (const Point &p : {lo, loDn, dn, dnHi, hi, hiUp, up, upLo})
            if (corners == 0 || p != ring[corners - 1])
                ring[corners++] = p;
        while (corners > 1 && ring[corners - 1] == ring[0])
            --corners;
        if (!byColumns) {
            // The plain form, for checking the others: every point through
            // the sort and the full chain.
            for (int i = 0; i < n; ++i)
                keys[m++] = cols[i] * 1024 + rows[i];
        } else if (inFields && corners >= 3) {
            CornerSide sides[kCornerSides];
            for (int c = 0; c < kCornerSides; ++c) {
                const int at = c < corners ? c : 0;   // the first side again where there are fewer
                const Point &from = ring[at];
                const Point &to = ring[at + 1 < corners ? at + 1 : 0];
                const int dx = to.first - from.first, dy = to.second - from.second;
                sides[c] = {from.first, from.second, dx, dy, dx * from.second - dy * from.first};
            }
            // The sides of all points in lanes, then the corners'
            // candidates gathered from the bits of the few outside.
            std::uint64_t outside[kCornerWords];
            outsideCorners(sides, cols, rows, n, outside);
            for (int w = 0; w < kCornerWords; ++w)
                for (std::uint64_t bits = outside[w]; bits; bits &= bits - 1) {
                    const int i = w * 64 + std::countr_zero(bits);
                    keys[m++] = cols[i] * 1024 + rows[i];
                }
        } else {
            // Places beyond the fields (or all on one line, where no point
            // lies strictly inside): the four extreme points, in 64 bits.
            for (int i = 0; i < n; ++i) {
                const Point p{cols[i], rows[i]};
                const bool inside = cross(lo, dn, p) > 0 && cross(dn, hi, p) > 0 && cross(hi, up, p) > 0 &&
                                    cross(up, lo, p) > 0;
                keys[m] = p.first * 1024 + p.second;
                m += !inside;
            }
        }
        Point pts[kMaxTemplateMinutiae];
        Point h[2 * kMaxTemplateMinutiae + 2];
        // The corners of the hull, counter-clockwise from the first point
        // of the order (Andrew's monotone chain).
        auto chain = [&](int m) {
            int k = 0;
            for (int i = 0; i < m; ++i) {
                while (k >= 2 && cross(h[k - 2], h[k - 1], pts[i]) <= 0)
                    --k;
                h[k++] = pts[i];
            }
            for (int i = m - 2, lower = k + 1; i >= 0; --i) {
                while (k >= lower && cross(h[k - 2], h[k - 1], pts[i]) <= 0)
                    --k;
                h[k++] = pts[i];
            }
            return n < 3 ? 0 : std::max(0, k - 1);
        };
        // Only the highest and lowest point of a column can be corners, and
        // columns are 9-bit fields: the columns in use are marked in a bit
        // set and read in order, which orders the points without a sort.
        // A hull of fewer than three corners (all points on one line)
        // comes out of the chain in a form of its own when points repeat,
        // so it is taken again from every point in order.
        bool ordered = false;
        if (byColumns && lo.first >= 0 && hi.first < 512 && dn.second >= 0 && up.second < 1024) {
            std::uint64_t used[512 / 64] = {};
            std::int16_t top[512], bottom[512];   // smallest and largest row of each column in use
            for (int i = 0; i < m; ++i) {
                const int c = keys[i] >> 10, r = keys[i] & 1023;
                std::uint64_t &word = used[c >> 6];
                const std::uint64_t bit = std::uint64_t(1) << (c & 63);
                if (word & bit) {
                    top[c] = std::int16_t(std::min<int>(top[c], r));
                    bottom[c] = std::int16_t(std::max<int>(bottom[c], r));
                } else {
                    word |= bit;
                    top[c] = bottom[c] = std::int16_t(r);
                }
            }
            // The chain over the points in order, where a column's lowest
            // point, met right after its highest on the first pass, is
            // dropped by the next column's point without a trace (and its
            // highest alike on the way back): the first pass takes the
            // highest point of each column and the last column's lowest,
            // the way back the lowest of each and the first column's
            // highest, and the corners come out the same.
            Point tops[kMaxTemplateMinutiae], bottoms[kMaxTemplateMinutiae];
            int columns = 0;
            for (int w = 0; w < 512 / 64; ++w)
                for (std::uint64_t bits = used[w]; bits; bits &= bits - 1) {
                    const int c = w * 64 + std::countr_zero(bits);
                    tops[columns] = {c, top[c]};
                    bottoms[columns++] = {c, bottom[c]};
                }
            int k = 0;
            auto turnOn = [&](Point p, int lowest) {
                while (k >= lowest && cross(h[k - 2], h[k - 1], p) <= 0)
                    --k;
                h[k++] = p;
            };
            if (columns > 0) {
                for (int c = 0; c < columns; ++c)
                    turnOn(tops[c], 2);
                if (bottoms[columns - 1] != tops[columns - 1])
                    turnOn(bottoms[columns - 1], 2);
                const int lower = k + 1;
                for (int c = columns - 2; c >= 0; --c)
                    turnOn(bottoms[c], lower);
                if (tops[0] != bottoms[0])
                    turnOn(tops[0], lower);
            }
            count = n < 3 ? 0 : std::max(0, k - 1);
            ordered = count >= 3;
        }
        if (!ordered) {
            std::sort(keys, keys + m);
            for (int i = 0; i < m; ++i)
                pts[i] = {keys[i] / 1024, keys[i] % 1024};
            count = chain(m);
        }
        count = std::min(count, kMaxTemplateMinutiae);
        for (int i = 0; i < count; ++i) {
            x[i] = h[i].first;
            y[i] = h[i].second;
        }
        // Unit edge vectors for the inside test, each edge to the next
        // corner (the first again behind the last), without a branch on
        // its length: a null edge's figures are zeros (whole numbers), and
        // zero divided by one is the zero it gets.
        if (count > 0)
            x[count] = x[0], y[count] = y[0];
        for (int i = 0; i < count; ++i) {
            const double ex = x[i + 1] - x[i], ey = y[i + 1] - y[i];
            const double len = std::sqrt(ex * ex + ey * ey);
            const double by = len > 0.0 ? len : 1.0;
            ux[i] = ex / by;
            uy[i] = ey / by;
        }
    }

    double area() const
    {
        double a = 0;
        for (int i = 0; i < count; ++i) {
            const int j = i + 1 == count ? 0 : i + 1;
            a += x[i] * y[j] - x[j] * y[i];
        }
        return a / 2;
    }

    // Area shared with another hull whose points are first carried by t
    // (convex clipping of the carried hull by every edge of this one).
    double overlapArea(const Hull &other, const Transform &t) const
    {
        if (count < 3 || other.count < 3)
            return 0.0;
        // The polygon clipped so far and the next, in two pairs of arrays
        // that trade places after each edge.
        double bufX[2][2 * kMaxTemplateMinutiae + 8], bufY[2][2 * kMaxTemplateMinutiae + 8];
        double *px = bufX[0], *py = bufY[0], *qx = bufX[1], *qy = bufY[1];
        int n = other.count;
        for (int i = 0; i < n; ++i)
            t.apply(other.x[i], other.y[i], px[i], py[i]);
        double sides[2 * kMaxTemplateMinutiae + 8];
        for (int e = 0; e < count && n > 0; ++e) {
            const int f = e + 1 == count ? 0 : e + 1;
            const double ex = x[f] - x[e], ey = y[f] - y[e];
            // Each corner's side of the edge once (the same figure for the
            // corner and for the one before it); an edge with every corner
            // on its inner side cuts nothing.
            const double ye = y[e], xe = x[e];
            for (int i = 0; i < n; ++i)
                sides[i] = ex * (py[i] - ye) - ey * (px[i] - xe);
            int out = 0;
            for (int i = 0; i < n; ++i)
                out += !(sides[i] >= 0);
            if (out == 0)
                continue;
            // The first corner again behind the last, so that each corner
            // is followed by the next in the arrays.
            px[n] = px[0], py[n] = py[0], sides[n] = sides[0];
            int m = 0;
            // A corner is written in any case and kept where it lies on the
            // inner side (no branch on which it does).
            for (int i = 0; i < n && m < 2 * kMaxTemplateMinutiae + 6; ++i) {
                const double si = sides[i], sj = sides[i + 1];
                qx[m] = px[i], qy[m] = py[i];
                m += si >= 0;
                if ((si >= 0) != (sj >= 0)) {
                    const double r = si / (si - sj);
                    qx[m] = px[i] + r * (px[i + 1] - px[i]), qy[m] = py[i] + r * (py[i + 1] - py[i]), ++m;
                }
            }
            n = m;
            std::swap(px, qx);
            std::swap(py, qy);
        }
        double a = 0;
        for (int i = 0; i < n; ++i) {
            const int j = i + 1 == n ? 0 : i + 1;
            a += px[i] * py[j] - px[j] * py[i];
        }
        return std::abs(a) / 2;
    }

    // Inside the hull or within margin pixels of it.
    bool contains(double px, double py, double margin) const
    {
        if (count < 3)
            return false;
        // Every edge is tested, without a branch (most points tested lie
        // inside).
        bool outside = false;
        for (int i = 0; i < count; ++i) {
            // Counter-clockwise: inside is to the left of each edge.
            const double side = ux[i] * (py - y[i]) - uy[i] * (px - x[i]);
            outside |= side < -margin;
        }
        return !outside;
    }

    // contains for many points: bit p of inside (words of 64) for
    // (px[p], py[p]), p < n <= kMaxTemplateMinutiae; bits from n on are
    // clear. The same test, each edge against two or eight points at once
    // (each side computed exactly as contains does). The arrays hold room
    // for kInsideBlock - 1 places beyond n, which are tested and not kept.
    static constexpr int kInsideBlock = 8;
    static constexpr int kInsideWords = (kMaxTemplateMinutiae + 63) / 64;
    void containsAll(const double *px, const double *py, int n, double margin, bool wide,
                     std::uint64_t *inside) const
    {
        std::fill(inside, inside + kInsideWords, 0);
        if (count < 3)
            return;
#ifdef PELORIN_WIDE_SCREENING
        if (wide) {
            containsAllWide(px, py, n, margin, inside);
            keepFirst(n, inside);
            return;
        }
#endif
        (void)wide;
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
        const __m128d limit = _mm_set1_pd(-margin);
        for (int p = 0; p < n; p += 2) {
            const __m128d qx = _mm_loadu_pd(px + p), qy = _mm_loadu_pd(py + p);
            __m128d outside = _mm_setzero_pd();
            for (int i = 0; i < count; ++i) {
                const __m128d side = _mm_sub_pd(_mm_mul_pd(_mm_set1_pd(ux[i]), _mm_sub_pd(qy, _mm_set1_pd(y[i]))),
                                                _mm_mul_pd(_mm_set1_pd(uy[i]), _mm_sub_pd(qx, _mm_set1_pd(x[i]))));
                outside = _mm_or_pd(outside, _mm_cmplt_pd(side, limit));
            }
            inside[p >> 6] |= std::uint64_t(~_mm_movemask_pd(outside) & 3) << (p & 63);
        }
        keepFirst(n, inside);
#else
        for (int p = 0; p < n; ++p)
            inside[p >> 6] |= std::uint64_t(contains(px[p], py[p], margin)) << (p & 63);
#endif
    }

    // Clears the bits of places n and on.
    static void keepFirst(int n, std::uint64_t *inside)
    {
        for (int w = 0; w < kInsideWords; ++w) {
            const int from = n - 64 * w;
            if (from <= 0)
                inside[w] = 0;
            else if (from < 64)
                inside[w] &= (std::uint64_t(1) << from) - 1;
        }
    }

#ifdef PELORIN_WIDE_SCREENING
    __attribute__((target("avx2"))) void containsAllWide(const double *px, const double *py, int n, double margin,
                                                         std::uint64_t *inside) const
    {
        // Eight points against each edge, the edge's figures read once for
        // both halves.
        const __m256d limit = _mm256_set1_pd(-margin);
        for (int p = 0; p < n; p += 8) {
            const __m256d qx0 = _mm256_loadu_pd(px + p), qy0 = _mm256_loadu_pd(py + p);
            const __m256d qx1 = _mm256_loadu_pd(px + p + 4), qy1 = _mm256_loadu_pd(py + p + 4);
            __m256d outside0 = _mm256_setzero_pd(), outside1 = _mm256_setzero_pd();
            for (int i = 0; i < count; ++i) {
                const __m256d ex = _mm256_set1_pd(ux[i]), ey = _mm256_set1_pd(uy[i]);
                const __m256d cx = _mm256_set1_pd(x[i]), cy = _mm256_set1_pd(y[i]);
                const __m256d side0 = _mm256_sub_pd(_mm256_mul_pd(ex, _mm256_sub_pd(qy0, cy)),
                                                    _mm256_mul_pd(ey, _mm256_sub_pd(qx0, cx)));
                const __m256d side1 = _mm256_sub_pd(_mm256_mul_pd(ex, _mm256_sub_pd(qy1, cy)),
                                                    _mm256_mul_pd(ey, _mm256_sub_pd(qx1, cx)));
                outside0 = _mm256_or_pd(outside0, _mm256_cmp_pd(side0, limit, _CMP_LT_OQ));
                outside1 = _mm256_or_pd(outside1, _mm256_cmp_pd(side1, limit, _CMP_LT_OQ));
            }
            const unsigned out = unsigned(_mm256_movemask_pd(outside0)) | unsigned(_mm256_movemask_pd(outside1)) << 4;
            inside[p >> 6] |= std::uint64_t(~out & 255) << (p & 63);
        }
    }
#endif
};

// What a minutia counts in the score (see the dense* fields of
// MatcherTuning): one, or less where its neighbours lie close.
struct DensityWeight {
    int rank = 0;
    int apart = 0;   // distances from which a minutia counts one (reach rounded up)
    double reach = 0.0, floor = 1.0;
    DensityWeight()
    {
        const MatcherTuning &u = tuning();
        rank = u.denseRank > 0 && u.denseRank <= kNeighbours ? u.denseRank : 0;
        reach = u.denseReach;
        floor = u.denseFloor;
        apart = int(std::ceil(std::clamp(reach, 0.0, 4096.0)));
        clamped = reach == apart && reach > 0.0 && floor <= 1.0;
    }
    double operator()(const MatchMinutia &x) const
    {
        if (rank == 0 || x.neighbourCount < rank)
            return 1.0;
        int d;
        if (x.neighboursSorted) {
            d = x.nb[rank - 1].distance;
        } else {
            int ds[kNeighbours];
            for (int v = 0; v < x.neighbourCount; ++v)
                ds[v] = x.nb[v].distance;
            std::nth_element(ds, ds + rank - 1, ds + x.neighbourCount);
            d = ds[rank - 1];
        }
        // A whole reach (as set) and a floor of one at most: from the
        // reach on d / reach is one or more, so the weight is the quotient
        // held between the floor and one, without a branch (whether a
        // minutia's neighbours lie close follows no order).
        if (clamped)
            return std::min(1.0, std::max(floor, d / reach));
        return d >= apart ? 1.0 : std::max(floor, d / reach);
    }
    bool clamped = false;   // reach is whole and positive, floor at most one
};

// How far each pair departs from the movement of the skin around it: its
// displacement under the alignment (the second minutia less the first
// carried over) against the mean displacement of the `around` pairs
// nearest to it (all others when there are fewer). Skin stretched
// unevenly moves neighbouring minutiae alike, so a true pair departs
// little even where the rigid alignment fits badly; chance pairs lie
// anywhere within the pairing tolerance, each its own way.
// pairs: m >= 2 pairs of a and b; around 1..8; departure receives m
// figures, pixels. lanes: where the nearest are found (the same ones
// either way).
void skinDepartures(const Transform &t, const MatchTemplate &a, const MatchTemplate &b, const MatchPair *pairs, int m,
                    int around, NearestLanes lanes, float *departure)
{
    const int k = std::clamp(std::min(around, m - 1), 1, kMostNearest);
    double px[kMaxTemplateMinutiae], py[kMaxTemplateMinutiae], ex[kMaxTemplateMinutiae], ey[kMaxTemplateMinutiae];
    for (int n = 0; n < m; ++n) {
        t.apply(a.m[pairs[n].a].col, a.m[pairs[n].a].row, px[n], py[n]);
        ex[n] = b.m[pairs[n].b].col - px[n];
        ey[n] = b.m[pairs[n].b].row - py[n];
    }
    // Two pairs at a time (the last one alone when m is odd), so that the
    // two searches for the nearest overlap.
    double dist2[2][kMaxTemplateMinutiae];
    for (int n = 0; n < m; n += 2) {
        const int two = std::min(2, m - n);
        // The squared distances to all pairs first, the pair itself
        // beyond reach.
        for (int r = 0; r < two; ++r) {
            for (int o = 0; o < m; ++o) {
                const double dx = px[o] - px[n + r], dy = py[o] - py[n + r];
                dist2[r][o] = dx * dx + dy * dy;
            }
            dist2[r][n + r] = kFarthest;
        }
        int near[2][kMostNearest];
        if (two == 2)
            nearestOfTwo(dist2[0], dist2[1], m, k, lanes, near[0], near[1]);
        else
            nearestOf(dist2[0], m, k, lanes, near[0]);
        for (int r = 0; r < two; ++r) {
            double mx = 0.0, my = 0.0;
            for (int j = 0; j < k; ++j)
                mx += ex[near[r][j]], my += ey[near[r][j]];
            mx /= k, my /= k;
            departure[n + r] = floatLength(ex[n + r] - mx, ey[n + r] - my);
        }
    }
}

// The share of a pair's count kept for its departure (above): whole up to
// departureFull pixels, departureFloor from departureLow on, linear between.
struct DepartureWeight {
    double full = 0.0, low = 0.0, floor = 1.0;
    int fewest = 4, around = 6;
    DepartureWeight()
    {
        const MatcherTuning &u = tuning();
        around = std::clamp(u.departureAround, 1, 8);
        full = u.departureFull;
        low = std::max(u.departureLow, full);
        floor = std::clamp(u.departureFloor, 0.0, 1.0);
        fewest = std::max(4, u.departurePairs);
    }
    bool used(int pairs) const { return floor < 1.0 && pairs >= fewest; }
    double operator()(double e) const
    {
        if (e <= full)
            return 1.0;
        if (e >= low)
            return floor;
        return 1.0 - (1.0 - floor) * (e - full) / (low - full);
    }
};

class Matcher {
public:
    Matcher(const MatchTemplate &a, const MatchTemplate &b, const MatchParams &p, bool descriptors)
        : A(a), B(b), P(p), useDescriptors(descriptors && a.hasSamples && b.hasSamples)
    {
        D = 128 * P[11];
        C = (100 - P[8]) * D / 300;
        Adir = P[4] > 0 ? (100 - P[10]) * D / 300 / P[4] : 0;
        seedMin = 128 * (P[13] + (useDescriptors ? 0 : kSeedRaiseWithoutSamples));
        // Between two large templates (tried, not in use: see tuning.h).
        const MatcherTuning &u = tuning();
        if (const int smaller = std::min(A.count, B.count); u.largeSeedFrom > 0 && smaller >= u.largeSeedFrom) {
            const int raise = useDescriptors ? u.largeSeedRaise : u.largeSeedRaiseCompact;
            seedMin += int(std::lround(128.0 * (raise + u.largeSeedSlope * (smaller - u.largeSeedFrom))));
            wideSearch = u.largeWideSearch;
            largeWindow = u.largeWindow;
        }
        window = std::clamp(P[1], 0, 180);
        if (largeWindow > 0)
            window = std::min(window, largeWindow);
        innerLimit = P[15];
        outerLimit = P[16];
        nb = B.count;
        // Weak seeds need the similarity of every candidate pair.
        screenSeeds = tuning().screenSeeds && tuning().weakHypotheses == 0;
        table = &toleranceTable(P, C);
        for (int n = 1; n <= kNeighbours; ++n)
            fewestBelow[n - 1] = seedMin > 0 ? (seedMin - 1) / n : 0;
        // Without orientation samples every candidate pair in the key window
        // is screened, and a coarse test on byte lanes rejects most of them
        // at a third of the cost (with samples, few are left to screen). It
        // reads angle differences up to 127 steps either way.
        coarse = screenSeeds && !useDescriptors && P[4] >= 0 && P[4] <= 150 && table->largestG <= 150;
#ifdef PELORIN_WIDE_SCREENING
        // With samples, the pairs they leave are screened as one stream on
        // 512-bit lanes, where the coarse test before the exact one may pay
        // (see exactSurvivorsOfStream).
        coarseStreamable = screenSeeds && useDescriptors && widestScreening && P[4] >= 0 && P[4] <= 150 &&
                           table->largestG <= 150;
#endif
    }

    std::uint32_t run(MatchDetail *detail)
    {
#ifdef PELORIN_WIDE_SCREENING
        if (wideScreening)
            return runWide(detail);
#endif
        return runOf(detail);
    }

private:
    struct Tolerance {
        int T, G, cT, cG, bonus;
        int coarseG;   // G for the coarse test (coarseTolerance)
    };
    // Tolerances depend on the neighbour distance (0..1023) and the
    // parameter block only: one table per thread, rebuilt when the block
    // changes.
    // What the screening reads of a distance's tolerances, in one 16-byte
    // row: the best similarity of a neighbour at that distance (D + bonus,
    // at least 0), T, G and the coarse test's G.
    struct ScreenRow {
        int best, T, G, coarseG;
    };
    // What the local similarity on wide lanes reads of them, as the 16-bit
    // lanes it works in take them: T, G, C / T, C / G and D + bonus.
    struct SimilarityRow {
        std::int16_t T, G, cT, cG, top, unused[3];
    };
    struct ToleranceTable {
        MatchParams params{};
        bool built = false;
        int largestG = 0;
        Tolerance byDistance[1024];
        alignas(16) ScreenRow screenRows[1024];
        alignas(16) SimilarityRow similarityRows[1024];
    };
    static const ToleranceTable &toleranceTable(const MatchParams &P, int C)
    {
        thread_local ToleranceTable t;
        if (!t.built || t.params != P) {
            for (int r = 0; r < 1024; ++r) {
                const int T = std::max(1, P[2] + (P[5] * r) / 128);
                const int G = std::max(1, r > 0 ? std::min(P[3], P[6] + 57 * T / r) : P[3]);
                t.byDistance[r] = {T, G, C / T, C / G, P[9] > 0 ? 128 * r / P[9] : 0, coarseTolerance(G)};
                t.screenRows[r] = {std::max(0, 128 * P[11] + t.byDistance[r].bonus), T, G, coarseTolerance(G)};
                t.similarityRows[r] = {std::int16_t(T), std::int16_t(G), std::int16_t(C / T), std::int16_t(C / G),
                                       std::int16_t(128 * P[11] + t.byDistance[r].bonus), {}};
                t.largestG = std::max(r == 0 ? 0 : t.largestG, G);
            }
            t.params = P;
            t.built = true;
        }
        return t;
    }

    bool keyWindow(int i, int k) const
    {
        const int d = foldSmall(B.m[k].key - A.m[i].key);
        return d <= window;
    }

    bool descriptorsAgree(int i, int k) const
    {
        if (!useDescriptors)
            return true;
        const MatchMinutia &x = A.m[i];
        const MatchMinutia &y = B.m[k];
        return meanOrientationBelow(x.outer, y.outer, outerLimit) &&
               meanOrientationBelow(x.inner, y.inner, innerLimit);
    }

    // Local similarity of (i, k); the kept neighbour correspondences go to
    // partners (nearest neighbour of i first) when asked for.
    __attribute__((always_inline)) inline std::uint32_t runOf(MatchDetail *detail);
#ifdef PELORIN_WIDE_SCREENING
    // The comparison compiled for processors with 256-bit lanes (the
    // scan of the key runs, the growth and the score: the same arithmetic
    // in fewer steps; no fused multiply-add, so every product is rounded
    // as it is elsewhere).
    __attribute__((target("avx2"), noinline)) std::uint32_t runWide(MatchDetail *detail) { return runOf(detail); }
#endif
    int localSimilarity(int i, int k, Partner *partners, int *partnerCount) const
    {
#ifdef PELORIN_WIDE_SCREENING
        if (wideScreening)
            return widestSimilarity ? localSimilarityWidest(i, k, partners, partnerCount)
                                    : localSimilarityWide(i, k, partners, partnerCount);
#endif
        return localSimilarityOf(i, k, partners, partnerCount);
    }
    __attribute__((always_inline)) inline int localSimilarityOf(int i, int k, Partner *partners,
                                                                int *partnerCount) const;
    __attribute__((always_inline)) inline int keptSimilarity(const MatchMinutia &x, const MatchMinutia &y, int *bestV,
                                                             const int *bestSim, Partner *partners,
                                                             int *partnerCount) const;
#ifdef PELORIN_WIDE_SCREENING
    // The same, compiled for processors with 256-bit lanes (and the
    // instructions that come with them: fewer steps per lane test).
    __attribute__((target("avx2"), noinline)) int localSimilarityWide(int i, int k, Partner *partners,
                                                                      int *partnerCount) const;
    // And again where the processor has 512-bit lanes: the same steps on
    // 256-bit lanes, with the thirty-two registers that come with them
    // (with sixteen, the tolerances and figures are spilled and reloaded).
    __attribute__((target("avx512f,avx512bw,avx512vl,avx2"), noinline)) int
    localSimilarityWidest(int i, int k, Partner *partners, int *partnerCount) const;
    __attribute__((target("avx2"), always_inline)) inline int localSimilarityLanes(int i, int k, Partner *partners,
                                                                                  int *partnerCount) const;
#endif
    // False when (i, k) cannot reach the seed threshold: even if each
    // neighbour of i that finds a partner within the tolerances at all did
    // so with no difference, the sum would stay below it. Most candidate
    // pairs agree in no neighbour or one, and this needs only the tests.
    // The neighbours of i as the screening tests read them, prepared once
    // for all its candidate partners.
    // Every field is set by prepareScreen: the screens of a comparison are
    // left uninitialised until a record needs one.
    struct Screen {
        int count;
        int reach;   // sum of best
        int largestBest;
        // Fewer neighbours than this cannot reach the seed threshold even
        // with the largest best similarity each (more than eight when none
        // can).
        int fewest;
        // The neighbours of i side by side, and each one's tolerances.
        NeighbourLanes distance, bearing, relKey;
        NeighbourLanes distanceTol, bearingTol, bearingFar;
        NeighbourLanes relKeyTol, relKeyFar;
        int best[kNeighbours];
        // The coarse test: two neighbours of i per register, one byte per
        // lane (see CoarseLanes). Each figure is held less its tolerance
        // (round the byte circle), so that a neighbour of k is within the
        // tolerance when its figure less this one is at most the span,
        // twice the tolerance.
        CoarseLanes coarseBearing[kNeighbours / 2], coarseRelKey[kNeighbours / 2], coarseDistance[kNeighbours / 2];
        CoarseLanes coarseBearingSpan[kNeighbours / 2], coarseDistanceSpan[kNeighbours / 2];
        CoarseLanes coarseRelKeySpan;
        // The form on 512-bit lanes reads the five figures of the eight
        // neighbours (bearing, relative key, distance, bearing span,
        // distance span), eight bytes each, and spreads them itself: the
        // lanes above are then left unset.
        std::uint64_t coarseEight[5];
    };
    // A record of B as the coarse test reads it: its eight neighbours'
    // bearing and relative direction on a circle of 256 steps and their
    // distance capped at 255, each repeated in both halves of the register.
    struct CoarseRecord {
        CoarseLanes bearing, relKey, distance;
        CoarseLanes usedLanes;   // ones in the lanes of neighbours in use
    };
    void prepareScreen(int i);
#ifdef PELORIN_WIDE_SCREENING
    // The same, the tolerances of the eight neighbours gathered at once.
    __attribute__((target("avx2"), noinline)) void prepareScreenWide(int i);
#endif
    // The coarse lanes of screen i for the forms without 256-bit lanes
    // (prepareScreenWide puts them together itself); out of line, so that
    // no wide caller takes it in.
    __attribute__((noinline)) void prepareCoarseScreen(int i);
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    // The five figures of the coarse lanes of screen i (see Screen: bearing,
    // relative key, distance, bearing span, distance span), each as eight
    // bytes in the low half of a register, from the coarse tolerances of
    // its eight neighbours on 16-bit lanes: G for the coarse test, and T at
    // most 255. Sets the relative key's span too.
    __attribute__((always_inline)) inline void coarseFigures(int i, __m128i bearingTol, __m128i distanceTol,
                                                             __m128i *figures);
#endif
#ifdef PELORIN_WIDE_SCREENING
    // The coarse lanes spread from coarseFigures on 256-bit lanes.
    __attribute__((target("avx2"), always_inline)) inline void coarseScreenLanesWide(int i, __m128i bearingTol,
                                                                                    __m128i distanceTol);
#endif
    void prepareCoarse();
    bool maySeed(int k) const;
    bool reachesSeed(unsigned passed) const;
    // reachesSeed with the figures of one screen held in registers: a loop
    // over a run's candidates that stores its survivors would otherwise
    // read them from the screen again after every store.
    struct SeedReach {
        unsigned usable;   // the neighbours of the screened record
        int fewest, seedMin;
        const int *best;
        bool operator()(unsigned passed) const
        {
            passed &= usable;
            // Most pairs pass in fewer neighbours than a seed needs.
            if (kBitsSet[passed] < fewest)
                return false;
            int reach = 0;
            for (; passed; passed &= passed - 1)
                reach += best[__builtin_ctz(passed)];
            return reach >= seedMin;
        }
    };
    SeedReach seedReach() const
    {
        const Screen &s = *screen;
        return {(1u << s.count) - 1, s.fewest, seedMin, s.best};
    }
    bool mayPass(int k) const;
#ifdef PELORIN_WIDE_SCREENING
    int coarseSurvivorsWide(const std::uint8_t *candidates, int count, std::uint8_t *survivors) const;
    int exactSurvivorsWide(const std::uint8_t *candidates, int count, std::uint8_t *survivors) const;
    // The same on 512-bit lanes: every neighbour of i against the eight of
    // the candidate in one register (coarse), or in two (exact). The coarse
    // form leaves the candidates that pass both.
    int coarseSurvivorsWidest(const std::uint8_t *candidates, int count, std::uint8_t *survivors) const;
    int exactSurvivorsWidest(const std::uint8_t *candidates, int count, std::uint8_t *survivors) const;
    // The exact test of a whole search's pairs (streamPair), each against
    // its record's screen (prepared): those that may seed stay, in their
    // order, and are counted.
    int exactSurvivorsOfStream(std::uint16_t *pairs, int count) const;
#endif
    int cachedSimilarity(int i, int k)
    {
        const int at = i * nb + k;
        int v = memoAt(at);
        if (v == kUnknown) {
            // Outside the key window a pair is 0 and stays unmarked: the
            // second search may take it in later.
            if (!keyWindow(i, k))
                return 0;
            v = descriptorsAgree(i, k) ? localSimilarity(i, k, nullptr, nullptr) : 0;
            setMemo(at, v);
        } else if (v == kDeferred) {   // its window and samples were passed when it was screened
            v = localSimilarity(i, k, nullptr, nullptr);
            setMemo(at, v);
        }
        return v & kSimilarityMask;
    }
    // The neighbour correspondences of (i, k) as localSimilarity gives
    // them: those kept when the pair was weighed, or weighed again.
    void partnersOf(int i, int k, Partner *partners, int *partnerCount) const
    {
        const int slot = memoAt(i * nb + k) >> kSlotShift;
        if (slot > 0) {
            const KeptPartners &kept = keptPartners[slot - 1];
            std::memcpy(partners, kept.partners, sizeof kept.partners);
            *partnerCount = kept.count;
            return;
        }
        localSimilarity(i, k, partners, partnerCount);
    }

    // Grows a correspondence from a seed; returns the running sum.
    long long grow(int seedA, int seedB, long long stopAbove, MatchPair *pairs, int &pairCount);
    bool consistentWithSeed(int seedA, int seedB, int j, int l) const;

    Transform estimate(const MatchPair *pairs, int count) const;
    int globalPairs(const Transform &t, MatchPair *pairs, int *costSum = nullptr)
    {
#ifdef PELORIN_WIDE_SCREENING
        if (wideScreening)
            return globalPairsWide(t, pairs, costSum);
#endif
        return globalPairsNarrow(t, pairs, costSum);
    }
    // The forms without 256-bit lanes as functions of their own (not
    // compiled into each caller, the 256-bit form of the comparison among
    // them, which never takes them).
    __attribute__((noinline)) int globalPairsNarrow(const Transform &t, MatchPair *pairs, int *costSum)
    {
        return plainWalks() ? globalPairsOf<false, true>(t, pairs, costSum)
                            : globalPairsOf<false, false>(t, pairs, costSum);
    }
    __attribute__((noinline)) void reachableFusedNarrow(const Transform *const *ts, int n,
                                                        std::uint16_t *const *hits, int *nh, int *counts)
    {
        reachableFusedOf<false>(ts, n, hits, nh, counts);
    }
    // laneRuns as for reachableFusedOf; plain: the reach does not grow and
    // reversed directions do not pair (the settings as shipped, which then
    // take no tests and no registers in the walks), fixed when compiled.
    static bool plainWalks()
    {
        const MatcherTuning &u = tuning();
        return !(u.radiusGrowth > 0.0) && !u.reversed;
    }
    template <bool laneRuns, bool plain>
    __attribute__((always_inline)) inline int globalPairsOf(const Transform &t, MatchPair *pairs, int *costSum);
    int weighHits(const Transform &t, const std::uint16_t *hits, int nh, std::uint64_t *cand) const;
    // The quick count that ranks the alignments: how many minutiae of A
    // have some minutia of B in reach (pairCost's tests without the cost),
    // of up to four alignments (ts[0 .. n)) in one walk over A, each
    // minutia carried by all of them side by side in lanes and its band
    // runs found at once (counts[h]). It also keeps each alignment's
    // entries in reach of the one-to-one pairing in hits[h] (record of A
    // and record of B, nh[h] of them; -1 when there are more than the
    // pairing keeps), so that the alignment ranked best is paired without
    // a second walk (weighHits).
    static constexpr int kFused = 4;
    // Room beyond kMaxCandidates in each buffer of hits: the wide form
    // writes a block's four entries whole.
    static constexpr int kHitRoom = 4;
    void reachableFused(const Transform *const *ts, int n, std::uint16_t *const *hits, int *nh, int *counts)
    {
#ifdef PELORIN_WIDE_SCREENING
        if (wideScreening) {
            reachableFusedWide(ts, n, hits, nh, counts);
            return;
        }
#endif
        reachableFusedNarrow(ts, n, hits, nh, counts);
    }
    // laneRuns: the band runs of the four places found in lanes (the form
    // for 256-bit processors; elsewhere four doubles take two registers
    // and the runs are found one at a time).
    template <bool laneRuns>
    __attribute__((always_inline)) inline void reachableFusedOf(const Transform *const *ts, int n,
                                                                std::uint16_t *const *hits, int *nh, int *counts);
    template <bool laneRuns, bool plain>
    __attribute__((always_inline)) inline void reachableFusedByCount(const Transform *const *ts, int n,
                                                                     std::uint16_t *const *hits, int *nh,
                                                                     int *counts);
    template <int n, bool laneRuns, bool plain>
    __attribute__((always_inline)) inline void reachableFusedBy(const Transform *const *ts,
                                                                std::uint16_t *const *hits, int *nh, int *counts);
#ifdef PELORIN_WIDE_SCREENING
    // Both compiled for processors with 256-bit lanes too (see runWide).
    __attribute__((target("avx2"), noinline)) int globalPairsWide(const Transform &t, MatchPair *pairs,
                                                                  int *costSum)
    {
        return plainWalks() ? globalPairsOf<true, true>(t, pairs, costSum)
                            : globalPairsOf<true, false>(t, pairs, costSum);
    }
    __attribute__((target("avx2"), noinline)) void reachableFusedWide(const Transform *const *ts, int n,
                                                                      std::uint16_t *const *hits, int *nh,
                                                                      int *counts)
    {
        reachableFusedOf<true>(ts, n, hits, nh, counts);
    }
#endif
    int pairCost(const Transform &t, double x, double y, int key, int k) const;
    int pairCostOf(const Transform &t, double x, double y, int key, int col, int row, int bkey) const;
    void buildGrid();
    double cellSpan() const;
    void cellRange(double x, double y, double span, int &x0, int &x1, int &y0, int &y1) const;

    static constexpr int kCell = 16;
    static constexpr int kGridCols = 512 / kCell;   // columns and rows are 9-bit fields
    static constexpr int kGridRows = 512 / kCell;
    static constexpr int kCellCapacity = 8;
    static constexpr int kCells = kGridRows * kGridCols;
    // B's minutiae by cell, row after row (at most kCellCapacity per cell):
    // those of cell c are cellSlot[cellStart[c] .. cellStart[c + 1]), so the
    // cells side by side in one row of the grid are one run.
    std::uint8_t cellStart[kCells + 1];
    std::uint8_t cellSlot[kMaxTemplateMinutiae];
    // Places and keys of A's minutiae side by side for the second pass (a
    // record holds far more than these), filled with the grid; B's few
    // look-ups by record read its records.
    // Room for three places beyond the last, read four at a time.
    struct Places {
        double x[kMaxTemplateMinutiae + 3], y[kMaxTemplateMinutiae + 3];
        int key[kMaxTemplateMinutiae + 3];
    };
    Places placesA;
    // The records' columns and rows of both templates, filled with the grid
    // (the hulls read them too).
    int colsA[kMaxTemplateMinutiae], rowsA[kMaxTemplateMinutiae];
    int colsB[kMaxTemplateMinutiae], rowsB[kMaxTemplateMinutiae];
    // A's keys folded into 0..359, so that a turned key folds with one
    // subtraction.
    int keyFoldedA[kMaxTemplateMinutiae + 3];
    // B's minutiae by bands of three grid rows: band b holds those of rows
    // b - 2 .. b (the rows around row b - 1), column after column, so the
    // three by three cells around any cell are one run of its band. Each
    // minutia lies in three bands; its place, key and record side by side
    // for tests four at a time (kLanePad entries of room beyond the last,
    // never counted).
    static constexpr int kBands = kGridRows + 2;
    static constexpr int kLanePad = 4;
    static constexpr int kBandRoom = 3 * kMaxTemplateMinutiae + kLanePad;
    std::uint16_t bandStart[kBands * kGridCols + 1];
    std::int32_t bandX[kBandRoom], bandY[kBandRoom], bandKey[kBandRoom];
    std::uint8_t bandSlot[kBandRoom];
    // B's cell (-1: left out, its cell full), set with the places.
    std::int16_t cellOfB[kMaxTemplateMinutiae];
    bool cellsBuilt = false;   // cellStart and cellSlot hold B's minutiae
    void buildCells();
    // The bands in use: those around B's rows, over B's columns.
    int bandLo = 0, bandHi = -1, bandColLo = 0, bandColHi = -1;
    // cells: each of B's minutiae's cell; rowLo .. rowHi, colLo .. colHi:
    // the rows and columns of the cells in use (none without minutiae).
    void buildBands(const std::int16_t *cells, int rowLo, int rowHi, int colLo, int colHi);
    // The run of entries in reach of a carried place (from == to: none).
    // Compiled into each form of its callers: a call from the 256-bit form
    // into code of the other kind costs far more than the lookup.
    __attribute__((always_inline)) inline void bandRun(double x, double y, int &from, int &to) const;
    // The same for four places at once: lane h's run is from(h) .. to(h).
    struct RunLanes {
        IntLanes fromAt, toAt;   // entries of bandStart (0 for both outside the bands)
    };
    // Used by the forms on 256-bit lanes only, and written for them.
#ifdef PELORIN_WIDE_SCREENING
    __attribute__((target("avx2"))) inline RunLanes bandRuns(const PlaceLanes &x, const PlaceLanes &y) const;
#else
    __attribute__((always_inline)) inline RunLanes bandRuns(const PlaceLanes &x, const PlaceLanes &y) const;
#endif
    // A lane outside every band has both ends at entry 0 of bandStart (set
    // even when there is no band), so its run is empty without a test.
    int runFrom(const RunLanes &r, int h) const { return bandStart[r.fromAt[h]]; }
    int runTo(const RunLanes &r, int h) const { return bandStart[r.toAt[h]]; }
    // The old walk over the cells, kept for the rare comparison whose
    // candidates overflow: the candidates kept then depend on the order met.
    int globalPairsByCells(const Transform &t, MatchPair *pairs, int *costSum);
    int reachableByCells(const Transform &t);
    static constexpr int kMaxCandidates = 6 * kMaxTemplateMinutiae;
    int pickPairs(std::uint64_t *cand, int nc, MatchPair *pairs, int *costSum) const;

    const MatchTemplate &A;
    const MatchTemplate &B;
    const MatchParams &P;
    bool useDescriptors;
    bool screenSeeds = true;
    // The screens of A's records (run's own space), each prepared once
    // when its first candidate is screened and kept for the second search.
    Screen *screens = nullptr;
    bool prepared[kMaxTemplateMinutiae]{};
    int screened = -1;  // the record being scanned
    const Screen *screen = nullptr;   // its screen
    bool coarse = false;          // the coarse test is in use (angle tolerances well below 180 degrees)
    bool coarsePrepared = false;  // coarseB holds B's records
    bool coarseStreamable = false;   // the coarse test may be made in exactSurvivorsOfStream
    bool coarseStream = false;       // and is (the screens hold its figures)
#ifdef PELORIN_WIDE_SCREENING
    // The screening on 256-bit lanes (the same outcome, sooner).
    bool wideScreening = wideLanesHere();
    // And on 512-bit lanes where it has them.
    bool widestScreening = wideScreening && tuning().widestLanes && __builtin_cpu_supports("avx512f") &&
                           __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
#endif
    CoarseRecord coarseB[kMaxTemplateMinutiae];
    int D = 0, C = 0, Adir = 0, seedMin = 0, growMin = 1, nb = 0;
    int window = 0;   // key difference of candidate pairs, degrees
    bool wideSearch = true;   // the second seed search may run
    int largeWindow = 0;
    int innerLimit = 0, outerLimit = 0;   // descriptor test limits, degrees
    double seedCos = 1.0, seedSin = 0.0;   // rotation of the seed being grown
    const ToleranceTable *table = nullptr;
    // Entry i * nb + k of (i, k). An entry counts only where its bit in
    // memoSet is set (memoAt, setMemo); the others are unknown, whatever
    // the entry holds. The bits are cleared before the first search reads
    // or marks anything: a few hundred bytes, where every entry set to
    // unknown took tens of kilobytes of stores.
    int memo[kMaxTemplateMinutiae * kMaxTemplateMinutiae];
    static constexpr int kMemoWords = (kMaxTemplateMinutiae * kMaxTemplateMinutiae + 63) / 64;
    std::uint64_t memoSet[kMemoWords];
    int memoAt(int at) const { return memoSet[at >> 6] >> (at & 63) & 1 ? memo[at] : kUnknown; }
    void setMemo(int at, int v)
    {
        memo[at] = v;
        memoSet[at >> 6] |= std::uint64_t(1) << (at & 63);
    }
    // As a string store, which is no call to the library's fill (tools
    // that replace it count that byte by byte).
    void clearMemo()
    {
        std::size_t words = (std::size_t(A.count) * std::size_t(nb) + 63) / 64;
        void *to = memoSet;
#if defined(__x86_64__) && (defined(__clang__) || defined(__GNUC__))
        __asm__ volatile("rep stosq" : "+D"(to), "+c"(words) : "a"(0ULL) : "memory");
#else
        std::fill(memoSet, memoSet + words, std::uint64_t(0));
#endif
    }
    // The seed search weighs a candidate pair with its neighbour
    // correspondences and keeps them while there is room, so that growth
    // from it or through it need not weigh it again (a few tens per
    // comparison; the rest are weighed again when asked for).
    struct KeptPartners {
        Partner partners[kNeighbours];
        int count;
    };
    static constexpr int kKeptPartners = 256;
    static_assert(kKeptPartners < (1 << (31 - kSlotShift)));
    KeptPartners keptPartners[kKeptPartners];
    int keptCount = 0;
    int keptRoom = tuning().keepPartners ? kKeptPartners : 0;
    // Weighs (i, k) for the seed search into its memo entry, keeping its
    // correspondences where it may be grown from (a positive similarity).
    int weighForSeeds(int i, int k)
    {
        const int at = i * nb + k;
        if (keptCount == keptRoom) {
            const int sim = localSimilarity(i, k, nullptr, nullptr);
            setMemo(at, sim);
            return sim;
        }
        KeptPartners &kept = keptPartners[keptCount];
        const int sim = localSimilarity(i, k, kept.partners, &kept.count);
        setMemo(at, sim > 0 ? sim | ++keptCount << kSlotShift : sim);
        return sim;
    }
    bool usedA[kMaxTemplateMinutiae]{};
    bool usedB[kMaxTemplateMinutiae]{};
#ifdef PELORIN_WIDE_SCREENING
    // A search's key runs (at most two per band, two bands per record) and
    // its candidate pairs, for the sample test of the whole search (set
    // before they are read).
    KeyRun keyRuns[4 * kMaxTemplateMinutiae];
    std::uint16_t searchPairs[kMaxTemplateMinutiae * kMaxTemplateMinutiae + 16];
#endif
    // The screening's figures that the forms on wide lanes read besides the
    // screens and coarseB:
    // n * b is below a positive seedMin exactly where b is at most
    // fewestBelow[n - 1] (b at least 0): the screens' fewest without a
    // division;
    int fewestBelow[kNeighbours] = {};
    // per record of B, bit 8u + v set for each of its neighbours v in use,
    // for every u: its lanes in use in the coarse test on 512-bit lanes.
    unsigned long long coarseUsedB[kMaxTemplateMinutiae];
#ifdef PELORIN_WIDE_SCREENING
    // localSimilarity takes its form for 512-bit processors.
    bool widestSimilarity = widestScreening && __builtin_cpu_supports("avx512vl");
#endif
};

void Matcher::prepareScreen(int i)
{
    const MatchMinutia &x = A.m[i];
    Screen &s = screens[i];
    s.count = x.neighbourCount;
    s.reach = 0;
    s.largestBest = 0;
    s.distance = x.laneDistance;
    s.bearing = x.laneBearing;
    s.relKey = x.laneRelKey;
    // The lanes of missing neighbours are tested too; their results are
    // not read. The tolerance lanes are put together in registers: a lane
    // stored alone and read with the others would wait for the store.
    const Tolerance *t[kNeighbours];
    for (int u = 0; u < kNeighbours; ++u) {
        t[u] = &table->byDistance[x.laneDistance[u] & 1023];
        s.best[u] = std::max(0, D + t[u]->bonus);
    }
    auto lanes = [&](int Tolerance::*field) {
        return NeighbourLanes{std::int16_t(t[0]->*field), std::int16_t(t[1]->*field), std::int16_t(t[2]->*field),
                              std::int16_t(t[3]->*field), std::int16_t(t[4]->*field), std::int16_t(t[5]->*field),
                              std::int16_t(t[6]->*field), std::int16_t(t[7]->*field)};
    };
    static_assert(kNeighbours == 8);
    s.distanceTol = lanes(&Tolerance::T);
    s.bearingTol = lanes(&Tolerance::G);
    s.bearingFar = std::int16_t(360) - s.bearingTol;
    for (int u = 0; u < s.count; ++u) {
        s.reach += s.best[u];
        s.largestBest = std::max(s.largestBest, s.best[u]);
    }
    // n neighbours reach at most n times the largest best similarity.
    s.fewest = s.largestBest > 0 ? (seedMin + s.largestBest - 1) / s.largestBest : kNeighbours + 1;
    s.relKeyTol = NeighbourLanes{} + std::int16_t(P[4]);
    s.relKeyFar = NeighbourLanes{} + std::int16_t(360 - P[4]);
    if (coarse)
        prepareCoarseScreen(i);
}

#ifdef PELORIN_WIDE_SCREENING
__attribute__((target("avx2"), noinline)) void Matcher::prepareScreenWide(int i)
{
    const MatchMinutia &x = A.m[i];
    Screen &s = screens[i];
    s.count = x.neighbourCount;
    s.distance = x.laneDistance;
    s.bearing = x.laneBearing;
    s.relKey = x.laneRelKey;
    // The eight neighbours' rows of the table, two to a register, turned
    // into one register per figure.
    __m256i r[4];
    neighbourRows(table->screenRows, x.laneDistance, r);
    const __m256i r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3];
    const __m256i bestT01 = _mm256_unpacklo_epi32(r0, r1), gCoarse01 = _mm256_unpackhi_epi32(r0, r1);
    const __m256i bestT23 = _mm256_unpacklo_epi32(r2, r3), gCoarse23 = _mm256_unpackhi_epi32(r2, r3);
    const __m256i best = _mm256_unpacklo_epi64(bestT01, bestT23);
    const __m256i wordT = _mm256_unpackhi_epi64(bestT01, bestT23);
    const __m256i wordG = _mm256_unpacklo_epi64(gCoarse01, gCoarse23);
    const __m256i coarseG = _mm256_unpackhi_epi64(gCoarse01, gCoarse23);
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(s.best), best);
    const __m128i T = _mm256_castsi256_si128(lowWordsTwice(wordT));
    const __m128i G = _mm256_castsi256_si128(lowWordsTwice(wordG));
    std::memcpy(&s.distanceTol, &T, sizeof T);
    std::memcpy(&s.bearingTol, &G, sizeof G);
    s.bearingFar = std::int16_t(360) - s.bearingTol;
    // The sum and the largest of the best similarities of the neighbours
    // in use (the others are 0 here; every best is at least 0).
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i used = _mm256_cmpgt_epi32(_mm256_set1_epi32(s.count), lane);
    const __m256i inUse = _mm256_and_si256(best, used);
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(inUse), _mm256_extracti128_si256(inUse, 1));
    __m128i most = _mm_max_epi32(_mm256_castsi256_si128(inUse), _mm256_extracti128_si256(inUse, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    most = _mm_max_epi32(most, _mm_shuffle_epi32(most, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    most = _mm_max_epi32(most, _mm_shuffle_epi32(most, 0xB1));
    s.reach = _mm_cvtsi128_si32(sum);
    s.largestBest = _mm_cvtsi128_si32(most);
    // n neighbours reach at most n times the largest best similarity. With
    // a positive threshold, the least n that reaches it is one more than
    // the number of multiples 1..8 below it (nine where none reaches it,
    // which, like any count above eight, no candidate has): no division;
    // n times it is below the threshold where it is at most the
    // threshold's n-th part (fewestBelow).
    if (seedMin > 0) {
        const __m256i limits = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(fewestBelow));
        const __m256i above = _mm256_cmpgt_epi32(_mm256_set1_epi32(s.largestBest), limits);
        s.fewest = 1 + kNeighbours - __builtin_popcount(unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(above))));
    } else {
        s.fewest = s.largestBest > 0 ? (seedMin + s.largestBest - 1) / s.largestBest : kNeighbours + 1;
    }
    s.relKeyTol = NeighbourLanes{} + std::int16_t(P[4]);
    s.relKeyFar = NeighbourLanes{} + std::int16_t(360 - P[4]);
    if (coarse || coarseStream) {
        // The coarse tolerances from the same rows of the table.
        if (!coarsePrepared)
            prepareCoarse();
        const __m256i coarseT = _mm256_min_epi32(wordT, _mm256_set1_epi32(255));
        const __m128i bearingTol = _mm256_castsi256_si128(lowWordsTwice(coarseG));
        const __m128i distanceTol = _mm256_castsi256_si128(lowWordsTwice(coarseT));
        if (widestScreening) {
            // Stored as they come out: read back whole, where 32-byte
            // stores read as one 64-byte load would wait for both stores to
            // leave.
            __m128i figures[5];
            coarseFigures(i, bearingTol, distanceTol, figures);
            for (int f = 0; f < 5; ++f)
                _mm_storel_epi64(reinterpret_cast<__m128i *>(&s.coarseEight[f]), figures[f]);
        } else {
            coarseScreenLanesWide(i, bearingTol, distanceTol);
        }
    }
}
#endif

void Matcher::prepareCoarseScreen(int i)
{
    const MatchMinutia &x = A.m[i];
    if (!coarsePrepared)
        prepareCoarse();
    // Each figure of the eight neighbours in a byte, less its tolerance,
    // then neighbours 2h and 2h + 1 spread over the two halves of register
    // h. The lanes of missing neighbours are filled too; their results are
    // not read. A distance span beyond a byte lets every distance pass.
    int tolerance[2][kNeighbours];
    for (int u = 0; u < kNeighbours; ++u) {
        const Tolerance &t = table->byDistance[x.laneDistance[u] & 1023];
        tolerance[0][u] = t.coarseG;
        tolerance[1][u] = std::min(t.T, 255);
    }
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    auto words = [](const int *v) { return _mm_setr_epi16(std::int16_t(v[0]), std::int16_t(v[1]), std::int16_t(v[2]), std::int16_t(v[3]), std::int16_t(v[4]), std::int16_t(v[5]), std::int16_t(v[6]), std::int16_t(v[7])); };
    __m128i figures[5];
    coarseFigures(i, words(tolerance[0]), words(tolerance[1]), figures);
    Screen &s = screens[i];
    CoarseLanes *const lanes[5] = {s.coarseBearing, s.coarseRelKey, s.coarseDistance, s.coarseBearingSpan,
                                   s.coarseDistanceSpan};
    for (int f = 0; f < 5; ++f) {
        const __m128i pairs = _mm_unpacklo_epi8(figures[f], figures[f]);
        const __m128i lo = _mm_unpacklo_epi16(pairs, pairs), hi = _mm_unpackhi_epi16(pairs, pairs);
        CoarseLanes *out = lanes[f];
        out[0] = CoarseLanes(_mm_unpacklo_epi32(lo, lo));
        out[1] = CoarseLanes(_mm_unpackhi_epi32(lo, lo));
        out[2] = CoarseLanes(_mm_unpacklo_epi32(hi, hi));
        out[3] = CoarseLanes(_mm_unpackhi_epi32(hi, hi));
    }
#else
    Screen &s = screens[i];
    const int relKeyTol = coarseTolerance(P[4]);
    typedef std::uint8_t Figures __attribute__((vector_size(8)));
    Figures bearing, relKey, distance, bearingSpan, distanceSpan;
    for (int u = 0; u < kNeighbours; ++u) {
        bearing[u] = std::uint8_t(coarseAngle(x.laneBearing[u]) - tolerance[0][u]);
        relKey[u] = std::uint8_t(coarseAngle(x.laneRelKey[u]) - relKeyTol);
        distance[u] = std::uint8_t(std::min<int>(x.laneDistance[u], 255) - tolerance[1][u]);
        bearingSpan[u] = std::uint8_t(std::min(2 * tolerance[0][u], 255));
        distanceSpan[u] = std::uint8_t(std::min(2 * tolerance[1][u], 255));
    }
    auto spread = [](Figures f, CoarseLanes *out) {
        out[0] = __builtin_shufflevector(f, f, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1);
        out[1] = __builtin_shufflevector(f, f, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
        out[2] = __builtin_shufflevector(f, f, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5);
        out[3] = __builtin_shufflevector(f, f, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
    };
    spread(bearing, s.coarseBearing);
    spread(relKey, s.coarseRelKey);
    spread(distance, s.coarseDistance);
    spread(bearingSpan, s.coarseBearingSpan);
    spread(distanceSpan, s.coarseDistanceSpan);
    static_assert(kNeighbours == 8);
    s.coarseRelKeySpan = CoarseLanes{} + std::uint8_t(std::min(2 * relKeyTol, 255));
#endif
}

#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
inline void Matcher::coarseFigures(int i, __m128i bearingTol, __m128i distanceTol, __m128i *figures)
{
    const MatchMinutia &x = A.m[i];
    Screen &s = screens[i];
    const int relKeyTol = coarseTolerance(P[4]);
    // Built in registers: lanes written one by one and read whole would
    // wait for the stores on every read.
    const __m128i low = _mm_set1_epi16(0xFF);
    auto bytes = [&](__m128i words) { return _mm_packus_epi16(_mm_and_si128(words, low), words); };
    // a * 182 >> 8 is the high half of a * (182 << 8).
    const __m128i scale = _mm_set1_epi16(std::int16_t(182 << 8));
    figures[0] = bytes(_mm_sub_epi16(_mm_mulhi_epu16(__m128i(x.laneBearing), scale), bearingTol));
    figures[1] =
        bytes(_mm_sub_epi16(_mm_mulhi_epu16(__m128i(x.laneRelKey), scale), _mm_set1_epi16(std::int16_t(relKeyTol))));
    figures[2] = bytes(_mm_sub_epi16(_mm_min_epi16(__m128i(x.laneDistance), _mm_set1_epi16(255)), distanceTol));
    figures[3] = bytes(_mm_min_epi16(_mm_add_epi16(bearingTol, bearingTol), low));
    figures[4] = bytes(_mm_min_epi16(_mm_add_epi16(distanceTol, distanceTol), low));
    s.coarseRelKeySpan = CoarseLanes{} + std::uint8_t(std::min(2 * relKeyTol, 255));
}

#ifdef PELORIN_WIDE_SCREENING
inline void Matcher::coarseScreenLanesWide(int i, __m128i bearingTol, __m128i distanceTol)
{
    __m128i figures[5];
    coarseFigures(i, bearingTol, distanceTol, figures);
    Screen &s = screens[i];
    CoarseLanes *const lanes[5] = {s.coarseBearing, s.coarseRelKey, s.coarseDistance, s.coarseBearingSpan,
                                   s.coarseDistanceSpan};
    // The eight figures in every 64-bit quarter; each 128-bit half then
    // takes two of them, eight times each: figures 0-1 and 2-3 into the
    // first two registers of lanes, 4-5 and 6-7 into the last two.
    const __m256i first = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3,
                                           3, 3, 3, 3, 3, 3);
    const __m256i second = _mm256_add_epi8(first, _mm256_set1_epi8(4));
    for (int f = 0; f < 5; ++f) {
        const __m256i all = _mm256_broadcastq_epi64(figures[f]);
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes[f]), _mm256_shuffle_epi8(all, first));
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(lanes[f] + 2), _mm256_shuffle_epi8(all, second));
    }
}
#endif
#endif

void Matcher::prepareCoarse()
{
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    // Packing the eight 16-bit lanes with themselves repeats them in both
    // halves; a * 182 >> 8 is the high half of a * (182 << 8).
    const __m128i scale = _mm_set1_epi16(std::int16_t(182 << 8));
    const __m128i lane = _mm_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7);
    for (int k = 0; k < B.count; ++k) {
        const MatchMinutia &y = B.m[k];
        CoarseRecord &c = coarseB[k];
        const __m128i bearing = _mm_mulhi_epu16(__m128i(y.laneBearing), scale);
        const __m128i relKey = _mm_mulhi_epu16(__m128i(y.laneRelKey), scale);
        const __m128i distance = _mm_min_epi16(__m128i(y.laneDistance), _mm_set1_epi16(255));
        const __m128i used = _mm_cmplt_epi16(lane, _mm_set1_epi16(std::int16_t(y.neighbourCount)));
        c.bearing = CoarseLanes(_mm_packus_epi16(bearing, bearing));
        c.relKey = CoarseLanes(_mm_packus_epi16(relKey, relKey));
        c.distance = CoarseLanes(_mm_packus_epi16(distance, distance));
        c.usedLanes = CoarseLanes(_mm_packs_epi16(used, used));
        coarseUsedB[k] = 0x0101010101010101ULL * ((1u << y.neighbourCount) - 1);
    }
#else
    typedef std::uint16_t Wide __attribute__((vector_size(16)));
    typedef std::uint8_t Narrow __attribute__((vector_size(8)));
    auto twice = [](Narrow n) { return __builtin_shufflevector(n, n, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7); };
    for (int k = 0; k < B.count; ++k) {
        const MatchMinutia &y = B.m[k];
        CoarseRecord &c = coarseB[k];
        const Wide bearing = __builtin_convertvector(y.laneBearing, Wide);
        const Wide relKey = __builtin_convertvector(y.laneRelKey, Wide);
        Wide distance = __builtin_convertvector(y.laneDistance, Wide);
        distance = distance > 255 ? Wide{} + 255 : distance;
        c.bearing = twice(__builtin_convertvector((bearing * 182) >> 8, Narrow));
        c.relKey = twice(__builtin_convertvector((relKey * 182) >> 8, Narrow));
        c.distance = twice(__builtin_convertvector(distance, Narrow));
        Narrow used;
        for (int u = 0; u < kNeighbours; ++u)
            used[u] = u < y.neighbourCount ? 0xFF : 0;
        c.usedLanes = twice(used);
        coarseUsedB[k] = 0x0101010101010101ULL * ((1u << y.neighbourCount) - 1);
    }
#endif
    coarsePrepared = true;
}

// The coarse form of maySeed: angles on a circle of 256 steps, distances
// capped at 255 and tolerances widened to cover the rounding, two
// neighbours of i per register. A neighbour that passes the exact tests
// passes these, so a pair rejected here is rejected by maySeed too.
// Every figure is tested alike: the difference from the figure of i less
// its tolerance, round the byte circle, at most twice the tolerance. For
// the angles that is the circle's own arithmetic; two distances that are
// within the tolerance always pass it, and only ones further apart than
// a byte's range less the span can pass it wrongly.
bool Matcher::mayPass(int k) const
{
    const Screen &s = *screen;
    const CoarseRecord &c = coarseB[k];
    // Bit u set: neighbour u of i passes against some neighbour of k.
    unsigned passed = 0;
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    const __m128i bearingB = __m128i(c.bearing), relKeyB = __m128i(c.relKey), distanceB = __m128i(c.distance);
    const __m128i relKeySpan = __m128i(s.coarseRelKeySpan);
    const __m128i used = __m128i(c.usedLanes), zero = _mm_setzero_si128();
    // Per pair of neighbours of i: the passing lanes of each half summed
    // (psadbw), so that a half that passes nowhere sums to zero.
    auto halves = [&](int h) {
        // Bytes that are not zero mark a test failed: each difference
        // reduced, saturating, by its span.
        const __m128i bearing =
            _mm_subs_epu8(_mm_sub_epi8(bearingB, __m128i(s.coarseBearing[h])), __m128i(s.coarseBearingSpan[h]));
        const __m128i relKey = _mm_subs_epu8(_mm_sub_epi8(relKeyB, __m128i(s.coarseRelKey[h])), relKeySpan);
        const __m128i distance =
            _mm_subs_epu8(_mm_sub_epi8(distanceB, __m128i(s.coarseDistance[h])), __m128i(s.coarseDistanceSpan[h]));
        const __m128i failed = _mm_or_si128(_mm_or_si128(bearing, relKey), distance);
        return _mm_sad_epu8(_mm_and_si128(_mm_cmpeq_epi8(failed, zero), used), zero);
    };
    static_assert(kNeighbours == 8);
    // Each sum (at most 8 x 255) sits in the low half of a 32-bit lane
    // whose high half is zero, so a second signed pack lays the sums of
    // neighbours 0..7 side by side; a third turns them into bytes that are
    // zero exactly where the sum is.
    const __m128i sums = _mm_packs_epi32(_mm_packs_epi32(halves(0), halves(1)), _mm_packs_epi32(halves(2), halves(3)));
    const __m128i bytes = _mm_packs_epi16(sums, sums);
    passed = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))) & 0xFFu;
#else
    for (int h = 0; 2 * h < s.count; ++h) {
        const CoarseLanes ok = (CoarseLanes(c.bearing - s.coarseBearing[h]) <= s.coarseBearingSpan[h]) &
                               (CoarseLanes(c.relKey - s.coarseRelKey[h]) <= s.coarseRelKeySpan) &
                               (CoarseLanes(c.distance - s.coarseDistance[h]) <= s.coarseDistanceSpan[h]) &
                               c.usedLanes;
        std::uint64_t any[2];
        std::memcpy(any, &ok, sizeof any);
        passed |= unsigned(any[0] != 0) << (2 * h) | unsigned(any[1] != 0) << (2 * h + 1);
    }
#endif
    return reachesSeed(passed);
}

#ifdef PELORIN_WIDE_SCREENING
// Thirty-two byte lanes read from two registers of CoarseLanes side by
// side, or one register of them twice.
__attribute__((target("avx2"), always_inline)) inline __m256i wideLanes(const CoarseLanes *lanes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(lanes));
}

__attribute__((target("avx2"), always_inline)) inline __m256i lanesTwice(const CoarseLanes &lanes)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&lanes)));
}

// mayPass for a run of candidates of the screened record, four neighbours
// of i per register: the candidates that pass go to survivors (which may
// be the run itself), in their order, and are counted. The screen's lanes
// of neighbours 4h..4h+3 lie side by side, and each record of B holds its
// eight lanes twice, so both are read as they are.
__attribute__((target("avx2"))) int Matcher::coarseSurvivorsWide(const std::uint8_t *candidates, int count,
                                                                std::uint8_t *survivors) const
{
    const Screen &s = *screen;
    static_assert(kNeighbours == 8);
    const __m256i bearingA[2] = {wideLanes(s.coarseBearing), wideLanes(s.coarseBearing + 2)};
    const __m256i relKeyA[2] = {wideLanes(s.coarseRelKey), wideLanes(s.coarseRelKey + 2)};
    const __m256i distanceA[2] = {wideLanes(s.coarseDistance), wideLanes(s.coarseDistance + 2)};
    const __m256i bearingSpan[2] = {wideLanes(s.coarseBearingSpan), wideLanes(s.coarseBearingSpan + 2)};
    const __m256i distanceSpan[2] = {wideLanes(s.coarseDistanceSpan), wideLanes(s.coarseDistanceSpan + 2)};
    const __m256i relKeySpan = lanesTwice(s.coarseRelKeySpan), zero = _mm256_setzero_si256();
    const SeedReach reaches = seedReach();
    int kept = 0;
    for (int n = 0; n < count; ++n) {
        const int k = candidates[n];
        const CoarseRecord &c = coarseB[k];
        const __m256i bearingB = lanesTwice(c.bearing), relKeyB = lanesTwice(c.relKey);
        const __m256i distanceB = lanesTwice(c.distance), used = lanesTwice(c.usedLanes);
        unsigned failed = 0;
        for (int h = 0; h < 2; ++h) {
            // Bytes that are not zero mark a test failed; per 64-bit
            // quarter (one neighbour of i) the passing lanes in use, zero
            // where it passes nowhere.
            const __m256i bearing = _mm256_subs_epu8(_mm256_sub_epi8(bearingB, bearingA[h]), bearingSpan[h]);
            const __m256i relKey = _mm256_subs_epu8(_mm256_sub_epi8(relKeyB, relKeyA[h]), relKeySpan);
            const __m256i distance = _mm256_subs_epu8(_mm256_sub_epi8(distanceB, distanceA[h]), distanceSpan[h]);
            const __m256i fails = _mm256_or_si256(_mm256_or_si256(bearing, relKey), distance);
            const __m256i passing = _mm256_and_si256(_mm256_cmpeq_epi8(fails, zero), used);
            failed |= unsigned(_mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(passing, zero)))) << (4 * h);
        }
        // Most candidates fail: the store is left to those that pass.
        if (reaches(~failed & 0xFFu))
            survivors[kept++] = std::uint8_t(k);
    }
    return kept;
}

// The eight 16-bit lanes of a record in both halves, or the first four
// repeated in the low half and the last four in the high one.
__attribute__((target("avx2"), always_inline)) inline __m256i neighbourLanesTwice(const NeighbourLanes &lanes)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&lanes)));
}

__attribute__((target("avx2"), always_inline)) inline __m256i neighbourLanesByHalf(const NeighbourLanes &lanes)
{
    return _mm256_permute4x64_epi64(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i *>(&lanes))), 0x50);
}

// maySeed for a run of candidates of the screened record: the eight
// neighbours of i in both halves of a register, each turn testing
// neighbour v of k in the low half and v + 4 in the high one; a lane of i
// fails when it fails in both halves. The candidates that may seed go to
// survivors (which may be the run itself), in their order, and are
// counted.
__attribute__((target("avx2"))) int Matcher::exactSurvivorsWide(const std::uint8_t *candidates, int count,
                                                               std::uint8_t *survivors) const
{
    const Screen &s = *screen;
    if (s.reach < seedMin)
        return 0;
    const __m256i distance = neighbourLanesTwice(s.distance), bearing = neighbourLanesTwice(s.bearing);
    const __m256i relKey = neighbourLanesTwice(s.relKey), distanceTol = neighbourLanesTwice(s.distanceTol);
    const __m256i bearingTol = neighbourLanesTwice(s.bearingTol), bearingFar = neighbourLanesTwice(s.bearingFar);
    const __m256i relKeyTol = neighbourLanesTwice(s.relKeyTol), relKeyFar = neighbourLanesTwice(s.relKeyFar);
    const SeedReach reaches = seedReach();
    int kept = 0;
    for (int n = 0; n < count; ++n) {
        const int k = candidates[n];
        const MatchMinutia &y = B.m[k];
        const __m256i laneDistance = neighbourLanesByHalf(y.laneDistance);
        const __m256i laneBearing = neighbourLanesByHalf(y.laneBearing);
        const __m256i laneRelKey = neighbourLanesByHalf(y.laneRelKey);
        // Unused lanes of k hold a distance no test accepts, so all eight
        // are tested.
        __m256i failed = _mm256_set1_epi16(-1);
        for (int v = 0; v < kNeighbours / 2; ++v) {
            // Bytes 2v and 2v + 1 of each half: lane v of k's neighbours
            // (v + 4 in the high half) in every lane.
            const __m256i pick = _mm256_set1_epi16(std::int16_t(((2 * v + 1) << 8) | (2 * v)));
            const __m256i dr = _mm256_abs_epi16(_mm256_sub_epi16(distance, _mm256_shuffle_epi8(laneDistance, pick)));
            const __m256i db = _mm256_abs_epi16(_mm256_sub_epi16(bearing, _mm256_shuffle_epi8(laneBearing, pick)));
            const __m256i dq = _mm256_abs_epi16(_mm256_sub_epi16(relKey, _mm256_shuffle_epi8(laneRelKey, pick)));
            const __m256i fail = _mm256_or_si256(
                _mm256_cmpgt_epi16(dr, distanceTol),
                _mm256_or_si256(
                    _mm256_and_si256(_mm256_cmpgt_epi16(db, bearingTol), _mm256_cmpgt_epi16(bearingFar, db)),
                    _mm256_and_si256(_mm256_cmpgt_epi16(dq, relKeyTol), _mm256_cmpgt_epi16(relKeyFar, dq))));
            failed = _mm256_and_si256(failed, fail);
        }
        const __m128i all = _mm_and_si128(_mm256_castsi256_si128(failed), _mm256_extracti128_si256(failed, 1));
        const unsigned passed = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(all, _mm_setzero_si128()))) & 0xFFu;
        survivors[kept] = std::uint8_t(k);
        kept += reaches(passed);
    }
    return kept;
}
#endif

#ifdef PELORIN_WIDE_SCREENING
// Eight bytes in every 64-bit group of a 512-bit register, then shuffled
// within each quarter by pick.
PELORIN_WIDEST_SCREEN __attribute__((always_inline)) inline __m512i spreadEight(std::uint64_t eight, __m512i pick)
{
    return _mm512_shuffle_epi8(_mm512_set1_epi64((long long)eight), pick);
}

// maySeed on 512-bit lanes: the eight neighbours of i in each 128-bit
// quarter, quarter q testing neighbour t + 2q of the candidate in turn t
// (two turns). The screen's figures held in registers, then one candidate
// against them: bit u set where neighbour u of i passes.
struct ExactLanesWidest {
    __m512i distance, bearing, relKey, distanceTol, bearingTol, bearingFar, relKeyTol, relKeyFar, picks[2];
};

template <class Screen> PELORIN_WIDEST __attribute__((always_inline)) inline ExactLanesWidest exactLanesWidest(const Screen &s)
{
    // Bytes 2v and 2v + 1 of each quarter, v = t + 2q.
    static constexpr auto kPicks = [] {
        std::array<std::array<std::uint8_t, 64>, 2> bytes{};
        for (int t = 0; t < 2; ++t)
            for (int q = 0; q < 4; ++q)
                for (int w = 0; w < 8; ++w) {
                    bytes[t][16 * q + 2 * w] = std::uint8_t(2 * (t + 2 * q));
                    bytes[t][16 * q + 2 * w + 1] = std::uint8_t(2 * (t + 2 * q) + 1);
                }
        return bytes;
    }();
    return {quarters(&s.distance),   quarters(&s.bearing),    quarters(&s.relKey),
            quarters(&s.distanceTol), quarters(&s.bearingTol), quarters(&s.bearingFar),
            quarters(&s.relKeyTol),  quarters(&s.relKeyFar),
            {_mm512_loadu_si512(kPicks[0].data()), _mm512_loadu_si512(kPicks[1].data())}};
}

PELORIN_WIDEST __attribute__((always_inline)) inline unsigned exactPassWidest(const ExactLanesWidest &e,
                                                                             const MatchMinutia &y)
{
    const __m512i laneDistance = quarters(&y.laneDistance), laneBearing = quarters(&y.laneBearing);
    const __m512i laneRelKey = quarters(&y.laneRelKey);
    // Unused lanes of k hold a distance no test accepts.
    std::uint32_t pass = 0;
    for (int t = 0; t < 2; ++t) {
        const __m512i dr = _mm512_abs_epi16(_mm512_sub_epi16(e.distance, _mm512_shuffle_epi8(laneDistance, e.picks[t])));
        const __m512i db = _mm512_abs_epi16(_mm512_sub_epi16(e.bearing, _mm512_shuffle_epi8(laneBearing, e.picks[t])));
        const __m512i dq = _mm512_abs_epi16(_mm512_sub_epi16(e.relKey, _mm512_shuffle_epi8(laneRelKey, e.picks[t])));
        // Within the tolerance, the angles folded: d <= tol or d >= 360 - tol.
        // The relative keys tested only where the bearings pass, and the
        // masks combined by mask instructions (plain operators had them
        // taken through general registers and back).
        const __mmask32 bearingOk =
            _kor_mask32(_mm512_cmple_epi16_mask(db, e.bearingTol), _mm512_cmpge_epi16_mask(db, e.bearingFar));
        const __mmask32 bothOk = _kor_mask32(_mm512_mask_cmple_epi16_mask(bearingOk, dq, e.relKeyTol),
                                             _mm512_mask_cmpge_epi16_mask(bearingOk, dq, e.relKeyFar));
        pass |= _mm512_mask_cmple_epi16_mask(bothOk, dr, e.distanceTol);
    }
    pass |= pass >> 16;
    pass |= pass >> 8;
    return pass & 0xFFu;
}

// SeedReach's outcome for the neighbours of i that passed (a bit each),
// without a branch on them: the best similarities of those in use summed
// in lanes. Both of its tests are made (reaching the threshold implies
// the count, but it is kept as there), and the screen's own reach.
template <class Screen>
PELORIN_WIDEST __attribute__((always_inline)) inline bool reachesWidest(const Screen &s, unsigned passed, int seedMin)
{
    passed &= (1u << s.count) - 1;
    const __m512i best = _mm512_zextsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(s.best)));
    const __m256i taken = _mm512_castsi512_si256(_mm512_maskz_mov_epi32(__mmask16(passed), best));
    __m128i sum = _mm_add_epi32(_mm256_castsi256_si128(taken), _mm256_extracti128_si256(taken, 1));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0x4E));
    sum = _mm_add_epi32(sum, _mm_shuffle_epi32(sum, 0xB1));
    return (s.reach >= seedMin) & (kBitsSet[passed] >= s.fewest) & (_mm_cvtsi128_si32(sum) >= seedMin);
}

// mayPass on 512-bit lanes, and maySeed for the candidates it passes: the
// figures of the eight neighbours of i side by side (one 64-bit group
// each, spread from the screen's eight bytes), and the first copy of a
// record's eight lanes repeated in every group. Each test is a byte
// comparison into a mask, made only in the lanes the tests before it
// passed; the 64 lanes, less those of the record's neighbours not in use,
// are then folded into one bit per neighbour of i on general registers, so
// that most of a candidate's work is spread over ports other than the one
// the mask instructions share. The exact test of the few left is made in
// the same loop: no second call and loop for them, whose ends no processor
// predicts.
PELORIN_WIDEST_SCREEN int Matcher::coarseSurvivorsWidest(const std::uint8_t *candidates, int count,
                                                         std::uint8_t *survivors) const
{
    const Screen &s = *screen;
    if (s.reach < seedMin)
        return 0;
    static_assert(kNeighbours == 8);
    // Neighbour u's figure in the eight lanes of group u, picked from the
    // eight figures repeated in every group (byte u of its quarter).
    const __m512i spread = _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505,
                                            0x0404040404040404, 0x0303030303030303, 0x0202020202020202,
                                            0x0101010101010101, 0);
    const __m512i bearingA = spreadEight(s.coarseEight[0], spread);
    const __m512i relKeyA = spreadEight(s.coarseEight[1], spread);
    const __m512i distanceA = spreadEight(s.coarseEight[2], spread);
    const __m512i bearingSpan = spreadEight(s.coarseEight[3], spread);
    const __m512i distanceSpan = spreadEight(s.coarseEight[4], spread);
    const __m512i relKeySpan = quarters(&s.coarseRelKeySpan);
    auto eight = [](const CoarseLanes &lanes) {
        long long v;
        std::memcpy(&v, &lanes, sizeof v);
        return v;
    };
    // The high bit of each byte of a mask set where some bit of the byte is.
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7FULL, high = 0x8080808080808080ULL;
    // The high bits of the bytes of the neighbours of i in use: counted
    // where they lie, gathered into one bit per neighbour only for the few
    // candidates with enough of them.
    const std::uint64_t usableHigh = s.count > 0 ? high >> (8 * (kNeighbours - s.count)) : 0;
    const int fewest = s.fewest;
    const ExactLanesWidest exact = exactLanesWidest(s);
    int kept = 0;
    for (int n = 0; n < count; ++n) {
        const int k = candidates[n];
        const CoarseRecord &c = coarseB[k];
        __mmask64 pass =
            _mm512_cmple_epu8_mask(_mm512_sub_epi8(_mm512_set1_epi64(eight(c.bearing)), bearingA), bearingSpan);
        pass = _mm512_mask_cmple_epu8_mask(pass, _mm512_sub_epi8(_mm512_set1_epi64(eight(c.relKey)), relKeyA),
                                           relKeySpan);
        pass = _mm512_mask_cmple_epu8_mask(pass, _mm512_sub_epi8(_mm512_set1_epi64(eight(c.distance)), distanceA),
                                           distanceSpan);
        // A neighbour of i passes where some lane of its group does, among
        // the record's lanes in use: taken on a general register, where a
        // mask for the first comparison would take the mask instructions'
        // port.
        const std::uint64_t lanes = _cvtmask64_u64(pass) & coarseUsedB[k];
        const std::uint64_t groups = (((lanes & low7) + low7) | lanes) & usableHigh;
        // Most candidates pass in fewer neighbours than a seed needs.
        if (__builtin_popcountll(groups) < fewest)
            continue;
        // The few others take the exact test at once. A neighbour that
        // passes it passes the coarse one, so where the exact reach comes
        // to a seed the coarse one does too: the exact reach alone decides.
        survivors[kept] = std::uint8_t(k);
        kept += reachesWidest(s, exactPassWidest(exact, B.m[k]), seedMin);
    }
    return kept;
}

// Each pair's lanes are read from its record's screen, whether or not the
// record changed: a branch on that would be mispredicted about once a
// record, as the end of a loop per record was.
// Where the coarse test is in use, it runs first over all the pairs and
// leaves those with enough passing neighbours (a neighbour that passes the
// exact test passes the coarse one, so the others cannot seed), in their
// order, for the exact test. Its figures lie the other way round from
// coarseSurvivorsWidest's: neighbour v of the candidate in the lanes of
// group v, spread from its record's eight bytes, and the eight figures of
// i in every group, as the screen holds them (a per-record spread of
// those would take five shuffles a pair, where the candidate's take
// three). Bit 8v + u of the mask: neighbour u of i against neighbour v of
// the candidate.
PELORIN_WIDEST_SCREEN int Matcher::exactSurvivorsOfStream(std::uint16_t *pairs, int count) const
{
    if (coarseStream) {
        const __m512i spread = _mm512_set_epi64(0x0707070707070707, 0x0606060606060606, 0x0505050505050505,
                                                0x0404040404040404, 0x0303030303030303, 0x0202020202020202,
                                                0x0101010101010101, 0);
        auto eight = [](const void *lanes) {
            long long v;
            std::memcpy(&v, lanes, sizeof v);
            return v;
        };
        int left = 0;
        for (int at = 0; at < count; ++at) {
            const std::uint16_t pair = pairs[at];
            const Screen &s = screens[pairRecord(pair)];
            const int k = B.byKey[pairPosition(pair)];
            const CoarseRecord &c = coarseB[k];
            const __m512i bearing = spreadEight(std::uint64_t(eight(&c.bearing)), spread);
            const __m512i relKey = spreadEight(std::uint64_t(eight(&c.relKey)), spread);
            const __m512i distance = spreadEight(std::uint64_t(eight(&c.distance)), spread);
            __mmask64 pass = _mm512_cmple_epu8_mask(_mm512_sub_epi8(bearing, _mm512_set1_epi64(eight(&s.coarseEight[0]))),
                                                    _mm512_set1_epi64(eight(&s.coarseEight[3])));
            pass = _mm512_mask_cmple_epu8_mask(pass, _mm512_sub_epi8(relKey, _mm512_set1_epi64(eight(&s.coarseEight[1]))),
                                               _mm512_set1_epi64(eight(&s.coarseRelKeySpan)));
            pass = _mm512_mask_cmple_epu8_mask(
                pass, _mm512_sub_epi8(distance, _mm512_set1_epi64(eight(&s.coarseEight[2]))),
                _mm512_set1_epi64(eight(&s.coarseEight[4])));
            // The groups of the candidate's neighbours in use, then each
            // neighbour of i passing against some of them.
            std::uint64_t lanes = _bzhi_u64(_cvtmask64_u64(pass), 8u * unsigned(B.m[k].neighbourCount));
            lanes |= lanes >> 32;
            lanes |= lanes >> 16;
            lanes |= lanes >> 8;
            const unsigned passed = unsigned(lanes) & ((1u << s.count) - 1) & 0xFFu;
            pairs[left] = pair;
            left += kBitsSet[passed] >= s.fewest;
        }
        count = left;
    }
    int kept = 0;
    for (int at = 0; at < count; ++at) {
        const std::uint16_t pair = pairs[at];
        const Screen &s = screens[pairRecord(pair)];
        const ExactLanesWidest lanes = exactLanesWidest(s);
        pairs[kept] = pair;
        kept += reachesWidest(s, exactPassWidest(lanes, B.m[B.byKey[pairPosition(pair)]]), seedMin);
    }
    return kept;
}

PELORIN_WIDEST int Matcher::exactSurvivorsWidest(const std::uint8_t *candidates, int count,
                                                 std::uint8_t *survivors) const
{
    const Screen &s = *screen;
    if (s.reach < seedMin)
        return 0;
    const ExactLanesWidest lanes = exactLanesWidest(s);
    const SeedReach reaches = seedReach();
    int kept = 0;
    for (int n = 0; n < count; ++n) {
        const int k = candidates[n];
        survivors[kept] = std::uint8_t(k);
        kept += reaches(exactPassWidest(lanes, B.m[k]));
    }
    return kept;
}
#endif

// Whether the neighbours of the screened record that passed (a bit each)
// could, with the best similarity each can reach, make a seed.
bool Matcher::reachesSeed(unsigned passed) const
{
    const Screen &s = *screen;
    passed &= (1u << s.count) - 1;
    // Most pairs pass in fewer neighbours than a seed needs.
    if (kBitsSet[passed] < s.fewest)
        return false;
    int reach = 0;
    for (; passed; passed &= passed - 1)
        reach += s.best[__builtin_ctz(passed)];
    return reach >= seedMin;
}

bool Matcher::maySeed(int k) const
{
    const Screen &s = *screen;
    const MatchMinutia &y = B.m[k];
    if (s.reach < seedMin)
        return false;
    // Each neighbour of k against the eight of i at once: a lane stays
    // failed while no neighbour of k has passed the tests against that
    // neighbour of i. The tests are the similarity's, with the folded angle
    // differences (min(d, 360 - d) > tol) read as tol < d < 360 - tol.
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    const __m128i distance = __m128i(s.distance), bearing = __m128i(s.bearing), relKey = __m128i(s.relKey);
    const __m128i distanceTol = __m128i(s.distanceTol), bearingTol = __m128i(s.bearingTol);
    const __m128i bearingFar = __m128i(s.bearingFar), relKeyTol = __m128i(s.relKeyTol), relKeyFar = __m128i(s.relKeyFar);
    const __m128i laneDistance = __m128i(y.laneDistance), laneBearing = __m128i(y.laneBearing);
    const __m128i laneRelKey = __m128i(y.laneRelKey), zero = _mm_setzero_si128();
    __m128i failed = _mm_cmpeq_epi16(zero, zero);
    // Lane v of k's neighbours in every lane.
    auto spread = [](__m128i lanes, auto v) {
        constexpr int n = decltype(v)::value;
        constexpr int w = (n & 3) * 0x55;
        return n < 4 ? _mm_shuffle_epi32(_mm_shufflelo_epi16(lanes, w), 0x00)
                     : _mm_shuffle_epi32(_mm_shufflehi_epi16(lanes, w), 0xAA);
    };
    auto absolute = [&](__m128i d) { return _mm_max_epi16(d, _mm_sub_epi16(zero, d)); };
    auto test = [&](auto v) {
        const __m128i dr = absolute(_mm_sub_epi16(distance, spread(laneDistance, v)));
        const __m128i db = absolute(_mm_sub_epi16(bearing, spread(laneBearing, v)));
        const __m128i dq = absolute(_mm_sub_epi16(relKey, spread(laneRelKey, v)));
        const __m128i fail = _mm_or_si128(
            _mm_cmpgt_epi16(dr, distanceTol),
            _mm_or_si128(_mm_and_si128(_mm_cmpgt_epi16(db, bearingTol), _mm_cmpgt_epi16(bearingFar, db)),
                         _mm_and_si128(_mm_cmpgt_epi16(dq, relKeyTol), _mm_cmpgt_epi16(relKeyFar, dq))));
        failed = _mm_and_si128(failed, fail);
    };
    // Unused lanes of k hold a distance no test accepts.
    test(std::integral_constant<int, 0>{});
    test(std::integral_constant<int, 1>{});
    test(std::integral_constant<int, 2>{});
    test(std::integral_constant<int, 3>{});
    if (y.neighbourCount > 4) {
        test(std::integral_constant<int, 4>{});
        test(std::integral_constant<int, 5>{});
        test(std::integral_constant<int, 6>{});
        test(std::integral_constant<int, 7>{});
    }
    unsigned passed = ~unsigned(_mm_movemask_epi8(_mm_packs_epi16(failed, zero))) & 0xFFu;
#else
    NeighbourLanes failed = NeighbourLanes{} - 1;
    for (int v = 0; v < y.neighbourCount; ++v) {
        const MatchNeighbour &nk = y.nb[v];
        NeighbourLanes dr = s.distance - nk.distance;
        dr = dr < 0 ? -dr : dr;
        NeighbourLanes db = s.bearing - nk.bearing;
        db = db < 0 ? -db : db;
        NeighbourLanes dq = s.relKey - nk.relKey;
        dq = dq < 0 ? -dq : dq;
        failed &= (dr > s.distanceTol) | ((db > s.bearingTol) & (db < s.bearingFar)) |
                  ((dq > s.relKeyTol) & (dq < s.relKeyFar));
    }
    unsigned passed = 0;
    for (int u = 0; u < kNeighbours; ++u)
        passed |= unsigned(failed[u] == 0) << u;
#endif
    return reachesSeed(passed);
}

#ifdef PELORIN_WIDE_SCREENING

// localSimilarityOf on 256-bit lanes: two neighbours of i at a time (u in
// the low half against the eight of k, u + 1 in the high half), with the
// same 16-bit arithmetic; the rule of one partner per neighbour of k and
// the sum are the same code.
__attribute__((target("avx2"))) int Matcher::localSimilarityWide(int i, int k, Partner *partners,
                                                                int *partnerCount) const
{
    return localSimilarityLanes(i, k, partners, partnerCount);
}

__attribute__((target("avx512f,avx512bw,avx512vl,avx2"), noinline)) int
Matcher::localSimilarityWidest(int i, int k, Partner *partners, int *partnerCount) const
{
    return localSimilarityLanes(i, k, partners, partnerCount);
}

inline int Matcher::localSimilarityLanes(int i, int k, Partner *partners, int *partnerCount) const
{
    const MatchMinutia &x = A.m[i];
    const MatchMinutia &y = B.m[k];
    const int count = x.neighbourCount;
    // Each neighbour's choice stays in registers: the rule below reads all
    // eight at once, and a load of eight words stored one by one just
    // before waits for the stores to reach memory. Per turn, the least
    // reversed similarity and its place of neighbours u and u + 1 (see
    // below), and the neighbours that found no partner, a bit each.
    __m128i leastOf[kNeighbours / 2];
    unsigned noPartner = 0;
    auto twice = [](const NeighbourLanes &lanes) {
        __m128i v;
        std::memcpy(&v, &lanes, sizeof v);
        return v;
    };
    const __m256i yd = _mm256_broadcastsi128_si256(twice(y.laneDistance));
    const __m256i yb = _mm256_broadcastsi128_si256(twice(y.laneBearing));
    const __m256i yq = _mm256_broadcastsi128_si256(twice(y.laneRelKey));
    const __m256i xd = _mm256_broadcastsi128_si256(twice(x.laneDistance));
    const __m256i xb = _mm256_broadcastsi128_si256(twice(x.laneBearing));
    const __m256i xq = _mm256_broadcastsi128_si256(twice(x.laneRelKey));
    // The tolerances of i's neighbours, as the narrow form takes them one
    // by one: their eight rows, two to a register, turned into one
    // register per figure by unpacks, each figure's eight lanes in both
    // halves.
    __m256i r[4];
    neighbourRows(table->similarityRows, x.laneDistance, r);
    const __m256i r0 = r[0], r1 = r[1], r2 = r[2], r3 = r[3];
    // T, G, cT and cG of rows 0 and 1 (4 and 5 in the high half), their
    // tops, and the same of rows 2 and 3.
    const __m256i lo01 = _mm256_unpacklo_epi16(r0, r1), hi01 = _mm256_unpackhi_epi16(r0, r1);
    const __m256i lo23 = _mm256_unpacklo_epi16(r2, r3), hi23 = _mm256_unpackhi_epi16(r2, r3);
    // T of rows 0..3 then G of rows 0..3 (4..7 in the high half); cT and
    // cG alike; the tops.
    const __m256i TG = _mm256_unpacklo_epi32(lo01, lo23), cTG = _mm256_unpackhi_epi32(lo01, lo23);
    const __m256i tops = _mm256_unpacklo_epi32(hi01, hi23);
    const __m256i T = _mm256_permute4x64_epi64(TG, 0x88), G = _mm256_permute4x64_epi64(TG, 0xDD);
    const __m256i cT = _mm256_permute4x64_epi64(cTG, 0x88), cG = _mm256_permute4x64_epi64(cTG, 0xDD);
    const __m256i top = _mm256_permute4x64_epi64(tops, 0x88);
    const __m256i one = _mm256_set1_epi16(1), turn = _mm256_set1_epi16(360);
    const __m256i relKeyTol = _mm256_set1_epi16(std::int16_t(P[4])), relKeyCap = _mm256_set1_epi16(std::int16_t(P[4] + 1));
    const __m256i dirWeight = _mm256_set1_epi16(std::int16_t(Adir)), none = _mm256_set1_epi16(-32768);
    // All four turns, whatever the count, so that every index is known
    // when compiled; neighbours beyond the count choose none.
#if defined(__clang__)
#pragma unroll
#else
#pragma GCC unroll 4
#endif
    for (int u = 0; u < kNeighbours; u += 2) {
        // Word u in every lane of the low half, word u + 1 of the high one.
        const __m256i pick = _mm256_add_epi8(_mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2,
                                                              3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3, 2, 3),
                                             _mm256_set1_epi8(char(2 * u)));
        const __m256i Tu = _mm256_shuffle_epi8(T, pick), Gu = _mm256_shuffle_epi8(G, pick);
        __m256i dr = _mm256_abs_epi16(_mm256_sub_epi16(yd, _mm256_shuffle_epi8(xd, pick)));
        __m256i db = _mm256_abs_epi16(_mm256_sub_epi16(yb, _mm256_shuffle_epi8(xb, pick)));
        db = _mm256_min_epi16(db, _mm256_sub_epi16(turn, db));
        __m256i dq = _mm256_abs_epi16(_mm256_sub_epi16(yq, _mm256_shuffle_epi8(xq, pick)));
        dq = _mm256_min_epi16(dq, _mm256_sub_epi16(turn, dq));
        const __m256i fail = _mm256_or_si256(_mm256_cmpgt_epi16(dr, Tu),
                                             _mm256_or_si256(_mm256_cmpgt_epi16(db, Gu), _mm256_cmpgt_epi16(dq, relKeyTol)));
        dr = _mm256_min_epi16(dr, _mm256_add_epi16(Tu, one));
        db = _mm256_min_epi16(db, _mm256_add_epi16(Gu, one));
        dq = _mm256_min_epi16(dq, relKeyCap);
        __m256i sim = _mm256_sub_epi16(_mm256_shuffle_epi8(top, pick),
                                       _mm256_mullo_epi16(_mm256_shuffle_epi8(cT, pick), dr));
        sim = _mm256_sub_epi16(sim, _mm256_mullo_epi16(_mm256_shuffle_epi8(cG, pick), db));
        sim = _mm256_sub_epi16(sim, _mm256_mullo_epi16(dirWeight, dq));
        sim = _mm256_blendv_epi8(sim, none, fail);
        // Largest lane of each half, and the first lane holding it: the
        // least of 0x7FFF - sim (the same order reversed, unsigned) and its
        // place, which one instruction gives per half.
        const __m256i reversed = _mm256_xor_si256(sim, _mm256_set1_epi16(0x7FFF));
        leastOf[u / 2] = _mm_unpacklo_epi32(_mm_minpos_epu16(_mm256_castsi256_si128(reversed)),
                                            _mm_minpos_epu16(_mm256_extracti128_si256(reversed, 1)));
        const unsigned failed = unsigned(_mm256_movemask_epi8(fail));
        noPartner |= unsigned((failed & 0xFFFFu) == 0xFFFFu) << u | unsigned((failed >> 16) == 0xFFFFu) << (u + 1);
    }
    // Neighbours beyond the count choose none too.
    noPartner = (noPartner | 0xFFu << count) & 0xFFu;
    // Each neighbour's choice and its similarity, side by side: the place
    // in the high half of each least, or -1 for none (without a branch on
    // whether a neighbour found a partner, about as often not as so), and
    // the least turned back into the similarity, sign and all. The
    // similarity of a neighbour without a partner is never read below (its
    // lane is beaten, and no other lane shares its choice).
    const __m256i least = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(leastOf[0], leastOf[1])),
                                                  _mm_unpacklo_epi64(leastOf[2], leastOf[3]), 1);
    const __m256i laneBit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    const __m256i noneLanes =
        _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(noPartner)), laneBit), laneBit);
    const __m256i v = _mm256_or_si256(_mm256_srli_epi32(least, 16), noneLanes);
    const __m256i sims =
        _mm256_srai_epi32(_mm256_slli_epi32(_mm256_xor_si256(least, _mm256_set1_epi32(0x7FFF)), 16), 16);
    // One partner per neighbour of k, as keptSimilarity gives it: each
    // neighbour of i keeps its choice unless another chose the same with a
    // higher similarity, or the same one from a nearer place (the sequence
    // of that rule keeps the first of the highest).
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // The similarity (16 bits and sign) times eight, 7 - u below it: a
    // higher rank is a higher similarity, or the same from a nearer place.
    const __m256i rank = _mm256_or_si256(_mm256_slli_epi32(sims, 3), _mm256_sub_epi32(_mm256_set1_epi32(7), lane));
    __m256i beaten = _mm256_cmpgt_epi32(_mm256_setzero_si256(), v);   // no choice
    for (int r = 1; r < kNeighbours; ++r) {
        // Lane u holds neighbour w = u + r (round the eight).
        const __m256i w = _mm256_and_si256(_mm256_add_epi32(lane, _mm256_set1_epi32(r)), _mm256_set1_epi32(7));
        const __m256i vw = _mm256_permutevar8x32_epi32(v, w), rw = _mm256_permutevar8x32_epi32(rank, w);
        beaten = _mm256_or_si256(beaten, _mm256_and_si256(_mm256_cmpeq_epi32(vw, v), _mm256_cmpgt_epi32(rw, rank)));
    }
    const __m256i kept = _mm256_andnot_si256(beaten, _mm256_max_epi32(sims, _mm256_setzero_si256()));
    __m128i total = _mm_add_epi32(_mm256_castsi256_si128(kept), _mm256_extracti128_si256(kept, 1));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0x4E));
    total = _mm_add_epi32(total, _mm_shuffle_epi32(total, 0xB1));
    if (partners || partnerCount) {
        const unsigned keptLanes = ~unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(beaten))) & 0xFFu;
        if (partners) {
            // Every neighbour written in turn, the place after it taken only
            // where it is kept: no branch on which are (no processor
            // predicts them). The places after the last kept one hold what
            // is not read.
            int bestV[kNeighbours];
            _mm256_storeu_si256(reinterpret_cast<__m256i *>(bestV), v);
            int n = 0;
            for (int u = 0; u < kNeighbours; ++u) {
                partners[n] = {x.nb[u].index, y.nb[bestV[u] & (kNeighbours - 1)].index};
                n += int(keptLanes >> u & 1u);
            }
        }
        if (partnerCount)
            *partnerCount = kBitsSet[keptLanes];
    }
    return _mm_cvtsi128_si32(total);
}
#endif

inline int Matcher::localSimilarityOf(int i, int k, Partner *partners, int *partnerCount) const
{
    const MatchMinutia &x = A.m[i];
    const MatchMinutia &y = B.m[k];
    int bestV[kNeighbours];
    int bestSim[kNeighbours];
    // Every neighbour of i against the eight of k at once, in 16-bit lanes.
    // Differences are clipped just above their tolerance before they are
    // weighted, so no lane can overflow.
    for (int u = 0; u < x.neighbourCount; ++u) {
        const MatchNeighbour &na = x.nb[u];
        const Tolerance &t = table->byDistance[na.distance & 1023];
        NeighbourLanes dr = y.laneDistance - na.distance;
        dr = dr < 0 ? -dr : dr;
        NeighbourLanes db = y.laneBearing - na.bearing;
        db = db < 0 ? -db : db;
        db = db > 180 ? 360 - db : db;
        NeighbourLanes dq = y.laneRelKey - na.relKey;
        dq = dq < 0 ? -dq : dq;
        dq = dq > 180 ? 360 - dq : dq;
        const NeighbourLanes ok = (dr <= std::int16_t(t.T)) & (db <= std::int16_t(t.G)) &
                                  (dq <= std::int16_t(P[4]));
        std::uint64_t any[2];
        std::memcpy(any, &ok, sizeof any);
        if ((any[0] | any[1]) == 0) {
            bestV[u] = -1;
            bestSim[u] = INT_MIN;
            continue;
        }
        dr = dr > std::int16_t(t.T) ? std::int16_t(t.T + 1) : dr;
        db = db > std::int16_t(t.G) ? std::int16_t(t.G + 1) : db;
        dq = dq > std::int16_t(P[4]) ? std::int16_t(P[4] + 1) : dq;
        NeighbourLanes sim = std::int16_t(D + t.bonus) - std::int16_t(t.cT) * dr -
                             std::int16_t(t.cG) * db - std::int16_t(Adir) * dq;
        sim = ok ? sim : std::int16_t(-32768);
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
        // Largest lane, and the first lane holding it.
        __m128i top = __m128i(sim);
        top = _mm_max_epi16(top, _mm_srli_si128(top, 8));
        top = _mm_max_epi16(top, _mm_srli_si128(top, 4));
        top = _mm_max_epi16(top, _mm_srli_si128(top, 2));
        const int bsim = std::int16_t(_mm_cvtsi128_si32(top));
        const unsigned at = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi16(__m128i(sim), _mm_set1_epi16(std::int16_t(bsim)))));
        bestV[u] = __builtin_ctz(at) / 2;   // some lane passed, so at is not 0
        bestSim[u] = bsim;
#else
        int best = -1;
        int bsim = INT_MIN;
        for (int v = 0; v < kNeighbours; ++v)
            if (sim[v] > -32768 && sim[v] > bsim) {
                bsim = sim[v];
                best = v;
            }
        bestV[u] = best;
        bestSim[u] = bsim;
#endif
    }
    return keptSimilarity(x, y, bestV, bestSim, partners, partnerCount);
}

// The similarities kept of a record pair's neighbour correspondences
// (bestV: the neighbour of k each neighbour of i chose, -1 for none), summed.
inline int Matcher::keptSimilarity(const MatchMinutia &x, const MatchMinutia &y, int *bestV, const int *bestSim,
                                   Partner *partners, int *partnerCount) const
{
    // One partner per neighbour of k: the higher similarity keeps it, the
    // nearer neighbour of i on a tie.
    for (int u = 0; u < x.neighbourCount; ++u) {
        if (bestV[u] < 0)
            continue;
        for (int w = u + 1; w < x.neighbourCount; ++w) {
            if (bestV[w] != bestV[u])
                continue;
            if (bestSim[w] > bestSim[u]) {
                bestV[u] = -1;
                break;
            }
            bestV[w] = -1;
        }
    }
    int sum = 0;
    int count = 0;
    for (int u = 0; u < x.neighbourCount; ++u) {
        if (bestV[u] < 0)
            continue;
        sum += std::max(0, bestSim[u]);
        if (partners)
            partners[count] = {x.nb[u].index, y.nb[bestV[u]].index};
        ++count;
    }
    if (partnerCount)
        *partnerCount = count;
    return sum;
}

// The seed fixes a rotation (its key difference) and a centre: a pair far
// from where that alignment puts it is not taken, however well its own
// neighbourhood agrees. The tolerance widens with the distance from the
// seed, as skin stretches.
bool Matcher::consistentWithSeed(int seedA, int seedB, int j, int l) const
{
    const MatchMinutia &sa = A.m[seedA];
    const MatchMinutia &sb = B.m[seedB];
    const MatchMinutia &ja = A.m[j];
    const MatchMinutia &lb = B.m[l];
    const int rot = sb.key - sa.key;
    if (foldDegrees(lb.key - ja.key - rot) > 2 * std::clamp(P[1], 0, 180) / 3 + 10)
        return false;
    const double c = seedCos, s = seedSin;
    const double ax = ja.col - sa.col, ay = ja.row - sa.row;
    const double px = c * ax - s * ay, py = s * ax + c * ay;
    const double bx = lb.col - sb.col, by = lb.row - sb.row;
    const double err2 = (px - bx) * (px - bx) + (py - by) * (py - by);
    const double reach = std::sqrt(ax * ax + ay * ay);
    const double lim = 14.0 + 0.2 * reach;
    return err2 <= lim * lim;
}

long long Matcher::grow(int seedA, int seedB, long long stopAbove, MatchPair *pairs, int &pairCount)
{
    struct Frame {
        Partner partners[kNeighbours];
        int count;
        int next;
    };
    Frame stack[kMaxTemplateMinutiae];
    int depth = 0;
    std::memset(usedA, 0, sizeof(bool) * std::size_t(A.count));
    std::memset(usedB, 0, sizeof(bool) * std::size_t(B.count));

    turnBy(B.m[seedB].key - A.m[seedA].key, seedCos, seedSin);
    long long sum = cachedSimilarity(seedA, seedB);
    pairCount = 0;
    pairs[pairCount++] = {std::uint8_t(seedA), std::uint8_t(seedB)};
    usedA[seedA] = usedB[seedB] = true;
    partnersOf(seedA, seedB, stack[0].partners, &stack[0].count);
    stack[0].next = 0;
    depth = 1;
    while (depth > 0 && sum <= stopAbove) {
        Frame &f = stack[depth - 1];
        bool advanced = false;
        while (f.next < f.count) {
            const Partner q = f.partners[f.next++];
            if (usedA[q.a] | usedB[q.b])
                continue;
            // A similarity not weighed yet is weighed with its neighbour
            // correspondences at once, into the frame the pair would take.
            Frame &g = stack[depth];
            const int at = q.a * nb + q.b;
            const int known = memoAt(at);
            const bool weighed = known == kDeferred || (known == kUnknown && keyWindow(q.a, q.b) && descriptorsAgree(q.a, q.b));
            int ls;
            if (weighed) {
                ls = localSimilarity(q.a, q.b, g.partners, &g.count);
                setMemo(at, ls);
            } else {
                ls = cachedSimilarity(q.a, q.b);
            }
            if (ls < growMin || !consistentWithSeed(seedA, seedB, q.a, q.b))
                continue;
            usedA[q.a] = usedB[q.b] = true;
            sum += ls;
            pairs[pairCount++] = {q.a, q.b};
            if (!weighed)
                partnersOf(q.a, q.b, g.partners, &g.count);
            g.next = 0;
            ++depth;
            advanced = true;
            break;
        }
        if (!advanced)
            --depth;   // back to the previous pair
    }
    return sum;
}

Transform Matcher::estimate(const MatchPair *pairs, int count) const
{
    Transform t;
    if (count <= 0)
        return t;
    double ax = 0, ay = 0, bx = 0, by = 0;
    double dc = 0, ds = 0;
    for (int n = 0; n < count; ++n) {
        const MatchMinutia &a = A.m[pairs[n].a];
        const MatchMinutia &b = B.m[pairs[n].b];
        ax += a.col, ay += a.row, bx += b.col, by += b.row;
        double c, sn;
        turnBy(b.key - a.key, c, sn);
        dc += c, ds += sn;
    }
    ax /= count, ay /= count, bx /= count, by /= count;
    double sxx = 0, sxy = 0, spread = 0;
    for (int n = 0; n < count; ++n) {
        const MatchMinutia &a = A.m[pairs[n].a];
        const MatchMinutia &b = B.m[pairs[n].b];
        const double ux = a.col - ax, uy = a.row - ay, vx = b.col - bx, vy = b.row - by;
        sxx += ux * vx + uy * vy;
        sxy += ux * vy - uy * vx;
        spread += ux * ux + uy * uy;
    }
    // Positions fix the rotation once the pairs are spread out; the
    // directions of the pairs help while they are few or close together.
    const double wpos = count >= 3 ? spread / (spread + 400.0 * count) : 0.0;
    const double norm = std::hypot(sxx, sxy), turn = std::hypot(dc, ds);
    const double pc = norm > 0 ? sxx / norm : 1.0;
    const double ps = norm > 0 ? sxy / norm : 0.0;
    const double dn = turn > 0 ? turn : 1.0;
    const double mc = wpos * pc + (1 - wpos) * dc / dn;
    const double ms = wpos * ps + (1 - wpos) * ds / dn;
    const double th = std::atan2(ms, mc);
    t.angle = th * 180.0 / kPi;
    t.c = std::cos(th);
    t.s = std::sin(th);
    t.tx = bx - (t.c * ax - t.s * ay);
    t.ty = by - (t.s * ax + t.c * ay);
    t.cx = bx;
    t.cy = by;
    return t;
}

// The position tolerance of the pairing at a place carried by t: skin
// stretches, so it may grow with the distance from the centre of the pairs
// the alignment was fitted to (up to radiusMax).
__attribute__((always_inline)) inline double pairingRadius(const MatcherTuning &u, const Transform &t, double x,
                                                           double y)
{
    double radius = u.radius;
    if (u.radiusGrowth > 0.0) {
        const double fx = x - t.cx, fy = y - t.cy;
        radius = std::min(u.radiusMax, radius + u.radiusGrowth * std::sqrt(fx * fx + fy * fy));
    }
    return radius;
}

// Position and direction tolerance of the pairing under one alignment. Skin
// stretches, so the position tolerance grows with the distance from the
// centre of the pairs the alignment was fitted to; the direction of a
// minutia may come out reversed (an ending read as a bifurcation next to
// it), which is tolerated at a cost. Returns the cost (0..), or -1 when the
// two are not close enough.
int Matcher::pairCost(const Transform &t, double x, double y, int key, int k) const
{
    const MatchMinutia &b = B.m[k];
    return pairCostOf(t, x, y, key, b.col, b.row, b.key);
}

// pairCost of a minutia of B at (col, row) with key bkey (as a band entry
// holds them, without a read of its record).
__attribute__((always_inline)) inline int Matcher::pairCostOf(const Transform &t, double x, double y, int key,
                                                              int col, int row, int bkey) const
{
    const MatcherTuning &u = tuning();
    const double ex = double(col) - x, ey = double(row) - y;
    const double d2 = ex * ex + ey * ey;
    const double radius = pairingRadius(u, t, x, y);
    if (d2 > radius * radius)
        return -1;
    int da = foldSmall(bkey - key);
    int extra = 0;
    if (da > u.angle) {
        if (!u.reversed || 180 - da > u.angle)
            return -1;
        da = 180 - da;
        extra = 100;
    }
    return int(std::sqrt(d2) * 100.0 / radius) + da * 100 / u.angle + extra;
}

// Pairs every minutia of A with a free one of B that the alignment brings
// close in position and direction, the closest candidates first. B's
// minutiae are looked up through the bands of a grid of 16-pixel cells.
template <bool laneRuns, bool plain>
inline int Matcher::globalPairsOf(const Transform &t, MatchPair *pairs, int *costSum)
{
    // Cost, record of A and record of B in one number, so that the closest
    // candidates (then the lower records) come first in a plain sort.
    const MatcherTuning &u = tuning();
    if (!u.quickSecondPass)
        return globalPairsByCells(t, pairs, costSum);
    std::uint64_t cand[kMaxCandidates];
    int nc = 0;
    bool overflow = false;
    const int turn = mod360(int(std::lround(t.angle)));
    // The reach where it does not grow with the place (pairingRadius).
    const bool grows = !plain && u.radiusGrowth > 0.0;
    const bool reversed = !plain && u.reversed;
    const double fixedR2 = u.radius * u.radius;
    // Four minutiae of A carried at once (the same products and sums, in
    // the same order, as Transform::apply; the places beyond the last are
    // zeros and not read), their band runs found at once; without
    // 256-bit lanes one at a time.
    for (int i4 = 0; i4 < A.count; i4 += 4) {
        PlaceLanes xs, ys;
        IntLanes keys;
        RunLanes runs;
        if constexpr (laneRuns) {
            PlaceLanes ax, ay;
            std::memcpy(&ax, placesA.x + i4, sizeof ax);
            std::memcpy(&ay, placesA.y + i4, sizeof ay);
            std::memcpy(&keys, keyFoldedA + i4, sizeof keys);
            xs = t.c * ax - t.s * ay + t.tx;
            ys = t.s * ax + t.c * ay + t.ty;
            keys += turn;
            keys -= (keys >= 360) & 360;
            runs = bandRuns(xs, ys);
        }
    // (Unrolled, each lane's figures read from its own register.)
#pragma GCC unroll 4
    for (int l = 0; l < 4; ++l) {
        const int i = i4 + l;
        if (i >= A.count)
            break;
        double x, y;
        int key, from, to;
        if constexpr (laneRuns) {
            x = xs[l], y = ys[l];
            key = keys[l];
            from = runFrom(runs, l), to = runTo(runs, l);
        } else {
            t.apply(placesA.x[i], placesA.y[i], x, y);
            key = keyFoldedA[i] + turn;
            key -= key >= 360 ? 360 : 0;
            bandRun(x, y, from, to);
        }
        // The reach of pairCost, which depends on the carried place only.
        double r2 = fixedR2;
        if (grows) {
            const double radius = pairingRadius(u, t, x, y);
            r2 = radius * radius;
        }
        // The first four entries are tested whatever the run's length (an
        // empty run's lanes are all masked off, and the bands have room
        // for four beyond their last entry): whether a carried place has
        // entries around it at all follows no order the processor could
        // learn.
        for (int e = from;; ) {
            unsigned bits;
#ifdef PELORIN_WIDE_SCREENING
            if constexpr (laneRuns)
                bits = nearBitsWide(bandX + e, bandY + e, x, y, r2);
            else
#endif
                bits = nearBits(bandX + e, bandY + e, x, y, r2);
            // Only entries passing the direction test too are weighed
            // (pairCostOf's own tests, in lanes: fewer branches that follow
            // the data).
            bits &= laneBits(turnLanes(bandKey + e, key, u.angle, reversed) & firstLaneMask(to - e));
            for (; bits; bits &= bits - 1) {
                const int at = e + std::countr_zero(bits);
                const int k = bandSlot[at];
                const int cost = pairCostOf(t, x, y, key, bandX[at], bandY[at], bandKey[at]);
                if (cost < 0)
                    continue;
                if (nc < kMaxCandidates)
                    cand[nc++] = std::uint64_t(cost) << 16 | std::uint64_t(i) << 8 | std::uint64_t(k);
                else
                    overflow = true;
            }
            e += 4;
            if (e >= to)
                break;
        }
    }
    }
    // A band meets the cells in another order than the cells' own walk; that
    // order decides which candidates are kept only when there are too many.
    if (overflow)
        return globalPairsByCells(t, pairs, costSum);
    return pickPairs(cand, nc, pairs, costSum);
}

int Matcher::globalPairsByCells(const Transform &t, MatchPair *pairs, int *costSum)
{
    buildCells();
    std::uint64_t cand[kMaxCandidates];
    int nc = 0;
    const int rot = int(std::lround(t.angle));
    const double span = cellSpan();
    for (int i = 0; i < A.count; ++i) {
        double x, y;
        t.apply(placesA.x[i], placesA.y[i], x, y);
        int key = placesA.key[i] + rot;
        key = ((key % 360) + 360) % 360;
        int x0, x1, y0, y1;
        cellRange(x, y, span, x0, x1, y0, y1);
        for (int gy = y0; gy <= y1; ++gy) {
            const int end = cellStart[gy * kGridCols + x1 + 1];
            for (int q = cellStart[gy * kGridCols + x0]; q < end; ++q) {
                const int k = cellSlot[q];
                const int cost = pairCost(t, x, y, key, k);
                if (cost >= 0 && nc < kMaxCandidates)
                    cand[nc++] = std::uint64_t(cost) << 16 | std::uint64_t(i) << 8 | std::uint64_t(k);
            }
        }
    }
    return pickPairs(cand, nc, pairs, costSum);
}

// The candidates in order, each taken where both its records are free.
// Every candidate is written where the next pair goes and counted where it
// is taken (whether a record is free follows no order the processor could
// learn), so pairs has room for one beyond the most pairs there can be.
inline int Matcher::pickPairs(std::uint64_t *cand, int nc, MatchPair *pairs, int *costSum) const
{
    std::sort(cand, cand + nc);
    bool ua[kMaxTemplateMinutiae]{}, ub[kMaxTemplateMinutiae]{};
    int m = 0, cs = 0;
    for (int n = 0; n < nc; ++n) {
        const std::uint8_t a = std::uint8_t(cand[n] >> 8), b = std::uint8_t(cand[n]);
        const bool take = !(ua[a] | ub[b]);
        ua[a] |= take;
        ub[b] |= take;
        pairs[m] = {a, b};
        m += take;
        cs += take ? int(cand[n] >> 16) : 0;
    }
    if (costSum)
        *costSum = cs;
    return m;
}

// The candidates of the one-to-one pairing under t from the entries the
// quick count found in reach: each carried again and weighed as
// globalPairsOf weighs it (the same steps, so the same costs).
int Matcher::weighHits(const Transform &t, const std::uint16_t *hits, int nh, std::uint64_t *cand) const
{
    const int turn = mod360(int(std::lround(t.angle)));
    int nc = 0, at = -1, key = 0;
    double x = 0.0, y = 0.0;
    for (int n = 0; n < nh; ++n) {
        const int i = hits[n] >> 8, k = hits[n] & 0xff;
        if (i != at) {
            at = i;
            t.apply(placesA.x[i], placesA.y[i], x, y);
            key = keyFoldedA[i] + turn;
            key -= key >= 360 ? 360 : 0;
        }
        const int cost = pairCost(t, x, y, key, k);
        if (cost >= 0)
            cand[nc++] = std::uint64_t(cost) << 16 | std::uint64_t(i) << 8 | std::uint64_t(k);
    }
    return nc;
}

template <bool laneRuns>
inline void Matcher::reachableFusedOf(const Transform *const *ts, int n, std::uint16_t *const *hits, int *nh,
                                      int *counts)
{
    // The number of alignments fixed when compiled, so that each one's
    // figures stay in registers (and plainWalks).
    if (plainWalks())
        return reachableFusedByCount<laneRuns, true>(ts, n, hits, nh, counts);
    return reachableFusedByCount<laneRuns, false>(ts, n, hits, nh, counts);
}

template <bool laneRuns, bool plain>
inline void Matcher::reachableFusedByCount(const Transform *const *ts, int n, std::uint16_t *const *hits, int *nh,
                                           int *counts)
{
    switch (n) {
    case 1:
        return reachableFusedBy<1, laneRuns, plain>(ts, hits, nh, counts);
    case 2:
        return reachableFusedBy<2, laneRuns, plain>(ts, hits, nh, counts);
    case 3:
        return reachableFusedBy<3, laneRuns, plain>(ts, hits, nh, counts);
    default:
        return reachableFusedBy<4, laneRuns, plain>(ts, hits, nh, counts);
    }
}

template <int n, bool laneRuns, bool plain>
inline void Matcher::reachableFusedBy(const Transform *const *ts, std::uint16_t *const *hits, int *nh, int *counts)
{
    static_assert(n >= 1 && n <= kFused);
    const MatcherTuning &u = tuning();
    // The alignments side by side (a lane beyond n repeats the first and
    // is not read), each carrying as Transform::apply does, with the same
    // products and sums in the same order.
    PlaceLanes c, sn, tx, ty;
    IntLanes turn;
    for (int h = 0; h < kFused; ++h) {
        const Transform &t = *ts[h < n ? h : 0];
        c[h] = t.c, sn[h] = t.s, tx[h] = t.tx, ty[h] = t.ty;
        turn[h] = mod360(int(std::lround(t.angle)));
    }
    int kept[kFused] = {}, count[kFused] = {};
    bool overflow[kFused] = {};
    // The reach where it does not grow with the place (pairingRadius).
    const bool grows = !plain && u.radiusGrowth > 0.0;
    const bool reversed = !plain && u.reversed;
    const double fixedR2 = u.radius * u.radius;
    for (int i = 0; i < A.count; ++i) {
        const double ax = placesA.x[i], ay = placesA.y[i];
        const PlaceLanes x = c * ax - sn * ay + tx;
        const PlaceLanes y = sn * ax + c * ay + ty;
        IntLanes key = keyFoldedA[i] + turn;
        key -= (key >= 360) & 360;
        RunLanes runs;
        if constexpr (laneRuns)
            runs = bandRuns(x, y);
        // (Unrolled: each alignment's run, figures and counts then have
        // registers of their own.)
#pragma GCC unroll 4
        for (int h = 0; h < n; ++h) {
            int from, to;
            if constexpr (laneRuns)
                from = runFrom(runs, h), to = runTo(runs, h);
            else
                bandRun(x[h], y[h], from, to);
            double r2 = fixedR2;
            if (grows) {
                const double radius = pairingRadius(u, *ts[h], x[h], y[h]);
                r2 = radius * radius;
            }
            // (The first four entries tested whatever the run's length, as
            // globalPairsOf does.)
            unsigned found = 0;
            for (int e = from;; ) {
                unsigned bits;
#ifdef PELORIN_WIDE_SCREENING
                if constexpr (laneRuns)
                    bits = nearBitsWide(bandX + e, bandY + e, x[h], y[h], r2);
                else
#endif
                    bits = nearBits(bandX + e, bandY + e, x[h], y[h], r2);
                bits &= laneBits(turnLanes(bandKey + e, key[h], u.angle, reversed)) & firstLanes(to - e);
                found |= bits;
#ifdef PELORIN_WIDE_SCREENING
                if constexpr (laneRuns) {
                    // The block's four entries (record of A above record
                    // of B), those in reach moved to the front by one
                    // shuffle and written whole (a loop over the bits ended
                    // where no processor predicts); the count goes on past
                    // the room, where the writing stops.
                    kept[h] += hitsInReach(hits[h] + std::min(kept[h], kMaxCandidates), bandSlot + e, i, bits);
                } else
#endif
                {
                    for (; bits; bits &= bits - 1) {
                        if (kept[h] < kMaxCandidates)
                            hits[h][kept[h]++] = std::uint16_t(i << 8 | bandSlot[e + std::countr_zero(bits)]);
                        else
                            overflow[h] = true;
                    }
                }
                e += 4;
                if (e >= to)
                    break;
            }
            count[h] += found != 0;
        }
    }
    for (int h = 0; h < n; ++h) {
        counts[h] = count[h];
        // (The wide form counts past the room instead.)
        nh[h] = overflow[h] || kept[h] > kMaxCandidates ? -1 : kept[h];
    }
}

// The same count over the cells within cellSpan, one at a time.
int Matcher::reachableByCells(const Transform &t)
{
    buildCells();
    const MatcherTuning &u = tuning();
    const int rot = int(std::lround(t.angle));
    const double span = cellSpan();
    int count = 0;
    for (int i = 0; i < A.count; ++i) {
        double x, y;
        t.apply(placesA.x[i], placesA.y[i], x, y);
        int key = placesA.key[i] + rot;
        key = ((key % 360) + 360) % 360;
        const double radius = pairingRadius(u, t, x, y);
        const double r2 = radius * radius;
        int x0, x1, y0, y1;
        cellRange(x, y, span, x0, x1, y0, y1);
        bool found = false;
        for (int gy = y0; gy <= y1 && !found; ++gy) {
            const int end = cellStart[gy * kGridCols + x1 + 1];
            for (int q = cellStart[gy * kGridCols + x0]; q < end; ++q) {
                const int k = cellSlot[q];
                const double ex = double(B.m[k].col) - x, ey = double(B.m[k].row) - y;
                if (ex * ex + ey * ey > r2)
                    continue;
                const int da = foldSmall(B.m[k].key - key);
                if (da <= u.angle || (u.reversed && 180 - da <= u.angle)) {
                    found = true;
                    break;
                }
            }
        }
        count += found;
    }
    return count;
}

// Half the side of the square around a carried minutia that holds every
// minutia of B in reach: the largest position tolerance with a little to
// spare for rounding, and never beyond the neighbouring cells.
double Matcher::cellSpan() const
{
    const MatcherTuning &u = tuning();
    const double reach = u.radiusGrowth > 0.0 ? u.radiusMax : u.radius;
    return reach >= 0.0 && reach + 0.5 < kCell ? reach + 0.5 : kCell;
}

void Matcher::cellRange(double x, double y, double span, int &x0, int &x1, int &y0, int &y1) const
{
    // Within the grid and the eight cells around the one of (x, y); a place
    // far outside (or not a number) gets an empty range.
    x0 = y0 = 0;
    x1 = y1 = -1;
    constexpr double kFar = 1e6;
    if (!(x > -kFar && x < kFar && y > -kFar && y < kFar))
        return;
    // Rounding down in whole numbers (the values are far from the ends of
    // an int): the library call is slow where the processor has no
    // rounding instruction.
#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD)
    // Both axes at once: x in the low lane, y in the high one, and the
    // three cell numbers of each (below, at and above the place) rounded
    // down alike (truncated, less one where that went up).
    static_assert(kGridCols == kGridRows);
    const __m128d place = _mm_set_pd(y, x), reach = _mm_set1_pd(span), inverse = _mm_set1_pd(1.0 / kCell);
    auto down = [](__m128d v) {
        const __m128i whole = _mm_cvttpd_epi32(v);
        const __m128i up = _mm_castpd_si128(_mm_cmplt_pd(v, _mm_cvtepi32_pd(whole)));
        return _mm_add_epi32(whole, _mm_shuffle_epi32(up, 0x08));
    };
    const __m128i at = down(_mm_mul_pd(place, inverse));
    const __m128i below = down(_mm_mul_pd(_mm_sub_pd(place, reach), inverse));
    const __m128i above = down(_mm_mul_pd(_mm_add_pd(place, reach), inverse));
    auto larger = [](__m128i a, __m128i b) {
        const __m128i greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
    };
    const __m128i one = _mm_set1_epi32(1);
    const __m128i low = larger(larger(below, _mm_sub_epi32(at, one)), _mm_setzero_si128());
    // min(a, b) = -max(-a, -b)
    const __m128i zero = _mm_setzero_si128();
    const __m128i high = _mm_sub_epi32(
        zero, larger(larger(_mm_sub_epi32(zero, above), _mm_sub_epi32(zero, _mm_add_epi32(at, one))),
                     _mm_set1_epi32(1 - kGridCols)));
    x0 = _mm_cvtsi128_si32(low);
    y0 = _mm_cvtsi128_si32(_mm_shuffle_epi32(low, 0x55));
    x1 = _mm_cvtsi128_si32(high);
    y1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(high, 0x55));
#else
    auto down = [](double v) {
        const int i = int(v);
        return i - (v < double(i));
    };
    const int cx = down(x / kCell), cy = down(y / kCell);
    x0 = std::max({down((x - span) / kCell), cx - 1, 0});
    x1 = std::min({down((x + span) / kCell), cx + 1, kGridCols - 1});
    y0 = std::max({down((y - span) / kCell), cy - 1, 0});
    y1 = std::min({down((y + span) / kCell), cy + 1, kGridRows - 1});
#endif
    if (x0 > x1 || y0 > y1) {   // wholly beside the grid
        x0 = y0 = 0;
        x1 = y1 = -1;
    }
}

void Matcher::buildGrid()
{
    // The records' places and keys gathered once, then taken side by side
    // (loops of their own, which the compiler puts in lanes).
    for (int i = 0; i < A.count; ++i) {
        colsA[i] = A.m[i].col;
        rowsA[i] = A.m[i].row;
        const int key = A.m[i].key;
        placesA.key[i] = key;
        keyFoldedA[i] = unsigned(key) < 360u ? key : mod360(key);   // recorded keys are folded
    }
    for (int k = 0; k < B.count; ++k) {
        colsB[k] = B.m[k].col;
        rowsB[k] = B.m[k].row;
    }
    for (int i = 0; i < A.count; ++i) {
        placesA.x[i] = colsA[i];
        placesA.y[i] = rowsA[i];
    }
    for (int i = A.count; i < A.count + 3; ++i) {
        placesA.x[i] = placesA.y[i] = 0.0;
        placesA.key[i] = keyFoldedA[i] = 0;
    }
    // Each minutia's cell. A place below zero goes to the first cell
    // either way, so its cell number may be rounded down rather than
    // towards zero. Every cell in use keeps its first records, so the rows
    // and columns of all cells are those of the cells kept, which bound
    // the bands.
    static_assert(kCell == 16);
    std::int16_t cells[kMaxTemplateMinutiae];
    int rowLo = kGridRows, rowHi = -1, colLo = kGridCols, colHi = -1;
    for (int k = 0; k < B.count; ++k) {
        const int gx = std::clamp(colsB[k] >> 4, 0, kGridCols - 1);
        const int gy = std::clamp(rowsB[k] >> 4, 0, kGridRows - 1);
        cells[k] = std::int16_t(gy * kGridCols + gx);
        rowLo = std::min(rowLo, gy), rowHi = std::max(rowHi, gy);
        colLo = std::min(colLo, gx), colHi = std::max(colHi, gx);
    }
    cellsBuilt = false;
    buildBands(cells, rowLo, rowHi, colLo, colHi);
}

// The cells' layout of B's minutia for the walk cell by cell, built when
// that walk is taken.
void Matcher::buildCells()
{
    if (cellsBuilt)
        return;
    cellsBuilt = true;
    // Counts per cell, their running sums, then the minutiae in their
    // cells in the order of their records.
    static_assert(kCells % 8 == 0 && kMaxTemplateMinutiae < 256);
    std::uint8_t cellCount[kCells];
    std::memset(cellCount, 0, sizeof cellCount);
    for (int k = 0; k < B.count; ++k)
        if (cellOfB[k] >= 0)
            ++cellCount[cellOfB[k]];
    // No sum reaches 256 (fewer minutiae than that).
    cellStart[0] = 0;
    runningSums(cellCount, cellStart + 1, kCells);
    std::uint8_t at[kCells];
    std::memcpy(at, cellStart, sizeof at);
    for (int k = 0; k < B.count; ++k)
        if (cellOfB[k] >= 0)
            cellSlot[at[cellOfB[k]]++] = std::uint8_t(k);
}

void Matcher::buildBands(const std::int16_t *cells, int rowLo, int rowHi, int colLo, int colHi)
{
    // Only the bands around B's rows, over B's columns, hold minutiae.
    bandLo = rowLo, bandHi = rowHi + 2, bandColLo = colLo, bandColHi = colHi;
    if (B.count == 0) {
        bandHi = bandLo - 1;   // no band: every run is empty
        bandStart[0] = 0;      // the ends of a run outside the bands
        // (An empty run's first four entries are read, and masked off.)
        std::fill(bandX, bandX + kLanePad, 0);
        std::fill(bandY, bandY + kLanePad, 0);
        std::fill(bandKey, bandKey + kLanePad, 0);
        std::fill(bandSlot, bandSlot + kLanePad, std::uint8_t(0));
        return;
    }
    // A cell holds the first kCellCapacity records (only the counts of the
    // cells in use are cleared). Entries per band and column, their
    // running sums, then the entries placed from the last back, so that
    // every sum comes down to the start of its column (a column holds its
    // minutiae in the order of their records). Row gy, column gx: bands gy
    // to gy + 2; their entries for gx are width apart. Each kept minutia's
    // first entry column is found once, for the counts and the placing.
    std::uint8_t cellCount[kCells];
    for (int k = 0; k < B.count; ++k)
        cellCount[cells[k]] = 0;
    const int width = colHi - colLo + 1;
    const int columns = (bandHi - bandLo + 1) * width;
    const int rounded = (columns + 7) & ~7;
    static_assert(kBands * kGridCols % 8 == 0 && 3 * kMaxTemplateMinutiae < 65536);
    std::uint16_t count[kBands * kGridCols];
    std::memset(count, 0, sizeof(std::uint16_t) * std::size_t(rounded));
    std::int16_t columnOf[kMaxTemplateMinutiae];
    int total = 0;
    for (int k = 0; k < B.count; ++k) {
        const int cell = cells[k];
        const bool room = cellCount[cell] < kCellCapacity;
        cellCount[cell] += room;
        cellOfB[k] = std::int16_t(room ? cell : -1);
        const int c = (int(unsigned(cell) / kGridCols) - bandLo) * width + int(unsigned(cell) % kGridCols) - colLo;
        columnOf[k] = std::int16_t(room ? c : -1);
        if (room) {
            ++count[c];
            ++count[c + width];
            ++count[c + 2 * width];
            ++total;
        }
    }
    // No sum reaches 65536 (static_assert above).
    runningSums(count, bandStart, rounded);
    bandStart[columns] = std::uint16_t(3 * total);
    for (int k = B.count - 1; k >= 0; --k) {
        const int c = columnOf[k];
        if (c < 0)
            continue;
        const MatchMinutia &b = B.m[k];
        const int col = b.col, row = b.row, key = b.key;
        auto place = [&](int column) {
            const int e = --bandStart[column];
            bandX[e] = col;
            bandY[e] = row;
            bandKey[e] = key;
            bandSlot[e] = std::uint8_t(k);
        };
        place(c + 2 * width);
        place(c + width);
        place(c);
    }
    for (int e = 3 * total; e < 3 * total + kLanePad; ++e) {
        bandX[e] = bandY[e] = bandKey[e] = 0;
        bandSlot[e] = 0;
    }
}

// bandRun for four places at once: a place beyond the grid (or not a
// number) is taken as 0 for the arithmetic and gets an empty run.
#ifdef PELORIN_WIDE_SCREENING
// Each axis in one register: the cell numbers rounded down by the
// processor's own rounding (the same whole numbers as truncating and
// taking one off where that went up; every place tested lies well within
// an int's range), the tests on the four runs at once.
__attribute__((target("avx2"))) inline Matcher::RunLanes Matcher::bandRuns(const PlaceLanes &x,
                                                                           const PlaceLanes &y) const
{
    const __m256d px = __m256d(x), py = __m256d(y);
    const __m256d sign = _mm256_set1_pd(-0.0), far = _mm256_set1_pd(1e6);
    const __m256d near = _mm256_and_pd(_mm256_cmp_pd(_mm256_andnot_pd(sign, px), far, _CMP_LT_OQ),
                                       _mm256_cmp_pd(_mm256_andnot_pd(sign, py), far, _CMP_LT_OQ));
    const __m256d inverse = _mm256_set1_pd(1.0 / kCell);
    const __m256d gx = _mm256_mul_pd(_mm256_and_pd(near, px), inverse);
    const __m256d gy = _mm256_mul_pd(_mm256_and_pd(near, py), inverse);
    const __m128i cx = _mm256_cvttpd_epi32(_mm256_floor_pd(gx));
    const __m128i band = _mm_add_epi32(_mm256_cvttpd_epi32(_mm256_floor_pd(gy)), _mm_set1_epi32(1));
    const __m128i one = _mm_set1_epi32(1);
    const __m128i lo = _mm_max_epi32(_mm_sub_epi32(cx, one), _mm_set1_epi32(bandColLo));
    const __m128i hi = _mm_min_epi32(_mm_add_epi32(cx, one), _mm_set1_epi32(bandColHi));
    // The 64-bit mask of the places narrowed to 32-bit lanes.
    const __m128i near32 = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(_mm256_castpd_si256(near), _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
    const __m128i outside = _mm_or_si128(_mm_or_si128(_mm_cmpgt_epi32(_mm_set1_epi32(bandLo), band),
                                                      _mm_cmpgt_epi32(band, _mm_set1_epi32(bandHi))),
                                         _mm_cmpgt_epi32(lo, hi));
    const __m128i inRun = _mm_andnot_si128(outside, near32);
    const __m128i base = _mm_sub_epi32(
        _mm_mullo_epi32(_mm_sub_epi32(band, _mm_set1_epi32(bandLo)), _mm_set1_epi32(bandColHi - bandColLo + 1)),
        _mm_set1_epi32(bandColLo));
    return {IntLanes(_mm_and_si128(_mm_add_epi32(base, lo), inRun)),
            IntLanes(_mm_and_si128(_mm_add_epi32(_mm_add_epi32(base, hi), one), inRun))};
}
#else
inline Matcher::RunLanes Matcher::bandRuns(const PlaceLanes &x, const PlaceLanes &y) const
{
    constexpr double kFar = 1e6;
    PlaceLanes absX = x, absY = y;
    for (int h = 0; h < 4; ++h)
        absX[h] = std::fabs(x[h]), absY[h] = std::fabs(y[h]);
    const PlaceMask near = (absX < kFar) & (absY < kFar);
    const PlaceLanes zero = {};
    const PlaceLanes gx = (near ? x : zero) * (1.0 / kCell), gy = (near ? y : zero) * (1.0 / kCell);
    // Rounded down: truncated, less one where that went up.
    const IntLanes wholeX = __builtin_convertvector(gx, IntLanes), wholeY = __builtin_convertvector(gy, IntLanes);
    const IntLanes cx = wholeX + __builtin_convertvector(gx < __builtin_convertvector(wholeX, PlaceLanes), IntLanes);
    const IntLanes band =
        wholeY + __builtin_convertvector(gy < __builtin_convertvector(wholeY, PlaceLanes), IntLanes) + 1;
    IntLanes lo = cx - 1, hi = cx + 1;
    lo = lo < bandColLo ? bandColLo : lo;
    hi = hi > bandColHi ? bandColHi : hi;
    const IntLanes inRun = __builtin_convertvector(near, IntLanes) & (band >= bandLo) & (band <= bandHi) & (lo <= hi);
    const IntLanes base = (band - bandLo) * (bandColHi - bandColLo + 1) - bandColLo;
    return {(base + lo) & inRun, (base + hi + 1) & inRun};
}
#endif

// The run of band entries in the three by three cells around the cell of
// (x, y): a superset of the cells within cellSpan of it, whose extra
// minutiae lie beyond every position tolerance. A place far outside the
// grid (or not a number) gets an empty run.
inline void Matcher::bandRun(double x, double y, int &from, int &to) const
{
    from = to = 0;
    // One branch for every way of lying outside (a place not a number
    // fails the first test).
    constexpr double kFar = 1e6;
    if (!((std::fabs(x) < kFar) & (std::fabs(y) < kFar)))
        return;
    auto down = [](double v) {
        const int i = int(v);
        return i - (v < double(i));
    };
    const int cx = down(x * (1.0 / kCell)), cy = down(y * (1.0 / kCell));
    const int band = cy + 1;
    const int lo = std::max(cx - 1, bandColLo), hi = std::min(cx + 1, bandColHi);
    if ((band < bandLo) | (band > bandHi) | (lo > hi))
        return;
    const int base = (band - bandLo) * (bandColHi - bandColLo + 1) - bandColLo;
    from = bandStart[base + lo];
    to = bandStart[base + hi + 1];
}

inline std::uint32_t Matcher::runOf(MatchDetail *detail)
{
    struct Seed {
        int sim;
        std::uint8_t a, b;
    };
    Seed seeds[kMaxTemplateMinutiae * kMaxTemplateMinutiae / 4];
    // Left uninitialised: a record's screen is written before it is read.
    Screen screenSpace[kMaxTemplateMinutiae];
    screens = screenSpace;
    Seed weak[kMaxTemplateMinutiae * kMaxTemplateMinutiae / 4];
    int ns = 0, nw = 0;
    // Position in B's key order of the first key at or above each key: a
    // table instead of a binary search per run, whose steps no processor
    // predicts. B's keys are in ascending order, so that position is the
    // number of keys below: each key (taken as 360 from there up) is
    // counted at the next key, and the counts summed up the table, sixteen
    // at a time (shifted sums within the lanes, then the total so far).
    typedef std::uint8_t KeyCounts __attribute__((vector_size(16)));
    constexpr int kKeyTable = 368;   // keys 0..361, whole groups of sixteen
    alignas(16) std::uint8_t firstAtKey[kKeyTable] = {};
    for (int pos = 0; pos < B.count; ++pos)
        ++firstAtKey[std::max(std::min<int>(B.sortedKeys[pos], 360) + 1, 0)];
    {
        const KeyCounts none{};
        KeyCounts below{};
        for (int at = 0; at < kKeyTable; at += 16) {
            KeyCounts c;
            std::memcpy(&c, firstAtKey + at, sizeof c);
            c += __builtin_shufflevector(none, c, 0, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30);
            c += __builtin_shufflevector(none, c, 0, 1, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29);
            c += __builtin_shufflevector(none, c, 0, 1, 2, 3, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27);
            c += __builtin_shufflevector(none, c, 0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23);
            c += below;
            std::memcpy(firstAtKey + at, &c, sizeof c);
            below = __builtin_shufflevector(c, c, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15, 15);
        }
    }
#ifdef PELORIN_WIDE_SCREENING
    // The orientation samples of B in key order, so that the samples of a
    // key run lie side by side.
    // (Room for three rows beyond the last, which the outer samples of a
    // run read four rows at a time on 512-bit lanes; cleared, never counted.)
    std::uint8_t outerByKey[kMaxTemplateMinutiae + 3][kSamples];
    std::uint8_t innerByKey[kMaxTemplateMinutiae][kSamples];
    // And A's by record, sixteen bytes apart.
    std::uint8_t outerOfA[kMaxTemplateMinutiae][kSamples], innerOfA[kMaxTemplateMinutiae][kSamples];
    // With the wide lanes and samples on both sides, a search tests the
    // samples of all its key runs first and screens what they leave record
    // by record (see agreeingSamplesOfRuns): the same pairs, weighed in the
    // same order.
    const bool streamed = useDescriptors && wideScreening && screenSeeds;
    // Without them, the wide forms screen the candidates of all the key
    // runs of a record at once (see scanByRecord).
    const bool byRecord = !useDescriptors && wideScreening && screenSeeds;
    if (useDescriptors && wideScreening) {
        samplesByKey(B, outerByKey, innerByKey);
        std::memset(outerByKey[B.count], 0, 3 * kSamples);
        if (streamed)
            samplesByRecord(A, outerOfA, innerOfA);
    }
#endif
    constexpr int kMaxSeeds = int(sizeof(seeds) / sizeof(seeds[0]));
    // Candidate pairs: the records of B whose key lies within the window
    // around the key of i, found in B's key order (one or two runs).
    // The lambdas of the scan are compiled into each form of the
    // comparison (a lambda called on its own is compiled for no wide lanes,
    // and every run paid a call into the sample test).
    // The run of B's key order from the first key at or above from to the
    // first above to: its length is known before it is walked.
    auto runBounds = [&](int from, int to, int &pos, int &end) __attribute__((always_inline)) {
        pos = from <= 360 ? firstAtKey[from] : B.count;
        end = std::max(pos, to < 360 ? int(firstAtKey[to + 1]) : B.count);
    };
    // A candidate that passed the screening, weighed: a seed, or a weak
    // one.
    auto weigh = [&](int i, int k) __attribute__((always_inline)) {
        const int v = weighForSeeds(i, k);
        if (v >= seedMin && ns < kMaxSeeds)
            seeds[ns++] = {v, std::uint8_t(i), std::uint8_t(k)};
        else if (v > 0 && v < seedMin && nw < kMaxSeeds)
            weak[nw++] = {v, std::uint8_t(i), std::uint8_t(k)};
    };
    // The candidates of i the samples left (nleft of them from run): the
    // screening, and the weighing of those it leaves. left: room for the
    // survivors (it may be run itself).
    auto screenLeft = [&](int i, const std::uint8_t *run, int nleft, std::uint8_t *left)
                          __attribute__((always_inline)) {
        if (screenSeeds && screened != i) {
            // Only for records with a candidate left after the samples.
            if (!prepared[i]) {
#ifdef PELORIN_WIDE_SCREENING
                if (wideScreening)
                    prepareScreenWide(i);
                else
#endif
                    prepareScreen(i);
                prepared[i] = true;
            }
            screened = i;
            screen = &screens[i];
        }
        bool coarseLeft = coarse;              // the coarse test is still to be made
        bool exactLeft = screenSeeds;          // and the exact one
#ifdef PELORIN_WIDE_SCREENING
        if (screenSeeds && wideScreening) {
            // The screening of the whole run at once where the processor
            // has the wide lanes: the candidates it rejects are settled
            // here, the others go on, in their order. Without orientation
            // samples a pair within the key window not weighed yet
            // (kUnknown) is weighed on demand as a deferred one is (its
            // key window holds then and after, and nothing marks a pair
            // before its search takes it in), so they are left as they are.
            if (useDescriptors)
                for (int n = 0; n < nleft; ++n)
                    setMemo(i * nb + run[n], kDeferred);
            if (coarse && widestScreening) {
                // Both tests in one pass (see coarseSurvivorsWidest).
                nleft = coarseSurvivorsWidest(run, nleft, left);
            } else {
                if (coarse) {
                    nleft = coarseSurvivorsWide(run, nleft, left);
                    run = left;
                }
                // The exact test reads the run where it lies (B's key order,
                // or what the samples or the coarse test left) and writes its
                // survivors to left.
                if (nleft > 0)
                    nleft = widestScreening ? exactSurvivorsWidest(run, nleft, left) : exactSurvivorsWide(run, nleft, left);
            }
            run = left;
            coarseLeft = exactLeft = false;
        }
#endif
        for (int n = 0; n < nleft; ++n) {
            const int k = run[n];
            if ((coarseLeft && !mayPass(k)) || (exactLeft && !maySeed(k))) {
                setMemo(i * nb + k, kDeferred);
                continue;
            }
            weigh(i, k);
        }
    };
    auto scan = [&](int i, int from, int to) __attribute__((always_inline)) {
        int pos, end;
        runBounds(from, to, pos, end);
        // The orientation samples of the whole run first, one set after the
        // other, without branching on their outcome (it is hard to
        // predict): the pairs they reject keep 0, the others are screened
        // in the same order.
        std::uint8_t left[kMaxTemplateMinutiae];
        const std::uint8_t *run = left;   // the candidates left
        int nleft = 0;
        const MatchMinutia &x = A.m[i];
        if (useDescriptors) {
            // A pair the samples reject is left as it is: weighed on
            // demand, its samples are tested again, with these limits or
            // the second search's tighter ones, and it comes out 0.
            // Where the processor has the wide lanes, two candidates at a
            // time; the second set only where the first passed.
#ifdef PELORIN_WIDE_SCREENING
            if (wideScreening) {
                nleft = agreeingSamplesInRun(x, B, outerByKey + pos, B.byKey + pos, end - pos, outerLimit, innerLimit,
                                             left);
            } else
#endif
            {
                for (; pos < end; ++pos) {
                    const int k = B.byKey[pos];
                    left[nleft] = std::uint8_t(k);
                    nleft += meanOrientationBelow(x.outer, B.m[k].outer, outerLimit);
                }
                int kept = 0;
                for (int n = 0; n < nleft; ++n) {
                    left[kept] = left[n];
                    kept += meanOrientationBelow(x.inner, B.m[left[n]].inner, innerLimit);
                }
                nleft = kept;
            }
        } else {
            run = B.byKey + pos;
            nleft = end - pos;
        }
        if (nleft == 0)
            return;
        screenLeft(i, run, nleft, left);
    };
    // Keys from lo to hi (hi - lo below 360), wrapping at 0/360, as one or
    // two ranges to visit. A band of the second search may lie wholly
    // beyond 0 or 359 (a key near 0/360): it is carried onto 0..359 first,
    // so that it never takes in keys of the first search's window again.
    auto eachRange = [&](int lo, int hi, auto &&visit) __attribute__((always_inline)) {
        if (hi - lo >= 359) {
            visit(0, 359);
            return;
        }
        const int span = hi - lo;
        // Bands start within a turn of 0..359 (windows are at most 180
        // degrees): one turn added or taken off, not two remainders.
        lo = lo < 0 ? lo + 360 : (lo >= 360 ? lo - 360 : lo);
        if (lo < 0 || lo >= 360)
            lo = (lo % 360 + 360) % 360;
        hi = lo + span;
        if (hi > 359) {
            visit(lo, 359);
            visit(0, hi - 360);
        } else {
            visit(lo, hi);
        }
    };
#ifdef PELORIN_WIDE_SCREENING
    // The candidates of record i in all the key ranges bands(i, visit)
    // visits, side by side in their order, screened and weighed as one
    // run: the screening is pure and sees each candidate alone, so the
    // same pairs are weighed in the same order, and the screening's loop
    // ends once per record instead of once per run (an end no processor
    // predicts). B's key order is read from a copy with room for a last
    // thirty-two bytes read whole.
    alignas(32) std::uint8_t byKeyRoom[kMaxTemplateMinutiae + 32];
    if (byRecord) {
        std::memcpy(byKeyRoom, B.byKey, std::size_t(B.count));
        std::memset(byKeyRoom + B.count, 0, 32);
    }
    auto scanByRecord = [&](int i, auto &&bands) __attribute__((always_inline)) {
        // The runs of one search are disjoint parts of B's key order (the
        // bound only guards the room).
        std::uint8_t candidates[kMaxTemplateMinutiae + 32];
        int n = 0;
        bands(i, [&](int from, int to) __attribute__((always_inline)) {
            int pos, end;
            runBounds(from, to, pos, end);
            const int length = std::min(end - pos, kMaxTemplateMinutiae - n);
            for (int at = 0; at < length; at += 32)
                std::memcpy(candidates + n + at, byKeyRoom + pos + at, 32);
            n += length;
        });
        if (n > 0)
            screenLeft(i, candidates, n, candidates);
    };
    // A whole search: bands(i, visit) visits the key ranges of record i.
    bool streamChosen = false;
    auto searchStreamed = [&](auto &&bands) __attribute__((always_inline)) {
        int runs = 0;
        for (int i = 0; i < A.count; ++i) {
            bands(i, [&](int from, int to) __attribute__((always_inline)) {
                int pos, end;
                runBounds(from, to, pos, end);
                keyRuns[runs] = {std::uint8_t(i), std::uint8_t(pos), std::uint8_t(end)};
                runs += end > pos;
            });
        }
        const int n = widestScreening ? agreeingSamplesOfRunsWidest(outerOfA, innerOfA, outerByKey, innerByKey,
                                                                    keyRuns, runs, outerLimit, innerLimit,
                                                                    searchPairs)
                                      : agreeingSamplesOfRuns(outerOfA, innerOfA, outerByKey, innerByKey, keyRuns,
                                                              runs, outerLimit, innerLimit, searchPairs);
        if (widestScreening) {
            // The records with a pair left get their screens, and their
            // pairs are marked deferred; then the exact test of all the
            // pairs at once, and the weighing of those it leaves: the same
            // pairs weighed in the same order as record by record, without
            // a loop per record for each (whose ends no processor
            // predicts).
            // The coarse test first pays only where the samples leave
            // several pairs a record: its figures take time to prepare, for
            // each screen and for B. Chosen by the first search (the
            // second's keep the screens of the first).
            if (!streamChosen) {
                coarseStream = coarseStreamable && n >= 3 * A.count;
                streamChosen = true;
            }
            for (int at = 0; at < n; ++at) {
                const int i = pairRecord(searchPairs[at]);
                setMemo(i * nb + B.byKey[pairPosition(searchPairs[at])], kDeferred);
                if (!prepared[i]) {
                    prepareScreenWide(i);
                    prepared[i] = true;
                }
            }
            const int kept = exactSurvivorsOfStream(searchPairs, n);
            for (int at = 0; at < kept; ++at)
                weigh(pairRecord(searchPairs[at]), B.byKey[pairPosition(searchPairs[at])]);
            return;
        }
        std::uint8_t left[kMaxTemplateMinutiae];
        for (int at = 0; at < n;) {
            const int i = pairRecord(searchPairs[at]);
            int nleft = 0;
            do
                left[nleft++] = B.byKey[pairPosition(searchPairs[at++])];
            while (at < n && pairRecord(searchPairs[at]) == i);
            screenLeft(i, left, nleft, left);
        }
    };
#endif
    // A whole search in the form this comparison takes: bands(i, visit)
    // visits the key ranges of record i, record after record. The first
    // search sets the memo to unknown before anything is marked.
    auto search = [&](bool firstSearch, auto &&bands) __attribute__((always_inline)) {
        if (firstSearch)
            clearMemo();
#ifdef PELORIN_WIDE_SCREENING
        if (streamed) {
            searchStreamed(bands);
            return;
        }
        if (byRecord) {
            for (int i = 0; i < A.count; ++i)
                scanByRecord(i, bands);
            return;
        }
#endif
        for (int i = 0; i < A.count; ++i)
            bands(i, [&](int from, int to) __attribute__((always_inline)) { scan(i, from, to); });
    };
    search(true, [&](int i, auto &&visit) __attribute__((always_inline)) {
        eachRange(A.m[i].key - window, A.m[i].key + window, visit);
    });
    // Grow from the strongest seeds; a seed already taken into an earlier
    // correspondence would only repeat it. Each growth also proposes an
    // alignment for the second pass.
    const int maxGrowths = std::min(tuning().maxGrowths, kMaxTemplateMinutiae / 2);
    const long long stopAbove = 128LL * P[14];
    MatchPair best[kMaxTemplateMinutiae];
    int bestCount = 0;
    long long bestSum = 0;
    MatchPair cur[kMaxTemplateMinutiae];
    // The alignments proposed, written as they come (not set beforehand:
    // only the first nh are read).
    struct Hypotheses {
        union {
            Transform at[kMaxTemplateMinutiae];
        };
        Hypotheses() {}
    } hypSpace;
    Transform *const hyp = hypSpace.at;
    long long hypSum[kMaxTemplateMinutiae];
    int nh = 0;
    // Only the strongest few alignments are ever used: a growth's pairs are
    // kept (while there is room) and its alignment fitted when it is
    // ranked among those (fitted), not for every growth.
    constexpr int kKeptPairs = 4 * kMaxTemplateMinutiae;
    MatchPair keptPairs[kKeptPairs];
    int keptUsed = 0;
    std::uint16_t pairsFrom[kMaxTemplateMinutiae];
    std::uint8_t pairsCount[kMaxTemplateMinutiae];
    bool fitted[kMaxTemplateMinutiae];
    auto fit = [&](int h) {
        if (!fitted[h]) {
            new (hyp + h) Transform(estimate(keptPairs + pairsFrom[h], pairsCount[h]));
            fitted[h] = true;
        }
    };
    static_assert(kMaxTemplateMinutiae * kMaxTemplateMinutiae <= 65536);
    std::uint8_t visited[kMaxTemplateMinutiae * kMaxTemplateMinutiae / 8 + 1]{};
    auto growSeeds = [&](int from) {
        std::sort(seeds + from, seeds + ns, [](const Seed &l, const Seed &r) {
            return l.sim != r.sim ? l.sim > r.sim : (l.a != r.a ? l.a < r.a : l.b < r.b);
        });
        int grown = 0;
        for (int n = from; n < ns && grown < maxGrowths; ++n) {
            const int key = seeds[n].a * nb + seeds[n].b;
            if (visited[key >> 3] & (1 << (key & 7)))
                continue;
            int count = 0;
            const long long sum = grow(seeds[n].a, seeds[n].b, stopAbove, cur, count);
            for (int c = 0; c < count; ++c) {
                const int kk = cur[c].a * nb + cur[c].b;
                visited[kk >> 3] |= std::uint8_t(1 << (kk & 7));
            }
            hypSum[nh] = sum;
            fitted[nh] = keptUsed + count > kKeptPairs;
            if (fitted[nh]) {
                new (hyp + nh) Transform(estimate(cur, count));
            } else {
                std::copy(cur, cur + count, keptPairs + keptUsed);
                pairsFrom[nh] = std::uint16_t(keptUsed);
                pairsCount[nh] = std::uint8_t(count);
                keptUsed += count;
            }
            ++nh;
            ++grown;
            if (sum > bestSum) {
                bestSum = sum;
                bestCount = count;
                std::copy(cur, cur + count, best);
            }
            if (sum > stopAbove)
                break;
        }
    };
    growSeeds(0);
    // Impressions turned further than the key window find no seed there,
    // or only chance ones that grow into nothing. The local structures do
    // not depend on the rotation, so a second search takes the keys up to
    // 60 degrees either side (twice the window; a finger laid on the sensor
    // is seldom turned further) when the first found no correspondence of
    // at least three pairs.
    if (bestCount < std::min(kFewestPairs, tuning().wideSearchBelow) && window < kWideWindow && wideSearch) {
        const int first = window, from = ns;
        window = kWideWindow;
        // A wider search meets more chance agreements: the orientation
        // samples must agree more closely there.
        innerLimit = 2 * innerLimit / 3;
        outerLimit = 2 * outerLimit / 3;
        search(false, [&](int i, auto &&visit) __attribute__((always_inline)) {
            eachRange(A.m[i].key + first + 1, A.m[i].key + kWideWindow, visit);
            eachRange(A.m[i].key - kWideWindow, A.m[i].key - first - 1, visit);
        });
        growSeeds(from);
    }

    auto word = [](long long score, int pairs) {
        score = std::clamp<long long>(score, 0, 65535);
        return std::uint32_t(score) << 16 | std::uint32_t(std::clamp(pairs, 0, 65535));
    };
    const long long s = bestSum / 128;
    if (detail) {
        detail->pairingScore = int(std::min<long long>(s, 65535));
        detail->pairingPairs = bestCount;
        detail->pairCount = bestCount;
        std::copy(best, best + bestCount, detail->pairs);
        detail->score = int(std::min<long long>(s, 65535));
    }
    if (s >= P[14]) {
        if (detail) {
            const Transform t = estimate(best, bestCount);
            detail->aligned = bestCount > 0;
            detail->angle = t.angle, detail->dx = t.tx, detail->dy = t.ty;
        }
        return word(s, bestCount);
    }
    // Pairs whose neighbourhoods agree in one place only still propose
    // their own alignment: with many false or missing minutiae the true
    // correspondence may have no seed at all.
    const int extra = std::min(nw, tuning().weakHypotheses);
    if (extra > 0) {
        std::partial_sort(weak, weak + extra, weak + nw, [](const Seed &l, const Seed &r) {
            return l.sim != r.sim ? l.sim > r.sim : (l.a != r.a ? l.a < r.a : l.b < r.b);
        });
        // (Ranked by their sums after every grown one.)
        for (int n = 0; n < extra && nh < kMaxTemplateMinutiae; ++n) {
            const MatchPair single{weak[n].a, weak[n].b};
            hypSum[nh] = 0;
            fitted[nh] = true;
            new (hyp + nh++) Transform(estimate(&single, 1));
        }
    }
    if (nh == 0)
        return word(s, bestCount);

    // Second pass: every proposed alignment pairs the whole templates; the
    // one that pairs most wins and is then fitted to its own pairs.
    buildGrid();
    // (Room for one beyond the last pair: see pickPairs.)
    MatchPair global[kMaxTemplateMinutiae + 1];
    MatchPair trial[kMaxTemplateMinutiae + 1];
    int m = -1, bestCost = 0;
    Transform t;
    // A quick count (minutiae of A with some partner in reach) ranks the
    // alignments; only the best is paired one to one.
    int bestQuick = -1, bestH = 0;
    // The alignments of the strongest correspondences are tried.
    int order[kMaxTemplateMinutiae];
    for (int h = 0; h < nh; ++h)
        order[h] = h;
    int tried = s >= tuning().rankFrom ? std::min(nh, tuning().triedAlignments) : 1;
    std::partial_sort(order, order + tried, order + nh, [&](int l, int r) {
        return hypSum[l] != hypSum[r] ? hypSum[l] > hypSum[r] : l < r;
    });
    // (Tried, not in use: the strongest alone when it clearly leads.)
    if (tried > 1 && tuning().rankLead > 0.0 &&
        double(hypSum[order[0]]) >= tuning().rankLead * double(hypSum[order[1]]))
        tried = 1;
    for (int o = 0; o < tried; ++o)
        fit(order[o]);
    // One alignment alone needs no ranking. The entries in reach under the
    // best ranked so far are kept; the walk over the cells (shortcuts off)
    // keeps none.
    std::uint16_t hitSpace[kFused + 1][kMaxCandidates + kHitRoom];
    std::uint16_t *bestHits = hitSpace[0];
    int bestHitCount = -1;
    if (!tuning().quickSecondPass) {
        for (int o = 0; o < tried && tried > 1; ++o) {
            const int h = order[o];
            const int q = reachableByCells(hyp[h]);
            if (q > bestQuick) {
                bestQuick = q;
                bestH = h;
            }
        }
    }
    // Up to four alignments counted in one walk, each into a buffer of its
    // own (every buffer but the best's so far), then ranked in order.
    for (int o = 0; o < tried && tried > 1 && tuning().quickSecondPass; o += kFused) {
        const int n = std::min(kFused, tried - o);
        const Transform *ts[kFused];
        std::uint16_t *buffers[kFused];
        for (int j = 0, b = 0; j < n; ++j, ++b) {
            ts[j] = &hyp[order[o + j]];
            b += hitSpace[b] == bestHits;
            buffers[j] = hitSpace[b];
        }
        int counts[kFused], kept[kFused];
        reachableFused(ts, n, buffers, kept, counts);
        for (int j = 0; j < n; ++j)
            if (counts[j] > bestQuick) {
                bestQuick = counts[j];
                bestH = order[o + j];
                bestHitCount = kept[j];
                bestHits = buffers[j];
            }
    }
    if (tried == 1)
        bestH = order[0];
    t = hyp[bestH];
    if (bestHitCount >= 0) {
        std::uint64_t cand[kMaxCandidates];
        m = pickPairs(cand, weighHits(t, bestHits, bestHitCount, cand), global, &bestCost);
    } else {
        m = globalPairs(t, global, &bestCost);
    }
    for (int iter = 0; iter < 1 && m >= 3 && m >= tuning().refitMinShare * std::min(A.count, B.count); ++iter) {
        const Transform refit = estimate(global, m);
        int trialCost = 0;
        const int mr = globalPairs(refit, trial, &trialCost);
        if (mr < m)
            break;
        t = refit;
        m = mr;
        bestCost = trialCost;
        std::copy(trial, trial + mr, global);
    }
    // Skin stretches unevenly: beyond the region that one rigid alignment
    // fits, minutiae lie where their paired neighbours have moved them.
    // Followed only where the rigid pairs are a fair share of the smaller
    // template: a handful of chance pairs between two large prints vouch
    // for nothing, and moving every unpaired minutia by them only adds
    // more chance pairs (and half the work of the second pass).
    if (tuning().localRadius > 0.0 && m >= std::max(kFewestPairs, tuning().localMinPairs) &&
        m >= tuning().localMinShare * std::min(A.count, B.count)) {
        const MatcherTuning &u = tuning();
        PlacedMinutia pa[kMaxTemplateMinutiae], pb[kMaxTemplateMinutiae];
        const int rot = int(std::lround(t.angle));
        for (int i = 0; i < A.count; ++i) {
            t.apply(A.m[i].col, A.m[i].row, pa[i].x, pa[i].y);
            const int key = A.m[i].key + rot;   // keys 0..359, rot -180..180
            pa[i].key = key < 0 ? key + 360 : (key >= 360 ? key - 360 : key);
        }
        for (int k = 0; k < B.count; ++k)
            pb[k] = {double(B.m[k].col), double(B.m[k].row), B.m[k].key};
        LocalPairingLimits limits{u.localRadius, u.localAngle, u.localReach, u.localAnchors, u.localRounds};
        limits.wideLanes = u.wideLanes;
        LocalPairAccept agrees = nullptr;
        if (u.localAgree)
            agrees = [](void *self, int i, int k) {
                Matcher &mt = *static_cast<Matcher *>(self);
                return mt.keyWindow(i, k) && mt.cachedSimilarity(i, k) > 0;
            };
        m = pairLocally(pa, A.count, pb, B.count, global, m, limits, agrees, this);
    }

    Hull ha, hb;
    ha.build(colsA, rowsA, A.count, tuning().quickSecondPass);
    hb.build(colsB, rowsB, B.count, tuning().quickSecondPass);
    // Closely packed minutiae count less, in the overlap and in the pairs
    // (a sum of ones where none is).
    const DensityWeight weight;
    int overlapA = 0, overlapB = 0;
    double countA = 0.0, countB = 0.0;
    const double margin = tuning().margin;
    {
        // Every minutia carried into the other's frame first, then tested
        // against the other's hull a few at a time.
        constexpr int kRoom = kMaxTemplateMinutiae + Hull::kInsideBlock;
        double cx[kRoom], cy[kRoom];
        std::uint64_t inside[Hull::kInsideWords];
#ifdef PELORIN_WIDE_SCREENING
        const bool wide = wideScreening;
#else
        const bool wide = false;
#endif
        auto pad = [&](int n) { std::fill(cx + n, cx + n + Hull::kInsideBlock, 0.0), std::fill(cy + n, cy + n + Hull::kInsideBlock, 0.0); };
        // The minutiae inside, in order (the weights summed as one by one).
        // (The weight's settings copied, so that they stay in registers.)
        auto count = [&, weigh = weight](const MatchTemplate &T, int &overlap, double &weights) {
            double sum = weights;
            for (int w = 0; w < Hull::kInsideWords; ++w) {
                overlap += std::popcount(inside[w]);
                for (std::uint64_t bits = inside[w]; bits; bits &= bits - 1)
                    sum += weigh(T.m[w * 64 + std::countr_zero(bits)]);
            }
            weights = sum;
        };
        // (A's places from the grid's side-by-side copy, the same figures.)
        for (int i = 0; i < A.count; ++i)
            t.apply(placesA.x[i], placesA.y[i], cx[i], cy[i]);
        pad(A.count);
        hb.containsAll(cx, cy, A.count, margin, wide, inside);
        count(A, overlapA, countA);
        for (int k = 0; k < B.count; ++k)
            t.applyInverse(colsB[k], rowsB[k], cx[k], cy[k]);
        pad(B.count);
        ha.containsAll(cx, cy, B.count, margin, wide, inside);
        count(B, overlapB, countB);
    }
    // A pair counts the mean of its minutiae's density weights, less for
    // its departure from the skin's movement around it.
    const DepartureWeight departureWeight;
    const bool departures = departureWeight.used(m);
    float departure[kMaxTemplateMinutiae];
#ifdef PELORIN_WIDE_SCREENING
    const NearestLanes departureLanes = widestScreening ? NearestLanes::widest
                                        : wideScreening ? NearestLanes::wide
                                                        : NearestLanes::plain;
#else
    const NearestLanes departureLanes = NearestLanes::plain;
#endif
    if (departures)
        skinDepartures(t, A, B, global, m, departureWeight.around, departureLanes, departure);
    double pairCount = 0.0;
    for (int n = 0; n < m; ++n) {
        const double w = 0.5 * (weight(A.m[global[n].a]) + weight(B.m[global[n].b]));
        pairCount += departures ? w * departureWeight(departure[n]) : w;
    }
    // Neighbourhood agreement: neighbours of a paired minutia that are
    // paired with a neighbour of its partner. A true correspondence carries
    // its neighbourhoods along; chance pairs scattered over two different
    // fingers rarely do.
    int partnerOfA[kMaxTemplateMinutiae], partnerOfB[kMaxTemplateMinutiae];
    std::fill(partnerOfA, partnerOfA + A.count, -1);
    std::fill(partnerOfB, partnerOfB + B.count, -1);
    for (int n = 0; n < m; ++n) {
        partnerOfA[global[n].a] = global[n].b;
        partnerOfB[global[n].b] = global[n].a;
    }
    // Each pair marks its second minutia's neighbours with its own stamp;
    // a neighbour of the first agrees when its partner bears the stamp
    // (once, however often it is listed). Room for every index a
    // neighbour can hold; only partners (below B.count) are read, and the
    // place before the first, which no pair's stamp ever reaches, answers
    // for a neighbour without a partner (-1): no branch on which it is.
    int agreement = 0, agreeingPairs = 0;
    int stamps[1 + 256];
    int *const stampOfB = stamps + 1;
    std::fill(stamps, stamps + 1 + B.count, -1);
    for (int n = 0; n < m; ++n) {
        const MatchMinutia &x = A.m[global[n].a];
        const MatchMinutia &y = B.m[global[n].b];
        for (int v = 0; v < y.neighbourCount; ++v)
            stampOfB[y.nb[v].index] = n;
        int agreeing = 0;
        for (int u = 0; u < x.neighbourCount; ++u)
            agreeing += stampOfB[partnerOfA[x.nb[u].index]] == n;
        agreement += agreeing;
        agreeingPairs += agreeing > 0;
    }
    // Figures for evaluation only (the score does not use them): local
    // evidence of the pairs, and unpaired minutiae inside the overlap among
    // unpaired neighbours.
    long long lsSum = 0;
    int lsCount = 0, lonelyCount = 0;
    if (detail) {
        // Local evidence of the pairs: how many also agree in their neighbourhoods.
        for (int n = 0; n < m; ++n) {
            const int v = cachedSimilarity(global[n].a, global[n].b);
            lsSum += v;
            lsCount += v > 0;
        }
        // Unpaired minutiae inside the overlap whose neighbourhood is
        // unpaired as well.
        auto lonely = [&](const MatchTemplate &T, const int *partner, const Hull &other, bool forward) {
            int count = 0;
            for (int i = 0; i < T.count; ++i) {
                if (partner[i] >= 0)
                    continue;
                double x, y;
                if (forward)
                    t.apply(T.m[i].col, T.m[i].row, x, y);
                else
                    t.applyInverse(T.m[i].col, T.m[i].row, x, y);
                if (!other.contains(x, y, 0.0))
                    continue;
                int unpaired = 0;
                for (int u = 0; u < T.m[i].neighbourCount; ++u)
                    unpaired += partner[T.m[i].nb[u].index] < 0;
                count += unpaired >= kNeighbours - P[27];
            }
            return count;
        };
        lonelyCount = lonely(A, partnerOfA, hb, true) + lonely(B, partnerOfB, ha, false);
    }
    const double sharedArea = hb.overlapArea(ha, t);
    const double minOverlap = tuning().minOverlap;
    const double na = std::max(countA, minOverlap), nbv = std::max(countB, minOverlap);
    // Share of the pairs in the two overlaps, damped when the shared area
    // is too small for a fair count.
    // Pairs count by how close they lie: a far or reversed partner counts less.
    const double weighted = std::max(0.0, pairCount - tuning().costWeight * bestCost / 100.0);
    const double ratio = weighted * weighted / (na * nbv);
    // The shared area and the neighbourhood agreement together decide how
    // far the pair share can be trusted: a small overlap whose pairs keep
    // their neighbours (a turned or shifted impression of the same finger)
    // counts as a larger one, while pairs that agree less than the reference
    // per pair (chance pairs) are damped even over a large overlap.
    double effectiveArea = sharedArea;
    if (tuning().agreementRef > 0.0 && m > 0) {
        const double perPair = agreement / (double(m) * tuning().agreementRef);
        effectiveArea *= perPair * perPair;
    }
    const double areaFactor = std::pow(std::min(1.0, effectiveArea / tuning().fullArea), tuning().areaPower);
    const double refined = tuning().scale * ratio * areaFactor;
    // The pairing score weighs how well the local structures of the
    // correspondence agree, the refined one how much of the shared print
    // pairs under the alignment: each misses what the other sees (a noisy
    // print keeps good local structures but pairs a small share; chance
    // pairs of two small prints pair a large share of few minutiae with
    // little local agreement), so the score is their weighted geometric mean.
    const double share = std::clamp(tuning().pairingShare, 0.0, 1.0);
    double combined = refined;
    if (share == 0.5)
        combined = tuning().combinedScale * std::sqrt(double(s) * refined);
    else if (share > 0.0)
        combined = tuning().combinedScale * std::pow(double(s), share) * std::pow(refined, 1.0 - share);
    long long score = std::lround(std::min(combined, 65535.0));
    if (detail) {
        detail->overlapA = overlapA;
        detail->overlapB = overlapB;
        detail->lsSum = int(lsSum / 128);
        detail->lsCount = lsCount;
        detail->agreement = agreement;
        detail->lonely = lonelyCount;
        detail->area = int(sharedArea);
        detail->countA = countA, detail->countB = countB;
        detail->pairWeight = pairCount;
        detail->agreeingPairs = agreeingPairs;
        double distSum = 0.0, keySum = 0.0;
        int close = 0;
        for (int n = 0; n < m; ++n) {
            double x, y;
            t.apply(A.m[global[n].a].col, A.m[global[n].a].row, x, y);
            const double dist = std::hypot(x - B.m[global[n].b].col, y - B.m[global[n].b].row);
            distSum += dist;
            detail->pairResidual[n] = float(dist);
            close += dist <= 6.0;
            double dk = std::fmod(std::abs(A.m[global[n].a].key + t.angle - B.m[global[n].b].key), 360.0);
            keySum += std::min(dk, 360.0 - dk);
        }
        detail->residual = m > 0 ? distSum / m : 0.0;
        detail->keyResidual = m > 0 ? keySum / m : 0.0;
        detail->closePairs = close;
        if (departures) {
            double sum = 0.0;
            for (int n = 0; n < m; ++n) {
                detail->pairLocalResidual[n] = departure[n];
                sum += departure[n];
            }
            detail->localResidual = sum / m;
        }
        detail->pairCount = m;
        std::copy(global, global + m, detail->pairs);
        detail->aligned = true;
        detail->angle = t.angle, detail->dx = t.tx, detail->dy = t.ty;
        detail->score = int(std::clamp<long long>(score, 0, 65535));
    }
    return word(score, m);
}

} // namespace

std::uint32_t matchTemplates(const MatchTemplate &a, const MatchTemplate &b, const MatchParams &p,
                             bool useDescriptors, MatchDetail *detail)
{
    if (detail)
        *detail = MatchDetail{};
    if (a.count <= 0 || b.count <= 0)
        return 0;
    // The working space is large; keep it off the stack.
    auto matcher = std::make_unique<Matcher>(a, b, p, useDescriptors);
    return matcher->run(detail);
}

} // namespace pelorin
