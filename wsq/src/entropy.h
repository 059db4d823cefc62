// The coded coefficients of one block: quantised indices, zero runs and
// escapes as Huffman symbols, with byte stuffing after 0xFF.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "huffman.h"

namespace wsq::detail {

// Symbols: 1..100 a run of that many zeros; 101/102 a positive/negative
// index in the next 8 bits; 103/104 the same in 16 bits; 105/106 a zero run
// in the next 8/16 bits; 107..254 the index (symbol - 180).
inline constexpr int kInRangeOffset = 180;
inline constexpr int kInRangeMin = -73, kInRangeMax = 74;
inline constexpr int kMaxShortRun = 100;

// Decodes `count` indices from the coded data (unstuffed, split at restart
// markers). False with a reason when the data is corrupt or ends early.
bool decodeBlock(BitReader &in, const HuffmanDecoder &table, std::size_t count, std::int32_t *out,
                 std::string *error);

// The symbols (with their extra bits) of a run of indices.
struct SymbolStream {
    struct Item {
        std::uint8_t symbol;
        std::uint8_t extraBits;   // 0, 8 or 16
        std::uint16_t extra;
    };
    std::vector<Item> items;
    std::array<std::uint32_t, 256> freq{};
};
SymbolStream toSymbols(const std::int32_t *indices, std::size_t count);

// Appends the coded symbols, stuffed, padded with ones to a whole byte.
void writeSymbols(std::string &out, const SymbolStream &s, const HuffmanCode &code);

// Splits coded data at markers: copies the bytes up to the first marker that
// is not a restart marker, removing stuffing, and notes where each restart
// segment ends. Returns the offset of that marker in `data` (or data.size()).
std::size_t unstuff(const std::uint8_t *data, std::size_t size, std::size_t pos,
                    std::vector<std::uint8_t> &out, std::vector<std::size_t> &segmentEnds);

} // namespace wsq::detail
