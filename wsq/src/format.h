// The file's segments: markers, the frame header, the transform, quantisation
// and Huffman tables, comments; reading them from bytes and writing them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wsq::detail {

enum Marker : std::uint16_t {
    kSOI = 0xFFA0, kEOI = 0xFFA1, kSOF = 0xFFA2, kSOB = 0xFFA3,
    kDTT = 0xFFA4, kDQT = 0xFFA5, kDHT = 0xFFA6, kDRT = 0xFFA7, kCOM = 0xFFA8,
    kRST0 = 0xFFB0, kRST7 = 0xFFB7,
};

inline constexpr int kSubbands = 64;
inline constexpr int kCodedSubbands = 60;  // 60..63 are never coded
inline constexpr int kBlocks = 3;
// First subband of each block of coded data, and one past the last.
inline constexpr std::array<int, kBlocks + 1> kBlockStart = {0, 19, 52, 64};

struct FrameHeader {
    int black = 0, white = 255;
    int height = 0, width = 0;
    double mean = 0, rescale = 1;   // pixel = coefficient x rescale + mean
    int encoderVersion = 2;
    int software = 0;
};

struct Filters {
    std::vector<double> lowpass;   // full taps, centre in the middle
    std::vector<double> highpass;
};

struct QuantTable {
    double binCentre = 0.44;                 // C
    std::array<double, kSubbands> q{};       // bin widths; 0 = subband not coded
    std::array<double, kSubbands> z{};       // zero-bin widths
};

struct HuffmanSpec {
    std::array<std::uint8_t, 16> counts{};   // codes of length 1..16
    std::vector<std::uint8_t> values;
};

// A scaled number as the file stores it: an integer and a power of ten.
struct Scaled {
    int exponent = 0;
    std::uint32_t value = 0;
};
double fromScaled(Scaled s);
// The most precise representation whose integer still fits under `limit`.
Scaled toScaled(double v, std::uint32_t limit);

// Appending big-endian segments.
class Writer {
public:
    void marker(std::uint16_t m) { u16(m); }
    void u8(unsigned v) { out.push_back(char(v & 0xFF)); }
    void u16(unsigned v) { u8(v >> 8); u8(v); }
    void u32(std::uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); }
    void bytes(std::string_view b) { out.append(b); }
    std::string out;
};

void writeFrame(Writer &w, const FrameHeader &f);
void writeFilters(Writer &w, const Filters &f);
void writeQuant(Writer &w, const QuantTable &q);
// One segment carrying several tables: (table id, spec) pairs.
void writeHuffman(Writer &w, const std::vector<std::pair<int, HuffmanSpec>> &tables);
void writeComment(Writer &w, std::string_view text);

// The standard filter pair (9 lowpass taps, 7 highpass taps).
const Filters &standardFilters();

} // namespace wsq::detail
