// The simulated module's event log, user-data area, clock and I/O lines,
// driven by Corvex's own engine.
#include "loop.h"

#include "corvex/logrecords.h"
#include "corvex/operations/clock.h"
#include "corvex/operations/log.h"
#include "corvex/operations/userdata.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

std::string joined(const std::vector<std::string> &records, std::size_t from = 0)
{
    std::string s;
    for (std::size_t i = from; i < records.size(); ++i)
        s += records[i];
    return s;
}

} // namespace

TEST(ModuleLog, ReadByEveryTypeAndByBlocks)
{
    Loop loop({}, 4, 0x0155);
    loop.module.log().seed(600, {2026, 5, 1, 8, 0, 0});
    loop.connect();
    const LogFamily *log = loop.session->family<LogFamily>();
    const auto &records = loop.module.log().records();

    // Oldest unread: one record, and it counts as read.
    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::OldestUnread, 0); });
    EXPECT_EQ(log->records(), records[0]);
    EXPECT_EQ(loop.module.log().unread(), 599u);

    // All of it, over three blocks of at most 256.
    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::All, 0); });
    EXPECT_EQ(log->ready(), 2);
    EXPECT_EQ(log->records(), joined(records));
    EXPECT_EQ(log->fileText(), formatLogFile(joined(records)));
    EXPECT_NE(log->fileText().find("ERROR \tSensor timeout"), std::string::npos);

    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::OldestUnreadToLast, 0); });
    EXPECT_EQ(log->records(), joined(records, 1));
    EXPECT_EQ(loop.module.log().unread(), 0u);

    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::NthPrevious, 2); });
    EXPECT_EQ(log->records(), records[597]);
    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::LastWritten, 0); });
    EXPECT_EQ(log->records(), records.back());

    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.readBlocks(c); });
    EXPECT_EQ(log->records(), joined(records));

    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.deleteAll(c); });
    EXPECT_EQ(loop.lastMessage(), "To delete all log succeeded.");
    EXPECT_EQ(loop.module.log().size(), 0u);
    loop.act<LogFamily>([](LogFamily &l, Context &c) { l.read(c, LogFamily::All, 0); });
    EXPECT_EQ(loop.lastMessage(), "There is no log data.");
}

TEST(ModuleLog, KeepsTheNewest8192)
{
    vexasim::EventLog log;
    log.seed(8200, {2026, 1, 1, 0, 0, 0});
    EXPECT_EQ(log.size(), 8192u);
    // Sequence numbers 9 to 8200 remain.
    EXPECT_EQ(log.records().front().substr(0, 4), std::string("\0\0\0\x09", 4));
}

TEST(ModuleUserArea, WriteReadEraseAndIo)
{
    Loop loop({}, 4, 0x0155);
    loop.connect();
    const UserDataFamily *user = loop.session->family<UserDataFamily>();
    loop.act<UserDataFamily>([](UserDataFamily &u, Context &c) { u.write(c, 8189, "xyz "); });
    EXPECT_EQ(loop.lastMessage(), "To write user data succeeded.");
    loop.act<UserDataFamily>([](UserDataFamily &u, Context &c) { u.write(c, 8190, "xyz"); });
    EXPECT_EQ(loop.lastMessage(), "To write user data failed.");
    loop.act<UserDataFamily>([](UserDataFamily &u, Context &c) { u.read(c, 8188, 4); });
    EXPECT_EQ(user->readData(), std::string("\0xyz", 4));
    loop.act<UserDataFamily>([](UserDataFamily &u, Context &c) { u.erase(c); });
    EXPECT_EQ(loop.lastMessage(), "To erase user data block succeeded.");
    EXPECT_EQ(loop.module.userArea().bytes(), std::string(8192, '\0'));

    loop.act<ClockFamily>([](ClockFamily &k, Context &c) { k.setTime(c, {2031, 7, 4, 9, 8, 7}); });
    EXPECT_EQ(loop.lastMessage(), "To set time succeeded.");
    loop.act<ClockFamily>([](ClockFamily &k, Context &c) { k.getTime(c); });
    EXPECT_EQ(loop.session->family<ClockFamily>()->moduleTime(), "2031-07-04 09:08:07");

    loop.act<ClockFamily>([](ClockFamily &k, Context &c) { k.io(c, 1, true); });
    loop.act<ClockFamily>([](ClockFamily &k, Context &c) { k.io(c, 65, true); });
    EXPECT_TRUE(loop.module.userArea().led());
    EXPECT_FALSE(loop.module.userArea().relay(0));
    EXPECT_TRUE(loop.module.userArea().relay(1));
}
