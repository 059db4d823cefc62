// The event log (records, the ".log" text, reading by type and by blocks),
// the user-data area, the module clock with its typed-time checks and the
// I/O lines, on a fake clock.
#include "corvex/commands.h"
#include "corvex/logrecords.h"
#include "corvex/operations/clock.h"
#include "corvex/operations/log.h"
#include "corvex/operations/userdata.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

struct Host : SessionHost {
    std::vector<Packet> sent;
    std::vector<std::pair<MessageKind, std::string>> messages;
    bool openPort(int, int) override { return true; }
    void closePort() override {}
    void write(std::string_view bytes) override
    {
        Packet p;
        auto be = [&](std::size_t at) {
            std::uint32_t v = 0;
            for (std::size_t i = 0; i < 4; ++i)
                v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
            return v;
        };
        p.command = be(1);
        p.param1 = be(5);
        p.param2 = be(9);
        if (bytes.size() > 29)
            p.data = std::string(bytes.substr(25, bytes.size() - 29));
        sent.push_back(p);
    }
    bool setRts(bool) override { return true; }
    void message(MessageKind k, const std::string &t) override { messages.emplace_back(k, t); }
    void saveSettings(const Settings &) override {}
    void viewChanged() override {}
    CivilTime localTime() const override { return {2026, 3, 2, 14, 5, 9}; }
};

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.data = std::move(data);
    return p;
}

struct Fixture {
    Host host;
    Session session;

    explicit Fixture(std::uint32_t type = 4) : session(Settings{type, 1, 115200, Protocol::General}, host, 0)
    {
        session.connectClicked(0);
        feed(reply(cmd::Connect, 1, 0));
        feed(reply(cmd::GetDeviceInfo, 1, type));
        feed(reply(cmd::GetFirmwareVersion, 1, 0x0155));
        if (findModel(type)->vexa01())
            feed(reply(cmd::SetTime, 1));
        host.sent.clear();
        host.messages.clear();
    }
    template <class F, class A>
    void act(A &&a)
    {
        session.act<F>(0, [&](F &f, Context &c) { a(f, c); });
    }
    template <class F>
    F &family()
    {
        return *session.family<F>();
    }
    void feed(const Packet &p) { session.received(0, encode(p)); }
    std::string lastMessage() const { return host.messages.empty() ? "" : host.messages.back().second; }
};

std::string record(std::uint32_t seq, unsigned kind, std::string_view body)
{
    std::string r{static_cast<char>(seq >> 24), static_cast<char>(seq >> 16), static_cast<char>(seq >> 8),
                  static_cast<char>(seq), static_cast<char>(kind)};
    r += body;
    r.resize(kLogRecordSize, '\0');
    return r;
}

// A log reply block: 2-byte count, 2 bytes, then the records.
std::string block(const std::vector<std::string> &records, int count = -1)
{
    const auto n = static_cast<unsigned>(count < 0 ? static_cast<int>(records.size()) : count);
    std::string d{static_cast<char>(n >> 8), static_cast<char>(n), 0, 0};
    for (const auto &r : records)
        d += r;
    return d;
}

const std::string kEnrol = record(0x1A, 0, std::string("\x00" "1234", 5) + std::string(6, '\0') + std::string("\x00\x01", 2));
const std::string kError = record(2, 1, "Sensor fault");
const std::string kTimed =
    record(0xABCDEF01, 2, std::string("\x03\x00\x02\x20\x26\x03\x02\x14\x05\x09\x00", 11) + "42");

} // namespace

TEST(LogRecords, EveryKindAsItsLine)
{
    EXPECT_EQ(formatLogRecord(kEnrol), "0x1A      \tCOMMAND\tEnrollment         \t       1234 \t\t1");
    EXPECT_EQ(formatLogRecord(kError), "0x2       \tERROR \tSensor fault");
    EXPECT_EQ(formatLogRecord(kTimed),
              "0xABCDEF01\tCOMMAND\tIdentification     \t\t2\t2026-03-02 14:05:09         42 \t");
    EXPECT_EQ(formatLogRecord(record(7, 9, "")), "0x7       \tCOMMAND\t");
    // An ID that fills its field ends at the field's last byte.
    const std::string fullId = record(1, 0, std::string("\x02", 1) + std::string(10, 'X'));
    EXPECT_EQ(formatLogRecord(fullId), "0x1       \tCOMMAND\tVerification       \t  XXXXXXXXX \t\t0");
    EXPECT_EQ(formatLogFile(kEnrol + kError + "partial"), formatLogRecord(kEnrol) + "\r\n" + formatLogRecord(kError) + "\r\n");
}

