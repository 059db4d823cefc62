#include "match/local_pairing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace pelorin {

namespace {

inline int directionDifference(int p, int q)
{
    int d = p - q;
    d = d < 0 ? -d : d;
    d %= 360;
    return d > 180 ? 360 - d : d;
}

// Four places or keys side by side, and a lane mask (-1 where a test holds).
typedef float FloatLanes __attribute__((vector_size(16)));
typedef std::int32_t IntLanes __attribute__((vector_size(16)));
constexpr int kLanes = 4;
constexpr IntLanes kLaneIndex = {0, 1, 2, 3};

// A direction in degrees folded into 0..359: two directions differ by
// as much as their folded ones.
inline int fold360(int d)
{
    if (unsigned(d) < 360u)   // nearly always: keys are recorded folded
        return d;
    d %= 360;
    return d < 0 ? d + 360 : d;
}

__attribute__((always_inline)) inline int pairLocallyOf(const PlacedMinutia *a, int na, const PlacedMinutia *b,
                                                        int nb, MatchPair *pairs, int count,
                                                        const LocalPairingLimits &limits, LocalPairAccept accept,
                                                        void *context);

#if defined(__SSE2__) && !defined(PELORIN_PORTABLE_SIMD) && defined(__x86_64__) && \
    (defined(__clang__) || defined(__GNUC__))
#define PELORIN_WIDE_PAIRING 1
// The same, compiled for processors with 256-bit lanes (the same
// arithmetic in fewer steps; no fused multiply-add).
__attribute__((target("avx2"), noinline)) int pairLocallyWide(const PlacedMinutia *a, int na,
                                                              const PlacedMinutia *b, int nb, MatchPair *pairs,
                                                              int count, const LocalPairingLimits &limits,
                                                              LocalPairAccept accept, void *context)
{
    return pairLocallyOf(a, na, b, nb, pairs, count, limits, accept, context);
}
#endif

} // namespace

int pairLocally(const PlacedMinutia *a, int na, const PlacedMinutia *b, int nb, MatchPair *pairs, int count,
                const LocalPairingLimits &limits, LocalPairAccept accept, void *context)
{
#ifdef PELORIN_WIDE_PAIRING
    if (limits.wideLanes && __builtin_cpu_supports("avx2"))
        return pairLocallyWide(a, na, b, nb, pairs, count, limits, accept, context);
#endif
    return pairLocallyOf(a, na, b, nb, pairs, count, limits, accept, context);
}

