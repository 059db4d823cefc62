// Record transfers on a fake clock: downloads by ID and in full, handed over
// only when complete; uploads checked before the first record leaves, with
// their progress and the question when the window was closed.
#include "corvex/commands.h"
#include "corvex/operations/records.h"
#include "corvex/recordfile.h"
#include "corvex/results.h"
#include "corvex/session.h"

#include "recordinghost.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

Packet reply(std::uint32_t command, std::uint32_t result, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.data = std::move(data);
    return p;
}

std::string record(std::size_t size, std::string_view id)
{
    std::string r(size, '\x11');
    r[0] = 0;
    r.replace(1, 11, std::string(11, '\0'));
    r.replace(1, id.size(), id);
    return r;
}

struct Fixture : testsupport::ConnectedSession<RecordsFamily> {
    using ConnectedSession::ConnectedSession;
    RecordsFamily &records() { return family(); }
};

} // namespace

TEST(RecordDownload, TickedIdsHandedOverWhenAllArrived)
{
    Fixture f;
    f.act([](RecordsFamily &r, Context &c) { EXPECT_TRUE(r.downloadIds(c, {"7", "con"}, 2)); });
    ASSERT_EQ(f.host.writes.size(), 1u);
    EXPECT_EQ(f.host.writes[0], encode(build::downloadRecord(0, 1, Line::Vexa01, "7")));
    f.feed(reply(cmd::DownloadRecord, 1, record(844, "7")));
    EXPECT_EQ(f.host.writes.back(), encode(build::downloadRecord(0, 1, Line::Vexa01, "con")));
    EXPECT_EQ(f.records().downloads(), 0);
    EXPECT_TRUE(f.records().files().empty());
    f.feed(reply(cmd::DownloadRecord, 1, record(844, "con")));
    EXPECT_EQ(f.records().downloads(), 1);
    ASSERT_EQ(f.records().files().size(), 2u);
    EXPECT_EQ(f.records().files()[0].name, "7.rec");
    EXPECT_EQ(f.records().files()[0].bytes, record(844, "7"));
    EXPECT_EQ(f.records().files()[1].name, "_con.rec");
    f.act([](RecordsFamily &r, Context &c) { r.written(c, ""); });
    EXPECT_EQ(f.lastMessage(), RecordsFamily::kDownloaded);
}

TEST(RecordDownload, FullDownloadAsksTheCountFirst)
{
    Fixture f;
    f.act([](RecordsFamily &r, Context &c) { EXPECT_TRUE(r.downloadAll(c, 4)); });
    EXPECT_EQ(f.host.writes.back(), encode(build::fingerprintListPage(true, 0)));
    f.feed(reply(cmd::FingerprintListPage, 1, std::string("\x00\x03\x00\x00", 4)));
    const std::uint32_t hows[] = {1, 2, 2};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f.host.writes.back(), encode(build::downloadRecord(hows[i], 2, Line::Vexa01))) << i;
        f.feed(reply(cmd::DownloadRecord, 1, record(1652, std::to_string(i))));
    }
    EXPECT_EQ(f.host.writes.size(), 4u);
    EXPECT_EQ(f.records().files().size(), 3u);
    EXPECT_FALSE(f.records().busy());
}

TEST(RecordDownload, CutShortLeavesNothingToWrite)
{
    struct Case {
        const char *what;
        std::function<void(Fixture &)> cut;
        const char *message;
    };
    const std::vector<Case> cases = {
        {"a failed record", [](Fixture &f) { f.feed(reply(cmd::DownloadRecord, result::InvalidId)); }, "Invalid ID!!!"},
        {"a record of the wrong size", [](Fixture &f) { f.feed(reply(cmd::DownloadRecord, 1, record(827, "2"))); },
         "Invalid Data Size!!!"},
        {"the link lost", [](Fixture &f) { f.session.connectClicked(0); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        f.act([](RecordsFamily &r, Context &ctx) { r.downloadIds(ctx, {"1", "2", "3"}, 2); });
        f.feed(reply(cmd::DownloadRecord, 1, record(844, "1")));
        c.cut(f);
        EXPECT_FALSE(f.records().busy());
        EXPECT_EQ(f.records().downloads(), 0);
        EXPECT_TRUE(f.records().files().empty());
        if (*c.message)
            EXPECT_EQ(f.lastMessage(), c.message);
    }
    // The models without record transfer.
    Fixture lv(3);
    lv.act([](RecordsFamily &r, Context &c) { EXPECT_FALSE(r.downloadIds(c, {"1"}, 2)); });
    EXPECT_TRUE(lv.host.writes.empty());
}

TEST(RecordUpload, CheckedFirstThenOneByOneWithItsProgress)
{
    Fixture f;
    // One record of the other mode among them: nothing goes.
    f.act([](RecordsFamily &r, Context &c) {
        EXPECT_FALSE(r.upload(c, {record(844, "1"), record(1652, "2")}, 2));
    });
    EXPECT_EQ(f.lastMessage(), kWrongRecord);
    EXPECT_TRUE(f.host.writes.empty());

    const std::vector<std::string> recs = {record(1652, "1"), record(1652, "2"), record(1652, "3")};
    f.act([&](RecordsFamily &r, Context &c) { EXPECT_TRUE(r.upload(c, recs, 4)); });
    EXPECT_EQ(f.host.writes.back(), encode(build::uploadRecord(2, recs[0])));
    EXPECT_EQ(f.records().progress().counter(), "0/3");
    f.feed(reply(cmd::UploadRecord, 1));
    EXPECT_EQ(f.records().progress().counter(), "1/3");
    EXPECT_EQ(f.host.writes.back(), encode(build::uploadRecord(2, recs[1])));

    // The window closed: the question with the next reply; No goes on.
    f.records().closeWindow();
    f.feed(reply(cmd::UploadRecord, 1));
    EXPECT_TRUE(f.records().questionPending());
    EXPECT_EQ(f.host.writes.size(), 2u);
    f.act([](RecordsFamily &r, Context &c) { r.answerQuit(c, false); });
    EXPECT_EQ(f.host.writes.back(), encode(build::uploadRecord(2, recs[2])));
    f.feed(reply(cmd::UploadRecord, 1));
    EXPECT_EQ(f.lastMessage(), RecordsFamily::kUploaded);
    EXPECT_FALSE(f.records().progress().open);

    // Yes stops where it is.
    f.act([&](RecordsFamily &r, Context &c) { r.upload(c, recs, 4); });
    f.records().closeWindow();
    f.feed(reply(cmd::UploadRecord, 1));
    f.act([](RecordsFamily &r, Context &c) { r.answerQuit(c, true); });
    EXPECT_FALSE(f.records().busy());
    EXPECT_EQ(f.host.writes.size(), 4u);
    // A refused record ends the upload with its text.
    f.act([&](RecordsFamily &r, Context &c) { r.upload(c, recs, 4); });
    f.feed(reply(cmd::UploadRecord, result::DbFull));
    EXPECT_EQ(f.lastMessage(), "DB is full!!!");
    EXPECT_FALSE(f.records().busy());
}
