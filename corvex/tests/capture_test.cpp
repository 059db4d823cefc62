// CAPTURE and the capture loop on a fake clock: the block requests and what
// each reply does to the buffer, the status line and the counters; CANCEL,
// STOP, time-outs and checksum faults.
#include "corvex/commands.h"
#include "corvex/operations/capture.h"
#include "corvex/operations/control.h"
#include "corvex/session.h"

#include "recordinghost.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace corvex;

namespace {

using CaptureHost = testsupport::RecordingHost;

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.data = std::move(data);
    return p;
}

Packet blockReply(unsigned n, unsigned last, std::string data) { return reply(cmd::ReadImageBlock, 1, n << 8 | last, std::move(data)); }

struct Fixture {
    CaptureHost host;
    Session session;

    explicit Fixture(std::uint32_t type, std::uint16_t firmware = 0x0110) : session(Settings{type, 1, 9600, Protocol::General}, host, 0)
    {
        session.connectClicked(0);
        feed(reply(cmd::Connect, 1, 3));
        feed(reply(cmd::GetDeviceInfo, 1, type));
        feed(reply(cmd::GetFirmwareVersion, 1, firmware));
        if (findModel(type)->vexa01())
            feed(reply(cmd::SetTime, 1));
        host.writes.clear();
        host.messages.clear();
    }
    void feed(const std::string &bytes) { session.received(0, bytes); }
    void feed(const Packet &p) { feed(encode(p)); }
    template <class A>
    void act(A &&a)
    {
        session.act<CaptureFamily>(0, std::forward<A>(a));
    }
    void capture()
    {
        act([](CaptureFamily &f, Context &c) { f.prepare(c); f.capture(c); });
    }
    CaptureFamily &family() { return *session.family<CaptureFamily>(); }
    std::string sent() const { return host.writes.empty() ? "" : host.writes.back(); }
    const std::string &status() const { return session.view().status; }
    std::string message() const { return host.messages.empty() ? "" : host.messages.back().second; }
};

std::string pattern(std::size_t size, int seed)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 31 + static_cast<std::size_t>(seed)) & 0xFF);
    return s;
}

// The module's whole image for a model as blocks of 3720 bytes.
std::vector<std::string> blocksOf(const std::string &image)
{
    std::vector<std::string> blocks;
    for (std::size_t at = 0; at < image.size(); at += CaptureFamily::kBlockSize)
        blocks.push_back(image.substr(at, CaptureFamily::kBlockSize));
    return blocks;
}

} // namespace

TEST(Capture, ReadsEveryBlockIntoTheBufferWithThePercentage)
{
    struct Case {
        std::uint32_t type;
        std::size_t size;
        unsigned last;
    };
    for (const Case c : {Case{2, 72416, 19}, Case{52, 78000, 20}}) {
        Fixture f(c.type);
        const std::string image = pattern(c.size, static_cast<int>(c.type));
        const auto blocks = blocksOf(image);
        ASSERT_EQ(blocks.size(), c.last + 1);
        f.capture();
        EXPECT_EQ(f.sent(), encode(build::readImageBlock(0)));
        for (unsigned n = 0; n <= c.last; ++n) {
            f.host.writes.clear();
            f.feed(blockReply(n, c.last, blocks[n]));
            if (n < c.last) {
                EXPECT_EQ(f.sent(), encode(build::readImageBlock(n + 1))) << n;
                EXPECT_EQ(f.status(), "Receiving the image data... (" + std::to_string(n * 100 / c.last) + " %)");
            }
        }
        EXPECT_TRUE(f.host.writes.empty());   // firmware below the quality query
        EXPECT_EQ(f.status(), "Receiving the image... Complete.");
        EXPECT_EQ(std::string(f.session.image().begin(), f.session.image().end()), image);
        EXPECT_TRUE(f.host.messages.empty());
    }
}

TEST(Capture, CompletionAsksForTheQualityOnFirmwareThatHasIt)
{
    Fixture f(3, 0x0120);
    f.capture();
    f.feed(blockReply(0, 0, pattern(100, 1)));   // last block 0: complete at once
    EXPECT_EQ(f.sent(), encode(build::getImageQuality()));
    f.feed(reply(cmd::GetImageQuality, 1, 77));
    EXPECT_EQ(f.status(), "Image Quality = 77");
}

TEST(Capture, ABlockPastTheBufferWritesOnlyWhatFits)
{
    Fixture f(2);   // 72416 bytes: block 19 holds 1736
    f.capture();
    f.feed(blockReply(19, 19, std::string(3720, '\x11')));
    const auto &img = f.session.image();
    ASSERT_EQ(img.size(), 72416u);
    EXPECT_EQ(img[19 * 3720 - 1], 255);
    EXPECT_EQ(img[19 * 3720], 0x11);
    EXPECT_EQ(img.back(), 0x11);
    // A block number beyond the buffer writes nothing.
    Fixture g(2);
    g.capture();
    g.feed(blockReply(40, 40, std::string(3720, '\x22')));
    EXPECT_EQ(std::count(g.session.image().begin(), g.session.image().end(), 255), 72416);
}

TEST(Capture, FailureCodesOfASingleCapture)
{
    struct Case {
        std::uint32_t code;
        const char *text;
    };
    for (const Case c : {Case{7, "Capture Time Out!!!"}, Case{13, "To capture image was canceled."}, Case{2, "Failed!!!"}}) {
        Fixture f(3);
        f.capture();
        f.host.writes.clear();
        f.feed(reply(cmd::ReadImageBlock, c.code));
        EXPECT_EQ(f.message(), c.text) << c.code;
        EXPECT_EQ(f.host.messages.back().first, MessageKind::Failure);
        EXPECT_TRUE(f.host.writes.empty());
        EXPECT_FALSE(f.family().capturing());
    }
}

