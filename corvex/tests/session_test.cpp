// The tool's engine on a fake clock: connecting with the speed search, the
// replies that follow a connect, the protocol and model choices, the serial
// settings, checksum reports.
#include "corvex/commands.h"
#include "corvex/operations/connection.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

constexpr Micros ms = kMillisecond;

struct FakeHost : SessionHost {
    struct Open { int com; int baud; Micros at; };
    std::vector<Open> opens;
    std::vector<std::string> writes;
    std::vector<std::pair<MessageKind, std::string>> messages;
    std::vector<Settings> saved;
    int closes = 0;
    bool openFails = false;
    bool rtsFails = false;
    bool modal = false;
    std::vector<bool> rts;
    Micros *clock = nullptr;

    bool openPort(int com, int baud) override
    {
        if (openFails)
            return false;
        opens.push_back({com, baud, *clock});
        return true;
    }
    void closePort() override { ++closes; }
    void write(std::string_view bytes) override { writes.emplace_back(bytes); }
    bool setRts(bool on) override
    {
        if (rtsFails)
            return false;
        rts.push_back(on);
        return true;
    }
    void message(MessageKind k, const std::string &t) override { messages.emplace_back(k, t); }
    bool dialogOpen() const override { return modal; }
    void saveSettings(const Settings &s) override { saved.push_back(s); }
    void viewChanged() override {}
    CivilTime localTime() const override { return {2026, 3, 2, 14, 5, 9}; }
};

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0, std::uint32_t err = 0)
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.errCode = err;
    return p;
}

struct Fixture {
    Micros now = 0;
    FakeHost host;
    Session session;
    std::vector<std::pair<bool, Packet>> traced;

    explicit Fixture(Settings s = {}) : session((host.clock = &now, s), host, 0)
    {
        session.trace = [this](bool sent, const Packet &p) { traced.emplace_back(sent, p); };
    }
    void advance(Micros to)
    {
        now = to;
        session.handleTimers(now);
    }
    // Runs the timers up to `to`, firing each deadline on time.
    void runUntil(Micros to)
    {
        while (auto d = session.nextDeadline()) {
            if (*d > to)
                break;
            advance(*d);
        }
        now = to;
    }
    void feed(const std::string &bytes) { session.received(now, bytes); }
    void feed(const Packet &p) { feed(encode(p)); }
    std::string lastMessage() const { return host.messages.empty() ? "" : host.messages.back().second; }
};

} // namespace

TEST(Connect, AtTheConfiguredSpeed)
{
    Fixture f({4, 2, 19200, Protocol::General});
    f.session.connectClicked(0);
    ASSERT_EQ(f.host.opens.size(), 1u);
    EXPECT_EQ(f.host.opens[0].com, 2);
    EXPECT_EQ(f.host.opens[0].baud, 19200);
    ASSERT_EQ(f.host.writes.size(), 1u);
    EXPECT_EQ(f.host.writes[0], encode(build::connect()));
    EXPECT_EQ(f.session.nextDeadline(), 500 * ms);

    f.now = 120 * ms;
    f.feed(reply(1, 1, 42));
    EXPECT_EQ(f.session.nextDeadline(), std::nullopt);
    EXPECT_EQ(f.session.view().link, LinkState::Connected);
    EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Information, std::string("Connection succeeded.")));
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 42");
    EXPECT_EQ(f.session.view().info.baudRate, "Baud Rate: 19200bps");
    EXPECT_EQ(f.session.view().status, "Connection succeeded.");
    EXPECT_STREQ(f.session.view().panel.connectCaption, "DISCONNECT");
    ASSERT_FALSE(f.host.saved.empty());
    EXPECT_EQ(f.host.saved.back(), (Settings{4, 2, 19200, Protocol::General}));
    EXPECT_EQ(f.host.writes.back(), encode(build::getDeviceInfo()));

    // The module's type, then its firmware version; the Vexa01 line then
    // sets the module clock to the PC's time.
    f.feed(reply(5, 1, 4));
    EXPECT_EQ(f.host.writes.back(), encode(build::getFirmwareVersion()));
    f.feed(reply(4, 1, 0x0155));
    EXPECT_EQ(f.session.view().info.firmware, "Firmware Version: 1.55");
    EXPECT_EQ(f.host.writes.back(), encode(build::setTime({2026, 3, 2, 14, 5, 9})));
    f.feed(reply(101, 1));
    EXPECT_EQ(f.lastMessage(), "To set time succeeded.");

    // Every General packet both ways is traced, in order.
    std::vector<std::pair<bool, std::uint32_t>> seen;
    for (auto &[sent, p] : f.traced)
        seen.emplace_back(sent, p.command);
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::uint32_t>>{
                        {true, 1}, {false, 1}, {true, 5}, {false, 5}, {true, 4}, {false, 4}, {true, 101}, {false, 101}}));

    // DISCONNECT closes the port.
    f.session.connectClicked(f.now);
    EXPECT_EQ(f.session.view().link, LinkState::Disconnected);
    EXPECT_EQ(f.host.closes, 1);
    EXPECT_STREQ(f.session.view().panel.connectCaption, "CONNECT");
}

