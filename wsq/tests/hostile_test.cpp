// Files that are broken, truncated or made up: each gives a decoding error
// with a reason, never a crash, a hang or a huge allocation.
#include <gtest/gtest.h>

#include <wsq/wsq.h>

#include <suite/fileio.h>

#include <filesystem>

#include "format.h"
#include "test_images.h"

using namespace wsq::detail;

namespace {

std::string validFile()
{
    static const std::string bytes = *wsq::encode(wsqtest::ridges(37, 29), wsq::byBitRate(2.0));
    return bytes;
}

// Segments of a small valid file, to be put together with changes.
struct Parts {
    std::string soi, filters, quant, frame, tail;   // tail: Huffman tables, blocks, EOI
};

Parts partsOf(const std::string &f)
{
    // The encoder writes SOI, a NIST comment, DTT, DQT, SOF, DHT, SOB...
    Parts p;
    std::size_t pos = 2;
    p.soi = f.substr(0, 2);
    auto segment = [&](std::uint16_t marker) {
        EXPECT_EQ((std::uint8_t(f[pos]) << 8) | std::uint8_t(f[pos + 1]), marker);
        const std::size_t len = (std::uint8_t(f[pos + 2]) << 8) | std::uint8_t(f[pos + 3]);
        std::string s = f.substr(pos, len + 2);
        pos += len + 2;
        return s;
    };
    segment(kCOM);
    p.filters = segment(kDTT);
    p.quant = segment(kDQT);
    p.frame = segment(kSOF);
    p.tail = f.substr(pos);
    return p;
}

std::string frameOf(int width, int height)
{
    FrameHeader h;
    h.width = width;
    h.height = height;
    h.mean = 128;
    h.rescale = 1;
    Writer w;
    writeFrame(w, h);
    return w.out;
}

void expectRefused(const std::string &bytes, const std::string &why = {})
{
    std::string error;
    EXPECT_FALSE(wsq::decode(bytes, nullptr, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
    if (!why.empty())
        EXPECT_NE(error.find(why), std::string::npos) << error;
}

TEST(HostileInput, MadeUpFilesAreRefusedWithAReason)
{
    const Parts p = partsOf(validFile());
    const std::string eoi = "\xFF\xA1";
    const struct {
        const char *name;
        std::string bytes;
        const char *why;
    } cases[] = {
        {"empty", "", ""},
        {"one byte", "\xFF", ""},
        {"a JPEG start", std::string("\xFF\xD8\xFF\xE0", 4), "not a WSQ file"},
        {"start and end only", p.soi + eoi, "no frame header"},
        {"no marker after start", p.soi + "abc", "no marker"},
        {"unknown marker", p.soi + std::string("\xFF\xA9\x00\x02", 4) + eoi, "unexpected marker"},
        {"segment longer than the file", p.soi + std::string("\xFF\xA8\x10\x00", 4) + "x", "longer than the file"},
        {"zero-length segment", p.soi + std::string("\xFF\xA8\x00\x00", 4), "longer than the file"},
        {"image of no width", p.soi + p.filters + p.quant + frameOf(0, 10) + p.tail, "no size"},
        {"absurd size", p.soi + p.filters + p.quant + frameOf(65535, 65535) + p.tail, "larger than"},
        {"one row over the pixel limit", p.soi + p.filters + p.quant + frameOf(4096, 4097) + p.tail, "larger than"},
        {"second frame", p.soi + p.filters + p.quant + p.frame + p.frame + p.tail, "second frame"},
        {"blocks before the tables", p.soi + p.frame + p.tail, "before the frame header or the tables"},
        {"filters of mixed parity", p.soi + std::string("\xFF\xA4\x00\x04\x09\x06", 6) + eoi, "unusable lengths"},
        {"filters without taps", p.soi + std::string("\xFF\xA4\x00\x04\x00\x00", 6) + eoi, "unusable lengths"},
        {"short quantisation table", p.soi + std::string("\xFF\xA5\x00\x05\x00\x00\x00", 7) + eoi, "wrong length"},
        {"Huffman table with no codes", p.soi + std::string("\xFF\xA6\x00\x13\x00", 5) + std::string(16, '\0') + eoi,
         "impossible number of codes"},
        {"overfull Huffman table", p.soi + std::string("\xFF\xA6\x00\x16\x00\x03", 6) + std::string(15, '\0') + "abc" + eoi,
         "do not fit"},
        {"Huffman table number 9", p.soi + std::string("\xFF\xA6\x00\x14\x09\x01", 6) + std::string(15, '\0') + "a" + eoi,
         "out of range"},
        {"block with an undefined table",
         p.soi + p.filters + p.quant + p.frame + std::string("\xFF\xA3\x00\x03\x05", 5) + eoi, "undefined Huffman table"},
        {"no end marker", validFile().substr(0, validFile().size() - 2), ""},
        {"end before the blocks", p.soi + p.filters + p.quant + p.frame + eoi, "before all blocks"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.bytes, c.why);
    }
}

TEST(HostileInput, QuantisationTableChangedBetweenBlocksIsNotTrusted)
{
    // Bin widths for every subband after the first block: more coefficients
    // than were read. The widths in force at the first block stay in use.
    const std::string f = validFile();
    QuantTable q;
    for (int k = 0; k < kCodedSubbands; ++k) {
        q.q[std::size_t(k)] = 1.0;
        q.z[std::size_t(k)] = 1.2;
    }
    Writer w;
    writeQuant(w, q);
    const std::size_t second = f.find("\xFF\xA3", f.find("\xFF\xA3") + 2);
    ASSERT_NE(second, std::string::npos);
    const std::string changed = f.substr(0, second) + w.out + f.substr(second);
    const auto a = wsq::decode(f), b = wsq::decode(changed);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->pixels, b->pixels);
}

TEST(HostileInput, EveryTruncationFailsCleanly)
{
    const std::string f = validFile();
    ASSERT_TRUE(wsq::decode(f));
    for (std::size_t n = 0; n < f.size(); ++n) {
        std::string error;
        ASSERT_FALSE(wsq::decode(f.substr(0, n), nullptr, &error)) << "prefix of " << n << " bytes";
        ASSERT_FALSE(error.empty());
    }
}

TEST(HostileInput, CorruptCodedDataNeverCrashes)
{
    const std::string f = validFile();
    const std::size_t start = f.find("\xFF\xA3");
    ASSERT_NE(start, std::string::npos);
    int refused = 0;
    for (std::size_t i = start + 5; i + 2 < f.size(); ++i) {
        for (std::uint8_t flip : {0x01, 0x55, 0xFF}) {
            std::string bad = f;
            bad[i] = char(std::uint8_t(bad[i]) ^ flip);
            std::string error;
            const auto img = wsq::decode(bad, nullptr, &error);
            if (img) {
                EXPECT_EQ(img->pixels.size(), 37u * 29u);
            } else {
                EXPECT_FALSE(error.empty());
                ++refused;
            }
        }
    }
    EXPECT_GT(refused, 0);
}

TEST(HostileInput, HeaderReaderRefusesWhatTheDecoderRefuses)
{
    std::string error;
    EXPECT_FALSE(wsq::readInfo("", &error));
    EXPECT_FALSE(wsq::readInfo(std::string("\xFF\xA0\xFF\xA1", 4), &error));
    EXPECT_NE(error.find("no frame header"), std::string::npos);
    const auto info = wsq::readInfo(validFile());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->width, 37);
    EXPECT_EQ(info->height, 29);
}

} // namespace

namespace {

// Inputs that once broke the decoder: each must decode or fail cleanly.
TEST(HostileInput, FormerCrashersFailCleanly)
{
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(WSQ_CRASHERS_DIR)) {
        SCOPED_TRACE(e.path().string());
        const auto bytes = suite::readFile(e.path().string());
        ASSERT_TRUE(bytes);
        std::string error;
        if (!wsq::decode(*bytes, nullptr, &error))
            EXPECT_FALSE(error.empty());
        ++n;
    }
    EXPECT_GT(n, 0);
}

} // namespace