TEST(Capture, CancelStopsAfterTheNextBlockReply)
{
    Fixture f(3);
    f.capture();
    f.feed(blockReply(0, 19, pattern(3720, 2)));
    f.session.act<ControlFamily>(0, [](ControlFamily &c, Context &ctx) { c.cancel(ctx); });
    EXPECT_EQ(f.sent(), encode(build::cancel()));
    f.host.writes.clear();
    f.feed(blockReply(1, 19, pattern(3720, 3)));
    EXPECT_EQ(f.message(), "To capture image was canceled.");
    EXPECT_TRUE(f.host.writes.empty());
    EXPECT_FALSE(f.session.family<ControlFamily>()->captureCancel());
    // The flag is spent: the next capture runs to its end.
    f.capture();
    f.feed(blockReply(0, 0, "x"));
    EXPECT_EQ(f.status(), "Receiving the image... Complete.");
}

TEST(ContinuousCapture, CountsSuccessesAndFailuresAndGoesOn)
{
    Fixture f(4);
    f.act([](CaptureFamily &c, Context &ctx) { c.startStop(ctx); });
    EXPECT_TRUE(f.host.writes.empty());   // START needs the box ticked
    f.act([](CaptureFamily &c, Context &ctx) { c.setContinuousTicked(ctx, true); c.startStop(ctx); });
    EXPECT_TRUE(f.family().looping());
    EXPECT_STREQ(f.family().startCaption(), "STOP");
    EXPECT_EQ(f.status(), "Put your fingertip on the reader...");
    EXPECT_EQ(f.sent(), encode(build::readImageBlock(0)));
    EXPECT_TRUE(f.host.messages.empty());

    // A complete image: Success, the buffer blanked, the next capture at once.
    f.host.writes.clear();
    f.feed(blockReply(0, 1, std::string(3720, '\0')));
    f.feed(blockReply(1, 1, std::string(100, '\0')));
    EXPECT_EQ(f.family().successes(), 1);
    EXPECT_EQ(f.host.writes.back(), encode(build::readImageBlock(0)));
    EXPECT_EQ(std::count(f.session.image().begin(), f.session.image().end(), 255), 72416);

    // A time-out: one failure and on.
    f.host.writes.clear();
    f.feed(reply(cmd::ReadImageBlock, 7));
    EXPECT_EQ(f.family().failures(), 1);
    EXPECT_EQ(f.status(), "To capture image was failed. (Not in time)");
    EXPECT_EQ(f.sent(), encode(build::readImageBlock(0)));

    // A reply with a bad data sum: one failure, no box, and on.
    f.host.writes.clear();
    std::string bad = encode(blockReply(0, 0, "abc"));
    bad.back() ^= 1;
    f.feed(bad);
    EXPECT_EQ(f.family().failures(), 2);
    EXPECT_EQ(f.sent(), encode(build::readImageBlock(0)));
    // The module saw a bad sum in our command: likewise.
    f.host.writes.clear();
    Packet rejected = reply(cmd::ReadImageBlock, 0);
    rejected.errCode = kErrChecksum;
    f.feed(rejected);
    EXPECT_EQ(f.family().failures(), 3);
    EXPECT_EQ(f.sent(), encode(build::readImageBlock(0)));
    EXPECT_TRUE(f.host.messages.empty());
    EXPECT_EQ(f.family().successes(), 1);

    // STOP: the next image reply is ignored and nothing more is asked.
    f.act([](CaptureFamily &c, Context &ctx) { c.startStop(ctx); });
    EXPECT_STREQ(f.family().startCaption(), "START");
    EXPECT_EQ(f.status(), "Stop! Continuous Capture...");
    f.host.writes.clear();
    f.feed(blockReply(0, 0, "zz"));
    EXPECT_TRUE(f.host.writes.empty());
    EXPECT_EQ(f.family().successes(), 1);
    EXPECT_EQ(f.session.image()[0], 255);
    EXPECT_EQ(f.status(), "Stop! Continuous Capture...");
}

TEST(ContinuousCapture, ADamagedReplyOfAnotherCommandLeavesTheLoopAlone)
{
    Fixture f(3);
    f.act([](CaptureFamily &c, Context &ctx) { c.setContinuousTicked(ctx, true); c.startStop(ctx); });
    f.host.writes.clear();
    std::string bad = encode(reply(cmd::GetFirmwareVersion, 1, 0, "xyz"));
    bad.back() ^= 1;
    f.feed(bad);
    EXPECT_EQ(f.family().failures(), 0);
    EXPECT_TRUE(f.host.writes.empty());
    EXPECT_EQ(f.message(), "Data checksum error occurred.");
}

TEST(ContinuousCapture, OutsideTheLoopAChecksumErrorShowsTheWarning)
{
    Fixture f(3);
    f.capture();
    std::string bad = encode(blockReply(0, 0, "abc"));
    bad.back() ^= 1;
    f.feed(bad);
    EXPECT_EQ(f.message(), "Data checksum error occurred.");
    EXPECT_FALSE(f.family().capturing());
}

TEST(ContinuousCapture, DisconnectEndsTheLoop)
{
    Fixture f(3);
    f.act([](CaptureFamily &c, Context &ctx) { c.setContinuousTicked(ctx, true); c.startStop(ctx); });
    f.session.connectClicked(0);   // DISCONNECT
    EXPECT_FALSE(f.family().looping());
    EXPECT_FALSE(f.family().capturing());
}
