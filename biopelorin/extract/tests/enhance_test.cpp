// The ridge filtering: the vector paths against a plain convolution with
// the kernel bank, on inputs that reach every kernel, the extreme grey
// values and the blocks that must stay unfiltered; and the step angle the
// filtering's orientations come from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "extract/enhance.h"
#include "extract/tables.h"

using namespace pelorin;

namespace {

struct Field {
    std::vector<std::int16_t> image = std::vector<std::int16_t>(kWorkPixels);
    std::vector<std::uint8_t> blocks = std::vector<std::uint8_t>(kBlockLines * kBlockStride, kBackground);
    std::vector<std::uint8_t> orientation = std::vector<std::uint8_t>(kBlockLines * kBlockStride);
    std::vector<std::uint8_t> period = std::vector<std::uint8_t>(kTileLines * kTileStride);
};

// Random grey values (a share of them at 0 and 255), every block inside the
// margins foreground but a scattered tenth, orientations over the whole
// range and periods from 2 to 18 (those outside 4..16 are not filtered).
Field randomField(unsigned seed)
{
    std::mt19937 rng(seed);
    Field f;
    for (auto &v : f.image) {
        const unsigned r = rng() % 10;
        v = std::int16_t(r == 0 ? 0 : r == 1 ? 255 : int(rng() % 256));
    }
    for (int bl = kMargin / 4; bl < kBlockLines - kMargin / 4; ++bl)
        for (int bp = kMargin / 4; bp < kBlockStride - kMargin / 4; ++bp)
            f.blocks[std::size_t(bl * kBlockStride + bp)] = rng() % 10 ? 0 : kBackground;
    for (auto &o : f.orientation)
        o = std::uint8_t(rng());
    for (auto &p : f.period)
        p = std::uint8_t(2 + rng() % 17);
    return f;
}

std::vector<std::int32_t> reference(const Field &f)
{
    const AlgorithmTables &t = algorithmTables();
    std::vector<std::int32_t> out(kWorkPixels, 0);
    for (int l = 0; l < kWorkLines; ++l)
        for (int q = 0; q < kWorkStride; ++q) {
            const int b = (l / 4) * kBlockStride + q / 4;
            const int p = f.period[std::size_t((l / 16) * kTileStride + q / 16)];
            if (f.blocks[std::size_t(b)] == kBackground || p < kPeriodMin || p > kPeriodMax)
                continue;
            const std::int16_t *k = t.kernels[f.orientation[std::size_t(b)] / 4][p - kPeriodMin];
            std::int64_t sum = 0;
            for (int i = 0; i < kKernelSize; ++i)
                for (int j = 0; j < kKernelStride; ++j)
                    sum += std::int64_t(k[i * kKernelStride + j]) *
                           f.image[std::size_t((l - 7 + i) * kWorkStride + q - 7 + j)];
            out[std::size_t(l * kWorkStride + q)] = std::int32_t(sum);
        }
    return out;
}

} // namespace

TEST(Enhance, EveryPathGivesThePlainConvolution)
{
    for (unsigned seed : {1u, 2u, 3u}) {
        const Field f = randomField(seed);
        const std::vector<std::int32_t> expected = reference(f);
        std::vector<std::int32_t> fast(kWorkPixels, -1), baseline(kWorkPixels, -1);
        enhanceRidges(f.image.data(), f.blocks.data(), f.orientation.data(), f.period.data(), fast.data());
        enhanceRidgesBaseline(f.image.data(), f.blocks.data(), f.orientation.data(), f.period.data(),
                              baseline.data());
        int wrongFast = 0, wrongBaseline = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            wrongFast += fast[i] != expected[i];
            wrongBaseline += baseline[i] != expected[i];
        }
        EXPECT_EQ(wrongFast, 0) << "seed " << seed << (enhanceUsesWideVectors() ? " (wide vectors)" : "");
        EXPECT_EQ(wrongBaseline, 0) << "seed " << seed;
    }
}

// The step angle is found from a table of rounding limits; it must round
// exactly as the arctangent does, for small and large sums, on and near the
// axes and diagonals, and at the ends of the integer range.
TEST(Tables, StepAngleRoundsAsTheArctangent)
{
    auto byArctangent = [](int y, int x) {
        if (x == 0 && y == 0)
            return 0;
        return int(std::lround(std::atan2(double(y), double(x)) * (256.0 / std::numbers::pi))) & 511;
    };
    int differ = 0;
    auto check = [&](int y, int x) {
        if (pelorin::atan512(y, x) != byArctangent(y, x) && ++differ <= 5)
            ADD_FAILURE() << "atan512(" << y << ", " << x << ") = " << pelorin::atan512(y, x) << ", arctangent "
                          << byArctangent(y, x);
    };
    for (int y = -700; y <= 700; ++y)
        for (int x = -700; x <= 700; ++x)
            check(y, x);
    std::mt19937_64 random(7);
    for (int i = 0; i < 1000000; ++i) {
        // Magnitudes of every size, up to the whole integer range.
        const auto value = [&random] { return int(std::int64_t(random()) >> (32 + random() % 31)); };
        check(value(), value());
    }
    const int ends[] = {0, 1, -1, 50176, -50176, 2147483647, -2147483647 - 1};
    for (int y : ends)
        for (int x : ends)
            check(y, x);
    EXPECT_EQ(differ, 0);
}

// The binarisation's stencils compare the line through a pixel with lines
// on either side of it at the same distances whatever the ridges' angle:
// each weighs a ridge pattern of one period alike at every orientation.
// (With the side lines' shifts truncated on each axis they lay 4 pixels
// away along an axis and 2.8 at 45 degrees, and a pattern of one period
// weighed 1.3 to 1.7 times as much at some angles as at others.)
TEST(Tables, BinarisationStencilsWeighRidgesAlikeAtEveryAngle)
{
    const AlgorithmTables &t = algorithmTables();
    for (double period : {6.0, 9.0, 12.0}) {
        double lowest = 1e300, highest = -1e300;
        for (int o = 0; o < kOrientationSteps; ++o) {
            const BinariseStencil &st = t.binariseStencils[o];
            ASSERT_EQ(st.taps % 2, 0) << o;
            ASSERT_LE(st.taps, kStencilTaps) << o;
            const double theta = o * std::numbers::pi / kOrientationSteps;
            // Across the ridge: rows along cos, columns along -sin.
            const double acrossRow = std::cos(theta), acrossCol = -std::sin(theta);
            int sum = 0, positive = 0;
            double centreLine = 0, response = 0;
            for (int i = 0; i < st.taps; ++i) {
                const double across = st.offset[i].row * acrossRow + st.offset[i].column * acrossCol;
                sum += st.weight[i];
                positive += std::max(0, int(st.weight[i]));
                centreLine += st.weight[i] > 0 ? st.weight[i] * across : 0;
                response += st.weight[i] * std::cos(2 * std::numbers::pi * across / period);
            }
            EXPECT_EQ(sum, 0) << "orientation " << o << ": a flat area must weigh nothing";
            EXPECT_NEAR(centreLine / positive, 0, 0.05) << "orientation " << o << ": the centre line runs through the pixel";
            EXPECT_GT(response, 0) << "orientation " << o << ", period " << period << ": a valley centre is no ridge";
            lowest = std::min(lowest, response);
            highest = std::max(highest, response);
        }
        EXPECT_LT(highest / lowest, 1.08) << "period " << period << ": weights " << lowest << " to " << highest;
    }
}
