// Pairing that follows the skin: minutiae beyond the reach of one rigid
// alignment are paired where their paired neighbours moved.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "match/compare.h"
#include "match/local_pairing.h"
#include "match/matcher.h"
#include "match/security.h"
#include "match/tuning.h"
#include "test_support.h"

using namespace pelorin;

namespace {

// A 7 x 5 grid of minutiae 40 pixels apart, and the same skin stretched
// away from its centre: 1.3 pixels at 40 pixels out, 5 at 80, 11.5 at 120.
struct StretchedGrid {
    std::vector<PlacedMinutia> a, b;
    std::vector<MatchPair> rigid;   // the pairs a rigid alignment finds near the centre

    StretchedGrid()
    {
        const double cx = 180, cy = 140;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 7; ++c) {
                const double x = 60 + 40 * c, y = 60 + 40 * r;
                const int key = (37 * (r * 7 + c)) % 360;
                a.push_back({x, y, key});
                auto stretch = [](double d) { return 0.0008 * d * std::abs(d); };
                b.push_back({x + stretch(x - cx), y + stretch(y - cy), (key + 3 * (c % 3)) % 360});
                if (std::hypot(b.back().x - x, b.back().y - y) <= 4.0)
                    rigid.push_back({std::uint8_t(a.size() - 1), std::uint8_t(a.size() - 1)});
            }
    }
    int size() const { return int(a.size()); }
};

