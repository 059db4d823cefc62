// Huffman codes as the file carries them: counts of codes per length (1..16)
// and the symbols in code order, made into canonical codes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "format.h"

namespace wsq::detail {

// Reads bits most significant first from unstuffed coded data split into
// restart segments.
class BitReader {
public:
    BitReader(const std::vector<std::uint8_t> &data, const std::vector<std::size_t> &segmentEnds)
        : m_data(data), m_ends(segmentEnds) {}
    // The next 16 bits without consuming them (ones past the segment's end).
    std::uint32_t peek16();
    std::size_t bitsLeftInSegment() const { return (m_ends[m_segment] * 8) - m_pos; }
    void skip(unsigned n) { m_pos += n; }
    bool read(unsigned n, std::uint32_t &v);
    // Moves to the next restart segment; false when there is none.
    bool nextSegment();

private:
    const std::vector<std::uint8_t> &m_data;
    const std::vector<std::size_t> &m_ends;
    std::size_t m_segment = 0;
    std::size_t m_pos = 0;   // bit position in m_data
};

class HuffmanDecoder {
public:
    // False with a reason when the counts and symbols do not make a code.
    bool build(const HuffmanSpec &spec, std::string *error);
    // -1: no code matches; -2: the segment ends inside a code.
    int decode(BitReader &in) const;

private:
    static constexpr int kFastBits = 10;
    std::array<std::uint16_t, 1 << kFastBits> m_fast{};   // (length << 8) | symbol, 0 = slow path
    std::array<std::int32_t, 18> m_maxCode{};
    std::array<std::int32_t, 17> m_valPtr{};
    std::array<std::int32_t, 17> m_minCode{};
    std::vector<std::uint8_t> m_values;
};

// Code lengths (at most 16 bits) for symbol frequencies; no symbol gets the
// all-ones code. Returns the table spec and fills the codes per symbol.
struct HuffmanCode {
    HuffmanSpec spec;
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> length{};
};
HuffmanCode buildCode(const std::array<std::uint32_t, 256> &freq);

} // namespace wsq::detail
