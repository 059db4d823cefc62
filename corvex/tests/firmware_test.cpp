// Firmware update on a fake clock: the blocks on the wire byte for byte,
// the progress window's texts and CANCEL, resends, every outcome, and the
// files refused before anything is sent.
#include "corvex/commands.h"
#include "corvex/operations/firmware.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include "recordinghost.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

using Host = testsupport::RecordingHost;

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0, std::uint32_t err = 0)
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.errCode = err;
    return p;
}

// A firmware image whose every byte tells where it came from.
std::string image(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

// Block n as it must leave, built here field by field rather than with the
// tool's builder.
std::string expectedBlock(const std::string &file, std::uint32_t n)
{
    const auto size = static_cast<std::uint32_t>(file.size());
    const std::uint32_t last = (size - 1) / 3072;
    std::string data{static_cast<char>(size >> 24), static_cast<char>(size >> 16), static_cast<char>(size >> 8),
                     static_cast<char>(size)};
    data += file.substr(std::size_t{n} * 3072, 3072);
    data.resize(3076, '\0');
    Packet p;
    p.command = 100;
    p.param1 = 0;
    p.param2 = n * 256 + last;
    p.data = data;
    std::string wire = encode(p);
    EXPECT_EQ(wire.size(), 25u + 3076u + 4u);
    return wire;
}

struct Fixture {
    Micros now = 0;
    Host host;
    Session session{Settings{3, 1, 115200, Protocol::General}, host, 0};

    Fixture()
    {
        session.connectClicked(now);
        feed(reply(cmd::Connect, 1, 0));
        feed(reply(cmd::GetDeviceInfo, 1, 3));
        feed(reply(cmd::GetFirmwareVersion, 1, 0x0120));
        EXPECT_EQ(session.view().link, LinkState::Connected);
        host.writes.clear();
        host.messages.clear();
    }
    FirmwareFamily &fw() { return *session.family<FirmwareFamily>(); }
    bool start(const std::string &bytes)
    {
        bool ok = false;
        session.act<FirmwareFamily>(now, [&](FirmwareFamily &f, Context &c) { ok = f.start(c, bytes); });
        return ok;
    }
    void feed(const Packet &p) { session.received(now, encode(p)); }
    void ack(std::uint32_t block) { feed(reply(cmd::FirmwareBlock, 1, block * 256 + fw().lastBlock())); }
    void answer(bool quit)
    {
        session.act<FirmwareFamily>(now, [&](FirmwareFamily &f, Context &c) { f.answerQuit(c, quit); });
    }
    std::string lastMessage() const { return host.messages.empty() ? "" : host.messages.back().second; }
};

} // namespace

TEST(FirmwareUpdate, EveryBlockLeavesWholeAndTheLastIsPaddedWithZeros)
{
    struct Case {
        std::size_t size;
        std::uint32_t blocks;
    };
    for (const Case c : {Case{1, 1}, Case{3072, 1}, Case{3073, 2}, Case{2 * 3072 + 5, 3}, Case{4 * 3072, 4}}) {
        SCOPED_TRACE(c.size);
        Fixture f;
        const std::string file = image(c.size);
        ASSERT_TRUE(f.start(file));
        EXPECT_EQ(f.fw().lastBlock(), c.blocks - 1);
        bool cautionSeen = false;
        for (std::uint32_t n = 0; n < c.blocks; ++n) {
            ASSERT_EQ(f.host.writes.size(), n + 1);
            EXPECT_EQ(f.host.writes[n], expectedBlock(file, n)) << "block " << n;
            EXPECT_TRUE(f.fw().progress().shown);
            // Only while the last block is on its way is the window's
            // CANCEL off and the caution shown.
            const bool last = n + 1 == c.blocks;
            EXPECT_EQ(f.fw().progress().cancelEnabled, !last);
            EXPECT_EQ(f.fw().progress().text, last ? FirmwareFamily::kCaution : FirmwareFamily::kWarning);
            cautionSeen |= last && n > 0;
            EXPECT_TRUE(f.host.messages.empty());
            f.ack(n);
        }
        EXPECT_EQ(f.host.writes.size(), c.blocks);
        EXPECT_FALSE(f.fw().active());
        EXPECT_FALSE(f.fw().progress().open);
        EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Success, std::string("F/W upgrade is complete.")));
        EXPECT_EQ(f.session.view().status, "F/W upgrade is complete.");
        EXPECT_EQ(cautionSeen, c.blocks > 1);
    }
}

TEST(FirmwareUpdate, ProgressRunsFromOneBlockToAll)
{
    Fixture f;
    ASSERT_TRUE(f.start(image(4 * 3072)));
    EXPECT_EQ(f.fw().progress().range, 4);
    EXPECT_EQ(f.fw().progress().position, 1);
    EXPECT_EQ(f.fw().progress().percent(), "25%");
    f.ack(0);
    EXPECT_EQ(f.fw().progress().percent(), "50%");
    f.ack(1);
    f.ack(2);
    EXPECT_EQ(f.fw().progress().percent(), "100%");
}

