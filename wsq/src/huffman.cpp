#include "huffman.h"

#include <algorithm>

namespace wsq::detail {

std::uint32_t BitReader::peek16()
{
    const std::size_t end = m_ends[m_segment];
    const std::size_t byte = m_pos >> 3;
    std::uint32_t w = 0;
    for (std::size_t i = 0; i < 3; ++i)
        w = (w << 8) | (byte + i < end ? m_data[byte + i] : 0xFFu);
    return (w >> (8 - (m_pos & 7))) & 0xFFFFu;
}

bool BitReader::read(unsigned n, std::uint32_t &v)
{
    if (bitsLeftInSegment() < n)
        return false;
    v = peek16() >> (16 - n);
    m_pos += n;
    return true;
}

bool BitReader::nextSegment()
{
    if (m_segment + 1 >= m_ends.size())
        return false;
    m_pos = m_ends[m_segment] * 8;
    ++m_segment;
    return true;
}

bool HuffmanDecoder::build(const HuffmanSpec &spec, std::string *error)
{
    int total = 0;
    for (auto c : spec.counts)
        total += c;
    if (total == 0 || total > 256 || std::size_t(total) != spec.values.size()) {
        if (error)
            *error = "Huffman table with an impossible number of codes";
        return false;
    }
    m_values = spec.values;
    m_fast.fill(0);
    std::int32_t code = 0;
    int k = 0;
    for (int len = 1; len <= 16; ++len) {
        const int n = spec.counts[std::size_t(len - 1)];
        m_valPtr[std::size_t(len)] = k;
        m_minCode[std::size_t(len)] = code;
        if (n == 0) {
            m_maxCode[std::size_t(len)] = -1;
        } else {
            // Codes are given in order; the last one may be all ones.
            if (code + n > (1 << len)) {
                if (error)
                    *error = "Huffman table whose codes do not fit their lengths";
                return false;
            }
            for (int i = 0; i < n; ++i, ++k, ++code) {
                if (len <= kFastBits) {
                    const int shift = kFastBits - len;
                    for (int f = code << shift; f < ((code + 1) << shift); ++f)
                        m_fast[std::size_t(f)] = std::uint16_t((len << 8) | m_values[std::size_t(k)]);
                }
            }
            m_maxCode[std::size_t(len)] = code - 1;
        }
        code <<= 1;
    }
    m_maxCode[17] = 0x7FFFFFFF;
    return true;
}

int HuffmanDecoder::decode(BitReader &in) const
{
    const std::uint32_t bits = in.peek16();
    const std::size_t left = in.bitsLeftInSegment();
    const std::uint16_t fast = m_fast[bits >> (16 - kFastBits)];
    if (fast) {
        const unsigned len = fast >> 8;
        if (len > left)
            return -2;
        in.skip(len);
        return fast & 0xFF;
    }
    for (int len = kFastBits + 1; len <= 16; ++len) {
        const std::int32_t c = std::int32_t(bits >> (16 - len));
        if (m_maxCode[std::size_t(len)] >= 0 && c <= m_maxCode[std::size_t(len)]) {
            if (std::size_t(len) > left)
                return -2;
            in.skip(unsigned(len));
            return m_values[std::size_t(m_valPtr[std::size_t(len)] + c - m_minCode[std::size_t(len)])];
        }
    }
    return left < 16 ? -2 : -1;
}

HuffmanCode buildCode(const std::array<std::uint32_t, 256> &freqIn)
{
    // Classic length-limited construction: merge the two least frequent
    // entries repeatedly (a reserved entry of frequency one keeps the
    // all-ones code unused), then move codes longer than 16 bits up.
    std::array<std::int64_t, 257> freq{};
    for (int i = 0; i < 256; ++i)
        freq[std::size_t(i)] = freqIn[std::size_t(i)];
    freq[256] = 1;
    std::array<int, 257> codesize{};
    std::array<int, 257> others;
    others.fill(-1);
    for (;;) {
        int c1 = -1, c2 = -1;
        for (int i = 0; i <= 256; ++i)
            if (freq[std::size_t(i)] > 0 && (c1 < 0 || freq[std::size_t(i)] <= freq[std::size_t(c1)]))
                c1 = i;
        for (int i = 0; i <= 256; ++i)
            if (freq[std::size_t(i)] > 0 && i != c1 && (c2 < 0 || freq[std::size_t(i)] <= freq[std::size_t(c2)]))
                c2 = i;
        if (c2 < 0)
            break;
        freq[std::size_t(c1)] += freq[std::size_t(c2)];
        freq[std::size_t(c2)] = 0;
        ++codesize[std::size_t(c1)];
        while (others[std::size_t(c1)] >= 0) {
            c1 = others[std::size_t(c1)];
            ++codesize[std::size_t(c1)];
        }
        others[std::size_t(c1)] = c2;
        ++codesize[std::size_t(c2)];
        while (others[std::size_t(c2)] >= 0) {
            c2 = others[std::size_t(c2)];
            ++codesize[std::size_t(c2)];
        }
    }
    std::array<int, 64> bits{};
    for (int i = 0; i <= 256; ++i)
        if (codesize[std::size_t(i)])
            ++bits[std::size_t(std::min(codesize[std::size_t(i)], 63))];
    for (int i = 63; i > 16; --i) {
        while (bits[std::size_t(i)] > 0) {
            int j = i - 2;
            while (bits[std::size_t(j)] == 0)
                --j;
            bits[std::size_t(i)] -= 2;
            bits[std::size_t(i - 1)] += 1;
            bits[std::size_t(j + 1)] += 2;
            bits[std::size_t(j)] -= 1;
        }
    }
    // Drop the reserved entry from the longest length.
    for (int i = 16; i > 0; --i)
        if (bits[std::size_t(i)]) {
            --bits[std::size_t(i)];
            break;
        }
    HuffmanCode out;
    for (int i = 1; i <= 16; ++i)
        out.spec.counts[std::size_t(i - 1)] = std::uint8_t(bits[std::size_t(i)]);
    // Symbols by code length, then by symbol value.
    std::vector<int> order;
    for (int i = 0; i < 256; ++i)
        if (codesize[std::size_t(i)])
            order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return codesize[std::size_t(a)] < codesize[std::size_t(b)]; });
    for (int s : order)
        out.spec.values.push_back(std::uint8_t(s));
    // Canonical codes from the (possibly adjusted) lengths.
    std::uint32_t code = 0;
    std::size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < bits[std::size_t(len)]; ++i, ++k, ++code) {
            const int s = out.spec.values[k];
            out.code[std::size_t(s)] = std::uint16_t(code);
            out.length[std::size_t(s)] = std::uint8_t(len);
        }
        code <<= 1;
    }
    return out;
}

} // namespace wsq::detail
