#include "match/matcher.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace pelorin {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kUnknown = -1;

// Difference of two angles in degrees folded into 0..180.
inline int foldDegrees(int d)
{
    d %= 360;
    if (d < 0)
        d += 360;
    return d > 180 ? 360 - d : d;
}

// Mean difference of two orientation sample sets (values 0..179, 255 where
// there is no sample): pairs where both have a sample count; a difference
// is an orientation difference (0..90). 0 when no pair counts.
inline int meanOrientationDifference(const std::uint8_t *x, const std::uint8_t *y)
{
    int sum = 0;
    int count = 0;
    for (int m = 0; m < kSamples; ++m) {
        const int u = x[m];
        const int v = y[m];
        const int both = (u != 255) & (v != 255);
        int d = u > v ? u - v : v - u;
        d = d <= 90 ? d : 180 - d;
        sum += both ? d : 0;
        count += both;
    }
    return count ? sum / count : 0;
}

struct Partner {
    std::uint8_t a;
    std::uint8_t b;
};

struct Transform {
    double angle = 0.0;   // degrees
    double c = 1.0, s = 0.0, tx = 0.0, ty = 0.0;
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

// Convex hull of a template's minutia positions, counter-clockwise in
// (column, row) coordinates.
struct Hull {
    int count = 0;
    double x[kMaxTemplateMinutiae + 1];
    double y[kMaxTemplateMinutiae + 1];

    void build(const MatchTemplate &t)
    {
        std::array<std::pair<int, int>, kMaxTemplateMinutiae> pts{};
        const int n = t.count;
        for (int i = 0; i < n; ++i)
            pts[std::size_t(i)] = {t.m[i].col, t.m[i].row};
        std::sort(pts.begin(), pts.begin() + n);
        std::array<std::pair<int, int>, 2 * kMaxTemplateMinutiae + 2> h{};
        int k = 0;
        auto cross = [](std::pair<int, int> o, std::pair<int, int> a, std::pair<int, int> b) {
            return (long long)(a.first - o.first) * (b.second - o.second) -
                   (long long)(a.second - o.second) * (b.first - o.first);
        };
        for (int i = 0; i < n; ++i) {
            while (k >= 2 && cross(h[std::size_t(k - 2)], h[std::size_t(k - 1)], pts[std::size_t(i)]) <= 0)
                --k;
            h[std::size_t(k++)] = pts[std::size_t(i)];
        }
        for (int i = n - 2, lower = k + 1; i >= 0; --i) {
            while (k >= lower && cross(h[std::size_t(k - 2)], h[std::size_t(k - 1)], pts[std::size_t(i)]) <= 0)
                --k;
            h[std::size_t(k++)] = pts[std::size_t(i)];
        }
        count = n < 3 ? 0 : std::max(0, k - 1);
        count = std::min(count, kMaxTemplateMinutiae);
        for (int i = 0; i < count; ++i) {
            x[i] = h[std::size_t(i)].first;
            y[i] = h[std::size_t(i)].second;
        }
    }

    // Inside the hull or within margin pixels of it.
    bool contains(double px, double py, double margin) const
    {
        if (count < 3)
            return false;
        for (int i = 0; i < count; ++i) {
            const int j = i + 1 == count ? 0 : i + 1;
            const double ex = x[j] - x[i];
            const double ey = y[j] - y[i];
            const double len = std::sqrt(ex * ex + ey * ey);
            if (len <= 0.0)
                continue;
            // Counter-clockwise: inside is to the left of each edge.
            const double side = (ex * (py - y[i]) - ey * (px - x[i])) / len;
            if (side < -margin)
                return false;
        }
        return true;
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
        seedMin = 128 * P[13];
        nb = B.count;
        std::fill(memo, memo + A.count * B.count, kUnknown);
        for (int i = 0; i < A.count; ++i) {
            const MatchMinutia &m = A.m[i];
            for (int u = 0; u < m.neighbourCount; ++u) {
                const int r = m.nb[u].distance;
                const int T = std::max(1, P[2] + (P[5] * r) / 128);
                const int G = std::max(1, r > 0 ? std::min(P[3], P[6] + 57 * T / r) : P[3]);
                tol[i][u] = {T, G, C / T, C / G, P[9] > 0 ? 128 * r / P[9] : 0};
            }
        }
    }

    std::uint32_t run(MatchDetail *detail);

private:
    struct Tolerance {
        int T, G, cT, cG, bonus;
    };

    bool keyWindow(int i, int k) const
    {
        const int d = foldDegrees(B.m[k].key - A.m[i].key);
        return d <= P[1];
    }

    bool descriptorsAgree(int i, int k) const
    {
        if (!useDescriptors)
            return true;
        const MatchMinutia &x = A.m[i];
        const MatchMinutia &y = B.m[k];
        return meanOrientationDifference(x.outer, y.outer) < P[16] &&
               meanOrientationDifference(x.inner, y.inner) < P[15];
    }

