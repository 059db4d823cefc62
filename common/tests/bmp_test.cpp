#include "suite/bmp.h"

#include <gtest/gtest.h>

#include <cstring>

using suite::GreyImage;

namespace {

std::uint32_t le32(const std::string &b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

GreyImage ramp(int w, int h)
{
    GreyImage img{w, h, {}};
    for (int i = 0; i < w * h; ++i)
        img.pixels.push_back(static_cast<std::uint8_t>(i * 7));
    return img;
}

} // namespace

TEST(Bmp, WritesTheHeaderGreyPaletteAndBottomUpRows)
{
    const GreyImage img{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    auto file = suite::encodeBmp8(img);
    ASSERT_TRUE(file);
    ASSERT_EQ(file->size(), 1078u + 8u);
    EXPECT_EQ(file->substr(0, 2), "BM");
    EXPECT_EQ(le32(*file, 2), 1086u);
    EXPECT_EQ(le32(*file, 10), 1078u);
    EXPECT_EQ(le32(*file, 14), 40u);
    EXPECT_EQ(le32(*file, 18), 4u);
    EXPECT_EQ(le32(*file, 22), 2u);
    EXPECT_EQ(le32(*file, 26), 1u | 8u << 16);   // planes, bits per pixel
    EXPECT_EQ(le32(*file, 30), 0u);
    EXPECT_EQ(le32(*file, 46), 256u);
    EXPECT_EQ(le32(*file, 50), 256u);
    EXPECT_EQ(le32(*file, 54 + 4 * 200), 0x00C8C8C8u);
    EXPECT_EQ(file->substr(1078), std::string("\5\6\7\x08\1\2\3\4", 8));   // bottom row first
}

TEST(Bmp, RoundTripsAnySizeWithRowPadding)
{
    for (auto [w, h] : {std::pair{1, 1}, {3, 5}, {5, 2}, {248, 292}, {260, 300}, {7, 1}}) {
        const GreyImage img = ramp(w, h);
        auto file = suite::encodeBmp8(img);
        ASSERT_TRUE(file);
        const std::size_t stride = (static_cast<std::size_t>(w) + 3) / 4 * 4;
        EXPECT_EQ(file->size(), 1078u + stride * static_cast<std::size_t>(h)) << w << "x" << h;
        std::string error;
        auto back = suite::parseBmp8(*file, &error);
        ASSERT_TRUE(back) << error;
        EXPECT_EQ(back->image.width, w);
        EXPECT_EQ(back->image.height, h);
        EXPECT_EQ(back->image.pixels, img.pixels);
        EXPECT_EQ(back->palette, suite::greyPalette());
        EXPECT_EQ(back->pixelOffset, 1078u);
        EXPECT_EQ(suite::encodeBmp8(back->image, back->palette), file);
    }
}

TEST(Bmp, ReadsTopDownRowsAndAShortPalette)
{
    std::string file = *suite::encodeBmp8(GreyImage{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}});
    // Negative height: rows stored top first.
    const std::int32_t minus2 = -2;
    std::memcpy(file.data() + 22, &minus2, 4);
    auto bmp = suite::parseBmp8(file);
    ASSERT_TRUE(bmp);
    EXPECT_FALSE(bmp->bottomUp);
    EXPECT_EQ(bmp->image.pixels, (std::vector<std::uint8_t>{5, 6, 7, 8, 1, 2, 3, 4}));

    // Two palette entries, pixels right after them.
    std::string small = file.substr(0, 54) + file.substr(54, 8) + file.substr(1078);
    small[46] = 2;
    small[47] = 0;
    small[10] = 62;
    small[11] = 0;
    bmp = suite::parseBmp8(small);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->paletteEntries, 2);
    EXPECT_EQ(bmp->image.pixels.size(), 8u);
}

TEST(Bmp, RefusesAnythingButUncompressed8Bit)
{
    const std::string good = *suite::encodeBmp8(ramp(8, 4));
    struct Case {
        const char *name;
        std::size_t at;
        std::string bytes;
        const char *reason;
    };
    const Case cases[] = {
        {"magic", 0, "BX", "not a bitmap"},
        {"24-bit", 28, std::string("\x18\0", 2), "not an 8-bit"},
        {"1-bit", 28, std::string("\x01\0", 2), "not an 8-bit"},
        {"RLE8", 30, std::string("\x01\0\0\0", 4), "compressed"},
        {"zero width", 18, std::string("\0\0\0\0", 4), "size out of range"},
        {"huge height", 22, std::string("\0\0\0\x10", 4), "size out of range"},
        {"pixels past the end", 10, std::string("\xF0\xFF\0\0", 4), "truncated"},
        {"info header too long", 14, std::string("\0\x10\0\0", 4), "information header"},
    };
    for (const Case &c : cases) {
        std::string bad = good;
        bad.replace(c.at, c.bytes.size(), c.bytes);
        std::string error;
        EXPECT_FALSE(suite::parseBmp8(bad, &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
    for (std::size_t cut : {0u, 2u, 53u, 1077u, 1078u + 31u}) {
        std::string error;
        EXPECT_FALSE(suite::parseBmp8(std::string_view(good).substr(0, cut), &error)) << cut;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Bmp, EncoderRefusesAnImageWhosePixelsDoNotMatchItsSize)
{
    EXPECT_FALSE(suite::encodeBmp8(GreyImage{4, 2, {1, 2, 3}}));
    EXPECT_FALSE(suite::encodeBmp8(GreyImage{0, 0, {}}));
}
