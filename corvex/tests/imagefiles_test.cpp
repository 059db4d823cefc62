// The image files: formats by extension, raw and bitmap files written and
// read back byte for byte, refusals with their texts, WSQ round trips.
#include "corvex/imagefiles.h"

#include <suite/bmp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace corvex;

namespace {

std::vector<std::uint8_t> fingerLike(int w, int h)
{
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y * w + x)] =
                static_cast<std::uint8_t>(128 + 100 * std::sin((x + y * 0.7) * 0.45) * std::cos(y * 0.05));
    return px;
}

} // namespace

TEST(ImageFiles, FormatByExtensionWithoutRegardToCase)
{
    EXPECT_EQ(imageFormatOf("/a/b/img.RAW"), ImageFormat::Raw);
    EXPECT_EQ(imageFormatOf("x.Bmp"), ImageFormat::Bmp);
    EXPECT_EQ(imageFormatOf("x.wsq"), ImageFormat::Wsq);
    EXPECT_EQ(imageFormatOf("x.png"), ImageFormat::Unsupported);
    EXPECT_EQ(imageFormatOf("dir.raw/noext"), ImageFormat::Unsupported);
    EXPECT_EQ(loadImage(ImageFormat::Unsupported, std::string("x"), 248, 292).failure, "This file type is not supported!");
    EXPECT_EQ(saveImage(ImageFormat::Unsupported, {}, 248, 292).failure, "This file type is not supported!");
}

TEST(ImageFiles, RawAndBitmapRoundTripByteForByte)
{
    for (auto [w, h] : {std::pair{248, 292}, {260, 300}}) {
        const auto px = fingerLike(w, h);
        for (ImageFormat format : {ImageFormat::Raw, ImageFormat::Bmp}) {
            auto saved = saveImage(format, px, w, h);
            ASSERT_TRUE(saved.bytes);
            auto loaded = loadImage(format, saved.bytes, w, h);
            ASSERT_TRUE(loaded.pixels) << loaded.failure;
            EXPECT_EQ(*loaded.pixels, px);
            EXPECT_EQ(saveImage(format, *loaded.pixels, w, h).bytes, saved.bytes);
        }
        auto bmp = *saveImage(ImageFormat::Bmp, px, w, h).bytes;
        EXPECT_EQ(bmp.size(), static_cast<std::size_t>(w * h) + 1078);
        // Bottom row first.
        EXPECT_EQ(static_cast<std::uint8_t>(bmp[1078]), px[static_cast<std::size_t>((h - 1) * w)]);
        EXPECT_EQ(static_cast<std::uint8_t>(bmp.back()), px[static_cast<std::size_t>(w - 1)]);
    }
}

TEST(ImageFiles, RawFileOfTheOtherGeometryIsRefusedWithTheModelsSize)
{
    const std::string small(72416, '\x80');
    EXPECT_TRUE(loadImage(ImageFormat::Raw, small, 248, 292).pixels);
    auto r = loadImage(ImageFormat::Raw, small, 260, 300);
    EXPECT_FALSE(r.pixels);
    EXPECT_EQ(r.failure, "This file size is not 260x300 bytes. (Not Support!!!)");
    EXPECT_EQ(loadImage(ImageFormat::Raw, std::string(78000, 'a'), 248, 292).failure,
              "This file size is not 248x292 bytes. (Not Support!!!)");
    EXPECT_EQ(loadImage(ImageFormat::Raw, std::nullopt, 248, 292).failure, "File not fount!!!");
    EXPECT_EQ(loadImage(ImageFormat::Bmp, std::nullopt, 248, 292).failure, "File not fount!!!");
}

TEST(ImageFiles, BitmapsOfAnyOtherLayoutAreRefusedWithoutAMessage)
{
    const int w = 248, h = 292;
    const std::string good = *saveImage(ImageFormat::Bmp, fingerLike(w, h), w, h).bytes;
    std::vector<std::pair<const char *, std::string>> bad;
    {
        // 24 bits per pixel, right width and height, header of 54 bytes.
        std::string b = good.substr(0, 54);
        const std::uint32_t size = 54 + w * h * 3;
        std::memcpy(b.data() + 2, &size, 4);
        b[10] = 54; b[11] = 0; b[12] = 0;
        b[28] = 24;
        b += std::string(static_cast<std::size_t>(w * h * 3), '\x40');
        bad.emplace_back("24-bit", b);
    }
    bad.emplace_back("another model's size", *saveImage(ImageFormat::Bmp, fingerLike(260, 300), 260, 300).bytes);
    bad.emplace_back("stored size wrong", std::string(good).replace(2, 1, "\x01"));
    bad.emplace_back("not BM", std::string(good).replace(0, 2, "MB"));
    bad.emplace_back("truncated", good.substr(0, good.size() - 1));
    bad.emplace_back("trailing byte", good + "x");
    bad.emplace_back("header only", good.substr(0, 1078));
    for (const auto &[name, bytes] : bad) {
        auto r = loadImage(ImageFormat::Bmp, bytes, w, h);
        EXPECT_FALSE(r.pixels) << name;
        EXPECT_EQ(r.failure, "") << name;
    }
}

TEST(ImageFiles, WsqSavesAtTheRatioAndOpensAgain)
{
    const int w = 260, h = 300;
    const auto px = fingerLike(w, h);
    auto saved = saveImage(ImageFormat::Wsq, px, w, h);
    ASSERT_TRUE(saved.bytes) << saved.failure;
    EXPECT_LT(saved.bytes->size(), px.size() / 3);
    auto loaded = loadImage(ImageFormat::Wsq, saved.bytes, w, h);
    ASSERT_TRUE(loaded.pixels) << loaded.failure;
    ASSERT_EQ(loaded.pixels->size(), px.size());
    double err = 0;
    for (std::size_t i = 0; i < px.size(); ++i)
        err += std::abs(int((*loaded.pixels)[i]) - int(px[i]));
    EXPECT_LT(err / static_cast<double>(px.size()), 12.0);

    // Decoding to another size than the model's: refused with its reason.
    auto other = loadImage(ImageFormat::Wsq, saved.bytes, 248, 292);
    EXPECT_FALSE(other.pixels);
    EXPECT_EQ(other.failure, "This image is 260x300 pixels, not 248x292. (Not Support!!!)");
    // Not WSQ at all.
    EXPECT_EQ(loadImage(ImageFormat::Wsq, std::string("\xFF\xA0garbage", 9), w, h).failure, "Error!!!");
    EXPECT_EQ(loadImage(ImageFormat::Wsq, saved.bytes->substr(0, saved.bytes->size() / 2), w, h).failure, "Error!!!");
}
