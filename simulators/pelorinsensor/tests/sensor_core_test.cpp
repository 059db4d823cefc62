// The substitute sensor's core: finger files, the placement timeline, the
// lighting model and the command checks a host runs into.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensor_core.h"

using namespace pelorinsensor;

namespace {

std::vector<std::uint8_t> pgm(const std::string &header, std::size_t pixels, std::uint8_t value = 7)
{
    std::vector<std::uint8_t> b(header.begin(), header.end());
    b.insert(b.end(), pixels, value);
    return b;
}

std::vector<std::uint8_t> packet(std::uint8_t length, std::uint8_t code,
                                 std::vector<std::uint8_t> payload = {})
{
    std::vector<std::uint8_t> p(64, 0);
    p[0] = length;
    p[1] = code;
    std::copy(payload.begin(), payload.end(), p.begin() + 2);
    return p;
}

const std::uint8_t kPipe0[4] = {0, 0, 0, 0};
const std::uint8_t kPipe1[4] = {1, 0, 0, 0};
const std::uint8_t kPipe2[4] = {2, 0, 0, 0};
const std::vector<std::uint8_t> kFrameRequest =
    packet(9, 0x69, {100, 0, 60, 0, 0xB8, 1, 0x68, 1, 62});

struct Host {
    SensorCore &core;
    bool send(const std::vector<std::uint8_t> &p)
    {
        return core.control(kCtlSendCommand, kPipe0, 4, p.data(), p.size()).ok;
    }
    SensorCore::Reply read(const std::uint8_t *pipe, std::size_t size)
    {
        return core.control(kCtlReadPipe, pipe, 4, nullptr, size);
    }
    bool powerUp() { return send(packet(0, 0x6E)) && send(packet(0, 0x6D)); }
};

} // namespace

TEST(SensorFiles, ReadsPgmAndRawFingers)
{
    const std::vector<std::uint8_t> exact = pgm("P5\n# a comment\n352 288\n255\n", kImageSize, 99);
    FingerImage img = parseFinger(exact);
    ASSERT_EQ(img.size(), std::size_t(kImageSize));
    EXPECT_EQ(img[0], 99);

    // Raw bytes of exactly one image are taken as they are.
    std::vector<std::uint8_t> raw(kImageSize, 42);
    EXPECT_EQ(parseFinger(raw), raw);

    // A larger image is cut around its centre, a smaller one padded with white.
    std::vector<std::uint8_t> big = pgm("P5 356 290 255\n", 356 * 290, 0);
    big[big.size() - 356 * 290 + 1 * 356 + 2] = 200; // row 1, column 2 -> image (0, 0)
    img = parseFinger(big);
    ASSERT_EQ(img.size(), std::size_t(kImageSize));
    EXPECT_EQ(img[0], 200);
    EXPECT_EQ(img[1], 0);
    img = parseFinger(pgm("P5 350 288 15\n", 350 * 288, 15));
    ASSERT_EQ(img.size(), std::size_t(kImageSize));
    EXPECT_EQ(img[0], 255) << "padding";
    EXPECT_EQ(img[1], 255) << "grey 15 of 15 scaled to 255";
}

TEST(SensorFiles, RefusesBrokenFiles)
{
    const std::vector<std::vector<std::uint8_t>> bad = {
        {},
        pgm("P6 352 288 255\n", kImageSize * 3),
        pgm("P5 352 288 255\n", kImageSize - 1),
        pgm("P5 352 288 65535\n", kImageSize * 2),
        pgm("P5 0 288 255\n", 0),
        pgm("P5 352\n", 0),
        pgm("P5 99999999999 1 255\n", 10),
        pgm("P5 352 288 255", 0),
    };
    for (const auto &b : bad) {
        std::string error;
        EXPECT_TRUE(parseFinger(b, &error).empty()) << std::string(b.begin(), b.end()).substr(0, 20);
        EXPECT_FALSE(error.empty());
    }
}