TEST(LogRead, AllLogRunsThroughEveryBlock)
{
    Fixture f;
    f.act<LogFamily>([](LogFamily &l, Context &c) { EXPECT_TRUE(l.read(c, LogFamily::All, 0)); });
    ASSERT_EQ(f.host.sent.back().command, cmd::GetLog);
    EXPECT_EQ(f.host.sent.back().param1, 3u);
    f.feed(reply(cmd::GetLog, 1, 0 * 256 + 2, block({kEnrol, kError})));
    EXPECT_EQ(f.host.sent.back().param2, 1u);
    f.feed(reply(cmd::GetLog, 1, 1 * 256 + 2, block({kTimed})));
    EXPECT_EQ(f.host.sent.back().param2, 2u);
    EXPECT_EQ(f.family<LogFamily>().ready(), 0);
    // A count beyond what arrived takes what arrived.
    f.feed(reply(cmd::GetLog, 1, 2 * 256 + 2, block({kEnrol}, 500)));
    EXPECT_EQ(f.family<LogFamily>().ready(), 1);
    EXPECT_EQ(f.family<LogFamily>().recordCount(), 4u);
    EXPECT_EQ(f.host.sent.size(), 3u);

    // A new read starts empty.
    f.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::OldestUnreadToLast, 0); });
    f.feed(reply(cmd::GetLog, 1, 0, block({kError})));
    EXPECT_EQ(f.family<LogFamily>().ready(), 2);
    EXPECT_EQ(f.family<LogFamily>().fileText(), formatLogRecord(kError) + "\r\n");
    f.act<LogFamily>([](LogFamily &l, Context &c) { l.saved(c); });
    EXPECT_EQ(f.lastMessage(), "Log data were saved successfully.");
    EXPECT_EQ(f.family<LogFamily>().recordCount(), 0u);
}

TEST(LogRead, SingleBlockTypesRangesAndFailures)
{
    for (int type : {0, 1, 2}) {
        Fixture f;
        f.act<LogFamily>([&](LogFamily &l, Context &c) { EXPECT_TRUE(l.read(c, type, 5)); });
        EXPECT_EQ(f.host.sent.back().param2, type == 0 ? 5u : 0u);
        f.feed(reply(cmd::GetLog, 1, 0 * 256 + 3, block({kEnrol})));
        EXPECT_EQ(f.host.sent.size(), 1u) << "type " << type;
        EXPECT_EQ(f.family<LogFamily>().ready(), 1);
    }
    struct Limit {
        std::uint32_t type;
        int max;
    };
    for (const Limit c : {Limit{4, 8191}, Limit{3, 2047}}) {
        Fixture f(c.type);
        f.act<LogFamily>([&](LogFamily &l, Context &ctx) {
            EXPECT_FALSE(l.read(ctx, 0, c.max + 1));
            EXPECT_FALSE(l.read(ctx, 0, -1));
            EXPECT_TRUE(l.read(ctx, 0, c.max));
        });
        EXPECT_EQ(f.host.sent.size(), 1u);
    }
    Fixture f;
    const std::vector<std::pair<Packet, const char *>> cases = {
        {reply(cmd::GetLog, 1, 0), "There is no log data."},
        {reply(cmd::GetLog, 2), "To get log data failed."},
        {reply(cmd::GetLog, 13), "To get log data was canceled."},
        {reply(cmd::GetLog, 3), "Not Master Mode!!!"},
    };
    for (const auto &[packet, text] : cases) {
        f.feed(packet);
        EXPECT_EQ(f.lastMessage(), text);
    }
    EXPECT_EQ(f.family<LogFamily>().ready(), 0);
}

TEST(LogRead, TheStoreKeepsTheFirst8192Records)
{
    Fixture f;
    f.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::All, 0); });
    std::vector<std::string> many(1000, kError);
    for (std::uint32_t b = 0; b < 9; ++b)
        f.feed(reply(cmd::GetLog, 1, b * 256 + 8, block(many)));
    EXPECT_EQ(f.family<LogFamily>().ready(), 1);
    EXPECT_EQ(f.family<LogFamily>().recordCount(), kLogCapacity);
}