TEST(Connect, SpeedSearchTimingAndFailure)
{
    Fixture f;   // no section: type 3, COM1, 9600, General
    f.session.connectClicked(0);
    // The tick before each deadline changes nothing.
    f.advance(500 * ms - 1);
    EXPECT_EQ(f.host.closes, 0);
    f.advance(500 * ms);
    EXPECT_EQ(f.host.closes, 1);
    EXPECT_EQ(f.session.nextDeadline(), 700 * ms);
    f.advance(700 * ms - 1);
    EXPECT_EQ(f.host.opens.size(), 1u);
    f.runUntil(10000 * ms);

    const int speeds[] = {9600, 9600, 14400, 19200, 38400, 57600, 115200};
    ASSERT_EQ(f.host.opens.size(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(f.host.opens[i].baud, speeds[i]) << i;
        EXPECT_EQ(f.host.opens[i].at, static_cast<Micros>(i) * 700 * ms) << i;
        EXPECT_EQ(f.host.writes[i], encode(build::connect()));
    }
    EXPECT_EQ(f.host.closes, 7);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0], std::make_pair(MessageKind::Failure, std::string("Connection is failed.")));
    EXPECT_EQ(f.session.connectStep(), 0);
    EXPECT_EQ(f.session.nextDeadline(), std::nullopt);
    EXPECT_TRUE(f.host.saved.empty());   // nothing worked, nothing saved
}

TEST(Connect, ModuleAt38400AnswersTheFifthAttempt)
{
    Fixture f;
    f.session.connectClicked(0);
    f.runUntil(4 * 700 * ms);   // the fifth attempt has just gone out
    ASSERT_EQ(f.host.opens.size(), 5u);
    EXPECT_EQ(f.host.opens.back().baud, 38400);
    f.now += 30 * ms;
    f.feed(reply(1, 1, 0));
    EXPECT_EQ(f.session.view().link, LinkState::Connected);
    EXPECT_EQ(f.host.saved.back().baud, 38400);
    EXPECT_EQ(f.session.currentSettings().baud, 38400);
    f.runUntil(20000 * ms);
    EXPECT_EQ(f.host.opens.size(), 5u);   // the search has stopped
}

TEST(Connect, APortChangeEndsTheSearch)
{
    Fixture f;
    f.session.connectClicked(0);
    f.runUntil(800 * ms);   // second attempt under way
    ASSERT_EQ(f.host.opens.size(), 2u);
    f.session.setComPort(f.now, 1);
    EXPECT_EQ(f.session.nextDeadline(), std::nullopt);
    EXPECT_EQ(f.session.connectStep(), 0);
    f.runUntil(20000 * ms);
    EXPECT_EQ(f.host.opens.size(), 2u);
    EXPECT_EQ(f.host.closes, 2);
    // The next CONNECT starts over on the new port.
    f.session.connectClicked(f.now);
    EXPECT_EQ(f.host.opens.back().com, 2);
}

TEST(Connect, PortThatDoesNotOpen)
{
    Fixture f({3, 3, 9600, Protocol::General});
    f.host.openFails = true;
    f.session.connectClicked(0);
    EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Failure, std::string("Opening 'COM3' failed.")));
    EXPECT_EQ(f.session.nextDeadline(), std::nullopt);
    EXPECT_TRUE(f.host.writes.empty());
}

TEST(Connect, OtherResultCodesAndReplyRouting)
{
    Fixture f;
    f.session.connectClicked(0);
    f.feed(reply(1, 9));
    EXPECT_EQ(f.lastMessage(), "Invalid Parameter!!!");
    EXPECT_EQ(f.session.view().link, LinkState::Disconnected);
    EXPECT_TRUE(f.session.nextDeadline().has_value());   // still waiting for a good reply

    // ERR CODE 2: the module saw a bad checksum in our command.
    f.feed(reply(1, 1, 0, kErrChecksum));
    EXPECT_EQ(f.lastMessage(), "Checksum error occurred!!!");
    EXPECT_EQ(f.session.view().link, LinkState::Disconnected);

    // Replies nobody asks for are dropped.
    const auto before = f.host.messages.size();
    f.feed(reply(77, 1));
    EXPECT_EQ(f.host.messages.size(), before);
}

