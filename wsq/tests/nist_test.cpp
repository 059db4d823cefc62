// The codec against NIST's reference set: decodings of the reference files
// and encodings of the originals.
#include <gtest/gtest.h>

#include <wsq/wsq.h>

#include <suite/fileio.h>

#include "nist_data.h"
#include "test_images.h"

namespace {

const std::string kData = SUITE_DATA_DIR;

struct Reference {
    std::string wsq, decoded;
};

std::vector<Reference> references()
{
    std::vector<Reference> out;
    const std::string dir = wsqbench::nistDir(kData);
    for (const char *rate : {"075", "225"})
        for (const auto &im : wsqbench::nistOriginals(kData))
            out.push_back({dir + "/wsq" + rate + "/" + im.name + ".wsq", dir + "/decoded" + rate + "/" + im.name + ".raw"});
    for (const auto &name : wsqbench::nistOtherTaps(kData))
        out.push_back({dir + "/nonstandard-taps/" + name + ".wsq", dir + "/nonstandard-taps/" + name + ".decoded.raw"});
    return out;
}

TEST(NistReference, EveryReferenceFileDecodesWithinOneGreyLevel)
{
    const auto refs = references();
    if (refs.empty())
        GTEST_SKIP() << "no NIST data under " << kData;
    EXPECT_EQ(refs.size(), 15u);
    std::size_t differing = 0, total = 0;
    for (const auto &r : refs) {
        SCOPED_TRACE(r.wsq);
        const auto bytes = suite::readFile(r.wsq);
        const auto expected = suite::readFile(r.decoded);
        ASSERT_TRUE(bytes && expected);
        std::string error;
        const auto img = wsq::decode(*bytes, nullptr, &error);
        ASSERT_TRUE(img) << error;
        ASSERT_EQ(img->pixels.size(), expected->size());
        int largest = 0;
        for (std::size_t i = 0; i < expected->size(); ++i) {
            const int d = std::abs(int(img->pixels[i]) - int(std::uint8_t((*expected)[i])));
            largest = std::max(largest, d);
            differing += d != 0;
        }
        total += expected->size();
        EXPECT_LE(largest, 1);
    }
    // Rounding differences only: a few pixels in a hundred thousand.
    EXPECT_LT(differing * 10000, total);
    std::printf("%zu of %zu pixels differ by one grey level\n", differing, total);
}

TEST(NistReference, EncodingsMatchReferenceSizeAndBeatItsFidelity)
{
    const auto images = wsqbench::nistOriginals(kData);
    if (images.empty())
        GTEST_SKIP() << "no NIST data under " << kData;
    const std::string dir = wsqbench::nistDir(kData);
    for (const auto &[rate, bitRate] : {std::pair{"075", 0.75}, std::pair{"225", 2.25}}) {
        for (const auto &im : images) {
            SCOPED_TRACE(im.name + " at " + rate);
            const auto raw = suite::readFile(dir + "/input/" + im.name + ".raw");
            const auto nist = suite::readFile(dir + "/wsq" + rate + "/" + im.name + ".wsq");
            const auto nistDecoded = suite::readFile(dir + "/decoded" + rate + "/" + im.name + ".raw");
            ASSERT_TRUE(raw && nist && nistDecoded);
            const suite::GreyImage original{im.width, im.height, std::vector<std::uint8_t>(raw->begin(), raw->end())};
            const suite::GreyImage reference{im.width, im.height,
                                             std::vector<std::uint8_t>(nistDecoded->begin(), nistDecoded->end())};
            const auto ours = wsq::encode(original, wsq::byBitRate(bitRate));
            ASSERT_TRUE(ours);
            const auto back = wsq::decode(*ours);
            ASSERT_TRUE(back);
            EXPECT_NEAR(double(ours->size()), double(nist->size()), 0.05 * double(nist->size()));
            EXPECT_GE(wsqtest::psnr(original, *back), wsqtest::psnr(original, reference));
        }
    }
}

} // namespace