TEST(LogRead, OlderBlockProtocolAndDeleteAll)
{
    Fixture f;
    f.act<LogFamily>([](LogFamily &l, Context &c) { l.readBlocks(c); });
    EXPECT_EQ(f.host.sent.back().command, cmd::ReadLogBlock);
    f.feed(reply(cmd::ReadLogBlock, 0, 2, kEnrol + kError));
    EXPECT_EQ(f.host.sent.back().param1, 1u);
    f.feed(reply(cmd::ReadLogBlock, 0xFFFF, 1, kTimed));
    EXPECT_EQ(f.family<LogFamily>().ready(), 1);
    EXPECT_EQ(f.family<LogFamily>().recordCount(), 3u);
    // A count that disagrees with the data ends the read.
    f.act<LogFamily>([](LogFamily &l, Context &c) { l.readBlocks(c); });
    f.feed(reply(cmd::ReadLogBlock, 0, 3, kEnrol + kError));
    EXPECT_EQ(f.lastMessage(), "Packet data error!!!");
    EXPECT_EQ(f.host.sent.back().param1, 0u);

    f.act<LogFamily>([](LogFamily &l, Context &c) { l.deleteAll(c); });
    EXPECT_EQ(f.host.sent.back().command, cmd::DeleteAllLog);
    f.feed(reply(cmd::DeleteAllLog, 1));
    EXPECT_EQ(f.lastMessage(), "To delete all log succeeded.");
}

TEST(UserData, ReadWriteErase)
{
    EXPECT_EQ(UserDataFamily::writeSize("abc "), 3);
    EXPECT_EQ(UserDataFamily::writeSize("abc  "), 4);
    EXPECT_EQ(UserDataFamily::writeSize(" "), 0);

    Fixture f;
    f.act<UserDataFamily>([](UserDataFamily &u, Context &c) {
        EXPECT_FALSE(u.read(c, 8192, 1));
        EXPECT_FALSE(u.read(c, 0, 8192));
        EXPECT_FALSE(u.write(c, 8192, "x"));
        EXPECT_FALSE(u.write(c, 0, " "));
        EXPECT_FALSE(u.write(c, 0, std::string(257, 'a')));
    });
    EXPECT_TRUE(f.host.sent.empty());

    f.act<UserDataFamily>([](UserDataFamily &u, Context &c) { EXPECT_TRUE(u.write(c, 100, "abc ")); });
    EXPECT_EQ(f.host.sent.back().param1, 100u);
    EXPECT_EQ(f.host.sent.back().param2, 3u);
    EXPECT_EQ(f.host.sent.back().data, "abc");
    f.feed(reply(cmd::WriteUserData, 1));
    EXPECT_EQ(f.lastMessage(), "To write user data succeeded.");
    f.feed(reply(cmd::WriteUserData, 2));
    EXPECT_EQ(f.lastMessage(), "To write user data failed.");

    f.act<UserDataFamily>([](UserDataFamily &u, Context &c) { EXPECT_TRUE(u.read(c, 100, 3)); });
    EXPECT_EQ(f.host.sent.back().param2, 3u);
    f.feed(reply(cmd::ReadUserData, 1, 3, "abc"));
    EXPECT_EQ(f.family<UserDataFamily>().readData(), "abc");
    f.feed(reply(cmd::ReadUserData, 2));
    EXPECT_EQ(f.lastMessage(), "To read user data failed.");

    f.act<UserDataFamily>([](UserDataFamily &u, Context &c) { u.erase(c); });
    EXPECT_EQ(f.host.sent.back().command, cmd::EraseUserData);
    f.feed(reply(cmd::EraseUserData, 1));
    EXPECT_EQ(f.lastMessage(), "To erase user data block succeeded.");
    f.feed(reply(cmd::EraseUserData, 2));
    EXPECT_EQ(f.lastMessage(), "To erase user data block failed.");
}

