#include "extract/eval/perturb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <random>

namespace pelorin::perturb {

namespace {

constexpr double kPi = 3.14159265358979323846;

std::uint8_t clampGrey(double v)
{
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// Sums over the (2r+1)^2 window around each pixel, cut at the frame, and
// the number of pixels in it.
struct BoxSums {
    std::vector<double> sum, sumSq;
    std::vector<int> count;
};

BoxSums boxSums(const std::vector<std::uint8_t> &image, int r)
{
    const int w = kCols + 1;
    std::vector<double> s(std::size_t(w) * (kRows + 1)), q(s.size());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            const double v = image[std::size_t(y) * kCols + std::size_t(x)];
            const std::size_t i = std::size_t(y + 1) * w + std::size_t(x + 1);
            s[i] = v + s[i - 1] + s[i - std::size_t(w)] - s[i - std::size_t(w) - 1];
            q[i] = v * v + q[i - 1] + q[i - std::size_t(w)] - q[i - std::size_t(w) - 1];
        }
    BoxSums b;
    b.sum.resize(image.size());
    b.sumSq.resize(image.size());
    b.count.resize(image.size());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            const int y0 = std::max(0, y - r), y1 = std::min(kRows, y + r + 1);
            const int x0 = std::max(0, x - r), x1 = std::min(kCols, x + r + 1);
            auto at = [&](const std::vector<double> &t, int yy, int xx) { return t[std::size_t(yy) * w + std::size_t(xx)]; };
            const std::size_t i = std::size_t(y) * kCols + std::size_t(x);
            b.sum[i] = at(s, y1, x1) - at(s, y0, x1) - at(s, y1, x0) + at(s, y0, x0);
            b.sumSq[i] = at(q, y1, x1) - at(q, y0, x1) - at(q, y1, x0) + at(q, y0, x0);
            b.count[i] = (y1 - y0) * (x1 - x0);
        }
    return b;
}

struct PrintBox {
    double cx = kCols / 2.0, cy = kRows / 2.0; // centre of the print's pixels
    int left = 0, top = 0, right = kCols - 1, bottom = kRows - 1;
};

PrintBox printBox(const std::vector<std::uint8_t> &image)
{
    const auto mask = printMask(image);
    PrintBox b;
    double sx = 0, sy = 0, n = 0;
    int left = kCols, top = kRows, right = -1, bottom = -1;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x)
            if (mask[std::size_t(y) * kCols + std::size_t(x)]) {
                sx += x;
                sy += y;
                n += 1;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (n > 0) {
        b.cx = sx / n;
        b.cy = sy / n;
        b.left = left;
        b.right = right;
        b.top = top;
        b.bottom = bottom;
    }
    return b;
}

// out(x, y) = image at the source point of (x, y), bilinear; the background
// grey outside the frame.
template <typename Map> std::vector<std::uint8_t> warp(const std::vector<std::uint8_t> &image, Map sourceOf)
{
    const double bg = backgroundGrey(image);
    std::vector<std::uint8_t> out(image.size());
    auto px = [&](int x, int y) -> double {
        if (x < 0 || y < 0 || x >= kCols || y >= kRows)
            return bg;
        return image[std::size_t(y) * kCols + std::size_t(x)];
    };
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            double sx = 0, sy = 0;
            sourceOf(double(x), double(y), sx, sy);
            const double fx = std::floor(sx), fy = std::floor(sy);
            const double ax = sx - fx, ay = sy - fy;
            const int ix = int(fx), iy = int(fy);
            const double v = (1 - ay) * ((1 - ax) * px(ix, iy) + ax * px(ix + 1, iy)) +
                             ay * ((1 - ax) * px(ix, iy + 1) + ax * px(ix + 1, iy + 1));
            out[std::size_t(y) * kCols + std::size_t(x)] = clampGrey(v);
        }
    return out;
}

// Scale by s and turn by degrees about (cx, cy), then move that point to
// (tx, ty).
std::vector<std::uint8_t> similarity(const std::vector<std::uint8_t> &image, double s, double degrees, double cx,
                                     double cy, double tx, double ty)
{
    // Counter-clockwise on screen (rows grow downwards).
    const double a = degrees * kPi / 180.0, c = std::cos(a), sn = std::sin(a);
    return warp(image, [&](double x, double y, double &sx, double &sy) {
        const double dx = (x - tx) / s, dy = (y - ty) / s;
        sx = cx + c * dx - sn * dy;
        sy = cy + sn * dx + c * dy;
    });
}