TEST(LocalPairing, FollowsTheStretchOutwardFromTheRigidPairs)
{
    const StretchedGrid g;
    ASSERT_GE(int(g.rigid.size()), 3);
    ASSERT_LT(int(g.rigid.size()), g.size() / 2);
    struct Case {
        const char *what;
        LocalPairingLimits limits;
        int atLeast, atMost;   // pairs after the pass
    };
    const int start = int(g.rigid.size()), all = g.size();
    const Case cases[] = {
        {"enough rounds reach the edge", {8.0, 20, 64.0, 3, 4}, all, all},
        {"one round pairs the next ring only", {8.0, 20, 64.0, 3, 1}, start + 1, all - 1},
        {"turned off", {0.0, 20, 64.0, 3, 4}, start, start},
        {"paired minutiae too far to vouch", {8.0, 20, 30.0, 3, 4}, start, start},
        {"direction tolerance below the directions' difference", {8.0, 2, 64.0, 3, 4}, start, start + 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<MatchPair> pairs(kMaxTemplateMinutiae);
        std::copy(g.rigid.begin(), g.rigid.end(), pairs.begin());
        const int n = pairLocally(g.a.data(), g.size(), g.b.data(), g.size(), pairs.data(), start, c.limits);
        EXPECT_GE(n, c.atLeast);
        EXPECT_LE(n, c.atMost);
        std::set<int> usedA, usedB;
        for (int k = 0; k < n; ++k) {
            EXPECT_EQ(pairs[std::size_t(k)].a, pairs[std::size_t(k)].b);   // only true partners
            EXPECT_TRUE(usedA.insert(pairs[std::size_t(k)].a).second);
            EXPECT_TRUE(usedB.insert(pairs[std::size_t(k)].b).second);
        }
    }
}

// A minutia left where the rigid alignment would expect the outer one is
// not taken for it: the skin around says the partner moved.
TEST(LocalPairing, PrefersWhereTheNeighboursMovedOverTheRigidPlace)
{
    StretchedGrid g;
    const int corner = 0;   // top left, moved about 12 pixels up and left
    g.b.push_back({g.a[corner].x + 5, g.a[corner].y + 5, g.a[corner].key});
    const int decoy = int(g.b.size()) - 1;
    std::vector<MatchPair> pairs(kMaxTemplateMinutiae);
    std::copy(g.rigid.begin(), g.rigid.end(), pairs.begin());
    const int n = pairLocally(g.a.data(), g.size(), g.b.data(), int(g.b.size()), pairs.data(),
                              int(g.rigid.size()), {8.0, 20, 64.0, 3, 4});
    bool cornerPaired = false;
    for (int k = 0; k < n; ++k) {
        EXPECT_NE(pairs[std::size_t(k)].b, decoy);
        cornerPaired = cornerPaired || (pairs[std::size_t(k)].a == corner && pairs[std::size_t(k)].b == corner);
    }
    EXPECT_TRUE(cornerPaired);
}

TEST(LocalPairing, RefusedProposalsStayUnpairedAndBadCountsAreClamped)
{
    const StretchedGrid g;
    std::vector<MatchPair> pairs(kMaxTemplateMinutiae);
    std::copy(g.rigid.begin(), g.rigid.end(), pairs.begin());
    // Records in the left column are refused; they and only they stay out.
    auto notLeft = [](void *, int i, int) { return i % 7 != 0; };
    const int n = pairLocally(g.a.data(), g.size(), g.b.data(), g.size(), pairs.data(), int(g.rigid.size()),
                              {8.0, 20, 64.0, 3, 4}, notLeft, nullptr);
    EXPECT_EQ(n, g.size() - 5);
    for (int k = 0; k < n; ++k)
        EXPECT_NE(pairs[std::size_t(k)].a % 7, 0);
    // A count beyond either side, none at all, pairs that name records
    // outside the lists, or places that are not numbers add nothing unsafe.
    EXPECT_EQ(pairLocally(g.a.data(), g.size(), g.b.data(), g.size(), pairs.data(), 0, {}), 0);
    EXPECT_EQ(pairLocally(g.a.data(), 0, g.b.data(), g.size(), pairs.data(), 3, {}), 0);
    std::vector<MatchPair> wrong = {{0, 0}, {200, 1}, {2, 2}};
    wrong.resize(kMaxTemplateMinutiae);
    EXPECT_EQ(pairLocally(g.a.data(), g.size(), g.b.data(), g.size(), wrong.data(), 3, {}), 3);
    StretchedGrid odd;
    odd.a[1].x = std::nan("");
    odd.a[2].y = std::numeric_limits<double>::infinity();
    odd.b[3].x = -std::numeric_limits<double>::infinity();
    std::copy(odd.rigid.begin(), odd.rigid.end(), pairs.begin());
    const int m = pairLocally(odd.a.data(), odd.size(), odd.b.data(), odd.size(), pairs.data(),
                              int(odd.rigid.size()), {8.0, 20, 64.0, 3, 4});
    for (int k = int(odd.rigid.size()); k < m; ++k) {
        EXPECT_NE(pairs[std::size_t(k)].a, 1);
        EXPECT_NE(pairs[std::size_t(k)].a, 2);
        EXPECT_NE(pairs[std::size_t(k)].b, 3);
    }
}

// Minutiae of a with no free minutia of b near enough in place and
// direction are passed over before their anchors are looked for: the
// pairs, their order and the proposals offered for acceptance are those of
// the full search, on stretched and unrelated clouds, keys beyond 0..359,
// places on and beyond the cells' edges, and places far out or not numbers;
// the form compiled for 256-bit lanes gives the same, with and without it.
TEST(LocalPairing, PassingOverHopelessMinutiaeChangesNothing)
{
    std::mt19937 rng(1821);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    struct Offered {
        std::vector<std::pair<int, int>> calls;
    };
    auto run = [](const std::vector<PlacedMinutia> &a, const std::vector<PlacedMinutia> &b,
                  const std::vector<MatchPair> &start, LocalPairingLimits limits, bool skip, bool wide,
                  Offered &offered) {
        limits.skipHopeless = skip;
        limits.wideLanes = wide;
        std::vector<MatchPair> pairs(kMaxTemplateMinutiae);
        std::copy(start.begin(), start.end(), pairs.begin());
        auto accept = [](void *context, int i, int k) {
            static_cast<Offered *>(context)->calls.emplace_back(i, k);
            return (i + k) % 5 != 0;   // some proposals refused
        };
        const int n = pairLocally(a.data(), int(a.size()), b.data(), int(b.size()), pairs.data(), int(start.size()),
                                  limits, accept, &offered);
        pairs.resize(std::size_t(n));
        return pairs;
    };
    int grew = 0;
    const char *kinds[] = {"stretched", "unrelated", "edges", "odd values", "at the radius"};
    for (int trial = 0; trial < 500; ++trial) {
        const int kind = trial % 5;
        const LocalPairingLimits limits{uniform(2.0, 20.0), pick(1, 60), uniform(20.0, 120.0), pick(1, 8), pick(1, 4)};
        SCOPED_TRACE(std::string(kinds[kind]) + " #" + std::to_string(trial));
        const int na = pick(8, kMaxTemplateMinutiae), nb = pick(8, kMaxTemplateMinutiae);
        std::vector<PlacedMinutia> a, b;
        for (int i = 0; i < na; ++i) {
            if (kind == 2)   // on the cells' edges, some beyond the columns and rows
                a.push_back({8.0 * pick(-2, 66) - pick(0, 1) * 1e-3, 8.0 * pick(-2, 66), pick(0, 359)});
            else
                a.push_back({uniform(0, 400), uniform(0, 400), pick(0, 359)});
        }
        for (int k = 0; k < nb; ++k) {
            const bool partner = kind != 1 && k < na && pick(0, 3) != 0;
            if (kind == 4 && k < na) {
                // Moved by one displacement, the unpaired ones (odd) to just
                // within the radius of it, mostly along an axis, at the
                // limit of the direction tolerance.
                const PlacedMinutia &m = a[std::size_t(k)];
                const double turn = k % 2 ? std::atan2(1.0, 0.0) * pick(0, 3) + uniform(-0.05, 0.05) : 0.0;
                const double at = k % 2 ? limits.radius * uniform(0.97, 0.999) : 0.0;
                b.push_back({m.x + 7.5 + at * std::cos(turn), m.y - 4.25 + at * std::sin(turn),
                             (m.key + (k % 4 == 1 ? limits.angle : -limits.angle) + 720) % 360});
            } else if (partner) {   // the minutia of a moved a little, its direction a little turned
                const PlacedMinutia &m = a[std::size_t(k)];
                const double grow = 1.0 + uniform(0.0, 0.1);
                b.push_back({200 + (m.x - 200) * grow + uniform(-3, 3), 200 + (m.y - 200) * grow + uniform(-3, 3),
                             (m.key + pick(-25, 25) + 360) % 360});
            } else {
                b.push_back({uniform(0, 400), uniform(0, 400), pick(0, 359)});
            }
        }
        if (kind == 3) {
            const double odd[] = {std::nan(""), std::numeric_limits<double>::infinity(), -1e7, 5e6, 1e30, -0.0};
            for (int n = pick(1, 4); n > 0; --n) {
                PlacedMinutia &m = pick(0, 1) ? a[std::size_t(pick(0, na - 1))] : b[std::size_t(pick(0, nb - 1))];
                (pick(0, 1) ? m.x : m.y) = odd[pick(0, 5)];
            }
            for (int n = pick(1, 4); n > 0; --n)
                a[std::size_t(pick(0, na - 1))].key = pick(-1000, 1000);
        }
        // Rigid pairs: some minutiae paired with their partner (or, on
        // unrelated clouds, with any), one to one.
        std::vector<MatchPair> start;
        std::vector<bool> takenB(std::size_t(nb), false);
        for (int i = 0; i < std::min(na, nb); ++i)
            if (kind == 4 ? i % 2 == 0 && pick(0, 1) == 0 : pick(0, 2) == 0) {
                const int k = kind == 1 ? pick(0, nb - 1) : i;
                if (!takenB[std::size_t(k)]) {
                    takenB[std::size_t(k)] = true;
                    start.push_back({std::uint8_t(i), std::uint8_t(k)});
                }
            }
        Offered full;
        const std::vector<MatchPair> expected = run(a, b, start, limits, false, false, full);
        for (const auto &[skip, wide] : {std::pair{true, false}, std::pair{false, true}, std::pair{true, true}}) {
            SCOPED_TRACE(std::string(skip ? "passing over" : "full search") + (wide ? ", wide lanes" : ""));
            Offered quick;
            const std::vector<MatchPair> got = run(a, b, start, limits, skip, wide, quick);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t n = 0; n < got.size(); ++n) {
                EXPECT_EQ(got[n].a, expected[n].a);
                EXPECT_EQ(got[n].b, expected[n].b);
            }
            EXPECT_EQ(quick.calls, full.calls);
        }
        grew += expected.size() > start.size();
    }
    EXPECT_GE(grew, 50);   // the fixtures do reach the pairing
}