TEST(Connect, MinimizedProtocolAndMinimizedRepliesWhileGeneralIsSelected)
{
    Fixture mini({3, 1, 9600, Protocol::Minimized});
    mini.session.connectClicked(0);
    EXPECT_EQ(mini.host.writes.back(), toBytes(mini::connect()));
    EXPECT_TRUE(mini.traced.empty());   // Minimized frames are not traced
    mini.feed(toBytes(makeMini(1, 1, 0)));
    EXPECT_EQ(mini.session.view().link, LinkState::Connected);
    EXPECT_EQ(mini.session.view().info.userCount, "User Count: xx");
    EXPECT_EQ(mini.host.writes.back(), encode(build::getDeviceInfo()));   // always General
    // The Minimized protocol greys the menus and the capture buttons.
    EXPECT_FALSE(mini.session.view().panel.viewMenu);
    EXPECT_FALSE(mini.session.view().panel.captureAndMatching);
    EXPECT_TRUE(mini.session.view().panel.identifyCancelStatus);

    Fixture general;
    general.session.connectClicked(0);
    general.feed(toBytes(makeMini(1, 1, 0)));
    EXPECT_EQ(general.session.view().link, LinkState::Connected);
    // A Minimized reply with another result is ignored.
    Fixture other;
    other.session.connectClicked(0);
    other.feed(toBytes(makeMini(1, 2, 0)));
    EXPECT_EQ(other.session.view().link, LinkState::Disconnected);
    EXPECT_TRUE(other.host.messages.empty());
}

TEST(DeviceInformation, TheModuleDecidesTheModel)
{
    Fixture f({2, 1, 9600, Protocol::General});
    EXPECT_EQ(f.session.view().imageWidth, 248);
    f.session.connectClicked(0);
    f.feed(reply(1, 1, 3));
    f.feed(reply(5, 1, 52));
    EXPECT_EQ(f.session.view().info.deviceType, "Device Type: Vexa2040");
    EXPECT_EQ(f.session.view().title, "KELVANE VEXA2040 Evaluation Program");
    EXPECT_EQ(f.session.view().imageWidth, 260);
    EXPECT_EQ(f.session.view().imageHeight, 300);
    EXPECT_EQ(f.session.image().size(), 78000u);
    EXPECT_EQ(f.session.image()[0], 255);
    EXPECT_EQ(f.host.saved.back().deviceType, 52u);
    EXPECT_TRUE(f.session.view().panel.instantVerifyIdentify);   // Vexa01 line

    // A type outside the eight leaves the model as it was.
    f.feed(reply(5, 1, 99));
    EXPECT_EQ(f.lastMessage(), "Unsupported Device!!!");
    EXPECT_EQ(f.session.view().info.deviceType, "Device Type: Vexa2040");

    f.feed(reply(5, 13));
    EXPECT_EQ(f.lastMessage(), "The command was canceled.");
    EXPECT_EQ(f.session.view().status, "To get device infomation was canceled.");
    f.feed(reply(5, 2, 0, kErrUnknownCommand));
    EXPECT_EQ(f.session.view().status, "Invalid Command!!!");
}

TEST(DeviceInformation, FirmwareVersionsOfBothLines)
{
    Fixture f({3, 1, 9600, Protocol::General});
    f.session.connectClicked(0);
    f.feed(reply(1, 1, 0));
    f.feed(reply(5, 1, 0x3030));
    f.feed(reply(4, 1, 0x0120));
    EXPECT_EQ(f.session.view().info.firmware, "Firmware Version: 1.20");
    EXPECT_EQ(f.host.writes.back(), encode(build::getFirmwareVersion()));   // no clock on the Vexa10 line
    // The unsolicited firmware reply carries minor and major in PARAM1.
    f.feed(reply(3, 0x0207));
    EXPECT_EQ(f.session.view().info.firmware, "Firmware Version: 2.07");
}

