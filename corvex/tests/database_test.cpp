// The database manager's list, deletions and master privileges on a fake
// clock: paging with the master marks, one-reply lists, chains that go on
// from each reply and stop at the first failure or when the dialog closes.
#include "corvex/commands.h"
#include "corvex/operations/database.h"
#include "corvex/operations/deletion.h"
#include "corvex/operations/records.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include "recordinghost.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t param2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = param2;
    p.data = std::move(data);
    return p;
}

std::string field(std::string_view id, std::size_t width)
{
    std::string f(width, '\0');
    f.replace(0, std::min(id.size(), width), id.substr(0, width));
    return f;
}

// A list page of the IDs, entries of `width` bytes.
std::string page(const std::vector<std::string> &ids, std::size_t width)
{
    std::string d{static_cast<char>(ids.size() >> 8), static_cast<char>(ids.size()), 0, 0};
    for (const std::string &id : ids)
        d += field(id, width);
    return d;
}

struct Fixture : testsupport::ConnectedSession<DatabaseFamily> {
    using ConnectedSession::ConnectedSession;
    DatabaseFamily &db() { return family(); }
};

std::vector<std::string> ids(int from, int to)
{
    std::vector<std::string> v;
    for (int i = from; i < to; ++i)
        v.push_back(std::to_string(i));
    return v;
}

} // namespace

TEST(DatabaseList, PagesAreReadThenMastersMarkedBeforeAnyRowShows)
{
    // 600 users on the Vexa01 line: three pages of 11-byte entries.
    Fixture f;
    f.act([](DatabaseFamily &d, Context &c) { d.list(c); });
    const int start = f.db().revision();
    EXPECT_EQ(f.lastWrite(), encode(build::fingerprintListPage(false, 0)));
    f.feed(reply(cmd::FingerprintListPage, 1, 0 << 8 | 2, page(ids(0, 256), 11)));
    EXPECT_EQ(f.lastWrite(), encode(build::fingerprintListPage(false, 1)));
    f.feed(reply(cmd::FingerprintListPage, 1, 1 << 8 | 2, page(ids(256, 512), 11)));
    EXPECT_EQ(f.lastWrite(), encode(build::fingerprintListPage(false, 2)));
    f.feed(reply(cmd::FingerprintListPage, 1, 2 << 8 | 2, page(ids(512, 600), 11)));
    EXPECT_EQ(f.lastWrite(), encode(build::masterListPage(0)));
    EXPECT_EQ(f.db().revision(), start);   // nothing shown before the masters are known
    f.feed(reply(cmd::MasterListPage, 1, 0, page({"5", "599"}, 11)));
    EXPECT_GT(f.db().revision(), start);
    ASSERT_EQ(f.db().rows().size(), 600u);
    EXPECT_EQ(f.db().rows()[599].id, "599");
    EXPECT_TRUE(f.db().rows()[5].master);
    EXPECT_TRUE(f.db().rows()[599].master);
    EXPECT_FALSE(f.db().rows()[6].master);
    EXPECT_FALSE(f.db().busy());
}

TEST(DatabaseList, OneReplyListAndEntryEdgeCases)
{
    // Vexa10-LV: the whole list in one reply, 10-byte entries from byte 4;
    // a full-width ID loses its last byte, a ragged tail is not read.
    Fixture f(3);
    f.act([](DatabaseFamily &d, Context &c) { d.list(c); });
    std::string data = page({"1", "0123456789"}, 10) + "xyz";
    f.feed(reply(cmd::FingerprintListPage, 1, 0, data));
    EXPECT_EQ(f.lastWrite(), encode(build::masterListPage(0)));
    f.feed(reply(cmd::MasterListPage, 1, 0, page({"1"}, 10)));
    ASSERT_EQ(f.db().rows().size(), 2u);
    EXPECT_EQ(f.db().rows()[1].id, "012345678");
    EXPECT_TRUE(f.db().rows()[0].master);

    // A page claiming more entries than arrived takes those that did; a
    // reply shorter than its header gives none.
    f.act([](DatabaseFamily &d, Context &c) { d.list(c); });
    std::string lying = page({"9"}, 10);
    lying[1] = 50;
    f.feed(reply(cmd::FingerprintListPage, 1, 0, lying));
    f.feed(reply(cmd::MasterListPage, 1, 0, "\x01"));
    ASSERT_EQ(f.db().rows().size(), 1u);
    EXPECT_EQ(f.db().rows()[0].id, "9");
}

TEST(DatabaseList, FailuresNameTheListThatFailed)
{
    struct Case {
        std::uint32_t command, code;
        const char *text;
    } cases[] = {
        {cmd::FingerprintListPage, result::Failed, DatabaseFamily::kListFailed},
        {cmd::FingerprintListPage, result::Canceled, DatabaseFamily::kListCanceled},
        {cmd::MasterListPage, result::Failed, DatabaseFamily::kMasterListFailed},
        {cmd::MasterListPage, result::Canceled, DatabaseFamily::kMasterListCanceled},
        {cmd::MasterListPage, result::NotMaster, nullptr},
    };
    for (const Case &c : cases) {
        Fixture f;
        f.act([](DatabaseFamily &d, Context &ctx) { d.list(ctx); });
        if (c.command == cmd::MasterListPage)
            f.feed(reply(cmd::FingerprintListPage, 1, 0, page({"1"}, 11)));
        const std::size_t sent = f.host.writes.size();
        f.feed(reply(c.command, c.code));
        EXPECT_EQ(f.lastMessage(), c.text ? c.text : resultText(c.code)) << c.command << "/" << c.code;
        EXPECT_EQ(f.host.writes.size(), sent);
        EXPECT_FALSE(f.db().busy());
    }
}

