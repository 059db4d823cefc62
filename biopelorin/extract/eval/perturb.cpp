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

// A seed of the image's own, the same on every run.
std::uint32_t imageSeed(const std::vector<std::uint8_t> &image, std::uint32_t seed)
{
    for (std::uint8_t v : image)
        seed = seed * 31 + v;
    return seed;
}

// A smooth random field in [0, 1]: uniform values on a grid of `cell`
// pixels, joined by a smooth step between neighbours.
std::vector<double> smoothField(std::mt19937 &rng, int cell)
{
    const int gw = kCols / cell + 2, gh = kRows / cell + 2;
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    std::vector<double> grid(std::size_t(gw) * std::size_t(gh));
    for (double &g : grid)
        g = uniform(rng);
    auto smooth = [](double t) { return t * t * (3 - 2 * t); };
    std::vector<double> field(std::size_t(kCols) * kRows);
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            const int gx = x / cell, gy = y / cell;
            const double tx = smooth(double(x % cell) / cell), ty = smooth(double(y % cell) / cell);
            auto at = [&](int i, int j) { return grid[std::size_t(j) * std::size_t(gw) + std::size_t(i)]; };
            field[std::size_t(y) * kCols + std::size_t(x)] =
                (1 - ty) * ((1 - tx) * at(gx, gy) + tx * at(gx + 1, gy)) + ty * ((1 - tx) * at(gx, gy + 1) + tx * at(gx + 1, gy + 1));
        }
    return field;
}

// Patches of skin: a coarse field of about two ridge periods' grain over a
// fine one of less than a period (which breaks the patch's edge and the
// ridges at it into pieces), each image its own. depth(i) is 0 outside the
// patches and grows to 1 over 0.05 below the level that puts `share` of
// the print inside them; coarse(i) is the coarse field's own patch.
// Both are 0 off the print.
struct Patches {
    std::vector<double> depth, coarse;
};

Patches skinPatches(const std::vector<std::uint8_t> &image, double share, std::uint32_t seed)
{
    std::mt19937 rng(imageSeed(image, seed));
    const std::vector<double> big = smoothField(rng, 40), small = smoothField(rng, 7);
    // The print and a few pixels around it, with a soft edge.
    const auto mask = printMask(image);
    std::vector<std::uint8_t> mask255(mask.size());
    for (std::size_t i = 0; i < mask.size(); ++i)
        mask255[i] = mask[i] ? 255 : 0;
    const BoxSums onPrint = boxSums(mask255, 3);
    // A white surround or a sensor's white frame is no skin, and its step to
    // the platen would pass for a ridge's edge: nothing within about 10
    // pixels of a white area changes (the centres of 17 x 17 windows nine
    // tenths at 255, widened by 18 pixels).
    std::vector<std::uint8_t> white(image.size());
    for (std::size_t i = 0; i < image.size(); ++i)
        white[i] = image[i] == 255 ? 255 : 0;
    const BoxSums whiteShare = boxSums(white, 8);
    for (std::size_t i = 0; i < image.size(); ++i)
        white[i] = whiteShare.sum[i] >= 0.9 * 255.0 * whiteShare.count[i] ? 255 : 0;
    const BoxSums nearWhite = boxSums(white, 18);
    std::vector<double> field(image.size()), inside;
    for (std::size_t i = 0; i < image.size(); ++i) {
        field[i] = 0.6 * big[i] + 0.4 * small[i];
        if (mask[i])
            inside.push_back(field[i]);
    }
    Patches p{std::vector<double>(image.size()), std::vector<double>(image.size())};
    if (inside.empty())
        return p;
    auto level = [&](std::vector<double> values) {
        const std::size_t k = std::min(values.size() - 1, std::size_t(share * double(values.size())));
        std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(k), values.end());
        return values[k];
    };
    const double cut = level(inside);
    inside.clear();
    for (std::size_t i = 0; i < image.size(); ++i)
        if (mask[i])
            inside.push_back(big[i]);
    const double coarseCut = level(inside);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const double print = nearWhite.sum[i] > 0 ? 0.0 : onPrint.sum[i] / (255.0 * onPrint.count[i]);
        p.depth[i] = print * std::clamp((cut - field[i]) / 0.05, 0.0, 1.0);
        p.coarse[i] = print * std::clamp((coarseCut - big[i]) / 0.05, 0.0, 1.0);
    }
    return p;
}

// Dry skin touches the sensor in pieces: in the patches the ridge pixels
// (darker than the valleys' grey, the local mean plus a deviation over
// 9 x 9 pixels) lighten toward it, nearly all the way where the fine
// field is deep, so ridges break, and by a third over the coarse patch, so
// that the contrast drops around the pieces too.
std::vector<std::uint8_t> dry(const std::vector<std::uint8_t> &image, double share)
{
    const Patches p = skinPatches(image, share, 0x6472u);
    const BoxSums local = boxSums(image, 4);
    std::vector<std::uint8_t> out(image);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const double n = local.count[i], mean = local.sum[i] / n;
        const double valley = mean + std::sqrt(std::max(0.0, local.sumSq[i] / n - mean * mean));
        const double w = 0.9 * std::min(1.0, p.depth[i] + 0.35 * p.coarse[i]);
        if (image[i] < valley)
            out[i] = clampGrey(image[i] + w * (valley - image[i]));
    }
    return out;
}

// The darkest grey within `r` pixels (a disc).
std::vector<std::uint8_t> erode(const std::vector<std::uint8_t> &image, int r)
{
    std::vector<std::uint8_t> out(image.size());
    for (int y = 0; y < kRows; ++y)
        for (int x = 0; x < kCols; ++x) {
            std::uint8_t m = 255;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (dx * dx + dy * dy <= r * r + 1 && yy >= 0 && xx >= 0 && yy < kRows && xx < kCols)
                        m = std::min(m, image[std::size_t(yy) * kCols + std::size_t(xx)]);
                }
            out[std::size_t(y) * kCols + std::size_t(x)] = m;
        }
    return out;
}

// Wet skin: water between the ridges takes the ridges' grey. In the
// patches the dark spreads by a pixel (the ridges swell and narrow valleys
// close), and where the fine field is deepest by two, so the valleys fill
// and leave blots.
std::vector<std::uint8_t> wet(const std::vector<std::uint8_t> &image, double share)
{
    const Patches p = skinPatches(image, share, 0x776574u);
    const std::vector<std::uint8_t> swollen = erode(image, 1), blotted = erode(image, 2);
    std::vector<std::uint8_t> out(image);
    for (std::size_t i = 0; i < image.size(); ++i) {
        const double swell = std::min(1.0, p.depth[i] + 0.5 * p.coarse[i]);
        const double v = image[i] + swell * (swollen[i] - image[i]);
        out[i] = clampGrey(v + p.depth[i] * p.depth[i] * (blotted[i] - v));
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
        {"dry-1", Op::Dry, 0.3},        {"dry-2", Op::Dry, 0.5},            {"wet-1", Op::Wet, 0.3},
        {"wet-2", Op::Wet, 0.5},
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
    case Op::Dry:
        return dry(image, t.amount);
    case Op::Wet:
        return wet(image, t.amount);
    }
    return image;
}

} // namespace pelorin::perturb