namespace {

inline int pairLocallyOf(const PlacedMinutia *a, int na, const PlacedMinutia *b, int nb, MatchPair *pairs,
                         int count, const LocalPairingLimits &limits, LocalPairAccept accept, void *context)
{
    na = std::clamp(na, 0, kMaxTemplateMinutiae);
    nb = std::clamp(nb, 0, kMaxTemplateMinutiae);
    count = std::clamp(count, 0, std::min(na, nb));
    const int anchors = std::clamp(limits.anchors, 1, 8);
    if (count == 0 || limits.radius <= 0.0)
        return count;
    bool usedA[kMaxTemplateMinutiae]{}, usedB[kMaxTemplateMinutiae]{};
    for (int n = 0; n < count; ++n) {
        if (pairs[n].a >= na || pairs[n].b >= nb)
            return count;   // not pairs of these two lists: nothing to follow
        usedA[pairs[n].a] = true;
        usedB[pairs[n].b] = true;
    }
    // Cost, minutia of a and minutia of b in one number, so that the
    // closest proposals (then the lower minutiae) come first in a plain sort.
    std::uint64_t prop[kMaxTemplateMinutiae * 8];
    constexpr int kMaxProposals = int(sizeof prop / sizeof prop[0]);
    const float reach2 = float(limits.reach * limits.reach);
    const float radius = float(limits.radius);
    const float radius2 = radius * radius;
    for (int round = 0; round < limits.rounds; ++round) {
        // Places and displacements of the pairs found so far, and the
        // minutiae of b still free, side by side.
        float px[kMaxTemplateMinutiae], py[kMaxTemplateMinutiae];
        float ox[kMaxTemplateMinutiae], oy[kMaxTemplateMinutiae];
        for (int n = 0; n < count; ++n) {
            const PlacedMinutia &p = a[pairs[n].a], &q = b[pairs[n].b];
            px[n] = float(p.x), py[n] = float(p.y);
            ox[n] = float(q.x - p.x), oy[n] = float(q.y - p.y);
        }
        // Free minutiae of b by columns of 8 pixels (counting sort), so that
        // each place looks only at the columns within the radius.
        constexpr int kBin = 8, kBins = 64;   // columns 0..511
        auto binOf = [](float x) {
            // Not a number or far outside the columns falls into an end bin.
            return x >= 0.0f ? (x < float(kBin * kBins) ? int(unsigned(x) / kBin) : kBins - 1) : 0;
        };
        int start[kBins + 1] = {};
        int nf = 0;
        for (int j = 0; j < nb; ++j)
            if (!usedB[j]) {
                ++start[binOf(float(b[j].x)) + 1];
                ++nf;
            }
        for (int c = 0; c < kBins; ++c)
            start[c + 1] += start[c];
        float fx[kMaxTemplateMinutiae], fy[kMaxTemplateMinutiae + kLanes];
        std::int32_t fkey[kMaxTemplateMinutiae + kLanes];   // folded into 0..359
        std::uint8_t free[kMaxTemplateMinutiae];
        {
            int at[kBins];
            std::copy(start, start + kBins, at);
            for (int j = 0; j < nb; ++j)
                if (!usedB[j]) {
                    const int f = at[binOf(float(b[j].x))]++;
                    free[f] = std::uint8_t(j);
                    fx[f] = float(b[j].x);
                    fy[f] = float(b[j].y);
                    fkey[f] = fold360(b[j].key);
                }
        }
        if (nf == 0)
            break;
        std::fill(fy + nf, fy + nf + kLanes, 0.0f);   // read four at a time, never counted
        std::fill(fkey + nf, fkey + nf + kLanes, 0);
        // A place can move by no more than the largest displacement of a
        // pair: minutiae that even so stay clear of the free ones are skipped.
        float lo = fy[0], hi = fy[0], first = fx[0], last = fx[0], far = 0;
        for (int f = 1; f < nf; ++f) {
            lo = std::min(lo, fy[f]);
            hi = std::max(hi, fy[f]);
            first = std::min(first, fx[f]);
            last = std::max(last, fx[f]);
        }
        // A corrected place is the minutia's own moved by the mean
        // displacement of a few pairs: within the displacements' range.
        float oxLo = ox[0], oxHi = ox[0], oyLo = oy[0], oyHi = oy[0];
        for (int n = 0; n < count; ++n) {
            far = std::max(far, std::max(std::abs(ox[n]), std::abs(oy[n])));
            oxLo = std::min(oxLo, ox[n]), oxHi = std::max(oxHi, ox[n]);
            oyLo = std::min(oyLo, oy[n]), oyHi = std::max(oyHi, oy[n]);
        }
        const float left = first - radius - far, right = last + radius + far;
        const float top = lo - radius - far, bottom = hi + radius + far;
        // The free minutiae that any corrected place reaches lie in that
        // range widened by the radius and a pixel for rounding, which is
        // far more than the rounding of places of a few thousand pixels.
        auto modest = [](float v) { return v >= -4096.0f && v <= 4096.0f; };   // false for not a number
        const bool skipHopeless = limits.skipHopeless && modest(first) && modest(last) && modest(lo) &&
                                  modest(hi) && modest(far) && modest(radius) && modest(oxLo) && modest(oyLo);
        oxLo -= radius + 1.0f, oxHi += radius + 1.0f;
        oyLo -= radius + 1.0f, oyHi += radius + 1.0f;
        int np = 0;
        for (int i = 0; i < na; ++i) {
            if (usedA[i])
                continue;
            const float ax = float(a[i].x), ay = float(a[i].y);
            if (!(ax >= left && ax <= right && ay >= top && ay <= bottom))
                continue;   // also a place that is not a number
            if (skipHopeless) {
                // Most minutiae of two different fingers have none of the
                // free ones near in both place and direction: those are
                // settled in one pass over the columns in reach.
                // Four at a time; the bins of places of modest size
                // without a branch.
                auto bin = [](float x) {
                    return int(unsigned(std::min(std::max(x, 0.0f), float(kBin * kBins - 1))) / kBin);
                };
                const float y0 = ay + oyLo, y1 = ay + oyHi;
                const int key = fold360(a[i].key);
                const int end = start[bin(ax + oxHi) + 1];
                IntLanes near = {};
                for (int f = start[bin(ax + oxLo)]; f < end; f += kLanes) {
                    FloatLanes y;
                    IntLanes k;
                    std::memcpy(&y, fy + f, sizeof y);
                    std::memcpy(&k, fkey + f, sizeof k);
                    IntLanes d = k - key;   // the direction difference of the keys as they are
                    d = d < 0 ? -d : d;
                    d = d > 180 ? 360 - d : d;
                    near |= (y >= y0) & (y <= y1) & (d <= limits.angle) & (kLaneIndex + f < end);
                }
                if ((near[0] | near[1] | near[2] | near[3]) == 0)
                    continue;
            }
            // The nearest paired minutiae within reach (insertion into a short list).
            float d2s[kMaxTemplateMinutiae];
            for (int n = 0; n < count; ++n) {
                const float dx = px[n] - ax, dy = py[n] - ay;
                d2s[n] = dx * dx + dy * dy;
            }
            float nd[8];
            int ni[8];
            int k = 0;
            for (int n = 0; n < count; ++n) {
                const float d2 = d2s[n];
                if (!(d2 <= reach2) || (k == anchors && d2 >= nd[k - 1]))
                    continue;
                int at = k < anchors ? k++ : k - 1;
                while (at > 0 && nd[at - 1] > d2) {
                    nd[at] = nd[at - 1];
                    ni[at] = ni[at - 1];
                    --at;
                }
                nd[at] = d2;
                ni[at] = n;
            }
            if (k == 0)
                continue;
            float wx = 0, wy = 0;
            for (int q = 0; q < k; ++q) {
                wx += ox[ni[q]];
                wy += oy[ni[q]];
            }
            const float cx = ax + wx / float(k), cy = ay + wy / float(k);
            const int end = start[binOf(cx + radius) + 1];
            for (int f = start[binOf(cx - radius)]; f < end; ++f) {
                const float ex = fx[f] - cx, ey = fy[f] - cy;
                const float d2 = ex * ex + ey * ey;
                if (!(d2 <= radius2))
                    continue;
                const int j = free[f];
                const int da = directionDifference(b[j].key, a[i].key);
                if (da > limits.angle || np == kMaxProposals)
                    continue;
                const int cost = int(std::sqrt(d2) * 100.0f / radius) + da * 100 / std::max(1, limits.angle);
                prop[np++] = std::uint64_t(cost) << 16 | std::uint64_t(i) << 8 | std::uint64_t(j);
            }
        }
        std::sort(prop, prop + np);
        const int before = count;
        for (int n = 0; n < np; ++n) {
            const std::uint8_t pa = std::uint8_t(prop[n] >> 8), pb = std::uint8_t(prop[n]);
            if (usedA[pa] || usedB[pb])
                continue;
            if (accept && !accept(context, pa, pb))
                continue;
            usedA[pa] = usedB[pb] = true;
            pairs[count++] = {pa, pb};
        }
        if (count == before)
            break;
    }
    return count;
}

} // namespace

} // namespace pelorin
