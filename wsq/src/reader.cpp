#include "reader.h"

#include <cstdio>

namespace wsq::detail {

std::string markerName(std::uint16_t m)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", unsigned(m));
    return buf;
}

std::uint16_t SegmentReader::nextMarker(std::string *error)
{
    if (m_pos + 2 > m_size) {
        if (error)
            *error = "the file ends where a marker should be";
        return 0;
    }
    if (m_p[m_pos] != 0xFF) {
        if (error)
            *error = "no marker where one should be (offset " + std::to_string(m_pos) + ")";
        return 0;
    }
    while (m_pos + 2 < m_size && m_p[m_pos + 1] == 0xFF)
        ++m_pos;
    const std::uint16_t m = std::uint16_t((m_p[m_pos] << 8) | m_p[m_pos + 1]);
    m_pos += 2;
    return m;
}

namespace {

struct Cursor {
    const std::uint8_t *p;
    std::size_t pos, end;
    bool ok = true;
    unsigned u8()
    {
        if (pos + 1 > end) {
            ok = false;
            return 0;
        }
        return p[pos++];
    }
    unsigned u16()
    {
        unsigned a = u8();
        return (a << 8) | u8();
    }
    std::uint32_t u32()
    {
        std::uint32_t a = u16();
        return (a << 16) | u16();
    }
    double scaled16()
    {
        Scaled s;
        s.exponent = int(u8());
        s.value = u16();
        return fromScaled(s);
    }
};

bool fail(std::string *error, std::string why)
{
    if (error)
        *error = std::move(why);
    return false;
}

bool readTaps(Cursor &c, std::vector<double> &taps, unsigned n, bool antisymmetric)
{
    taps.assign(n, 0.0);
    const unsigned half = (n + 1) / 2;
    for (unsigned i = 0; i < half; ++i) {
        const unsigned sign = c.u8();
        Scaled s;
        s.exponent = int(c.u8());
        s.value = c.u32();
        double v = fromScaled(s);
        if (sign)
            v = -v;
        // Odd lengths: symmetric about the centre tap, stored from it
        // outwards. Even lengths: stored from the left of the centre
        // outwards; the highpass filter is antisymmetric.
        if (n & 1) {
            taps[n / 2 + i] = taps[n / 2 - i] = v;
        } else {
            taps[n / 2 - 1 - i] = v;
            taps[n / 2 + i] = antisymmetric ? -v : v;
        }
    }
    return c.ok;
}

} // namespace

bool SegmentReader::readSegment(std::uint16_t marker, Tables &t, int *tableId, std::string *error)
{
    if (m_pos + 2 > m_size)
        return fail(error, "the file ends inside segment " + markerName(marker));
    const std::size_t len = std::size_t((m_p[m_pos] << 8) | m_p[m_pos + 1]);
    if (len < 2 || m_pos + len > m_size)
        return fail(error, "segment " + markerName(marker) + " is longer than the file");
    Cursor c{m_p, m_pos + 2, m_pos + len};
    const std::size_t next = m_pos + len;
    switch (marker) {
    case kSOF: {
        if (len != 17)
            return fail(error, "frame header of the wrong length");
        FrameHeader &f = t.frame;
        f.black = int(c.u8());
        f.white = int(c.u8());
        f.height = int(c.u16());
        f.width = int(c.u16());
        f.mean = c.scaled16();
        f.rescale = c.scaled16();
        f.encoderVersion = int(c.u8());
        f.software = int(c.u16());
        if (f.width < 1 || f.height < 1)
            return fail(error, "image of no size");
        t.haveFrame = true;
        break;
    }
    case kDTT: {
        const unsigned l0 = c.u8(), l1 = c.u8();
        if (l0 < 1 || l1 < 1 || ((l0 ^ l1) & 1))
            return fail(error, "wavelet filters of unusable lengths");
        if (len != 4 + 6 * ((l0 + 1) / 2 + (l1 + 1) / 2))
            return fail(error, "transform table of the wrong length");
        readTaps(c, t.filters.lowpass, l0, false);
        readTaps(c, t.filters.highpass, l1, true);
        t.haveFilters = true;
        break;
    }
    case kDQT: {
        if (len != 2 + 3 + 6 * kSubbands)
            return fail(error, "quantisation table of the wrong length");
        t.quant.binCentre = c.scaled16();
        for (int k = 0; k < kSubbands; ++k) {
            t.quant.q[std::size_t(k)] = c.scaled16();
            t.quant.z[std::size_t(k)] = c.scaled16();
        }
        t.haveQuant = true;
        break;
    }
    case kDHT: {
        while (c.ok && c.pos < c.end) {
            const unsigned id = c.u8();
            if (id > 7)
                return fail(error, "Huffman table number out of range");
            HuffmanSpec spec;
            unsigned total = 0;
            for (auto &n : spec.counts) {
                n = std::uint8_t(c.u8());
                total += n;
            }
            if (!c.ok || total > 256 || c.pos + total > c.end)
                return fail(error, "Huffman table longer than its segment");
            spec.values.assign(c.p + c.pos, c.p + c.pos + total);
            c.pos += total;
            if (!t.huffman[id].build(spec, error))
                return false;
            t.haveHuffman[id] = true;
        }
        break;
    }
    case kDRT:
        // The restart interval needs no bookkeeping: restart markers in the
        // coded data are found where they are.
        break;
    case kCOM:
        t.comments.emplace_back(reinterpret_cast<const char *>(m_p + m_pos + 2), len - 2);
        break;
    case kSOB: {
        if (len != 3)
            return fail(error, "block header of the wrong length");
        const unsigned id = c.u8();
        if (tableId)
            *tableId = int(id);
        break;
    }
    default:
        return fail(error, "unexpected marker " + markerName(marker));
    }
    if (!c.ok)
        return fail(error, "segment " + markerName(marker) + " is shorter than its contents");
    m_pos = next;
    return true;
}

} // namespace wsq::detail
