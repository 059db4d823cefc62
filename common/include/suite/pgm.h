// Grey images in binary PGM (P5) files: the finger images the simulators
// play, the converter tools' input and output, test and benchmark data.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace suite {

// 8-bit grey, row after row, top row first.
struct GreyImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;
};

// The largest side a PGM file may declare; larger headers are refused before
// anything is allocated.
inline constexpr int kPgmMaxSide = 16384;

// Reads a binary PGM with a maximum value of 1 to 255 (values are scaled to
// 0..255); comments in the header are skipped. Bytes after the pixels are
// ignored. Empty with a reason on anything else.
std::optional<GreyImage> parsePgm(std::string_view bytes, std::string *error = nullptr);

// A binary PGM of the image with maximum value 255.
std::string encodePgm(const GreyImage &image);

// The image centred on a width x height canvas: cut where it is larger,
// padded with `fill` where it is smaller.
GreyImage fitCentred(const GreyImage &image, int width, int height, std::uint8_t fill = 255);

} // namespace suite
