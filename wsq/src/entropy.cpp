#include "entropy.h"

#include <algorithm>

namespace wsq::detail {

bool decodeBlock(BitReader &in, const HuffmanDecoder &table, std::size_t count, std::int32_t *out,
                 std::string *error)
{
    auto fail = [&](const char *why) {
        if (error)
            *error = why;
        return false;
    };
    std::size_t i = 0;
    while (i < count) {
        int sym = table.decode(in);
        if (sym == -2) {
            // The rest of this segment is padding: go on after the restart marker.
            if (in.bitsLeftInSegment() < 8 && in.nextSegment())
                continue;
            return fail("the coded data ends before the image is complete");
        }
        if (sym < 0)
            return fail("coded data that matches no Huffman code");
        std::uint32_t extra = 0;
        if (sym >= 1 && sym <= kMaxShortRun) {
            const std::size_t run = std::size_t(sym);
            if (run > count - i)
                return fail("a run of zeros past the end of the block");
            std::fill(out + i, out + i + run, 0);
            i += run;
        } else if (sym >= 101 && sym <= 106) {
            const unsigned bits = (sym == 101 || sym == 102 || sym == 105) ? 8 : 16;
            if (!in.read(bits, extra))
                return fail("the coded data ends before the image is complete");
            if (sym >= 105) {
                if (extra > count - i)
                    return fail("a run of zeros past the end of the block");
                std::fill(out + i, out + i + extra, 0);
                i += extra;
            } else {
                out[i++] = (sym == 101 || sym == 103) ? std::int32_t(extra) : -std::int32_t(extra);
            }
        } else if (sym >= kInRangeOffset + kInRangeMin && sym <= kInRangeOffset + kInRangeMax) {
            out[i++] = sym - kInRangeOffset;
        } else {
            return fail("a Huffman symbol that means nothing");
        }
    }
    return true;
}

SymbolStream toSymbols(const std::int32_t *v, std::size_t count)
{
    SymbolStream s;
    s.items.reserve(count / 4 + 16);
    auto put = [&](int sym, int bits, std::uint32_t extra) {
        s.items.push_back({std::uint8_t(sym), std::uint8_t(bits), std::uint16_t(extra)});
        ++s.freq[std::size_t(sym)];
    };
    auto flushRun = [&](std::size_t run) {
        while (run > 0) {
            const std::size_t n = std::min<std::size_t>(run, 0xFFFF);
            if (n <= kMaxShortRun)
                put(int(n), 0, 0);
            else if (n <= 0xFF)
                put(105, 8, std::uint32_t(n));
            else
                put(106, 16, std::uint32_t(n));
            run -= n;
        }
    };
    std::size_t run = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t x = v[i];
        if (x == 0) {
            ++run;
            continue;
        }
        flushRun(run);
        run = 0;
        if (x >= kInRangeMin && x <= kInRangeMax) {
            put(x + kInRangeOffset, 0, 0);
        } else {
            const std::uint32_t mag = std::min<std::uint32_t>(std::uint32_t(x < 0 ? -std::int64_t(x) : x), 0xFFFF);
            if (mag <= 0xFF)
                put(x > 0 ? 101 : 102, 8, mag);
            else
                put(x > 0 ? 103 : 104, 16, mag);
        }
    }
    flushRun(run);
    return s;
}

void writeSymbols(std::string &out, const SymbolStream &s, const HuffmanCode &code)
{
    std::uint64_t acc = 0;
    int n = 0;
    auto emit = [&](std::uint32_t bits, int len) {
        acc = (acc << len) | bits;
        n += len;
        while (n >= 8) {
            const auto byte = std::uint8_t(acc >> (n - 8));
            out.push_back(char(byte));
            if (byte == 0xFF)
                out.push_back('\0');
            n -= 8;
        }
        acc &= (std::uint64_t(1) << n) - 1;
    };
    for (const auto &it : s.items) {
        emit(code.code[it.symbol], code.length[it.symbol]);
        if (it.extraBits)
            emit(it.extra, it.extraBits);
    }
    if (n > 0)
        emit((1u << (8 - n)) - 1, 8 - n);
}

std::size_t unstuff(const std::uint8_t *data, std::size_t size, std::size_t pos,
                    std::vector<std::uint8_t> &out, std::vector<std::size_t> &segmentEnds)
{
    out.clear();
    segmentEnds.clear();
    out.reserve(size - pos);
    while (pos < size) {
        const std::uint8_t b = data[pos];
        if (b != 0xFF) {
            out.push_back(b);
            ++pos;
            continue;
        }
        if (pos + 1 >= size)
            break;
        const std::uint8_t next = data[pos + 1];
        if (next == 0x00) {
            out.push_back(0xFF);
            pos += 2;
        } else if (next >= 0xB0 && next <= 0xB7) {
            segmentEnds.push_back(out.size());
            pos += 2;
        } else {
            break;
        }
    }
    segmentEnds.push_back(out.size());
    return pos;
}

} // namespace wsq::detail