TEST(DatabaseDelete, ChainGoesOnFromEachReplyThenReadsTheList)
{
    Fixture f;
    f.act([](DatabaseFamily &d, Context &c) { EXPECT_TRUE(d.deleteUsers(c, {"3", "8"})); });
    EXPECT_EQ(f.lastWrite(), encode(build::deleteUser(Line::Vexa01, "3")));
    f.feed(reply(cmd::DeleteUser, 1, 9));
    EXPECT_EQ(f.lastWrite(), encode(build::deleteUser(Line::Vexa01, "8")));
    EXPECT_TRUE(f.host.messages.empty());
    f.feed(reply(cmd::DeleteUser, 1, 8));
    EXPECT_EQ(f.lastMessage(), DatabaseFamily::kDeleted);
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 8");
    EXPECT_EQ(f.lastWrite(), encode(build::fingerprintListPage(false, 0)));

    // A failure ends the chain; the panel's own DELETE is answered as before.
    Fixture g;
    g.act([](DatabaseFamily &d, Context &c) { d.deleteUsers(c, {"3", "8"}); });
    g.feed(reply(cmd::DeleteUser, result::InvalidId));
    EXPECT_EQ(g.lastMessage(), resultText(result::InvalidId));
    EXPECT_EQ(g.host.writes.size(), 1u);
    g.session.act<DeletionFamily>(0, [](DeletionFamily &d, Context &c) { d.deleteUser(c, "4"); });
    g.feed(reply(cmd::DeleteUser, 1, 2));
    EXPECT_EQ(g.lastMessage(), "Deletion succeeded.");
    EXPECT_EQ(g.host.writes.size(), 2u);   // no list read for the panel's deletion
}

TEST(DatabaseDelete, DeleteAllKindsAndClosingMidChain)
{
    for (std::uint32_t which : {0u, 1u, 2u}) {
        Fixture f;
        f.act([&](DatabaseFamily &d, Context &c) { d.deleteAll(c, which); });
        EXPECT_EQ(f.lastWrite(), encode(build::deleteAll(which)));
        f.feed(reply(cmd::DeleteAll, 1, 0));
        EXPECT_EQ(f.lastMessage(), DatabaseFamily::kDeleted);
        EXPECT_EQ(f.lastWrite(), encode(build::fingerprintListPage(false, 0)));
    }
    Fixture f;
    f.act([](DatabaseFamily &d, Context &c) { d.deleteUsers(c, {"1", "2", "3"}); });
    f.db().stop();
    f.feed(reply(cmd::DeleteUser, 1, 5));
    EXPECT_EQ(f.host.writes.size(), 1u);
    EXPECT_FALSE(f.db().busy());
}

TEST(DatabaseMaster, SetAndResetMarkRowsAsTheModuleAnswers)
{
    Fixture f;
    f.act([](DatabaseFamily &d, Context &c) { d.list(c); });
    f.feed(reply(cmd::FingerprintListPage, 1, 0, page({"1", "2", "3"}, 11)));
    f.feed(reply(cmd::MasterListPage, 1, 0, page({}, 11)));
    f.act([](DatabaseFamily &d, Context &c) { d.setMaster(c, {"1", "3"}, true); });
    EXPECT_EQ(f.lastWrite(), encode(build::setMaster(Line::Vexa01, true, "1")));
    f.feed(reply(cmd::SetMaster, 1));
    EXPECT_EQ(f.lastWrite(), encode(build::setMaster(Line::Vexa01, true, "3")));
    f.feed(reply(cmd::SetMaster, 1));
    EXPECT_TRUE(f.db().rows()[0].master);
    EXPECT_FALSE(f.db().rows()[1].master);
    EXPECT_TRUE(f.db().rows()[2].master);

    // Reset: the first succeeds, the second fails and ends the chain.
    f.act([](DatabaseFamily &d, Context &c) { d.setMaster(c, {"1", "3"}, false); });
    EXPECT_EQ(f.lastWrite(), encode(build::setMaster(Line::Vexa01, false, "1")));
    f.feed(reply(cmd::SetMaster, 1));
    f.feed(reply(cmd::SetMaster, result::Failed));
    EXPECT_EQ(f.lastMessage(), DatabaseFamily::kMasterFailed);
    EXPECT_FALSE(f.db().rows()[0].master);
    EXPECT_TRUE(f.db().rows()[2].master);
    EXPECT_FALSE(f.db().busy());
}

TEST(DatabaseClosed, TransfersEndWithNothingHandedOver)
{
    // The window closes during a download: the late reply hands nothing
    // over, and a new transfer may start.
    Fixture f;
    auto &records = *f.session.family<RecordsFamily>();
    f.session.act<RecordsFamily>(0, [](RecordsFamily &r, Context &c) { r.downloadIds(c, {"1", "2"}, 2); });
    std::string rec(844, '\0');
    rec[1] = '1';
    f.feed(reply(cmd::DownloadRecord, 1, 0, rec));
    records.stop();
    rec[1] = '2';
    f.feed(reply(cmd::DownloadRecord, 1, 0, rec));
    EXPECT_EQ(records.downloads(), 0);
    EXPECT_TRUE(records.files().empty());
    EXPECT_FALSE(records.busy());
    const std::size_t sent = f.host.writes.size();
    f.session.act<RecordsFamily>(0, [](RecordsFamily &r, Context &c) { EXPECT_TRUE(r.upload(c, {std::string(844, 0)}, 2)); });
    EXPECT_EQ(f.host.writes.size(), sent + 1);
}
