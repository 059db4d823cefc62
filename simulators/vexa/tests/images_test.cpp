// The module's capture: waiting for the finger, the image cut to the
// model's geometry and read back in blocks, time-outs, cancel, and the
// checksum faults on image blocks.
#include "module.h"

#include "corvex/parser.h"

#include <suite/fileio.h>

#include <gtest/gtest.h>

using namespace corvex;
using namespace vexasim;

namespace {

struct Replies : ParserListener {
    std::vector<Packet> general;
    int dataErrors = 0;
    void generalPacket(const Packet &p) override { general.push_back(p); }
    void miniPacket(const MiniPacket &) override {}
    void checksumError(ChecksumError k, const Packet &, bool) override { dataErrors += k == ChecksumError::Data; }
};

Replies parse(const std::vector<Emission> &out)
{
    PacketParser parser;
    Replies r;
    for (const auto &e : out)
        parser.feed(e.bytes, r);
    return r;
}

class NoFinger final : public ImageProvider {
public:
    std::optional<suite::GreyImage> finger() override
    {
        if (placedAt-- > 0)
            return std::nullopt;
        return suite::GreyImage{2, 2, {1, 2, 3, 4}};
    }
    int placedAt = 1000;   // polls before the finger arrives
};

constexpr Micros ms = 1000;

} // namespace

TEST(ModuleCapture, WaitsForTheFingerThenServesTheImageInBlocks)
{
    struct Case {
        std::uint32_t type;
        std::size_t size;
        std::uint32_t last;
    };
    for (const Case c : {Case{3, 72416, 19}, Case{0x3040, 78000, 20}}) {
        Module m({c.type, 115200, 0x0120, 0, 2000}, {});
        suite::GreyImage big{400, 400, std::vector<std::uint8_t>(160000)};
        for (std::size_t i = 0; i < big.pixels.size(); ++i)
            big.pixels[i] = static_cast<std::uint8_t>(i % 251);
        m.setImages(std::make_shared<FixedFinger>(big), CaptureConfig{300 * ms, 10000 * ms});
        EXPECT_TRUE(m.receive(encode(build::readImageBlock(0)), 115200, 1000 * ms).empty());
        EXPECT_EQ(m.nextDeadline(), 1300 * ms);
        EXPECT_TRUE(m.tick(1300 * ms - 1).empty());
        std::string image;
        auto r = parse(m.tick(1300 * ms));
        for (std::uint32_t n = 0;; ++n) {
            ASSERT_EQ(r.general.size(), 1u) << n;
            const Packet &p = r.general[0];
            EXPECT_EQ(p.command, cmd::ReadImageBlock);
            EXPECT_EQ(p.param1, 1u);
            EXPECT_EQ(p.param2, n << 8 | c.last);
            image += p.data;
            if (n == c.last)
                break;
            EXPECT_EQ(p.data.size(), 3720u);
            r = parse(m.receive(encode(build::readImageBlock(n + 1)), 115200, 1400 * ms));
        }
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(std::string(m.capture().lastImage().begin(), m.capture().lastImage().end()), image);
        const suite::GreyImage fitted = suite::fitCentred(big, static_cast<int>(c.size / (c.size == 72416 ? 292 : 300)),
                                                          c.size == 72416 ? 292 : 300);
        EXPECT_EQ(std::string(fitted.pixels.begin(), fitted.pixels.end()), image);
        // Past the last block, or before any image: invalid parameter.
        r = parse(m.receive(encode(build::readImageBlock(c.last + 1)), 115200, 1500 * ms));
        EXPECT_EQ(r.general.at(0).param1, 9u);
    }
}