TEST(ModuleClock, TypedTimeChecksInOrder)
{
    const TypedTime good{"2026", "3", "2", "14", "5", "9"};
    struct Case {
        TypedTime typed;
        const char *error;
    };
    auto with = [&](auto change) {
        TypedTime t = good;
        change(t);
        return t;
    };
    const std::vector<Case> cases = {
        {with([](TypedTime &t) { t.year = "26"; }), "Input Year!!! (Range: 2000 ~ 2100)"},
        {with([](TypedTime &t) { t.month = ""; t.day = ""; }), "Input Month!!! (Range: 1 ~ 12)"},
        {with([](TypedTime &t) { t.day = ""; }), "Input Day!!! (Range: 1 ~ 31)"},
        {with([](TypedTime &t) { t.hour = ""; }), "Input Hour!!! (Range: 0 ~ 23)"},
        {with([](TypedTime &t) { t.minute = ""; }), "Input Minute!!! (Range: 0 ~ 59)"},
        {with([](TypedTime &t) { t.second = ""; t.year = "1999"; }), "Input Second!!! (Range: 0 ~ 59)"},
        {with([](TypedTime &t) { t.year = "2101"; t.month = "13"; }), "Wrong Year!!! (Range: 2000 ~ 2100)"},
        {with([](TypedTime &t) { t.month = "0"; }), "Wrong Month!!! (Range: 1 ~ 12)"},
        {with([](TypedTime &t) { t.month = "1"; t.day = "32"; }), "Wrong Day!!! (Range: 1 ~ 31)"},
        {with([](TypedTime &t) { t.month = "4"; t.day = "31"; }), "Wrong Day!!! (Range: 1 ~ 30)"},
        {with([](TypedTime &t) { t.year = "2100"; t.month = "2"; t.day = "29"; }), "Wrong Day!!! (Range: 1 ~ 28)"},
        {with([](TypedTime &t) { t.year = "2024"; t.month = "2"; t.day = "30"; }), "Wrong Day!!! (Range: 1 ~ 29)"},
        {with([](TypedTime &t) { t.hour = "24"; }), "Wrong Hour!!! (Range: 0 ~ 23)"},
        {with([](TypedTime &t) { t.minute = "60"; }), "Wrong Minute!!! (Range: 0 ~ 59)"},
        {with([](TypedTime &t) { t.second = "60"; }), "Wrong Second!!! (Range: 0 ~ 59)"},
    };
    for (const Case &c : cases) {
        const TypedTimeCheck r = checkTypedTime(c.typed);
        EXPECT_FALSE(r.time.has_value()) << c.error;
        EXPECT_EQ(r.error, c.error);
    }
    const TypedTimeCheck feb = checkTypedTime(with([](TypedTime &t) { t.year = "2000"; t.month = "02"; t.day = "29"; }));
    ASSERT_TRUE(feb.time.has_value()) << feb.error;
    EXPECT_EQ(formatTime(*feb.time), "2000-02-29 14:05:09");
}

TEST(ModuleClock, GetSetAndIo)
{
    Fixture f;
    EXPECT_EQ(f.family<ClockFamily>().moduleTime(), "2000-01-01 00:00:00");
    f.act<ClockFamily>([](ClockFamily &k, Context &c) { k.getTime(c); });
    EXPECT_EQ(f.host.sent.back().command, cmd::GetTime);
    f.feed(reply(cmd::GetTime, 1, 0, std::string("\x20\x26\x12\x31\x23\x59\x58\x00", 8)));
    EXPECT_EQ(f.family<ClockFamily>().moduleTime(), "2026-12-31 23:59:58");
    f.feed(reply(cmd::GetTime, 1, 0, std::string("\x20\x26", 2)));
    EXPECT_EQ(f.lastMessage(), "Invalid Data Size!!!");
    f.feed(reply(cmd::GetTime, 9));
    EXPECT_EQ(f.lastMessage(), "Invalid Parameter!!!");

    f.act<ClockFamily>([](ClockFamily &k, Context &c) { k.setTime(c, {2000, 2, 29, 1, 2, 3}); });
    EXPECT_EQ(f.host.sent.back().data, std::string("\x20\x00\x02\x29\x01\x02\x03\x00", 8));
    f.feed(reply(cmd::SetTime, 1));
    EXPECT_EQ(f.lastMessage(), "To set time succeeded.");

    const std::vector<std::pair<std::uint32_t, bool>> io = {{1, true}, {1, false}, {64, true}, {65, false}};
    for (const auto &line : io) {
        const std::uint32_t what = line.first;
        const bool on = line.second;
        f.act<ClockFamily>([&](ClockFamily &k, Context &c) { k.io(c, what, on); });
        EXPECT_EQ(f.host.sent.back().command, cmd::IoControl);
        EXPECT_EQ(f.host.sent.back().param1, what);
        EXPECT_EQ(f.host.sent.back().param2, on ? 1u : 0u);
    }
    const std::size_t messages = f.host.messages.size();
    f.feed(reply(cmd::IoControl, 2));
    EXPECT_EQ(f.host.messages.size(), messages);
}
