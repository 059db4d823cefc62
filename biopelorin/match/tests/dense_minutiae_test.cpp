// Closely packed minutiae (the blots and breaks of a dry or noisy print)
// count less in the score: a blot on one impression must not drown the
// match of its finger, and blots on two different fingers must not make
// them match.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "match/compare.h"
#include "match/match_template.h"
#include "match/security.h"
#include "match/tuning.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

class DenseMinutiae : public test::TuningRestored {};

// count false minutiae scattered at least 8 pixels apart over a square of
// 70 pixels around (row, col), along the ridge flow (within 10 degrees of
// `direction`, either way along the ridge).
void addBlot(std::vector<Minutia> &m, std::mt19937 &rng, int row, int col, int count, int direction)
{
    std::uniform_int_distribution<int> place(-35, 35), turn(-20, 20), reverse(0, 1);
    std::vector<Minutia> blot;
    for (int guard = 0; int(blot.size()) < count && guard < 10000; ++guard) {
        const Minutia x{row + place(rng), col + place(rng), (direction + turn(rng) + 180 * reverse(rng) + 360) % 360};
        bool close = x.row < 0 || x.row >= kMatchImageRows || x.column < 0 || x.column >= kMatchImageCols;
        for (const Minutia &o : blot)
            close = close || (o.row - x.row) * (o.row - x.row) + (o.column - x.column) * (o.column - x.column) < 100;
        if (!close)
            blot.push_back(x);
    }
    m.insert(m.end(), blot.begin(), blot.end());
}

int score(const Bytes &a, const Bytes &b)
{
    return int(matchFull(a.data(), b.data(), kCompareParams) >> 16);
}

TEST_F(DenseMinutiae, BlotOnOneImpressionDoesNotDrownItsFinger)
{
    std::mt19937 rng(41);
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    int raised = 0, acceptedWeighed = 0, acceptedPlain = 0;
    const int trials = 10;
    for (int t = 0; t < trials; ++t) {
        const auto f = test::randomFinger(rng, 24);
        auto g = test::reimpress(f, rng, -8 + 2 * t, 6, -4, 3, 8, 4);
        addBlot(g, rng, 110 + 7 * t, 140 + 6 * t, 30, 20 * t);
        const Bytes a = test::template9052(f), b = test::template9052(g);
        tuning().denseRank = saved.denseRank;
        const int weighed = score(a, b);
        tuning().denseRank = 0;
        const int plain = score(a, b);
        raised += weighed > plain;
        acceptedWeighed += weighed >= level4;
        acceptedPlain += plain >= level4;
    }
    EXPECT_EQ(raised, trials);
    EXPECT_GE(acceptedWeighed, trials * 8 / 10);
    EXPECT_GE(acceptedWeighed, acceptedPlain);
}

// The pairs count by the same weights as the overlap: chance pairs between
// two blots lying on each other are damped as much as the blots are, so
// the weights never raise different fingers.
TEST_F(DenseMinutiae, BlotsOnDifferentFingersDoNotMakeThemMatch)
{
    std::mt19937 rng(42);
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    int accepted = 0, raised = 0;
    long long sumWeighed = 0, sumPlain = 0;
    for (int t = 0; t < 30; ++t) {
        auto f = test::randomFinger(rng, 18);
        auto g = test::randomFinger(rng, 18);
        addBlot(f, rng, 144, 176, 22, 12 * t);
        addBlot(g, rng, 144 + t % 3, 176 - t % 4, 22, 12 * t);
        const Bytes a = test::template9052(f), b = test::template9052(g);
        tuning().denseRank = saved.denseRank;
        const int weighed = score(a, b);
        tuning().denseRank = 0;
        const int plain = score(a, b);
        accepted += weighed >= level4;
        raised += weighed > plain + plain / 20;
        sumWeighed += weighed;
        sumPlain += plain;
    }
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(raised, 0);
    EXPECT_LE(sumWeighed, sumPlain);
}

// A print against itself counts every minutia of its overlap by its
// density weight, in record order: the sum must be the one worked out
// here from the template's own neighbours, for a whole reach and one
// that is not, and for floors below and above one (the weight takes a
// shortcut only for a whole reach and a floor of one at most).
TEST_F(DenseMinutiae, OverlapCountIsTheSumOfTheDensityWeights)
{
    std::mt19937 rng(36);
    auto finger = test::randomFinger(rng, 40);
    addBlot(finger, rng, 150, 120, 14, 30);
    const Bytes t = test::template9052(finger);
    auto working = std::make_unique<MatchTemplate>();
    loadTemplate9052(t.data(), *working);
    struct Case {
        double reach, floor;
    };
    for (const Case c : {Case{36.0, 0.5}, Case{35.5, 0.5}, Case{36.0, 1.2}, Case{40.0, 0.75}, Case{30.0, 1.0}}) {
        tuning().denseReach = c.reach;
        tuning().denseFloor = c.floor;
        const int rank = tuning().denseRank;
        double expected = 0.0;
        int dense = 0;
        for (int i = 0; i < working->count; ++i) {
            const MatchMinutia &x = working->m[i];
            double w = 1.0;
            if (x.neighbourCount >= rank) {
                std::vector<int> ds;
                for (int v = 0; v < x.neighbourCount; ++v)
                    ds.push_back(x.nb[v].distance);
                std::sort(ds.begin(), ds.end());
                const int d = ds[rank - 1];
                if (d < int(std::ceil(c.reach)))
                    w = std::max(c.floor, d / c.reach), ++dense;
            }
            expected += w;
        }
        ASSERT_GT(dense, 0) << c.reach;
        MatchDetail d;
        matchFull(t.data(), t.data(), kEnrolParams, &d);
        ASSERT_EQ(d.overlapA, working->count) << c.reach << ", " << c.floor;
        EXPECT_EQ(d.countA, expected) << c.reach << ", " << c.floor;
        EXPECT_EQ(d.countB, expected) << c.reach << ", " << c.floor;
    }
}

} // namespace