// The same finger pressed so that its skin stretched away from the middle:
// the comparison pairs its outer minutiae too, and the impression is
// accepted, for a small print and a large one alike (the skin is followed
// only where the rigid pairs are a fair share of the smaller template).
std::vector<Minutia> stretchedFromTheMiddle(const std::vector<Minutia> &f)
{
    std::vector<Minutia> g;
    const double cx = kMatchImageCols / 2.0, cy = kMatchImageRows / 2.0;
    for (const Minutia &m : f) {
        const double x = m.column - cx, y = m.row - cy;
        const double k = 1.0 + 0.0009 * std::hypot(x, y);   // 12 % further out at 130 pixels
        const int row = int(std::lround(cy + k * y)), col = int(std::lround(cx + k * x));
        if (row >= 0 && row < kMatchImageRows && col >= 0 && col < kMatchImageCols)
            g.push_back({row, col, m.direction});
    }
    return g;
}

TEST(LocalPairing, StretchedImpressionPairsItsOuterMinutiae)
{
    for (const int minutiae : {40, 75}) {
        SCOPED_TRACE(minutiae);
        std::mt19937 rng(21);
        int gained = 0, accepted = 0, trials = 0;
        for (int t = 0; t < 12; ++t) {
            const auto f = test::randomFinger(rng, minutiae);
            const test::Bytes a = test::template9052(f), b = test::template9052(stretchedFromTheMiddle(f));
            MatchDetail rigid, local;
            const double saved = tuning().localRadius;
            tuning().localRadius = 0.0;
            // The enrolment block never stops at the pairing stage.
            matchFull(a.data(), b.data(), kEnrolParams, &rigid);
            tuning().localRadius = saved;
            const std::uint32_t w = matchFull(a.data(), b.data(), kEnrolParams, &local);
            ++trials;
            EXPECT_GE(local.pairCount, rigid.pairCount);
            gained += local.pairCount > rigid.pairCount;
            accepted += int(w >> 16) >= thresholdForLevel(LevelKind::Full9052, 4);
        }
        EXPECT_GE(gained, trials * 2 / 3);
        EXPECT_EQ(accepted, trials);
    }
}