std::vector<std::uint8_t> blur(const std::vector<std::uint8_t> &image, double sigma)
{
    const int r = std::max(1, int(std::ceil(3 * sigma)));
    std::vector<double> k(std::size_t(2 * r + 1));
    double total = 0;
    for (int i = -r; i <= r; ++i)
        total += k[std::size_t(i + r)] = std::exp(-double(i * i) / (2 * sigma * sigma));
    for (double &v : k)
        v /= total;
    std::vector<double> rows(image.size());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[std::size_t(i + r)] * image[std::size_t(y) * kCols + std::size_t(std::clamp(x + i, 0, kCols - 1))];
            rows[std::size_t(y) * kCols + std::size_t(x)] = v;
        }
    std::vector<std::uint8_t> out(image.size());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            double v = 0;
            for (int i = -r; i <= r; ++i)
                v += k[std::size_t(i + r)] * rows[std::size_t(std::clamp(y + i, 0, kRows - 1)) * kCols + std::size_t(x)];
            out[std::size_t(y) * kCols + std::size_t(x)] = clampGrey(v);
        }
    return out;
}

std::vector<std::uint8_t> background(const std::vector<std::uint8_t> &image, double grey)
{
    // The skin: pixels within 3 of a ridge pixel (40 below the background
    // grey), so that the valleys between ridges stay and only what lies
    // beyond the outermost ridges takes the new grey.
    const double bg = backgroundGrey(image);
    std::vector<std::uint8_t> ink(image.size());
    for (std::size_t i = 0; i < image.size(); ++i)
        ink[i] = image[i] + 40 < bg ? 255 : 0;
    const BoxSums nearInk = boxSums(ink, 3);
    std::vector<std::uint8_t> near(image.size());
    for (std::size_t i = 0; i < image.size(); ++i)
        near[i] = nearInk.sum[i] > 0 ? 255 : 0;
    // The skin closed (widened, then narrowed again by as much; the window
    // cut at the image's edge, so ink running off the image stays skin up to
    // it). When the print's own valleys never reach the surround's grey
    // (fewer than one closed skin pixel in a thousand within 8 of it), the
    // surround is a frame around a platen of its own grey and the skin ends
    // where the platen ends: widened only, it would keep a band of the
    // frame's white along the platen's edges, a bright line that no sensor
    // with a darker frame gives, straight and at the same place in every
    // impression.
    const BoxSums closing = boxSums(near, 3);
    std::size_t skin = 0, bright = 0;
    for (std::size_t i = 0; i < image.size(); ++i)
        if (closing.sum[i] == 255.0 * closing.count[i]) {
            ++skin;
            bright += image[i] + 8 >= bg ? 1 : 0;
        }
    const bool frame = bright * 1000 < skin;
    std::vector<std::uint8_t> notSkin(image.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const bool closedSkin = closing.sum[i] == 255.0 * closing.count[i];
        notSkin[i] = (frame ? closedSkin : near[i] != 0) ? 0 : 255;
    }
    // The share of background around each pixel, so the new grey meets the
    // skin over a few pixels rather than in a step.
    const BoxSums share = boxSums(notSkin, 2);
    std::vector<std::uint8_t> out(image.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const double w = share.sum[i] / (255.0 * share.count[i]);
        out[i] = clampGrey((1 - w) * image[i] + w * (grey + (image[i] - bg)));
    }
    return out;
}

} // namespace

const std::vector<Transform> &standardTransforms()
{
    static const std::vector<Transform> all = {
        {"none", Op::None, 0},          {"scale-0.85", Op::Scale, 0.85},    {"scale-0.9", Op::Scale, 0.9},
        {"scale-1.1", Op::Scale, 1.1},  {"scale-1.15", Op::Scale, 1.15},
        {"crop-0.87", Op::Crop, 1 / 1.15},    {"contrast-0.4", Op::Contrast, 0.4},
        {"gamma-0.5", Op::Gamma, 0.5},  {"gamma-2", Op::Gamma, 2.0},        {"bg-grey", Op::Background, 128},
        {"bg-dark", Op::Background, 24}, {"inverted", Op::Invert, 0},       {"noise-6", Op::Noise, 6},
        {"noise-12", Op::Noise, 12},
        {"blur-1.2", Op::Blur, 1.2},    {"shift-edge", Op::Shift, 0},       {"shift-corner", Op::Shift, 1},
        {"fill", Op::Fill, 1.4},        {"rotate-20", Op::Rotate, 20},      {"rotate-40", Op::Rotate, 40},
    };
    return all;
}