TEST(FirmwareUpdate, FilesRefusedBeforeAnythingIsSent)
{
    Fixture f;
    EXPECT_FALSE(f.start(""));
    EXPECT_EQ(f.lastMessage(), FirmwareFamily::kEmpty);
    EXPECT_FALSE(f.start(image(256 * 3072 + 1)));
    EXPECT_EQ(f.lastMessage(), FirmwareFamily::kTooLarge);
    EXPECT_TRUE(f.host.writes.empty());
    EXPECT_FALSE(f.fw().active());

    // The largest image block numbers can address: blocks 0 to 255.
    const std::string file = image(256 * 3072);
    ASSERT_TRUE(f.start(file));
    EXPECT_EQ(f.fw().lastBlock(), 255u);
    for (std::uint32_t n = 0; n < 255; ++n)
        f.ack(n);
    EXPECT_EQ(f.host.writes.back(), expectedBlock(file, 255));
    f.ack(255);
    EXPECT_EQ(f.lastMessage(), FirmwareFamily::kComplete);
}

TEST(FirmwareUpdate, ResendsTheSameBlockOnResultCode2AndOnErrCode2)
{
    Fixture f;
    const std::string file = image(3 * 3072 - 1);
    ASSERT_TRUE(f.start(file));
    f.ack(0);
    ASSERT_EQ(f.host.writes.size(), 2u);
    f.feed(reply(cmd::FirmwareBlock, result::Failed, 0));
    f.feed(reply(cmd::FirmwareBlock, 0, 0, kErrChecksum));
    ASSERT_EQ(f.host.writes.size(), 4u);
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(f.host.writes[i], expectedBlock(file, 1));
    EXPECT_TRUE(f.host.messages.empty()) << f.lastMessage();
    // The acknowledgement under its other command code counts the same.
    f.feed(reply(cmd::FirmwareAck, 1, 1 * 256 + 2));
    EXPECT_EQ(f.host.writes.back(), expectedBlock(file, 2));
    // Codes without a meaning here are ignored.
    f.feed(reply(cmd::FirmwareBlock, result::Idle, 0));
    EXPECT_EQ(f.host.writes.size(), 5u);
    EXPECT_TRUE(f.fw().active());
}

TEST(FirmwareUpdate, EndingResults)
{
    struct Case {
        std::uint32_t result;
        const char *text;
    };
    for (const Case c : {Case{result::InvalidParameter, "Invalid Parameter!!!"},
                         Case{result::Canceled, "F/W upgrade was canceled."}}) {
        Fixture f;
        ASSERT_TRUE(f.start(image(5000)));
        f.feed(reply(cmd::FirmwareBlock, c.result, 0));
        EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Failure, std::string(c.text)));
        EXPECT_FALSE(f.fw().active());
        EXPECT_FALSE(f.fw().progress().open);
        // Later acknowledgements send nothing.
        f.ack(0);
        EXPECT_EQ(f.host.writes.size(), 1u);
    }
}

TEST(FirmwareUpdate, ClosingTheWindowAsksAtTheNextReply)
{
    Fixture f;
    const std::string file = image(3 * 3072);
    ASSERT_TRUE(f.start(file));
    EXPECT_TRUE(f.fw().closeWindow());
    EXPECT_FALSE(f.fw().progress().shown);
    EXPECT_TRUE(f.fw().progress().open);
    f.ack(0);
    EXPECT_TRUE(f.fw().questionPending());
    EXPECT_EQ(f.host.writes.size(), 1u);

    // No: the window is back and the held acknowledgement goes on.
    f.answer(false);
    EXPECT_TRUE(f.fw().progress().shown);
    ASSERT_EQ(f.host.writes.size(), 2u);
    EXPECT_EQ(f.host.writes[1], expectedBlock(file, 1));

    // Yes: nothing more is sent.
    EXPECT_TRUE(f.fw().closeWindow());
    f.ack(1);
    f.answer(true);
    EXPECT_FALSE(f.fw().active());
    EXPECT_FALSE(f.fw().progress().open);
    EXPECT_EQ(f.host.writes.size(), 2u);
    f.ack(1);
    EXPECT_EQ(f.host.writes.size(), 2u);
}

TEST(FirmwareUpdate, TheLastBlockCannotBeCancelled)
{
    Fixture f;
    ASSERT_TRUE(f.start(image(3073)));
    f.ack(0);
    EXPECT_FALSE(f.fw().closeWindow());
    EXPECT_TRUE(f.fw().progress().shown);
    f.ack(1);
    EXPECT_FALSE(f.fw().questionPending());
    EXPECT_EQ(f.lastMessage(), FirmwareFamily::kComplete);
}

TEST(FirmwareUpdate, StrayAcknowledgementsAndALostLink)
{
    Fixture f;
    const std::string file = image(4 * 3072);
    ASSERT_TRUE(f.start(file));
    // An acknowledgement of a block not yet sent would skip blocks.
    f.ack(2);
    f.ack(255);
    EXPECT_EQ(f.host.writes.size(), 1u);
    f.ack(0);
    f.ack(1);
    // An old acknowledgement brings its next block again.
    f.ack(0);
    EXPECT_EQ(f.host.writes.back(), expectedBlock(file, 1));
    // A second start while one runs is ignored.
    EXPECT_FALSE(f.start(image(10)));

    f.session.connectClicked(f.now);   // DISCONNECT
    EXPECT_FALSE(f.fw().active());
    EXPECT_FALSE(f.fw().progress().open);
    EXPECT_EQ(f.lastMessage(), FirmwareFamily::kCanceled);
}
