#include "suite/bmp.h"

#include <cstring>

namespace suite {

namespace {

void put16(std::string &out, std::uint32_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string &out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

std::uint32_t get16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 1])) << 8;
}

std::uint32_t get32(std::string_view b, std::size_t at) { return get16(b, at) | get16(b, at + 2) << 16; }

std::size_t rowStride(int width) { return (static_cast<std::size_t>(width) + 3) & ~std::size_t{3}; }

std::optional<Bmp8> fail(std::string *error, const char *reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

} // namespace

BmpPalette greyPalette()
{
    BmpPalette p{};
    for (std::size_t i = 0; i < p.size(); ++i) {
        const auto v = static_cast<std::uint8_t>(i);
        p[i] = {v, v, v, 0};
    }
    return p;
}

std::optional<std::string> encodeBmp8(const GreyImage &image, const BmpPalette &palette)
{
    if (image.width <= 0 || image.height <= 0 || image.width > kBmpMaxSide || image.height > kBmpMaxSide
        || image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height))
        return std::nullopt;
    const std::size_t stride = rowStride(image.width);
    const std::size_t pixelBytes = stride * static_cast<std::size_t>(image.height);
    std::string out;
    out.reserve(kBmp8HeaderSize + pixelBytes);
    out += "BM";
    put32(out, static_cast<std::uint32_t>(kBmp8HeaderSize + pixelBytes));
    put32(out, 0);                                    // reserved
    put32(out, static_cast<std::uint32_t>(kBmp8HeaderSize));
    put32(out, kBmpInfoHeader);
    put32(out, static_cast<std::uint32_t>(image.width));
    put32(out, static_cast<std::uint32_t>(image.height));   // positive: bottom-up
    put16(out, 1);                                    // planes
    put16(out, 8);                                    // bits per pixel
    put32(out, 0);                                    // no compression
    put32(out, static_cast<std::uint32_t>(pixelBytes));
    put32(out, 0);                                    // resolution not stated
    put32(out, 0);
    put32(out, 256);                                  // colours used
    put32(out, 256);                                  // colours important
    for (const BmpColour &c : palette) {
        out.push_back(static_cast<char>(c.blue));
        out.push_back(static_cast<char>(c.green));
        out.push_back(static_cast<char>(c.red));
        out.push_back(static_cast<char>(c.reserved));
    }
    const std::string filler(stride - static_cast<std::size_t>(image.width), '\0');
    for (int y = image.height - 1; y >= 0; --y) {
        const auto *row = image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
        out.append(reinterpret_cast<const char *>(row), static_cast<std::size_t>(image.width));
        out += filler;
    }
    return out;
}

std::optional<Bmp8> parseBmp8(std::string_view b, std::string *error)
{
    if (b.size() < kBmpFileHeader + kBmpInfoHeader)
        return fail(error, "too short for a bitmap header");
    if (b[0] != 'B' || b[1] != 'M')
        return fail(error, "not a bitmap (no \"BM\")");
    Bmp8 bmp;
    bmp.fileSize = get32(b, 2);
    bmp.pixelOffset = get32(b, 10);
    const std::uint32_t infoSize = get32(b, 14);
    if (infoSize < kBmpInfoHeader || infoSize > b.size() - kBmpFileHeader)
        return fail(error, "unsupported bitmap information header");
    const auto width = static_cast<std::int32_t>(get32(b, 18));
    const auto height = static_cast<std::int32_t>(get32(b, 22));
    const std::uint32_t planes = get16(b, 26);
    const std::uint32_t bits = get16(b, 28);
    const std::uint32_t compression = get32(b, 30);
    std::uint32_t used = get32(b, 46);
    if (bits != 8)
        return fail(error, "not an 8-bit bitmap");
    if (compression != 0)
        return fail(error, "compressed bitmaps are not supported");
    if (planes != 1)
        return fail(error, "bitmap with more than one plane");
    if (width <= 0 || width > kBmpMaxSide || height == 0 || height < -kBmpMaxSide || height > kBmpMaxSide)
        return fail(error, "bitmap size out of range");
    if (used == 0 || used > 256)
        used = 256;
    const std::size_t paletteAt = kBmpFileHeader + infoSize;
    if (paletteAt + static_cast<std::size_t>(used) * 4 > b.size())
        return fail(error, "truncated bitmap palette");
    for (std::uint32_t i = 0; i < used; ++i) {
        const std::size_t at = paletteAt + static_cast<std::size_t>(i) * 4;
        bmp.palette[i] = {static_cast<std::uint8_t>(b[at]), static_cast<std::uint8_t>(b[at + 1]),
                          static_cast<std::uint8_t>(b[at + 2]), static_cast<std::uint8_t>(b[at + 3])};
    }
    bmp.paletteEntries = static_cast<int>(used);
    bmp.bottomUp = height > 0;
    const int rows = height > 0 ? height : -height;
    const std::size_t stride = rowStride(width);
    if (bmp.pixelOffset > b.size() || stride * static_cast<std::size_t>(rows) > b.size() - bmp.pixelOffset)
        return fail(error, "truncated bitmap pixels");
    bmp.image.width = width;
    bmp.image.height = rows;
    bmp.image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        const int y = bmp.bottomUp ? rows - 1 - r : r;
        std::memcpy(bmp.image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                    b.data() + bmp.pixelOffset + static_cast<std::size_t>(r) * stride, static_cast<std::size_t>(width));
    }
    return bmp;
}

} // namespace suite