    // Local similarity of (i, k); the kept neighbour correspondences go to
    // partners (nearest neighbour of i first) when asked for.
    int localSimilarity(int i, int k, Partner *partners, int *partnerCount) const;
    int cachedSimilarity(int i, int k)
    {
        int &v = memo[i * nb + k];
        if (v == kUnknown)
            v = keyWindow(i, k) && descriptorsAgree(i, k) ? localSimilarity(i, k, nullptr, nullptr) : 0;
        return v;
    }

    // Grows a correspondence from a seed; returns the running sum.
    long long grow(int seedA, int seedB, long long stopAbove, MatchPair *pairs, int &pairCount);
    bool consistentWithSeed(int seedA, int seedB, int j, int l) const;

    Transform estimate(const MatchPair *pairs, int count) const;
    int globalPairs(const Transform &t, MatchPair *pairs) const;

    const MatchTemplate &A;
    const MatchTemplate &B;
    const MatchParams &P;
    bool useDescriptors;
    int D = 0, C = 0, Adir = 0, seedMin = 0, nb = 0;
    Tolerance tol[kMaxTemplateMinutiae][kNeighbours]{};
    int memo[kMaxTemplateMinutiae * kMaxTemplateMinutiae];
    bool usedA[kMaxTemplateMinutiae]{};
    bool usedB[kMaxTemplateMinutiae]{};
};

int Matcher::localSimilarity(int i, int k, Partner *partners, int *partnerCount) const
{
    const MatchMinutia &x = A.m[i];
    const MatchMinutia &y = B.m[k];
    int bestV[kNeighbours];
    int bestSim[kNeighbours];
    for (int u = 0; u < x.neighbourCount; ++u) {
        const MatchNeighbour &na = x.nb[u];
        const Tolerance &t = tol[i][u];
        int best = -1;
        int bsim = INT_MIN;
        for (int v = 0; v < y.neighbourCount; ++v) {
            const MatchNeighbour &nv = y.nb[v];
            const int signedDr = nv.distance - na.distance;
            if (signedDr > t.T && y.neighboursSorted)
                break;
            const int dr = std::abs(signedDr);
            if (dr > t.T)
                continue;
            const int db = foldDegrees(nv.bearing - na.bearing);
            if (db > t.G)
                continue;
            const int dq = foldDegrees(nv.relKey - na.relKey);
            if (dq > P[4])
                continue;
            const int sim = D + t.bonus - t.cT * dr - t.cG * db - Adir * dq;
            if (sim > bsim) {
                bsim = sim;
                best = v;
            }
        }
        bestV[u] = best;
        bestSim[u] = bsim;
    }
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
    if (foldDegrees(lb.key - ja.key - rot) > 2 * P[1] / 3 + 10)
        return false;
    const double th = rot * kPi / 180.0;
    const double c = std::cos(th), s = std::sin(th);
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

    long long sum = cachedSimilarity(seedA, seedB);
    pairCount = 0;
    pairs[pairCount++] = {std::uint8_t(seedA), std::uint8_t(seedB)};
    usedA[seedA] = usedB[seedB] = true;
    localSimilarity(seedA, seedB, stack[0].partners, &stack[0].count);
    stack[0].next = 0;
    depth = 1;
    while (depth > 0 && sum <= stopAbove) {
        Frame &f = stack[depth - 1];
        bool advanced = false;
        while (f.next < f.count) {
            const Partner q = f.partners[f.next++];
            if (usedA[q.a] || usedB[q.b])
                continue;
            const int ls = cachedSimilarity(q.a, q.b);
            if (ls < seedMin || !consistentWithSeed(seedA, seedB, q.a, q.b))
                continue;
            usedA[q.a] = usedB[q.b] = true;
            sum += ls;
            pairs[pairCount++] = {q.a, q.b};
            Frame &g = stack[depth];
            localSimilarity(q.a, q.b, g.partners, &g.count);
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
        const double d = (b.key - a.key) * kPi / 180.0;
        dc += std::cos(d), ds += std::sin(d);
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
    const double pc = std::hypot(sxx, sxy) > 0 ? sxx / std::hypot(sxx, sxy) : 1.0;
    const double ps = std::hypot(sxx, sxy) > 0 ? sxy / std::hypot(sxx, sxy) : 0.0;
    const double dn = std::hypot(dc, ds) > 0 ? std::hypot(dc, ds) : 1.0;
    const double mc = wpos * pc + (1 - wpos) * dc / dn;
    const double ms = wpos * ps + (1 - wpos) * ds / dn;
    const double th = std::atan2(ms, mc);
    t.angle = th * 180.0 / kPi;
    t.c = std::cos(th);
    t.s = std::sin(th);
    t.tx = bx - (t.c * ax - t.s * ay);
    t.ty = by - (t.s * ax + t.c * ay);
    return t;
}

// Pairs every minutia of A with the nearest free one of B that the
// alignment brings close in position and direction, cheapest first.
int Matcher::globalPairs(const Transform &t, MatchPair *pairs) const
{
    struct Candidate {
        int cost;
        std::uint8_t a, b;
    };
    constexpr double kRadius = 18.0;
    constexpr int kAngle = 30;
    Candidate cand[4 * kMaxTemplateMinutiae];
    int nc = 0;
    const int rot = int(std::lround(t.angle));
    for (int i = 0; i < A.count && nc < 4 * kMaxTemplateMinutiae; ++i) {
        double x, y;
        t.apply(A.m[i].col, A.m[i].row, x, y);
        const int key = A.m[i].key + rot;
        for (int k = 0; k < B.count; ++k) {
            const double ex = B.m[k].col - x, ey = B.m[k].row - y;
            const double d2 = ex * ex + ey * ey;
            if (d2 > kRadius * kRadius)
                continue;
            const int da = foldDegrees(B.m[k].key - key);
            if (da > kAngle)
                continue;
            const int cost = int(std::sqrt(d2) * 100.0 / kRadius) + da * 100 / kAngle;
            cand[nc++] = {cost, std::uint8_t(i), std::uint8_t(k)};
            if (nc == 4 * kMaxTemplateMinutiae)
                break;
        }
    }
    std::sort(cand, cand + nc, [](const Candidate &l, const Candidate &r) {
        return l.cost != r.cost ? l.cost < r.cost : (l.a != r.a ? l.a < r.a : l.b < r.b);
    });
    bool ua[kMaxTemplateMinutiae]{}, ub[kMaxTemplateMinutiae]{};
    int m = 0;
    for (int n = 0; n < nc; ++n) {
        if (ua[cand[n].a] || ub[cand[n].b])
            continue;
        ua[cand[n].a] = ub[cand[n].b] = true;
        pairs[m++] = {cand[n].a, cand[n].b};
    }
    return m;
}

std::uint32_t Matcher::run(MatchDetail *detail)
{
    struct Seed {
        int sim;
        std::uint8_t a, b;
    };
    Seed seeds[kMaxTemplateMinutiae * kMaxTemplateMinutiae / 4];
    int ns = 0;
    constexpr int kMaxSeeds = int(sizeof(seeds) / sizeof(seeds[0]));
    for (int i = 0; i < A.count; ++i) {
        for (int k = 0; k < B.count; ++k) {
            if (!keyWindow(i, k))
                continue;
            int &v = memo[i * nb + k];
            v = descriptorsAgree(i, k) ? localSimilarity(i, k, nullptr, nullptr) : 0;
            if (v >= seedMin && ns < kMaxSeeds)
                seeds[ns++] = {v, std::uint8_t(i), std::uint8_t(k)};
        }
    }
    std::sort(seeds, seeds + ns, [](const Seed &l, const Seed &r) {
        return l.sim != r.sim ? l.sim > r.sim : (l.a != r.a ? l.a < r.a : l.b < r.b);
    });

    // Grow from the strongest seeds; a seed already taken into an earlier
    // correspondence would only repeat it.
    constexpr int kMaxGrowths = 24;
    const long long stopAbove = 128LL * P[14];
    MatchPair best[kMaxTemplateMinutiae];
    int bestCount = 0;
    long long bestSum = 0;
    MatchPair cur[kMaxTemplateMinutiae];
    static_assert(kMaxTemplateMinutiae * kMaxTemplateMinutiae <= 65536);
    std::uint8_t visited[kMaxTemplateMinutiae * kMaxTemplateMinutiae / 8 + 1]{};
    int growths = 0;
    for (int n = 0; n < ns && growths < kMaxGrowths; ++n) {
        const int key = seeds[n].a * nb + seeds[n].b;
        if (visited[key >> 3] & (1 << (key & 7)))
            continue;
        ++growths;
        int count = 0;
        const long long sum = grow(seeds[n].a, seeds[n].b, stopAbove, cur, count);
        for (int c = 0; c < count; ++c) {
            const int kk = cur[c].a * nb + cur[c].b;
            visited[kk >> 3] |= std::uint8_t(1 << (kk & 7));
        }
        if (sum > bestSum) {
            bestSum = sum;
            bestCount = count;
            std::copy(cur, cur + count, best);
        }
        if (sum > stopAbove)
            break;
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
    if (!(s >= P[7] || (s >= P[25] && bestCount >= P[26])))
        return word(s, bestCount);

    // Refinement under one alignment.
    Transform t = estimate(best, bestCount);
    MatchPair global[kMaxTemplateMinutiae];
    int m = globalPairs(t, global);
    if (m >= 3) {
        t = estimate(global, m);
        m = globalPairs(t, global);
    }
    Hull ha, hb;
    ha.build(A);
    hb.build(B);
    int overlapA = 0, overlapB = 0;
    constexpr double kMargin = 8.0;
    for (int i = 0; i < A.count; ++i) {
        double x, y;
        t.apply(A.m[i].col, A.m[i].row, x, y);
        overlapA += hb.contains(x, y, kMargin);
    }
    for (int k = 0; k < B.count; ++k) {
        double x, y;
        t.applyInverse(B.m[k].col, B.m[k].row, x, y);
        overlapB += ha.contains(x, y, kMargin);
    }
    const double na = std::max(overlapA, 12), nbv = std::max(overlapB, 12);
    const double ratio = double(m) * m / (na * nbv);
    long long score = std::lround(9000.0 * ratio);
    if (detail) {
        detail->overlapA = overlapA;
        detail->overlapB = overlapB;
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