TEST(Settings_, ProtocolModelPortAndSpeedChoices)
{
    Fixture f({2, 1, 9600, Protocol::General});
    f.session.chooseProtocol(0, Protocol::Minimized);
    EXPECT_EQ(f.session.view().info.protocol, "Protocol: Minimized");
    EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Success, std::string("Packet type is changed!!!")));
    EXPECT_EQ(f.host.saved.back(), (Settings{2, 1, 9600, Protocol::Minimized}));

    f.session.chooseModel(0, 0x3040);
    EXPECT_EQ(f.session.view().title, "KELVANE VEXA3040 Evaluation Program");
    EXPECT_EQ(f.host.saved.back().deviceType, 0x3040u);

    f.session.setComPort(0, 3);
    EXPECT_EQ(f.session.view().info.serialPort, "Serial Port: COM4");
    EXPECT_EQ(f.lastMessage(), "COM port was changed.");
    EXPECT_EQ(f.host.saved.back().comPort, 4);

    // Vexa10 line: the module is told its new speed (Minimized frame here).
    f.session.chooseProtocol(0, Protocol::General);
    f.session.connectClicked(0);
    f.feed(reply(1, 1, 0));
    f.feed(reply(5, 1, 0x3040));
    f.session.setBaudRate(0, 4);   // "14400"
    EXPECT_EQ(f.host.writes.back(), encode(build::setBaud(14400)));
    EXPECT_EQ(f.session.view().info.baudRate, "Baud Rate: 14400bps");
    EXPECT_EQ(f.lastMessage(), "BaudRate was changed.");
    EXPECT_EQ(f.host.saved.back().baud, 14400);
    f.feed(reply(2, 13));
    EXPECT_EQ(f.session.view().status, "Set baudrate is canceled");
    EXPECT_EQ(f.session.view().link, LinkState::Connected);
    // Selecting a model while connected is impossible.
    f.session.chooseModel(0, 2);
    EXPECT_EQ(f.session.view().model->deviceType, 0x3040u);
    EXPECT_FALSE(f.session.view().panel.selectDevice);

    // Vexa01 line: only the PC's speed changes and the link is dropped.
    Fixture g({4, 1, 9600, Protocol::General});
    g.session.connectClicked(0);
    g.feed(reply(1, 1, 0));
    const auto writes = g.host.writes.size();
    g.session.setBaudRate(0, 0);
    EXPECT_EQ(g.host.writes.size(), writes);
    EXPECT_EQ(g.session.view().link, LinkState::Disconnected);
    EXPECT_EQ(g.host.saved.back().baud, 115200);
}

TEST(Families, ActionsReachTheirFamily)
{
    Fixture f({5, 1, 9600, Protocol::General});
    ASSERT_NE(f.session.family<ConnectionFamily>(), nullptr);
    f.session.connectClicked(0);
    f.feed(reply(1, 1, 0));
    f.session.act<ConnectionFamily>(f.now, [](ConnectionFamily &c, Context &ctx) { c.sendSetBaud(ctx, 57600); });
    EXPECT_EQ(f.host.writes.back(), encode(build::setBaud(57600)));
    f.feed(reply(2, 1));
    EXPECT_EQ(f.session.view().status, "Set baudrate is succeeded.");
}

TEST(Checksums, ReportedUnlessADialogIsOpen)
{
    Fixture f;
    f.session.connectClicked(0);
    std::string bad = encode(reply(1, 1, 0));
    bad[24] ^= 4;
    f.feed(bad);
    EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Warning, std::string("Header checksum error occurred.")));
    Packet withData = reply(102, 1);
    withData.data = "12345678";
    std::string badData = encode(withData);
    badData.back() ^= 1;
    f.feed(badData);
    EXPECT_EQ(f.lastMessage(), "Data checksum error occurred.");
    f.host.modal = true;
    const auto count = f.host.messages.size();
    f.feed(bad);
    EXPECT_EQ(f.host.messages.size(), count);
    EXPECT_EQ(f.session.view().link, LinkState::Disconnected);
}

TEST(Power, TogglesRts)
{
    Fixture f;
    EXPECT_FALSE(f.session.view().panel.powerVisible);
    f.session.powerClicked(0);
    f.session.powerClicked(0);
    EXPECT_EQ(f.host.rts, (std::vector<bool>{true, false}));
    f.host.rtsFails = true;
    f.session.powerClicked(0);
    EXPECT_EQ(f.lastMessage(), "Power on fail!!!");
}

// Every complete packet that has arrived is parsed at once: nothing waits
// behind a header-only packet for the next bytes, and a long burst is not
// cut at a queue's size.
TEST(Receive, NothingIsStrandedOrDropped)
{
    Fixture f({4, 1, 9600, Protocol::General});
    f.session.connectClicked(0);
    // Connect reply and an unsolicited firmware reply (header only) in one read.
    f.feed(encode(reply(1, 1, 3)) + encode(reply(3, 0x0154)));
    EXPECT_EQ(f.session.view().link, LinkState::Connected);
    EXPECT_EQ(f.session.view().info.firmware, "Firmware Version: 1.54");

    // A 40 000-byte burst of 1600 replies, all parsed and traced.
    f.traced.clear();
    std::string burst;
    for (int i = 0; i < 1600; ++i)
        burst += encode(reply(98, 1, static_cast<std::uint32_t>(i)));
    ASSERT_GT(burst.size(), 8192u * 4);
    f.feed(burst);
    ASSERT_EQ(f.traced.size(), 1600u);
    EXPECT_EQ(f.traced.back().second.param2, 1599u);
}
