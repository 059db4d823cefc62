#include "quantize.h"

#include <algorithm>
#include <cmath>

namespace wsq::detail {

namespace {

constexpr double kMinVariance = 1.01;
constexpr double kLoading = 2.5;   // bins span this many deviations each way
constexpr double kZeroBinFactor = 1.2;
constexpr double kBinCentre = 0.44;
constexpr double kMaxIndex = 65535.0;
// Quantising to the nearest reconstruction point (below) makes files about
// one per cent smaller than the plain dead-zone rule at the same bin widths;
// bins one per cent finer spend those bytes again, so a requested bit rate
// gives files of the usual size with less error.
constexpr double kRateCompensation = 1.01;

double weight(int k)
{
    switch (k) {
    case 52: case 56: return 1.32;
    case 53: case 58: return 1.08;
    case 54: case 57: return 1.42;
    case 55: case 59: return 1.08;
    default: return 1.0;
    }
}

double relativeWidth(int k, double variance)
{
    return k < 4 ? 1.0 : 10.0 / (weight(k) * std::log(variance));
}

double stored(double v)
{
    return fromScaled(toScaled(v, 0xFFFF));
}

QuantTable finish(const std::array<double, kSubbands> &width)
{
    QuantTable t;
    t.binCentre = kBinCentre;
    for (int k = 0; k < kSubbands; ++k) {
        const double q = k < kCodedSubbands ? stored(width[std::size_t(k)]) : 0.0;
        t.q[std::size_t(k)] = q;
        t.z[std::size_t(k)] = q > 0 ? stored(kZeroBinFactor * q) : 0.0;
    }
    return t;
}

} // namespace

namespace {

// Sample variance of a window of one subband (n - 1 in the denominator); a
// lone coefficient counts by its square, its spread about zero.
double windowVariance(const std::vector<float> &c, int width, int x0, int y0, int w, int h)
{
    const std::size_t n = std::size_t(w) * std::size_t(h);
    double sum = 0, sq = 0;
    for (int y = 0; y < h; ++y) {
        const float *row = c.data() + std::size_t(y0 + y) * std::size_t(width) + std::size_t(x0);
        for (int x = 0; x < w; ++x) {
            sum += row[x];
            sq += double(row[x]) * row[x];
        }
    }
    if (n == 1)
        return sq;
    return (sq - sum * sum / double(n)) / double(n - 1);
}

} // namespace

std::array<double, kSubbands> subbandVariances(const std::vector<float> &c, int width, const Tree &tree)
{
    std::array<double, kSubbands> v{};
    for (int k = 0; k < kCodedSubbands; ++k) {
        const Rect &r = tree.subbands[std::size_t(k)];
        // The central part: the edges carry the symmetric extension. In the
        // tiny subbands of small images that part may hold fewer than two
        // coefficients; the whole subband is measured then.
        const int x0 = r.w / 8, w = 3 * r.w / 4;
        const int y0 = 9 * r.h / 32, h = 7 * r.h / 16;
        if (std::int64_t(w) * h >= 2)
            v[std::size_t(k)] = windowVariance(c, width, r.x + x0, r.y + y0, w, h);
        else if (r.w > 0 && r.h > 0)
            v[std::size_t(k)] = windowVariance(c, width, r.x, r.y, r.w, r.h);
    }
    return v;
}

QuantTable binsForQuality(const std::array<double, kSubbands> &variance, double q)
{
    std::array<double, kSubbands> w{};
    for (int k = 0; k < kCodedSubbands; ++k)
        if (variance[std::size_t(k)] >= kMinVariance && q > 0)
            w[std::size_t(k)] = relativeWidth(k, variance[std::size_t(k)]) / q;
    return finish(w);
}

QuantTable binsForBitRate(const std::array<double, kSubbands> &variance, const std::array<double, kSubbands> &shares,
                          double bitRate)
{
    // Bits per coefficient of subband k are modelled as
    // log2(2 x loading x deviation_k / Q_k); q makes the sum over the
    // subbands, weighted by their share of the pixels, equal the bit rate.
    // Subbands the model would give no bits are left out of the sum and q is
    // found again; every measurable subband is then coded with the last q.
    std::array<bool, kSubbands> inSum{};
    for (int k = 0; k < kCodedSubbands; ++k)
        inSum[std::size_t(k)] = variance[std::size_t(k)] >= kMinVariance;
    double q = 0;
    for (int round = 0; round <= kCodedSubbands; ++round) {
        double s = 0, logProduct = 0;
        for (int k = 0; k < kCodedSubbands; ++k) {
            if (!inSum[std::size_t(k)])
                continue;
            const double sigma = std::sqrt(variance[std::size_t(k)]);
            s += shares[std::size_t(k)];
            logProduct += shares[std::size_t(k)] * std::log2(sigma / relativeWidth(k, variance[std::size_t(k)]));
        }
        if (!(s > 0))
            return finish({});
        q = std::exp2(bitRate / s - 1.0 - logProduct / s) / kLoading;
        bool dropped = false;
        for (int k = 0; k < kCodedSubbands; ++k) {
            if (inSum[std::size_t(k)] &&
                relativeWidth(k, variance[std::size_t(k)]) / q >= 2.0 * kLoading * std::sqrt(variance[std::size_t(k)])) {
                inSum[std::size_t(k)] = false;
                dropped = true;
            }
        }
        if (!dropped)
            break;
    }
    return binsForQuality(variance, q * kRateCompensation);
}

std::array<double, kSubbands> pixelShares(const Tree &tree, int width, int height)
{
    std::array<double, kSubbands> s{};
    const double total = double(width) * double(height);
    for (int k = 0; k < kSubbands; ++k)
        s[std::size_t(k)] = double(tree.subbands[std::size_t(k)].w) * double(tree.subbands[std::size_t(k)].h) / total;
    return s;
}

std::vector<std::int32_t> quantise(const std::vector<float> &coeffs, int width, const Tree &tree, const QuantTable &t)
{
    std::vector<std::int32_t> out;
    out.reserve(coeffs.size());
    for (int k = 0; k < kCodedSubbands; ++k) {
        const double q = t.q[std::size_t(k)];
        if (q == 0.0)
            continue;
        const double fq = q, half = t.z[std::size_t(k)] / 2.0, c = t.binCentre;
        const Rect &r = tree.subbands[std::size_t(k)];
        for (int y = 0; y < r.h; ++y) {
            const float *row = coeffs.data() + std::size_t(r.y + y) * std::size_t(width) + std::size_t(r.x);
            for (int x = 0; x < r.w; ++x) {
                const float v = row[x];
                // Each value goes to the nearest of the decoder's
                // reconstruction points: 0, and +/-(Q (i - C) + Z/2).
                const double a = std::fabs(double(v));
                double i = 0;
                if (a > half) {
                    i = std::floor((a - half) / fq + c + 0.5);
                    if (i < 1) {
                        const double r1 = fq * (1 - c) + half;
                        i = (a - 0.0 > r1 - a) ? 1 : 0;
                    }
                    i = std::min(i, kMaxIndex);   // what the coded data can carry
                }
                out.push_back(std::int32_t(v < 0 ? -i : i));
            }
        }
    }
    return out;
}

std::array<std::size_t, kBlocks> blockSizes(const Tree &tree, const QuantTable &q)
{
    std::array<std::size_t, kBlocks> n{};
    for (int b = 0; b < kBlocks; ++b)
        for (int k = kBlockStart[std::size_t(b)]; k < kBlockStart[std::size_t(b + 1)]; ++k)
            if (k < kCodedSubbands && q.q[std::size_t(k)] != 0.0)
                n[std::size_t(b)] += std::size_t(tree.subbands[std::size_t(k)].w) * std::size_t(tree.subbands[std::size_t(k)].h);
    return n;
}

void dequantise(const std::vector<std::int32_t> &coded, const Tree &tree, const QuantTable &q,
                   std::vector<float> &image, int width)
{
    std::size_t i = 0;
    const float c = float(q.binCentre);
    for (int k = 0; k < kCodedSubbands; ++k) {
        const float qk = float(q.q[std::size_t(k)]);
        if (qk == 0.0f)
            continue;
        const float half = float(q.z[std::size_t(k)] / 2.0);
        const Rect &r = tree.subbands[std::size_t(k)];
        for (int y = 0; y < r.h; ++y) {
            float *row = image.data() + std::size_t(r.y + y) * std::size_t(width) + std::size_t(r.x);
            for (int x = 0; x < r.w; ++x) {
                const std::int32_t v = coded[i++];
                row[x] = v > 0 ? qk * (float(v) - c) + half : v < 0 ? qk * (float(v) + c) - half : 0.0f;
            }
        }
    }
}

} // namespace wsq::detail