TEST(SensorTimeline, DarkThenEachFingerInTurn)
{
    SensorConfig config; // 5 dark, 40 with a finger
    SensorCore two(config, {FingerImage(kImageSize, 1), FingerImage(kImageSize, 2)});
    config.once = true;
    SensorCore once(config, {FingerImage(kImageSize, 1), FingerImage(kImageSize, 2)});
    config.once = false;
    config.fingerFrames = 0;
    SensorCore stays(config, {});
    struct Case {
        int frame, two, once, stays;
    } cases[] = {
        {1, -1, -1, -1}, {5, -1, -1, -1}, {6, 0, 0, 0},     {45, 0, 0, 0},
        {46, -1, -1, 0}, {51, 1, 1, 0},   {90, 1, 1, 0},    {91, -1, -1, 0},
        {96, 0, -1, 0},  {1000000, 0, -1, 0}, {1000046, 1, -1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(two.fingerAt(c.frame), c.two) << c.frame;
        EXPECT_EQ(once.fingerAt(c.frame), c.once) << c.frame;
        EXPECT_EQ(stays.fingerAt(c.frame), c.stays) << c.frame;
    }
}

TEST(SensorLight, BrightnessFollowsTheExposure)
{
    const FingerImage finger(kImageSize, 200);
    struct Case {
        int exposure, reference, dimming, glow, pixel;
    } cases[] = {
        {100, 100, 1, 0, 200}, {50, 100, 1, 0, 100}, {51, 100, 1, 0, 102}, {0, 100, 1, 0, 0},
        {255, 100, 1, 0, 255}, {100, 100, 8, 0, 25}, {255, 200, 8, 11, 43},
    };
    for (const Case &c : cases) {
        const auto frame = fingerFrame(finger, c.exposure, c.reference, c.dimming, c.glow);
        ASSERT_EQ(frame.size(), std::size_t(kFrameSize));
        EXPECT_EQ(frame[12345], c.pixel) << c.exposure << "/" << c.reference;
    }
    for (auto v : darkFrame(3))
        ASSERT_LE(v, 6);
}

TEST(SensorCommands, RefusesWhatTheSensorWouldNot)
{
    SensorConfig config;
    config.failedCommands[0x67] = 2;
    SensorCore core(config, {});
    Host host{core};

    EXPECT_FALSE(host.send(kFrameRequest)) << "frame while switched off";
    EXPECT_FALSE(host.send(packet(0, 0x6D))) << "last open step while off";
    EXPECT_FALSE(host.send(packet(3, 0x67, {37, 6}))) << "wrong length byte";
    EXPECT_FALSE(host.send(packet(0, 0x70))) << "unknown command";
    EXPECT_FALSE(core.control(kCtlSendCommand, kPipe1, 4, packet(0, 0x6E).data(), 64).ok)
        << "commands go to pipe 0";
    EXPECT_FALSE(core.control(kCtlSendCommand, kPipe0, 4, packet(0, 0x6E).data(), 32).ok)
        << "packets are 64 bytes";
    EXPECT_FALSE(core.control(0x222000, kPipe0, 4, nullptr, 0).ok);
    EXPECT_FALSE(host.read(kPipe1, 62).ok) << "no reply asked for";
    EXPECT_FALSE(host.read(kPipe2, 8192).ok) << "no frame asked for";

    // A failure set for two writes fails two and then lets writes through.
    EXPECT_FALSE(host.send(packet(2, 0x67, {37, 6})));
    EXPECT_FALSE(host.send(packet(2, 0x67, {37, 6})));
    EXPECT_TRUE(host.send(packet(2, 0x67, {37, 6})));
    EXPECT_EQ(core.reg(37), 6);

    EXPECT_TRUE(host.send(packet(0, 0x66)));
    const auto speed = host.read(kPipe1, 62);
    ASSERT_TRUE(speed.ok);
    EXPECT_EQ(speed.data.size(), 62u);
    EXPECT_EQ(speed.data[0], 1);

    ASSERT_TRUE(host.powerUp());
    EXPECT_TRUE(host.send(kFrameRequest));
    EXPECT_EQ(core.framesServed(), 1);
    EXPECT_EQ(core.lastExposure(), 62);
    EXPECT_EQ(host.read(kPipe2, 8192).data.size(), 8192u);
    EXPECT_FALSE(core.control(kCtlReadPipe, kPipe2 + 1, 3, nullptr, 8192).ok) << "pipe index is 4 bytes";
    // A reset drops the rest of the frame.
    EXPECT_TRUE(core.control(kCtlResetPipe, nullptr, 0, nullptr, 0).ok);
    EXPECT_FALSE(host.read(kPipe2, 8192).ok);
    EXPECT_TRUE(host.send(packet(0, 0x6F)));
    EXPECT_FALSE(core.powered());
    EXPECT_FALSE(host.send(kFrameRequest));
}

TEST(SensorCommands, FrameDeliversWhatWasAskedAndConfigured)
{
    SensorConfig config;
    config.frameBytes[2] = 9000;
    config.failedReads.insert(3);
    SensorCore core(config, {});
    Host host{core};
    ASSERT_TRUE(host.powerUp());

    std::size_t total = 0;
    ASSERT_TRUE(host.send(kFrameRequest));
    for (int i = 0; i < 21; ++i)
        total += host.read(kPipe2, 8192).data.size();
    EXPECT_EQ(total, std::size_t(kFrameSize)) << "reads past the end bring nothing";

    ASSERT_TRUE(host.send(kFrameRequest));
    EXPECT_EQ(host.read(kPipe2, 8192).data.size(), 8192u);
    EXPECT_EQ(host.read(kPipe2, 8192).data.size(), 808u);
    EXPECT_TRUE(host.read(kPipe2, 8192).ok);

    ASSERT_TRUE(host.send(kFrameRequest));
    EXPECT_FALSE(host.read(kPipe2, 8192).ok);

    // A smaller window gets just its own bytes.
    ASSERT_TRUE(host.send(packet(9, 0x69, {0, 0, 0, 0, 10, 0, 2, 0, 62})));
    EXPECT_EQ(host.read(kPipe2, 8192).data.size(), 20u);
    EXPECT_FALSE(host.send(packet(9, 0x69, {0, 0, 0, 0, 0xB9, 1, 0x68, 1, 62}))) << "wider than the sensor";
}