const Transform *findTransform(const std::string &name)
{
    for (const Transform &t : standardTransforms())
        if (name == t.name)
            return &t;
    return nullptr;
}

int backgroundGrey(const std::vector<std::uint8_t> &image)
{
    std::vector<std::uint8_t> edge;
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x)
            if (x < 4 || y < 4 || x >= kCols - 4 || y >= kRows - 4)
                edge.push_back(image[std::size_t(y) * kCols + std::size_t(x)]);
    std::nth_element(edge.begin(), edge.begin() + std::ptrdiff_t(edge.size() / 2), edge.end());
    return edge[edge.size() / 2];
}

std::vector<std::uint8_t> printMask(const std::vector<std::uint8_t> &image)
{
    const BoxSums b = boxSums(image, 8);
    std::vector<std::uint8_t> mask(image.size());
    for (std::size_t i = 0; i < image.size(); ++i) {
        const double n = b.count[i], mean = b.sum[i] / n;
        mask[i] = b.sumSq[i] / n - mean * mean >= 36.0 ? 1 : 0;
    }
    return mask;
}

std::vector<std::uint8_t> apply(const Transform &t, const std::vector<std::uint8_t> &image)
{
    if (image.size() != std::size_t(kCols) * kRows)
        return image;
    const double cx = (kCols - 1) / 2.0, cy = (kRows - 1) / 2.0;
    switch (t.op) {
    case Op::None:
        return image;
    case Op::Scale:
        return similarity(image, t.amount, 0, cx, cy, cx, cy);
    case Op::Contrast: {
        double mean = 0;
        for (std::uint8_t v : image)
            mean += v;
        mean /= double(image.size());
        std::vector<std::uint8_t> out(image.size());
        for (std::size_t i = 0; i < image.size(); ++i)
            out[i] = clampGrey(mean + (image[i] - mean) * t.amount);
        return out;
    }
    case Op::Gamma: {
        std::array<std::uint8_t, 256> lut{};
        for (int v = 0; v < 256; ++v)
            lut[std::size_t(v)] = clampGrey(255.0 * std::pow(v / 255.0, t.amount));
        std::vector<std::uint8_t> out(image.size());
        for (std::size_t i = 0; i < image.size(); ++i)
            out[i] = lut[image[i]];
        return out;
    }
    case Op::Background:
        return background(image, t.amount);
    case Op::Invert: {
        std::vector<std::uint8_t> out(image.size());
        for (std::size_t i = 0; i < image.size(); ++i)
            out[i] = std::uint8_t(255 - image[i]);
        return out;
    }
    case Op::Noise: {
        // Seeded by the image, so that every impression has its own noise
        // and every run the same.
        std::uint32_t seed = 12345;
        for (std::uint8_t v : image)
            seed = seed * 31 + v;
        std::mt19937 rng(seed);
        std::normal_distribution<double> noise(0.0, t.amount);
        std::vector<std::uint8_t> out(image.size());
        for (std::size_t i = 0; i < image.size(); ++i)
            out[i] = clampGrey(image[i] + noise(rng));
        return out;
    }
    case Op::Blur:
        return blur(image, t.amount);
    case Op::Shift: {
        const PrintBox b = printBox(image);
        return similarity(image, 1, 0, b.cx, b.cy, kCols / 4.0, t.amount > 0 ? kRows / 4.0 : kRows / 2.0);
    }
    case Op::Fill: {
        const PrintBox b = printBox(image);
        const double s = std::clamp(std::max(double(kCols) / (b.right - b.left + 1), double(kRows) / (b.bottom - b.top + 1)),
                                    1.0, t.amount);
        return similarity(image, s, 0, (b.left + b.right) / 2.0, (b.top + b.bottom) / 2.0, cx, cy);
    }
    case Op::Crop: {
        const int bg = backgroundGrey(image);
        const double halfCols = kCols * t.amount / 2, halfRows = kRows * t.amount / 2;
        std::vector<std::uint8_t> out(image);
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x)
                if (std::abs(x + 0.5 - kCols / 2.0) > halfCols || std::abs(y + 0.5 - kRows / 2.0) > halfRows)
                    out[std::size_t(y) * kCols + std::size_t(x)] = std::uint8_t(bg);
        return out;
    }
    case Op::Rotate: {
        const PrintBox b = printBox(image);
        return similarity(image, 1, t.amount, b.cx, b.cy, b.cx, b.cy);
    }
    }
    return image;
}

} // namespace pelorin::perturb
