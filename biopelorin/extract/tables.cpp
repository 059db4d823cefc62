#include "extract/tables.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>

namespace pelorin {

namespace {

constexpr double kPi = std::numbers::pi;

// Ring order of the 8 neighbours: (row, column) offsets of bits 0..7.
constexpr int kRingRow[8] = {0, -1, -1, -1, 0, 1, 1, 1};
constexpr int kRingCol[8] = {1, 1, 0, -1, -1, -1, 0, 1};

std::int8_t roundOffset(double v) { return std::int8_t(std::lround(v)); }

int components(unsigned member, bool eight, bool needFourNeighbour)
{
    unsigned seen = 0;
    int count = 0;
    for (int start = 0; start < 8; ++start) {
        if (!(member & (1u << start)) || (seen & (1u << start)))
            continue;
        unsigned group = 1u << start;
        seen |= group;
        int stack[8], top = 0;
        stack[top++] = start;
        while (top) {
            const int a = stack[--top];
            for (int b = 0; b < 8; ++b) {
                if (!(member & (1u << b)) || (seen & (1u << b)))
                    continue;
                const int dr = std::abs(kRingRow[a] - kRingRow[b]);
                const int dc = std::abs(kRingCol[a] - kRingCol[b]);
                const bool adjacent = eight ? std::max(dr, dc) == 1 : dr + dc == 1;
                if (adjacent) {
                    seen |= 1u << b;
                    group |= 1u << b;
                    stack[top++] = b;
                }
            }
        }
        if (!needFourNeighbour || (group & 0x55u))
            ++count;
    }
    return count;
}

// The binarisation compares a short line through the pixel along the ridge
// (five points 1 pixel apart, weight 2 each) with lines on either side of it
// (weight -1 at each point, half of it 2.8 pixels across the ridge and half
// 3.6 pixels). Each point is spread over its four nearest pixels by bilinear
// weights, so the lines lie at the same distances at every angle.
void buildStencil(BinariseStencil &st, double theta)
{
    constexpr int kReach = 6, kSide = 2 * kReach + 1;
    double sum[kSide][kSide] = {};
    const double alongRow = std::sin(theta), alongCol = std::cos(theta);
    const double acrossRow = std::cos(theta), acrossCol = -std::sin(theta);
    auto put = [&](double row, double col, double weight) {
        const double r0 = std::floor(row), c0 = std::floor(col);
        const double fr = row - r0, fc = col - c0;
        const int r = int(r0) + kReach, c = int(c0) + kReach;
        sum[r][c] += weight * (1 - fr) * (1 - fc);
        sum[r + 1][c] += weight * fr * (1 - fc);
        sum[r][c + 1] += weight * (1 - fr) * fc;
        sum[r + 1][c + 1] += weight * fr * fc;
    };
    for (int k = -2; k <= 2; ++k) {
        put(k * alongRow, k * alongCol, 2);
        for (double d : {2.8, 3.6}) {
            put(k * alongRow + d * acrossRow, k * alongCol + d * acrossCol, -0.5);
            put(k * alongRow - d * acrossRow, k * alongCol - d * acrossCol, -0.5);
        }
    }
    // Whole 1/128 steps; what the rounding leaves goes to the largest
    // weight, so that a flat area still sums to zero.
    st.taps = 0;
    int residual = 0, largest = 0;
    for (int r = 0; r < kSide; ++r)
        for (int c = 0; c < kSide; ++c) {
            const int v = int(std::lround(sum[r][c] * kStencilScale));
            if (!v)
                continue;
            if (st.taps == kStencilTaps - 1)
                std::abort(); // the table is fixed: more taps never occur
            st.offset[st.taps] = {std::int8_t(r - kReach), std::int8_t(c - kReach)};
            st.weight[st.taps] = std::int16_t(v);
            residual += v;
            if (std::abs(v) > std::abs(st.weight[largest]))
                largest = st.taps;
            ++st.taps;
        }
    st.weight[largest] = std::int16_t(st.weight[largest] - residual);
    if (st.taps % 2) {
        st.offset[st.taps] = {0, 0};
        st.weight[st.taps++] = 0;
    }
}

// Builds the kernels; returns the largest sum of one sign of a kernel's
// coefficients.
std::int64_t buildKernels(AlgorithmTables &t)
{
    for (int slot = 0; slot < kKernelSlots; ++slot) {
        const double theta = (4.0 * slot + 1.5) * kPi / kOrientationSteps;
        const double c = std::cos(theta), s = std::sin(theta);
        for (int pc = 0; pc < kPeriodClasses; ++pc) {
            const double period = kPeriodMin + pc;
            const double sigmaAcross = std::clamp(0.4 * period, 2.0, 4.5);
            const double sigmaAlong = std::clamp(0.6 * period, 3.0, 6.0);
            double g[kKernelSize][kKernelSize], env[kKernelSize][kKernelSize];
            double sumEnv = 0, sumWave = 0;
            for (int i = 0; i < kKernelSize; ++i)     // i: line offset = image column offset
                for (int j = 0; j < kKernelSize; ++j) { // j: position offset = image row offset
                    const double dc = i - 7, dr = j - 7;
                    const double across = -dc * s + dr * c;
                    const double along = dc * c + dr * s;
                    const double e = std::exp(-0.5 * (across * across / (sigmaAcross * sigmaAcross) +
                                                      along * along / (sigmaAlong * sigmaAlong)));
                    env[i][j] = e;
                    g[i][j] = std::cos(2 * kPi * across / period);
                    sumEnv += e;
                    sumWave += e * g[i][j];
                }
            // Zero mean: a flat patch gives no response.
            const double mean = sumWave / sumEnv;
            double gain = 0;
            for (int i = 0; i < kKernelSize; ++i)
                for (int j = 0; j < kKernelSize; ++j) {
                    g[i][j] = env[i][j] * (g[i][j] - mean);
                    const double dc = i - 7, dr = j - 7;
                    gain += g[i][j] * std::cos(2 * kPi * (-dc * s + dr * c) / period);
                }
            // Equal response to a unit ridge pattern in every class.
            const double scale = 32768.0 / gain;
            std::int16_t *k = t.kernels[slot][pc];
            for (int i = 0; i < kKernelSize; ++i) {
                for (int j = 0; j < kKernelSize; ++j)
                    k[i * kKernelStride + j] = std::int16_t(std::lround(g[i][j] * scale));
                k[i * kKernelStride + kKernelSize] = 0;
            }
        }
    }
    std::int64_t widest = 0;
    for (const auto &slot : t.kernels)
        for (const auto &k : slot) {
            std::int64_t positive = 0, negative = 0;
            for (std::int16_t c : k)
                (c > 0 ? positive : negative) += std::abs(int(c));
            widest = std::max({widest, positive, negative});
        }
    return widest;
}

void build(AlgorithmTables &t)
{
    for (int d = 0; d < 8; ++d)
        for (int v = 0; v < 256; ++v) {
            std::uint8_t code = 0;
            for (int step = 0; step < 8; ++step) {
                const int bit = ((d + 3 - step) % 8 + 8) % 8;
                if (v & (1 << bit)) {
                    code = std::uint8_t(bit);
                    break;
                }
            }
            t.neighbourCode[d][v] = code;
        }
    for (int v = 0; v < 256; ++v) {
        t.neighbourCount[v] = std::uint8_t(std::popcount(unsigned(v)));
        const bool oneObject = components(unsigned(v), true, false) == 1;
        const bool oneHole = components(~unsigned(v) & 0xFFu, false, true) == 1;
        t.simplePoint[v] = oneObject && oneHole;
        t.thinnable[v] = t.simplePoint[v] && t.neighbourCount[v] >= 2;
    }
    for (int r = 0; r < 256; ++r) {
        // Row order (above-left, above, above-right, left, right, below-left,
        // below, below-right) to the ring bits 3, 2, 1, 4, 0, 5, 6, 7.
        constexpr int kRingBit[8] = {3, 2, 1, 4, 0, 5, 6, 7};
        int v = 0;
        for (int b = 0; b < 8; ++b)
            if (r & (1 << b))
                v |= 1 << kRingBit[b];
        t.thinnableByRows[r] = t.thinnable[v];
        // Row-order bits of the neighbours above, below, right and left.
        constexpr int kSideBit[4] = {1, 6, 4, 3};
        for (int pass = 0; pass < 4; ++pass)
            t.thinnableFrom[pass][r] = std::uint8_t(t.thinnableByRows[r] & ((r >> kSideBit[pass] & 1) ^ 1));
    }
    for (int square = 0; square < 2048; ++square) {
        const int r = (square & 7) | (square >> 4 & 1) << 3 | (square >> 6 & 1) << 4 | (square >> 8 & 7) << 5;
        for (int pass = 0; pass < 4; ++pass)
            t.thinnableSquare[pass][square] = t.thinnableFrom[pass][r];
    }
    for (int o = 0; o < kOrientationSteps; ++o) {
        const double theta = o * kPi / kOrientationSteps;
        t.cos2[o] = int(std::lround(1024.0 * std::cos(2 * theta)));
        t.sin2[o] = int(std::lround(1024.0 * std::sin(2 * theta)));
        buildStencil(t.binariseStencils[o], theta);
    }
    for (int s = 0; s < 52; ++s) {
        const double theta = (5 * s + 2) * kPi / kOrientationSteps;
        for (int k = -3; k <= 3; ++k)
            t.smoothOffsets[s][k + 3] = {roundOffset(k * std::sin(theta)), roundOffset(k * std::cos(theta))};
    }
    // Probes ahead of a minutia (opposite to its direction, which points
    // along its ridge), a fan of points, and one behind it.
    struct Probe {
        double distance, angle;
    } fan[kProbes] = {{5, 0}, {10, 0}, {15, 0}, {20, 0}, {12, -30}, {12, 30}, {9, -65}, {9, 65}, {8, 180}};
    for (int q = 0; q < kProbePatterns; ++q) {
        const double direction = (4 * q + 2) * kPi / 180;
        for (int p = 0; p < kProbes; ++p) {
            const double a = direction + kPi + fan[p].angle * kPi / 180;
            // Directions turn counter-clockwise on screen: rows grow downwards.
            t.probes[q][p] = {roundOffset(-fan[p].distance * std::sin(a)),
                              roundOffset(fan[p].distance * std::cos(a))};
        }
    }
    const std::int64_t widest = buildKernels(t);
    t.narrowShift = 0;
    while ((255 * widest >> t.narrowShift) > 32767)
        ++t.narrowShift;
    // Each stencil's sum of 16-bit values stays well inside 32 bits.
    for (const BinariseStencil &st : t.binariseStencils) {
        std::int64_t weights = 0;
        for (int i = 0; i < st.taps; ++i)
            weights += std::abs(st.weight[i]);
        if (weights * 32768 >= (std::int64_t(1) << 31))
            std::abort();
    }
}

} // namespace

const AlgorithmTables &algorithmTables()
{
    static const std::unique_ptr<AlgorithmTables> tables = [] {
        auto t = std::make_unique<AlgorithmTables>();
        build(*t);
        return t;
    }();
    return *tables;
}

namespace {

int atan512ByArctangent(int y, int x)
{
    return int(std::lround(std::atan2(double(y), double(x)) * (256.0 / kPi))) & 511;
}

// Tangents of the 64 rounding limits of the first eighth of the circle,
// (j + 1/2) steps of 1/512 turn.
struct RoundingLimits {
    double tangent[64];
};

const RoundingLimits &roundingLimits()
{
    static const RoundingLimits limits = [] {
        RoundingLimits l{};
        for (int j = 0; j < 64; ++j)
            l.tangent[j] = std::tan((j + 0.5) * kPi / 256.0);
        return l;
    }();
    return limits;
}

} // namespace

int atan512(int y, int x)
{
    if (x == 0 && y == 0)
        return 0;
    // Folded into the first eighth of the circle, the step is the number of
    // rounding limits below the tangent. A tangent closer than 1e-9 to a
    // limit (the angle then within 4e-8 steps of a half step, where the
    // arctangent's own error of about 1e-13 steps could decide) takes the
    // arctangent itself; anywhere else both round alike.
    const double ay = std::abs(double(y)), ax = std::abs(double(x));
    const bool steep = ay > ax;
    const double t = steep ? ax / ay : ay / ax;
    const RoundingLimits &l = roundingLimits();
    // The search's steps without branches: the tangents are spread evenly
    // enough that a branch on each comparison is mispredicted half the time.
    int m = 0;
    for (int step = 32; step; step >>= 1)
        m += step & -int(t > l.tangent[m + step - 1]);
    if (m == 63 && t > l.tangent[63])
        m = 64;
    if ((m > 0 && t - l.tangent[m - 1] < 1e-9) || (m < 64 && l.tangent[m] - t < 1e-9))
        return atan512ByArctangent(y, x);
    const int quarter = steep ? 128 - m : m; // 0..128 from the x axis towards the y axis
    const int half = x < 0 ? 256 - quarter : quarter;
    return (y < 0 ? -half : half) & 511;
}

} // namespace pelorin
