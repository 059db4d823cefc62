#include "suite/pgm.h"

#include <gtest/gtest.h>

using suite::GreyImage;

TEST(Pgm, ReadsHeaderWithCommentsAndScalesSmallMaximum)
{
    std::string file = "P5\n# made by hand\n3 # width\n2\n15\n";
    file += std::string("\x00\x0f\x07\x01\x0e\x0f", 6);
    std::string error;
    auto img = suite::parsePgm(file, &error);
    ASSERT_TRUE(img) << error;
    EXPECT_EQ(img->width, 3);
    EXPECT_EQ(img->height, 2);
    EXPECT_EQ(img->pixels, (std::vector<std::uint8_t>{0, 255, 119, 17, 238, 255}));
}

TEST(Pgm, WritesWhatItReads)
{
    GreyImage img{4, 3, {}};
    for (int i = 0; i < 12; ++i)
        img.pixels.push_back(static_cast<std::uint8_t>(i * 20));
    auto back = suite::parsePgm(suite::encodePgm(img));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->width, 4);
    EXPECT_EQ(back->height, 3);
    EXPECT_EQ(back->pixels, img.pixels);
}

TEST(Pgm, RefusesBadFiles)
{
    const std::string cases[] = {
        "",
        "P2\n2 2\n255\n0000",
        "P5\n2 2\n255\n\x01\x02\x03",          // short pixel data
        "P5\n2 2\n256\n\x01\x02\x03\x04",       // 16-bit
        "P5\n0 2\n255\n",                        // empty
        "P5\n99999 99999\n255\n\x01",          // absurd size: refused before allocating
        "P5\n2",                                  // header cut off
        "P5\n2 2\n255",                          // no separator before pixels
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_FALSE(suite::parsePgm(c, &error)) << c;
        EXPECT_FALSE(error.empty());
    }
}

TEST(Pgm, FitCentredCutsAndPads)
{
    GreyImage img{4, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    GreyImage cut = suite::fitCentred(img, 2, 2);
    EXPECT_EQ(cut.pixels, (std::vector<std::uint8_t>{2, 3, 6, 7}));
    GreyImage pad = suite::fitCentred(img, 4, 4, 9);
    EXPECT_EQ(pad.pixels, (std::vector<std::uint8_t>{9, 9, 9, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9}));
}
