#include "match/nearest.h"

#include <algorithm>

#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD) && defined(__x86_64__) && \
    (defined(__clang__) || defined(__GNUC__))
#include <immintrin.h>
#define PELORIN_WIDE_NEAREST 1
#endif

namespace pelorin {

namespace {

// Insertion into a short sorted list; a distance not below the last
// place's is passed over, so an equal one stays behind the earlier.
void nearestPlain(const double *dist2, int m, int k, int *near)
{
    double nd[kMostNearest];
    std::fill(near, near + k, -1);
    std::fill(nd, nd + k, kFarthest);
    for (int o = 0; o < m; ++o) {
        const double d2 = dist2[o];
        if (d2 >= nd[k - 1])
            continue;
        int j = k - 1;
        for (; j > 0 && d2 < nd[j - 1]; --j)
            nd[j] = nd[j - 1], near[j] = near[j - 1];
        nd[j] = d2, near[j] = o;
    }
}

#ifdef PELORIN_WIDE_NEAREST
// The same on 256-bit lanes: eight places held in registers, each
// distance put in without a branch behind those not larger (so after the
// earlier ones among equal); one put in beyond the first k, or behind all
// eight, changes none of the first k. The places start at kFarthest, so a
// distance of kFarthest or more goes behind all eight.
struct WidePlaces {
    __m256d lo, hi;   // places 0..3 and 4..7
    __m256i at;

    __attribute__((target("avx2"), always_inline)) inline void start()
    {
        lo = hi = _mm256_set1_pd(kFarthest);
        at = _mm256_set1_epi32(-1);
    }
    __attribute__((target("avx2"), always_inline)) inline void put(double distance, int o)
    {
        const __m256i back = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
        const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        const __m256d d = _mm256_set1_pd(distance);
        const __m256d keepLo = _mm256_cmp_pd(lo, d, _CMP_LE_OQ), keepHi = _mm256_cmp_pd(hi, d, _CMP_LE_OQ);
        // Each place behind the new one takes the distance before it, the
        // new one's place the distance itself: the larger of the two there
        // (the one before is not larger at the new place, larger behind it).
        const __m256d prevLo = _mm256_blend_pd(_mm256_permute4x64_pd(lo, 0x90), d, 1);
        const __m256d prevHi = _mm256_blend_pd(_mm256_permute4x64_pd(hi, 0x90), _mm256_permute4x64_pd(lo, 0xff), 1);
        lo = _mm256_blendv_pd(_mm256_max_pd(prevLo, d), lo, keepLo);
        hi = _mm256_blendv_pd(_mm256_max_pd(prevHi, d), hi, keepHi);
        // The same places for the indices: the kept ones in eight 32-bit
        // lanes, and the place before each kept (the first always), which
        // marks the new one's place among those not kept.
        const __m256i keep = _mm256_blend_epi32(
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(keepLo), evens),
            _mm256_permutevar8x32_epi32(_mm256_castpd_si256(keepHi), evens), 0xf0);
        const __m256i keptBefore = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(keep, back), _mm256_set1_epi32(-1), 1);
        const __m256i prevAt = _mm256_permutevar8x32_epi32(at, back);
        at = _mm256_blendv_epi8(_mm256_blendv_epi8(prevAt, _mm256_set1_epi32(o), keptBefore), at, keep);
    }
    __attribute__((target("avx2"), always_inline)) inline void take(int k, int *near) const
    {
        int all[kMostNearest];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(all), at);
        std::copy(all, all + k, near);
    }
};

__attribute__((target("avx2"))) void nearestWide(const double *dist2, int m, int k, int *near)
{
    WidePlaces p;
    p.start();
    for (int o = 0; o < m; ++o)
        p.put(dist2[o], o);
    p.take(k, near);
}

// Two rows side by side: each step waits for the one before it in its
// row, so the other row's steps fill the time between.
__attribute__((target("avx2"))) void nearestWideTwo(const double *first, const double *second, int m, int k,
                                                    int *nearFirst, int *nearSecond)
{
    WidePlaces p, q;
    p.start();
    q.start();
    for (int o = 0; o < m; ++o) {
        p.put(first[o], o);
        q.put(second[o], o);
    }
    p.take(k, nearFirst);
    q.take(k, nearSecond);
}

// The same with the 512-bit instruction set's masks and lane shifts, on
// 256-bit lanes still (the 512-bit ones would slow the processor's clock
// for what follows): a place's predecessor comes by one shift of lanes
// (the new distance shifted in at the front) instead of two crossings of
// 128-bit halves, and the places that move are a mask, so each step
// waits on the shift and the masked maximum only.
#define PELORIN_WIDEST_NEAREST __attribute__((target("avx512f,avx512vl,avx512dq,avx2")))
struct WidestPlaces {
    __m256d lo, hi;   // places 0..3 and 4..7
    __m256i at;

