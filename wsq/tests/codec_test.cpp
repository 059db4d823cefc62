// Encoder and decoder on synthetic images, and the pieces under them: the
// subband tree, the filter bank, Huffman codes and the coded symbols.
#include <gtest/gtest.h>

#include <wsq/wsq.h>

#include <random>

#include "entropy.h"
#include "huffman.h"
#include "test_images.h"
#include "transform.h"

using namespace wsq::detail;

namespace {

const std::vector<std::pair<int, int>> kSizes = {{1, 1},   {1, 7},   {7, 1},   {2, 2},    {3, 5},   {16, 16},
                                                 {31, 33}, {64, 48}, {65, 97}, {248, 292}, {260, 300}, {257, 129}};

TEST(Tree, SubbandsTileTheImageForEverySize)
{
    for (const auto &[w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const Tree t = buildTree(w, h);
        std::vector<int> owner(std::size_t(w) * std::size_t(h), -1);
        for (int k = 0; k < kSubbands; ++k) {
            const Rect &r = t.subbands[std::size_t(k)];
            ASSERT_GE(r.w, 0);
            ASSERT_GE(r.h, 0);
            ASSERT_LE(r.x + r.w, w);
            ASSERT_LE(r.y + r.h, h);
            for (int y = r.y; y < r.y + r.h; ++y)
                for (int x = r.x; x < r.x + r.w; ++x) {
                    int &o = owner[std::size_t(y) * std::size_t(w) + std::size_t(x)];
                    ASSERT_EQ(o, -1) << "subbands " << o << " and " << k << " overlap";
                    o = k;
                }
        }
        for (int o : owner)
            ASSERT_NE(o, -1);
    }
}

TEST(Transform, AnalysisThenSynthesisGivesTheImageBack)
{
    std::mt19937 rng(7);
    for (const auto &[w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        std::vector<float> img(std::size_t(w) * std::size_t(h));
        for (auto &v : img)
            v = float(int(rng() % 256) - 128);
        auto work = img;
        const Tree t = buildTree(w, h);
        analyse(work, w, t, standardFilters());
        synthesise(work, w, t, standardFilters());
        for (std::size_t i = 0; i < img.size(); ++i)
            ASSERT_NEAR(work[i], img[i], 0.01) << "at " << i;
    }
}

TEST(Codec, RoundTripsEverySizeTheFormatAllows)
{
    for (const auto &[w, h] : kSizes) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const auto img = wsqtest::ridges(w, h);
        for (const auto &params : {wsq::byBitRate(0.75), wsq::byBitRate(2.25), wsq::byQuality(1.0)}) {
            std::string error;
            const auto bytes = wsq::encode(img, params, &error);
            ASSERT_TRUE(bytes) << error;
            const auto back = wsq::decode(*bytes, nullptr, &error);
            ASSERT_TRUE(back) << error;
            EXPECT_EQ(back->width, w);
            EXPECT_EQ(back->height, h);
            // Small images keep their detail too: their tiny subbands are
            // still measured and coded.
            if (w >= 8 && h >= 8)
                EXPECT_GT(wsqtest::psnr(img, *back), 30.0);
        }
    }
}

TEST(Codec, LargerQKeepsMoreDetail)
{
    const auto img = wsqtest::ridges(260, 300);
    std::size_t lastSize = 0;
    double lastPsnr = 0;
    for (double q : {0.02, 0.1, 0.5, 2.0}) {
        const auto bytes = wsq::encode(img, wsq::byQuality(q));
        ASSERT_TRUE(bytes);
        const double p = wsqtest::psnr(img, *wsq::decode(*bytes));
        EXPECT_GT(bytes->size(), lastSize) << "q " << q;
        EXPECT_GT(p, lastPsnr) << "q " << q;
        lastSize = bytes->size();
        lastPsnr = p;
    }
}

TEST(Codec, FlatAndExtremeImages)
{
    for (int value : {0, 128, 255}) {
        suite::GreyImage flat{40, 30, std::vector<std::uint8_t>(1200, std::uint8_t(value))};
        const auto bytes = wsq::encode(flat, wsq::byBitRate(0.75));
        ASSERT_TRUE(bytes);
        const auto back = wsq::decode(*bytes);
        ASSERT_TRUE(back);
        EXPECT_EQ(back->pixels, flat.pixels) << "value " << value;
    }
    // Noise at a fine q gives indices that need the long escapes.
    suite::GreyImage noise{128, 128, {}};
    std::mt19937 rng(3);
    for (int i = 0; i < 128 * 128; ++i)
        noise.pixels.push_back(std::uint8_t(rng() & 0xFF));
    const auto bytes = wsq::encode(noise, wsq::byQuality(100.0));
    ASSERT_TRUE(bytes);
    ASSERT_TRUE(wsq::decode(*bytes));
}

TEST(Codec, RefusesImagesItCannotCarry)
{
    std::string error;
    EXPECT_FALSE(wsq::encode(suite::GreyImage{0, 5, {}}, wsq::byBitRate(1), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(wsq::encode(suite::GreyImage{70000, 1, std::vector<std::uint8_t>(70000)}, wsq::byBitRate(1), &error));
    EXPECT_FALSE(wsq::encode(suite::GreyImage{4097, 4096, std::vector<std::uint8_t>(4097 * 4096)}, wsq::byBitRate(1), &error));
    EXPECT_FALSE(wsq::encode(suite::GreyImage{4, 4, std::vector<std::uint8_t>(15)}, wsq::byBitRate(1), &error));
    EXPECT_FALSE(wsq::encode(wsqtest::ridges(8, 8), wsq::byBitRate(0), &error));
    EXPECT_FALSE(wsq::encode(wsqtest::ridges(8, 8), wsq::byQuality(-1), &error));
}

TEST(Codec, CommentsAndResolutionTravelWithTheFile)
{
    auto params = wsq::byBitRate(1.0);
    params.ppi = 1000;
    params.comments = {"first", "two\nlines"};
    const auto bytes = wsq::encode(wsqtest::ridges(60, 50), params);
    ASSERT_TRUE(bytes);
    wsq::Info info;
    ASSERT_TRUE(wsq::decode(*bytes, &info));
    EXPECT_EQ(info.width, 60);
    EXPECT_EQ(info.height, 50);
    EXPECT_EQ(info.ppi, 1000);
    ASSERT_EQ(info.comments.size(), 3u);
    EXPECT_EQ(info.comments[0].rfind("NIST_COM ", 0), 0u);
    EXPECT_NE(info.comments[0].find("PIX_WIDTH 60\n"), std::string::npos);
    EXPECT_EQ(info.comments[1], "first");
    EXPECT_EQ(info.comments[2], "two\nlines");
    const auto header = wsq::readInfo(*bytes);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->comments, info.comments);
    EXPECT_EQ(header->lowpassTaps, 9);
    EXPECT_EQ(header->highpassTaps, 7);

    params.ppi = 0;
    params.comments.clear();
    const auto bare = wsq::readInfo(*wsq::encode(wsqtest::ridges(60, 50), params));
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->ppi, -1);
    EXPECT_TRUE(bare->comments.empty());
}

TEST(RatioLoop, StartsAtQ01AndScalesQByRatioOverTarget)
{
    const auto img = wsqtest::ridges(248, 292, 5);
    const auto first = wsq::encode(img, wsq::byQuality(0.1));
    ASSERT_TRUE(first);
    const double ratio1 = wsq::compressionRatio(248, 292, first->size());
    EXPECT_DOUBLE_EQ(ratio1, 248.0 * 292.0 / (double(first->size()) + 728.0));

    const auto one = wsq::encodeForRatio(img, 5.0, 500, 1);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->rounds, 1);
    EXPECT_DOUBLE_EQ(one->q, 0.1);
    EXPECT_EQ(one->bytes, *first);

    const auto two = wsq::encodeForRatio(img, 5.0, 500, 2);
    ASSERT_TRUE(two);
    if (!one->reached)
        EXPECT_DOUBLE_EQ(two->q, 0.1 * ratio1 / 5.0);

    const auto full = wsq::encodeForRatio(img);
    ASSERT_TRUE(full);
    EXPECT_LE(full->rounds, wsq::kMaxRatioRounds);
    EXPECT_TRUE(full->reached);
    EXPECT_GE(full->ratio, 5.0);
    EXPECT_LT(full->ratio, 6.0);
    EXPECT_TRUE(wsq::decode(full->bytes));
}

TEST(Huffman, BuiltCodesAvoidAllOnesAndStayWithinSixteenBits)
{
    std::array<std::uint32_t, 256> freq{};
    // Fibonacci-like frequencies push plain Huffman codes past 16 bits.
    std::uint32_t a = 1, b = 1;
    for (int s = 0; s < 40; ++s) {
        freq[std::size_t(s)] = a;
        const std::uint32_t c = a + b;
        a = b;
        b = std::min<std::uint32_t>(c, 1u << 30);
    }
    for (const auto &f : {freq, std::array<std::uint32_t, 256>{{5}}}) {
        const HuffmanCode code = buildCode(f);
        int used = 0;
        for (int s = 0; s < 256; ++s) {
            if (!f[std::size_t(s)])
                continue;
            ++used;
            const int len = code.length[std::size_t(s)];
            ASSERT_GE(len, 1);
            ASSERT_LE(len, 16);
            EXPECT_NE(code.code[std::size_t(s)], (1u << len) - 1) << "symbol " << s;
        }
        int counted = 0;
        for (auto c : code.spec.counts)
            counted += c;
        EXPECT_EQ(counted, used);
        HuffmanDecoder dec;
        EXPECT_TRUE(dec.build(code.spec, nullptr));
    }
}

TEST(Huffman, DecoderAcceptsTheAllOnesCodeAndRefusesOverfullTables)
{
    // Lengths 1, 2, 3, 3: codes 0, 10, 110, 111 (all ones).
    HuffmanSpec spec;
    spec.counts = {1, 1, 2};
    spec.values = {7, 8, 9, 10};
    HuffmanDecoder dec;
    ASSERT_TRUE(dec.build(spec, nullptr));
    const std::vector<std::uint8_t> data = {0b11101101, 0b00000000};   // 111 0 110 10
    const std::vector<std::size_t> ends = {data.size()};
    BitReader in(data, ends);
    EXPECT_EQ(dec.decode(in), 10);
    EXPECT_EQ(dec.decode(in), 7);
    EXPECT_EQ(dec.decode(in), 9);
    EXPECT_EQ(dec.decode(in), 8);

    std::string error;
    HuffmanSpec overfull;
    overfull.counts = {3};
    overfull.values = {1, 2, 3};
    EXPECT_FALSE(dec.build(overfull, &error));
    EXPECT_FALSE(error.empty());
    HuffmanSpec empty;
    EXPECT_FALSE(dec.build(empty, &error));
}

TEST(Symbols, EveryRunAndEscapeRoundTripsThroughStuffedData)
{
    std::vector<std::int32_t> v;
    for (int run : {1, 100, 101, 255, 256, 65535, 65536, 200000}) {
        v.insert(v.end(), std::size_t(run), 0);
        v.push_back(run % 2 ? 3 : -3);
    }
    for (int x : {74, -73, 75, -74, 255, -255, 256, -256, 65535, -65535, 1, -1})
        v.push_back(x);
    v.insert(v.end(), 300, 0);   // ends on a run
    const SymbolStream s = toSymbols(v.data(), v.size());
    const HuffmanCode code = buildCode(s.freq);
    std::string coded;
    writeSymbols(coded, s, code);
    for (std::size_t i = 0; i + 1 < coded.size(); ++i)
        if (std::uint8_t(coded[i]) == 0xFF)
            ASSERT_EQ(coded[i + 1], '\0') << "unstuffed 0xFF at " << i;
    coded += "\xFF\xA1";
    std::vector<std::uint8_t> data;
    std::vector<std::size_t> ends;
    const std::size_t end = unstuff(reinterpret_cast<const std::uint8_t *>(coded.data()), coded.size(), 0, data, ends);
    EXPECT_EQ(end, coded.size() - 2);
    HuffmanDecoder dec;
    ASSERT_TRUE(dec.build(code.spec, nullptr));
    BitReader in(data, ends);
    std::vector<std::int32_t> back(v.size(), 99);
    std::string error;
    ASSERT_TRUE(decodeBlock(in, dec, v.size(), back.data(), &error)) << error;
    EXPECT_EQ(back, v);

    // One coefficient more than the data holds is an error, not a wait.
    BitReader again(data, ends);
    std::vector<std::int32_t> more(v.size() + 1);
    EXPECT_FALSE(decodeBlock(again, dec, more.size(), more.data(), &error));
}

TEST(Symbols, RestartMarkersSplitTheDataAtByteBoundaries)
{
    std::vector<std::int32_t> first = {5, 0, 0, -7, 300, 0, 0, 0}, second = {0, 0, 1, -1, 80, 0, 2};
    std::vector<std::int32_t> all = first;
    all.insert(all.end(), second.begin(), second.end());
    // Each interval is coded on its own: a run of zeros ends at the marker.
    const SymbolStream a = toSymbols(first.data(), first.size()), b = toSymbols(second.data(), second.size());
    std::array<std::uint32_t, 256> freq{};
    for (int i = 0; i < 256; ++i)
        freq[std::size_t(i)] = a.freq[std::size_t(i)] + b.freq[std::size_t(i)];
    const HuffmanCode code = buildCode(freq);
    std::string coded;
    writeSymbols(coded, a, code);
    coded += "\xFF\xB0";
    writeSymbols(coded, b, code);
    coded += "\xFF\xA3";
    std::vector<std::uint8_t> data;
    std::vector<std::size_t> ends;
    unstuff(reinterpret_cast<const std::uint8_t *>(coded.data()), coded.size(), 0, data, ends);
    ASSERT_EQ(ends.size(), 2u);
    HuffmanDecoder dec;
    ASSERT_TRUE(dec.build(code.spec, nullptr));
    BitReader in(data, ends);
    std::vector<std::int32_t> back(all.size());
    std::string error;
    ASSERT_TRUE(decodeBlock(in, dec, back.size(), back.data(), &error)) << error;
    EXPECT_EQ(back, all);
}

TEST(Codec, RestartIntervalSegmentIsAccepted)
{
    const auto img = wsqtest::ridges(50, 40);
    const std::string plain = *wsq::encode(img, wsq::byBitRate(1.0));
    const std::string withDrt = plain.substr(0, 2) + std::string("\xFF\xA7\x00\x04\x00\x10", 6) + plain.substr(2);
    const auto a = wsq::decode(plain), b = wsq::decode(withDrt);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels, b->pixels);
}

} // namespace
