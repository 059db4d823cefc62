#include "format.h"

#include <cmath>

namespace wsq::detail {

double fromScaled(Scaled s)
{
    double v = s.value;
    for (int i = 0; i < s.exponent; ++i)
        v /= 10.0;
    return v;
}

Scaled toScaled(double v, std::uint32_t limit)
{
    Scaled s;
    if (!(v > 0))
        return s;
    // Grow the exponent while the next power of ten still fits.
    double scaled = v;
    while (s.exponent < 255 && scaled * 10.0 < double(limit)) {
        scaled *= 10.0;
        ++s.exponent;
    }
    double r = std::floor(scaled + 0.5);
    if (r > double(limit))
        r = double(limit);
    s.value = std::uint32_t(r);
    return s;
}

static void scaled16(Writer &w, double v)
{
    Scaled s = toScaled(v, 0xFFFF);
    w.u8(s.exponent);
    w.u16(s.value);
}

void writeFrame(Writer &w, const FrameHeader &f)
{
    w.marker(kSOF);
    w.u16(17);
    w.u8(f.black);
    w.u8(f.white);
    w.u16(f.height);
    w.u16(f.width);
    scaled16(w, f.mean);
    scaled16(w, f.rescale);
    w.u8(f.encoderVersion);
    w.u16(f.software);
}

static void writeTaps(Writer &w, const std::vector<double> &taps)
{
    // Only half is stored, from the centre outwards (the filters are
    // symmetric or antisymmetric); for even lengths the half left of centre.
    const std::size_t n = taps.size();
    const std::size_t half = (n + 1) / 2;
    for (std::size_t i = 0; i < half; ++i) {
        double v = (n & 1) ? taps[n / 2 + i] : taps[n / 2 - 1 - i];
        w.u8(v < 0 ? 1 : 0);
        Scaled s = toScaled(std::fabs(v), 0xFFFFFFFFu);
        w.u8(s.exponent);
        w.u32(s.value);
    }
}

void writeFilters(Writer &w, const Filters &f)
{
    w.marker(kDTT);
    const std::size_t nl = (f.lowpass.size() + 1) / 2, nh = (f.highpass.size() + 1) / 2;
    w.u16(unsigned(4 + 6 * (nl + nh)));
    w.u8(unsigned(f.lowpass.size()));
    w.u8(unsigned(f.highpass.size()));
    writeTaps(w, f.lowpass);
    writeTaps(w, f.highpass);
}

void writeQuant(Writer &w, const QuantTable &q)
{
    w.marker(kDQT);
    w.u16(2 + 3 + 6 * kSubbands);
    scaled16(w, q.binCentre);
    for (int k = 0; k < kSubbands; ++k) {
        scaled16(w, q.q[k]);
        scaled16(w, q.z[k]);
    }
}

void writeHuffman(Writer &w, const std::vector<std::pair<int, HuffmanSpec>> &tables)
{
    w.marker(kDHT);
    std::size_t len = 2;
    for (const auto &[id, spec] : tables)
        len += 1 + 16 + spec.values.size();
    w.u16(unsigned(len));
    for (const auto &[id, spec] : tables) {
        w.u8(id);
        for (auto c : spec.counts)
            w.u8(c);
        for (auto v : spec.values)
            w.u8(v);
    }
}

void writeComment(Writer &w, std::string_view text)
{
    if (text.size() > 0xFFFF - 2)
        text = text.substr(0, 0xFFFF - 2);
    w.marker(kCOM);
    w.u16(unsigned(text.size() + 2));
    w.bytes(text);
}

const Filters &standardFilters()
{
    static const Filters f = [] {
        Filters s;
        const double lo[5] = {0.852698679009, 0.377402855613, -0.110624404418, -0.023849465020,
                              0.037828455507};
        const double hi[4] = {0.788485616406, -0.418092273222, -0.040689417609, 0.064538882629};
        s.lowpass.resize(9);
        s.highpass.resize(7);
        for (int i = 0; i < 5; ++i)
            s.lowpass[4 + i] = s.lowpass[4 - i] = lo[i];
        for (int i = 0; i < 4; ++i)
            s.highpass[3 + i] = s.highpass[3 - i] = hi[i];
        return s;
    }();
    return f;
}

} // namespace wsq::detail
