// The float length of a displacement equals float(std::hypot(dx, dy)) for
// every input: where the shortcut's margin straddles a rounding point of
// floats, at the ends of the double range, and for non-numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "match/float_length.h"

using namespace pelorin;

namespace {

void expectLikeHypot(double dx, double dy)
{
    const float expected = float(std::hypot(dx, dy)), got = floatLength(dx, dy);
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(got)) << dx << ", " << dy;
        return;
    }
    EXPECT_EQ(got, expected) << std::hexfloat << dx << ", " << dy;
}

TEST(FloatLength, EdgesOfTheShortcut)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double values[] = {0.0, -0.0, 1.0, -3.0, 5.0, 10.0, 0x1p-1074, 1e-200, 0x1p-401, 0x1p401, 1e200,
                             std::numeric_limits<double>::max(), inf, -inf, nan};
    for (double dx : values)
        for (double dy : values)
            expectLikeHypot(dx, dy);
    // Lengths on, just beside and halfway between neighbouring floats,
    // where the root and the margin round apart.
    for (float f : {1.0f, 4.99999952f, 5.0f, 7.25f, 9.99999905f, 10.0f, 123.456f}) {
        const double next = double(std::nextafter(f, 2.0f * f + 1.0f));
        for (double length : {double(f), (double(f) + next) / 2, std::nextafter((double(f) + next) / 2, 0.0),
                              std::nextafter((double(f) + next) / 2, 1e9)}) {
            expectLikeHypot(length, 0.0);
            expectLikeHypot(0.0, -length);
            expectLikeHypot(length * 0.6, length * 0.8);
        }
    }
}

TEST(FloatLength, RandomDisplacementsOfTheDepartures)
{
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> pixels(-40.0, 40.0);
    for (int n = 0; n < 400000; ++n) {
        const double dx = pixels(rng), dy = pixels(rng);
        const float expected = float(std::hypot(dx, dy));
        ASSERT_EQ(floatLength(dx, dy), expected) << std::hexfloat << dx << ", " << dy;
    }
}

} // namespace
