// A pair counts less when its displacement under the alignment departs
// from that of the pairs around it: stretched skin moves neighbouring
// minutiae alike and keeps its pairs whole, while pairs scattered each
// their own way within the pairing tolerance (two different fingers of
// the same ridge flow) are damped.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "match/compare.h"
#include "match/params.h"
#include "match/security.h"
#include "match/tuning.h"
#include "test_support.h"

using namespace pelorin;
using test::Bytes;

namespace {

class SkinDeparture : public test::TuningRestored {
protected:
    // The score with the departure weights as set, and with every pair
    // counted whole (the same scale otherwise).
    // Without the early accept (the enrolment's parameters), so that the
    // score's own arithmetic shows even where the neighbourhoods alone
    // would accept.
    void scores(const Bytes &a, const Bytes &b, int &weighed, int &whole)
    {
        tuning().departureFloor = saved.departureFloor;
        weighed = int(matchFull(a.data(), b.data(), kEnrolParams) >> 16);
        tuning().departureFloor = 1.0;
        whole = int(matchFull(a.data(), b.data(), kEnrolParams) >> 16);
    }
};

// Every minutia moved by `reach` pixels in a direction of its own.
std::vector<Minutia> scatter(const std::vector<Minutia> &f, std::mt19937 &rng, double reach)
{
    std::uniform_real_distribution<double> turn(0.0, 2.0 * 3.14159265358979);
    std::vector<Minutia> out;
    for (const Minutia &x : f) {
        const double a = turn(rng);
        const Minutia y{int(std::lround(x.row + reach * std::sin(a))), int(std::lround(x.column + reach * std::cos(a))),
                        x.direction};
        if (y.row >= 0 && y.row < kMatchImageRows && y.column >= 0 && y.column < kMatchImageCols)
            out.push_back(y);
    }
    return out;
}

// Skin stretched away from the image centre: each minutia moved outwards
// by `factor` times its distance from the centre.
std::vector<Minutia> stretch(const std::vector<Minutia> &f, double factor)
{
    const double cr = kMatchImageRows / 2.0, cc = kMatchImageCols / 2.0;
    std::vector<Minutia> out;
    for (const Minutia &x : f) {
        const Minutia y{int(std::lround(cr + (x.row - cr) * (1.0 + factor))),
                        int(std::lround(cc + (x.column - cc) * (1.0 + factor))), x.direction};
        if (y.row >= 0 && y.row < kMatchImageRows && y.column >= 0 && y.column < kMatchImageCols)
            out.push_back(y);
    }
    return out;
}

// Impressions whose pairs move together, rigidly with a little jitter or
// with stretched skin, keep (nearly) the score of counting every pair
// whole, and are accepted at level 4.
TEST_F(SkinDeparture, PairsMovingTogetherCountWhole)
{
    const int level4 = thresholdForLevel(LevelKind::Full9052, 4);
    struct Case {
        const char *name;
        double angle;
        int jitter;
        double stretchBy;
    } cases[] = {{"jitter 2", 6.0, 2, 0.0}, {"jitter 3, turned", -14.0, 3, 0.0}, {"stretched 6 %", 4.0, 1, 0.06}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(71);
        int accepted = 0;
        for (int t = 0; t < 8; ++t) {
            const auto f = test::randomFinger(rng, 30);
            auto g = test::reimpress(f, rng, c.angle, 5, -3, c.jitter, 3, 2);
            if (c.stretchBy > 0.0)
                g = stretch(g, c.stretchBy);
            int weighed = 0, whole = 0;
            scores(test::template9052(f), test::template9052(g), weighed, whole);
            EXPECT_GE(weighed * 100, whole * 95) << "trial " << t;
            accepted += weighed >= level4;
        }
        EXPECT_GE(accepted, 7);
    }
}

// The same minutiae each moved 7 to 10 pixels its own way still pair (the
// tolerance is 12 pixels) but are no longer one skin: they count less.
TEST_F(SkinDeparture, ScatteredPairsCountLess)
{
    std::mt19937 rng(72);
    int damped = 0, compared = 0;
    for (int t = 0; t < 12; ++t) {
        const auto f = test::randomFinger(rng, 30);
        const auto g = scatter(f, rng, 7.0 + 0.25 * t);
        int weighed = 0, whole = 0;
        scores(test::template9052(f), test::template9052(g), weighed, whole);
        EXPECT_LE(weighed, whole) << "trial " << t;
        if (whole > 0) {
            ++compared;
            damped += weighed * 100 <= whole * 90;
        }
    }
    ASSERT_GE(compared, 6);
    EXPECT_GE(damped * 4, compared * 3);
}

} // namespace