TEST(ModuleCapture, TimesOutWithoutAFingerAndOnDemand)
{
    Module m({3, 9600, 0x0120, 0, 2000}, {});
    auto finger = std::make_shared<NoFinger>();
    finger->placedAt = 1000;
    m.setImages(finger, CaptureConfig{300 * ms, 2000 * ms, 100 * ms, 0});
    m.receive(encode(build::readImageBlock(0)), 9600, 0);
    Micros now = 0;
    std::vector<Emission> out;
    while (out.empty() && m.nextDeadline()) {
        now = *m.nextDeadline();
        out = m.tick(now);
    }
    EXPECT_EQ(now, 2000 * ms);
    EXPECT_EQ(parse(out).general.at(0).param1, 7u);
    EXPECT_FALSE(m.nextDeadline());

    // Told to miss one capture: the time-out comes although a finger is there,
    // and the next capture succeeds.
    Module t({3, 9600, 0x0120, 0, 2000}, {});
    t.setImages(std::make_shared<SyntheticFinger>(), CaptureConfig{300 * ms, 2000 * ms, 100 * ms, 1});
    t.receive(encode(build::readImageBlock(0)), 9600, 0);
    EXPECT_TRUE(t.tick(300 * ms).empty());
    EXPECT_EQ(t.nextDeadline(), 2000 * ms);
    EXPECT_EQ(parse(t.tick(2000 * ms)).general.at(0).param1, 7u);
    t.receive(encode(build::readImageBlock(0)), 9600, 3000 * ms);
    EXPECT_EQ(parse(t.tick(3300 * ms)).general.at(0).param1, 1u);
}

TEST(ModuleCapture, CancelEndsTheWaitAndIsIdleOtherwise)
{
    Module m({4, 9600, 0x0120, 0, 2000}, {});
    m.receive(encode(build::readImageBlock(0)), 9600, 0);
    auto r = parse(m.receive(encode(build::status()), 9600, 10 * ms));
    EXPECT_EQ(r.general.at(0).param2, 1u);   // busy
    r = parse(m.receive(encode(build::cancel()), 9600, 20 * ms));
    ASSERT_EQ(r.general.size(), 2u);
    EXPECT_EQ(r.general[0].command, cmd::ReadImageBlock);
    EXPECT_EQ(r.general[0].param1, 13u);
    EXPECT_EQ(r.general[1].command, cmd::Cancel);
    EXPECT_EQ(r.general[1].param1, 1u);
    EXPECT_FALSE(m.nextDeadline());
    r = parse(m.receive(encode(build::cancel()), 9600, 30 * ms));
    EXPECT_EQ(r.general.at(0).param1, 16u);
}

TEST(ModuleCapture, DataChecksumFaultHitsAnImageBlock)
{
    Faults faults;
    faults.badData = 1;
    Module m({3, 9600, 0x0120, 0, 2000}, faults);
    m.receive(encode(build::connect()), 9600, 0);
    m.receive(encode(build::readImageBlock(0)), 9600, 0);
    auto r = parse(m.tick(*m.nextDeadline()));
    EXPECT_EQ(r.dataErrors, 1);
    EXPECT_TRUE(r.general.empty());
    m.receive(encode(build::readImageBlock(0)), 9600, 1000 * ms);
    r = parse(m.tick(*m.nextDeadline()));
    EXPECT_EQ(r.dataErrors, 0);
    EXPECT_EQ(r.general.size(), 1u);
}

TEST(ModuleCapture, ThePlacedFingerIsWhatTheSensorSees)
{
    auto pgm = suite::readFile(std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/101_1.pgm");
    ASSERT_TRUE(pgm);
    Module m({52, 9600, 0x0155, 0, 2000}, {});
    std::string error;
    m.placeFinger(*pgm, &error);
    ASSERT_TRUE(error.empty()) << error;
    m.receive(encode(build::readImageBlock(0)), 9600, 0);
    ASSERT_FALSE(parse(m.tick(*m.nextDeadline())).general.empty());
    const suite::GreyImage expected = suite::fitCentred(*suite::parsePgm(*pgm), 260, 300);
    EXPECT_EQ(m.capture().lastImage(), expected.pixels);

    // Lifted: the capture waits until the module's time-out.
    m.liftFinger();
    m.receive(encode(build::readImageBlock(0)), 9600, 1000 * ms);
    std::vector<Emission> out;
    Micros now = 0;
    while (out.empty() && m.nextDeadline())
        out = m.tick(now = *m.nextDeadline());
    EXPECT_EQ(now, 11000 * ms);
    EXPECT_EQ(parse(out).general.at(0).param1, 7u);
}