    PELORIN_WIDEST_NEAREST __attribute__((always_inline)) inline void start()
    {
        lo = hi = _mm256_set1_pd(kFarthest);
        at = _mm256_set1_epi32(-1);
    }
    PELORIN_WIDEST_NEAREST __attribute__((always_inline)) inline void put(double distance, int o)
    {
        const __m256d d = _mm256_set1_pd(distance);
        // The places not kept, asked for as such so that the masks stay
        // in mask registers (not less or equal: the complement of the
        // 256-bit form's test).
        const __mmask8 moveLo = _mm256_cmp_pd_mask(lo, d, _CMP_NLE_UQ);
        const __mmask8 moveHi = _mm256_cmp_pd_mask(hi, d, _CMP_NLE_UQ);
        // The place before each (the distance itself before the first);
        // where not kept the larger of that and d.
        const __m256d beforeLo =
            _mm256_castsi256_pd(_mm256_alignr_epi64(_mm256_castpd_si256(lo), _mm256_castpd_si256(d), 3));
        const __m256d beforeHi =
            _mm256_castsi256_pd(_mm256_alignr_epi64(_mm256_castpd_si256(hi), _mm256_castpd_si256(lo), 3));
        lo = _mm256_mask_max_pd(lo, moveLo, beforeLo, d);
        hi = _mm256_mask_max_pd(hi, moveHi, beforeHi, d);
        // The indices alike: where the place before moved too, its index;
        // else (the first place moved) the new one.
        const __mmask8 moved = _kor_mask8(moveLo, _kshiftli_mask8(moveHi, 4));
        const __m256i o8 = _mm256_set1_epi32(o);
        const __m256i atBefore = _mm256_alignr_epi32(at, o8, 7);
        at = _mm256_mask_mov_epi32(at, moved, _mm256_mask_mov_epi32(o8, _kshiftli_mask8(moved, 1), atBefore));
    }
    PELORIN_WIDEST_NEAREST __attribute__((always_inline)) inline void take(int k, int *near) const
    {
        int all[kMostNearest];
        _mm256_storeu_si256(reinterpret_cast<__m256i *>(all), at);
        std::copy(all, all + k, near);
    }
};

PELORIN_WIDEST_NEAREST void nearestWidest(const double *dist2, int m, int k, int *near)
{
    WidestPlaces p;
    p.start();
    for (int o = 0; o < m; ++o)
        p.put(dist2[o], o);
    p.take(k, near);
}

PELORIN_WIDEST_NEAREST void nearestWidestTwo(const double *first, const double *second, int m, int k, int *nearFirst,
                                             int *nearSecond)
{
    WidestPlaces p, q;
    p.start();
    q.start();
    for (int o = 0; o < m; ++o) {
        p.put(first[o], o);
        q.put(second[o], o);
    }
    p.take(k, nearFirst);
    q.take(k, nearSecond);
}

bool widestHere()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
           __builtin_cpu_supports("avx512dq");
}
const bool kWidestHere = widestHere();
#endif

} // namespace

void nearestOf(const double *dist2, int m, int k, NearestLanes lanes, int *near)
{
    const bool wide = lanes != NearestLanes::plain;
#ifdef PELORIN_WIDE_NEAREST
    if (lanes == NearestLanes::widest && kWidestHere) {
        nearestWidest(dist2, m, k, near);
        return;
    }
    if (wide && __builtin_cpu_supports("avx2")) {
        nearestWide(dist2, m, k, near);
        return;
    }
#endif
    (void)wide;
    nearestPlain(dist2, m, k, near);
}

void nearestOfTwo(const double *first, const double *second, int m, int k, NearestLanes lanes, int *nearFirst,
                  int *nearSecond)
{
    const bool wide = lanes != NearestLanes::plain;
#ifdef PELORIN_WIDE_NEAREST
    if (lanes == NearestLanes::widest && kWidestHere) {
        nearestWidestTwo(first, second, m, k, nearFirst, nearSecond);
        return;
    }
    if (wide && __builtin_cpu_supports("avx2")) {
        nearestWideTwo(first, second, m, k, nearFirst, nearSecond);
        return;
    }
#endif
    (void)wide;
    nearestPlain(first, m, k, nearFirst);
    nearestPlain(second, m, k, nearSecond);
}

} // namespace pelorin