// Two large prints that share only a small patch of skin: the handful of
// rigid pairs there is too small a share of either print to move the
// others by, so the skin is not followed and the result is that of the
// rigid pass alone; with every share allowed it is followed and pairs
// more (chance pairs, most of them).
class SkinShare : public test::TuningRestored {};

TEST_F(SkinShare, FewRigidPairsOfLargePrintsAreNotFollowed)
{
    std::mt19937 rng(5);
    int held = 0, followedOtherwise = 0;
    for (int t = 0; t < 40; ++t) {
        const auto f = test::randomFinger(rng, 75);
        const auto other = test::randomFinger(rng, 75);
        // f's minutiae within 45 pixels of a point, the other finger's elsewhere.
        const int pr = 70 + int(rng() % 150), pc = 70 + int(rng() % 210);
        auto near = [&](const Minutia &m) { return std::hypot(m.row - pr, m.column - pc) < 45.0; };
        std::vector<Minutia> g;
        for (const Minutia &m : f)
            if (near(m))
                g.push_back(m);
        for (const Minutia &m : other)
            if (!near(m) && g.size() < 75)
                g.push_back(m);
        const test::Bytes a = test::template9052(f), b = test::template9052(g);
        MatchDetail rigidOnly, gated, everyShare;
        tuning().localRadius = 0.0;
        const std::uint32_t rigidWord = matchFull(a.data(), b.data(), kEnrolParams, &rigidOnly);
        tuning().localRadius = saved.localRadius;
        const std::uint32_t word = matchFull(a.data(), b.data(), kEnrolParams, &gated);
        const int smaller = int(std::min(f.size(), g.size()));
        if (rigidOnly.pairCount < tuning().localMinPairs || rigidOnly.pairCount >= tuning().localMinShare * smaller)
            continue;
        ++held;
        EXPECT_EQ(word, rigidWord);
        EXPECT_EQ(gated.pairCount, rigidOnly.pairCount);
        tuning().localMinShare = 0.0;
        matchFull(a.data(), b.data(), kEnrolParams, &everyShare);
        tuning().localMinShare = saved.localMinShare;
        followedOtherwise += everyShare.pairCount > rigidOnly.pairCount;
    }
    EXPECT_GE(held, 30);
    EXPECT_GE(followedOtherwise, 2);
}

} // namespace
