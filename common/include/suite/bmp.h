// 8-bit palette bitmaps (BMP, Windows 3 information header): the grey images
// that the fingerprint tools open and save. Rows are stored bottom-up, each
// padded to a multiple of 4 bytes. No I/O: bytes in, bytes out.
#pragma once

#include "suite/pgm.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace suite {

// One palette entry as stored: blue, green, red, reserved.
struct BmpColour {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    bool operator==(const BmpColour &) const = default;
};
using BmpPalette = std::array<BmpColour, 256>;

// Entry i = (i, i, i).
BmpPalette greyPalette();

inline constexpr std::size_t kBmpFileHeader = 14;
inline constexpr std::size_t kBmpInfoHeader = 40;
// File header, information header and a full 256-entry palette.
inline constexpr std::size_t kBmp8HeaderSize = kBmpFileHeader + kBmpInfoHeader + 256 * 4;   // 1078
// The largest side accepted when reading (as for PGM files).
inline constexpr int kBmpMaxSide = 16384;

struct Bmp8 {
    GreyImage image;         // top row first, whatever the file's row order
    BmpPalette palette{};    // entries the file does not carry are zero
    int paletteEntries = 0;  // how many the file carries
    std::uint32_t fileSize = 0;     // as stored in the file header
    std::uint32_t pixelOffset = 0;  // as stored in the file header
    bool bottomUp = true;
};

// The whole file: 1078-byte header (256 palette entries, "colours used" and
// "important" 256), rows from the bottom up, each padded with zeros to a
// multiple of 4 bytes. Empty when the image is empty or its pixel count does
// not match its size.
std::optional<std::string> encodeBmp8(const GreyImage &image, const BmpPalette &palette = greyPalette());

// Reads an 8-bit uncompressed bitmap (40-byte or larger information header,
// 1 plane, top-down rows allowed). Empty with a reason for anything else:
// another depth, compression, a truncated file, absurd sizes.
std::optional<Bmp8> parseBmp8(std::string_view bytes, std::string *error = nullptr);

} // namespace suite
