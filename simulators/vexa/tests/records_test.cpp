// Records between two simulated modules through Corvex's own engine: users
// enrolled from finger images in one module are downloaded, uploaded into a
// fresh one, and a fresh impression of one of them is identified there.
#include "loop.h"
#include "records.h"

#include "corvex/operations/records.h"
#include "corvex/parser.h"
#include "corvex/recordfile.h"
#include "corvex/results.h"
#include "suite/fileio.h"

#include <gtest/gtest.h>

using namespace corvex;
using namespace vexasim;

namespace {

std::string image(const std::string &name)
{
    return suite::readFile(std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm")
        .value_or("");
}

std::string templ(const std::string &name)
{
    std::string error;
    const auto c = Matcher::capture(image(name), &error);
    EXPECT_TRUE(c.has_value()) << name << ": " << error;
    return c ? c->templ : std::string();
}

UserRecord user(const std::string &id, bool master, const std::string &finger1, const std::string &finger2 = {})
{
    UserRecord u;
    u.id = id;
    u.password = "pw" + id;
    u.master = master;
    u.fingers[0] = {templ(finger1 + "_1"), templ(finger1 + "_2")};
    if (!finger2.empty())
        u.fingers[1] = {templ(finger2 + "_1"), templ(finger2 + "_2")};
    return u;
}

void enterMaster(Loop &loop)
{
    for (const auto &e : loop.module.receive(encode(build::enterMaster(Line::Vexa01, 3, "")), 115200))
        (void)e;
    ASSERT_TRUE(loop.module.biometrics().master());
}

} // namespace

TEST(ModuleRecords, PackAndUnpackEveryLayout)
{
    const UserRecord one = user("1234567890", true, "101");
    const UserRecord two = user("7", false, "102", "103");
    const CivilTime t{2026, 3, 2, 14, 5, 9};
    struct Case {
        Line line;
        int mode;
        const UserRecord *u;
    };
    for (const Case c : {Case{Line::Vexa01, 2, &one}, Case{Line::Vexa01, 4, &two}, Case{Line::Vexa10, 2, &one}}) {
        RecordTransfer rt(c.line);
        const std::string bytes = rt.pack(*c.u, c.mode, t);
        ASSERT_EQ(bytes.size(), recordSize(c.line, c.mode));
        const auto info = readRecord(bytes, c.line, c.mode);
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->master, c.u->master);
        // The ID field keeps room for its zero byte: 10 characters on the
        // Vexa01 line, 9 on the Vexa10 line.
        EXPECT_EQ(info->id, c.line == Line::Vexa10 ? c.u->id.substr(0, 9) : c.u->id);
        if (c.line == Line::Vexa01)
            EXPECT_EQ(recordTimeText(*info->time), "2026-03-02 14:05:09");
        const auto back = rt.unpack(bytes, c.mode);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->password, c.u->password);
        EXPECT_EQ(back->fingers[0].size(), 2u);
        EXPECT_EQ(back->fingers[1].size(), c.mode == 2 ? 0u : 2u);
        EXPECT_FALSE(rt.unpack(bytes.substr(1), c.mode).has_value());
    }
}

TEST(ModuleRecords, SeededUsersGoOutAsRecords)
{
    Loop a({}, 4, 0x0155);
    RecordTransfer::seed(a.module.biometrics().users(), 300);
    a.connect();
    a.act<RecordsFamily>([](RecordsFamily &r, Context &c) { r.downloadAll(c, 2); });
    const RecordsFamily *down = a.session->family<RecordsFamily>();
    ASSERT_EQ(down->files().size(), 300u);
    EXPECT_EQ(down->files().back().name, "300.rec");
    EXPECT_EQ(down->files().back().bytes.size(), 844u);
}

TEST(ModuleRecords, FromOneModuleIntoAnotherAndIdentifiedThere)
{
    Loop a({}, 4, 0x0155);
    a.module.biometrics().users().write(user("11", false, "101"));
    a.module.biometrics().users().write(user("22", true, "102"));
    a.module.biometrics().users().write(user("33", false, "103"));
    a.connect();
    a.act<RecordsFamily>([](RecordsFamily &r, Context &c) { EXPECT_TRUE(r.downloadAll(c, 2)); });
    const RecordsFamily *down = a.session->family<RecordsFamily>();
    ASSERT_EQ(down->downloads(), 1);
    ASSERT_EQ(down->files().size(), 3u);
    EXPECT_EQ(down->files()[1].name, "22.rec");

    Loop b({}, 4, 0x0155);
    b.connect();
    std::vector<std::string> records;
    for (const auto &f : down->files())
        records.push_back(f.bytes);
    // A fresh module refuses records outside master mode.
    b.act<RecordsFamily>([&](RecordsFamily &r, Context &c) { r.upload(c, records, 2); });
    EXPECT_EQ(b.lastMessage(), "Not Master Mode!!!");
    enterMaster(b);
    b.act<RecordsFamily>([&](RecordsFamily &r, Context &c) { EXPECT_TRUE(r.upload(c, records, 2)); });
    EXPECT_EQ(b.lastMessage(), RecordsFamily::kUploaded);
    const UserDatabase &db = b.module.biometrics().users();
    ASSERT_EQ(db.count(), 3u);
    EXPECT_TRUE(db.find("22")->master);
    EXPECT_EQ(db.find("33")->password, "pw33");

    // A fresh impression of the second user's finger on the sensor:
    // Identify finds that user.
    std::string error;
    b.module.placeFinger(image("102_3"), &error);
    ASSERT_EQ(error, "");
    struct Collect : ParserListener {
        std::vector<Packet> got;
        void generalPacket(const Packet &p) override { got.push_back(p); }
        void miniPacket(const MiniPacket &) override {}
        void checksumError(ChecksumError, const Packet &, bool) override {}
    } replies;
    PacketParser parser;
    for (const auto &e : b.module.receive(encode(build::identify(1)), 115200))
        parser.feed(e.bytes, replies);
    ASSERT_FALSE(replies.got.empty());
    EXPECT_EQ(replies.got.back().command, cmd::Identify);
    EXPECT_EQ(replies.got.back().param1, result::Success);
    EXPECT_EQ(replies.got.back().data.substr(0, 2), "22");

}
