#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "biopelorin.h"
#include "extract/extract.h"
#include "extract/tests/pgm.h"

using namespace pelorin;

TEST(Extract, BlankImagesGiveZeroAndAnAllZeroRecord)
{
    ASSERT_EQ(AlgoInit(), 1);
    for (int grey : {0, 128, 255}) {
        std::vector<std::uint8_t> image(kImagePixels, std::uint8_t(grey));
        std::vector<std::uint8_t> record(kRecordSize, 0x5A);
        EXPECT_EQ(ExtractFt(image.data(), record.data()), 0) << grey;
        EXPECT_TRUE(std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; }));
    }
}
