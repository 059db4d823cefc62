// The module's fingerprint side with real finger images: matching through
// the fingerprint library, enrolment scan by scan, identification, master
// credentials, the user database, and commands that wait for a finger.
#include "biometrics.h"
#include "module.h"

#include "corvex/results.h"
#include "suite/fileio.h"

#include <gtest/gtest.h>

using namespace vexasim;
using namespace corvex;

namespace {

std::string finger(const std::string &name)
{
    return suite::readFile(std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm")
        .value_or("");
}

Packet cmdPacket(std::uint32_t command, std::uint32_t p1 = 0, std::uint32_t p2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = p1;
    p.param2 = p2;
    p.data = std::move(data);
    return p;
}

// The one General reply of a command, or a packet with command 0 when none came.
Packet only(const std::vector<BioReply> &replies)
{
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? Packet{} : replies.front().packet;
}

struct Module01 {
    Biometrics bio{Line::Vexa01, 0x0155};
    Line line = Line::Vexa01;

    void place(const std::string &name)
    {
        std::string error;
        bio.place(finger(name), &error);
        ASSERT_TRUE(bio.fingerPlaced()) << name << ": " << error;
    }
    Packet send(const Packet &p) { return only(bio.command(p)); }
    void master() { ASSERT_EQ(send(build::enterMaster(line, 3, {})).param1, result::Success); }
    // One finger, two scans of the same impression.
    void enrol(const std::string &id, const std::string &image, bool isMaster = false)
    {
        place(image);
        ASSERT_EQ(send(build::enrolStep(line, isMaster ? 1 : 0, 0, id, "pw")).param1, result::Success);
        const Packet done = send(build::enrolStep(line, 0, 1));
        ASSERT_EQ(done.param1, result::Success);
        ASSERT_NE(done.param2, 0u);
    }
};

} // namespace

TEST(Matcher, ImpressionsOfOneFingerMatchAndOthersDoNot)
{
    std::string error;
    const auto a1 = Matcher::capture(finger("101_1"), &error);
    const auto a2 = Matcher::capture(finger("101_2"), &error);
    const auto b1 = Matcher::capture(finger("102_1"), &error);
    const auto c1 = Matcher::capture(finger("103_1"), &error);
    ASSERT_TRUE(a1 && a2 && b1 && c1) << error;
    EXPECT_TRUE(Matcher::matches(a1->templ, *a2));
    EXPECT_TRUE(Matcher::matches(a2->templ, *a1));
    EXPECT_FALSE(Matcher::matches(a1->templ, *b1));
    EXPECT_FALSE(Matcher::matches(b1->templ, *c1));
    EXPECT_FALSE(Matcher::matches(a1->templ, std::string(404, '\0')));
    EXPECT_FALSE(Matcher::capture("P5 junk", &error));
    EXPECT_FALSE(error.empty());
}

TEST(Matcher, TheVexa10FormKeepsEveryMinutia)
{
    std::string error;
    const auto a = Matcher::capture(finger("104_1"), &error);
    ASSERT_TRUE(a) << error;
    const std::string t400 = Matcher::toLine(Line::Vexa10, a->templ);
    ASSERT_EQ(t400.size(), 400u);
    EXPECT_EQ(Matcher::fromLine(Line::Vexa10, t400), a->templ);
    EXPECT_EQ(Matcher::toLine(Line::Vexa01, a->templ), a->templ);
    EXPECT_FALSE(Matcher::fromLine(Line::Vexa01, t400));
}

TEST(UserDatabase, ListPrivilegeDeleteAndFreeIds)
{
    UserDatabase db(3);
    EXPECT_EQ(db.freeId(), "1");
    ASSERT_TRUE(db.write({"1", "", false, {}}));
    ASSERT_TRUE(db.write({"3", "", true, {}}));
    EXPECT_EQ(db.freeId(), "2");
    ASSERT_TRUE(db.write({"2", "", false, {}}));
    EXPECT_TRUE(db.full());
    EXPECT_FALSE(db.write({"4", "", false, {}}));
    EXPECT_TRUE(db.write({"2", "new", false, {}}));   // a replacement fits
    EXPECT_EQ(db.find("2")->password, "new");
    EXPECT_EQ(db.list(), (std::vector<std::string>{"1", "3", "2"}));
    EXPECT_EQ(db.list(true), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(db.setPrivilege("1", true));
    EXPECT_FALSE(db.setPrivilege("9", true));
    db.removeAll(UserDatabase::Which::Masters);
    EXPECT_EQ(db.list(), (std::vector<std::string>{"2"}));
    EXPECT_TRUE(db.remove("2"));
    EXPECT_FALSE(db.remove("2"));
    EXPECT_EQ(db.count(), 0u);
}

TEST(Biometrics, EnrolVerifyIdentifyDelete)
{
    Module01 m;
    m.place("101_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 0, "5", "")).param1, result::NotMaster);
    m.master();
    m.enrol("alice", "101_1");
    m.enrol("bob", "102_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 0, "bob", "")).param1, result::UsedId);
    // Refused IDs are answered without waiting for a finger.
    m.bio.lift();
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 0, "bob", "")).param1, result::UsedId);
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 0, "", "")).param1, result::InvalidId);
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 7)).param1, result::InvalidParameter);

    m.place("101_3");
    const Packet ok = m.send(build::verifyByFingerprint(m.line, "alice"));
    EXPECT_EQ(ok.param1, result::Success);
    EXPECT_EQ(ok.param2, 1u);
    EXPECT_EQ(m.send(build::verifyByFingerprint(m.line, "bob")).param1, result::Failed);
    EXPECT_EQ(m.send(build::verifyByFingerprint(m.line, "nobody")).param1, result::InvalidId);
    EXPECT_EQ(m.send(build::verifyByPassword(m.line, "alice", "pw")).param1, result::Success);
    EXPECT_EQ(m.send(build::verifyByPassword(m.line, "alice", "px")).param1, result::Failed);

    m.place("102_2");
    const Packet who = m.send(build::identify(1));
    ASSERT_EQ(who.param1, result::Success);
    EXPECT_EQ(who.data.substr(0, 4), std::string("bob\0", 4));
    EXPECT_EQ(who.data.size(), 12u);
    m.place("103_1");
    EXPECT_EQ(m.send(build::identify(1)).param1, result::Failed);

    // A template taken from the sensor identifies its owner without a capture.
    m.place("101_2");
    const Packet templ = m.send(build::getTemplate(0));
    ASSERT_EQ(templ.data.size(), 404u);
    m.place("103_1");
    EXPECT_EQ(m.send(build::instantIdentify(1, templ.data)).param1, result::Success);
    EXPECT_EQ(m.send(build::instantVerify(m.line, "alice", templ.data)).param1, result::Success);
    EXPECT_EQ(m.send(build::instantVerify(m.line, "bob", templ.data)).param1, result::Failed);
    EXPECT_EQ(m.send(build::instantMatching(0, m.line, templ.data)).param1, result::Failed);
    m.place("101_4");
    EXPECT_EQ(m.send(build::instantMatching(0, m.line, templ.data)).param1, result::Success);

    const Packet gone = m.send(build::deleteUser(m.line, "alice"));
    EXPECT_EQ(gone.param1, result::Success);
    EXPECT_EQ(gone.param2, 1u);
    EXPECT_EQ(m.send(build::deleteUser(m.line, "alice")).param1, result::InvalidId);
}

TEST(Biometrics, AnotherFingerAndTwoFingerEnrolment)
{
    Module01 m;
    m.master();
    m.place("101_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 16)).param1, result::Success);
    m.place("102_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 1)).param1, result::AnotherFinger);

    // Two fingers: scans 0, 2 (a different impression allowed), 3, 4.
    m.bio.users().templateMode = 1;
    m.place("104_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 16)).param1, result::Success);
    m.place("105_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 2)).param2, 0u);
    m.place("106_1");
    EXPECT_EQ(m.send(build::enrolStep(m.line, 0, 3)).param2, 0u);
    m.place("106_2");
    const Packet done = m.send(build::enrolStep(m.line, 0, 4));
    EXPECT_EQ(done.param1, result::Success);
    EXPECT_EQ(done.param2, 1u);
    ASSERT_NE(m.bio.users().find("1"), nullptr);
    // The second finger identifies the user with index 2.
    m.place("106_3");
    const Packet who = m.send(build::identify(1));
    ASSERT_EQ(who.param1, result::Success);
    EXPECT_EQ(who.data[11], 2);
}

TEST(Biometrics, MasterCredentials)
{
    Module01 m;
    m.master();
    m.enrol("boss", "107_1", true);
    ASSERT_EQ(m.send(build::setDevicePassword("sesame")).param1, result::Success);
    ASSERT_EQ(m.send(build::leaveMaster()).param1, result::Success);
    EXPECT_EQ(m.send(build::leaveMaster()).param1, result::NotMaster);

    const Packet probe = m.send(build::enterMaster(m.line, 3, {}));
    EXPECT_EQ(probe.param1, result::Failed);
    EXPECT_EQ(probe.param2, 3u);
    EXPECT_EQ(m.send(build::enterMaster(m.line, 2, {}, "wrong")).param1, result::Failed);
    EXPECT_FALSE(m.bio.master());
    EXPECT_EQ(m.send(build::enterMaster(m.line, 2, {}, "sesame")).param1, result::Success);
    EXPECT_TRUE(m.bio.master());
    m.send(build::leaveMaster());
    EXPECT_EQ(m.send(build::enterMaster(m.line, 1, "boss", "pw")).param1, result::Success);
    m.send(build::leaveMaster());
    m.place("108_1");
    EXPECT_EQ(m.send(build::enterMaster(m.line, 0, "boss")).param1, result::Failed);
    m.place("107_2");
    EXPECT_EQ(m.send(build::enterMaster(m.line, 0, "boss")).param1, result::Success);
    // The older exchange echoes the type in PARAM2.
    m.send(build::leaveMaster());
    const Packet first = m.send(build::enterMasterFirst(m.line, 2, "sesame"));
    EXPECT_EQ(first.command, cmd::EnterMasterFirst);
    EXPECT_EQ(first.param1, result::Success);
    EXPECT_EQ(first.param2, 2u);
}

TEST(Biometrics, CommandsWaitForAFinger)
{
    Module01 m;
    m.master();
    m.enrol("7", "101_1");
    m.bio.lift();
    // Nothing on the sensor: the command waits.
    EXPECT_TRUE(m.bio.command(build::verifyByFingerprint(m.line, "7")).empty());
    EXPECT_TRUE(m.bio.waiting());
    const std::uint64_t first = m.bio.waitNumber();
    std::string error;
    const auto placed = m.bio.place(finger("101_5"), &error);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].packet.param1, result::Success);
    EXPECT_FALSE(m.bio.waiting());
    EXPECT_TRUE(m.bio.timeOut(first).empty());   // answered already

    m.bio.lift();
    EXPECT_TRUE(m.bio.command(build::identify(1)).empty());
    EXPECT_TRUE(m.bio.timeOut(first).empty());   // an older wait
    const Packet late = only(m.bio.timeOut(m.bio.waitNumber()));
    EXPECT_EQ(late.command, cmd::Identify);
    EXPECT_EQ(late.param1, result::CaptureTimeOut);

    EXPECT_TRUE(m.bio.command(build::getTemplate(0)).empty());
    const auto cancelled = m.bio.cancel(false);
    ASSERT_EQ(cancelled.size(), 2u);
    EXPECT_EQ(cancelled[0].packet.command, cmd::GetTemplate);
    EXPECT_EQ(cancelled[0].packet.param1, result::Canceled);
    EXPECT_EQ(cancelled[1].packet.command, cmd::Cancel);
    EXPECT_EQ(cancelled[1].packet.param1, result::Success);
    EXPECT_EQ(only(m.bio.cancel(false)).param1, result::Idle);
}

TEST(Biometrics, Vexa10LineSendsFourHundredByteTemplates)
{
    Biometrics bio(Line::Vexa10, 0x0120);
    std::string error;
    bio.place(finger("101_1"), &error);
    ASSERT_EQ(only(bio.command(build::enterMaster(Line::Vexa10, 3, {}))).param1, result::Success);
    ASSERT_EQ(only(bio.command(build::enrolStep(Line::Vexa10, 0, 0, "123456789", ""))).param1, result::Success);
    ASSERT_EQ(only(bio.command(build::enrolStep(Line::Vexa10, 0, 1))).param2, 1u);
    EXPECT_EQ(bio.users().find("123456789")->fingers[0].size(), 2u);
    const Packet templ = only(bio.command(build::getTemplate(0)));
    ASSERT_EQ(templ.data.size(), 400u);
    bio.place(finger("101_2"), &error);
    EXPECT_EQ(only(bio.command(build::instantMatching(0, Line::Vexa10, templ.data))).param1, result::Success);
    EXPECT_EQ(only(bio.command(cmdPacket(cmd::InstantMatching, 0, 0, "short"))).param1, result::InvalidDataSize);
    EXPECT_FALSE(Biometrics::serves(Line::Vexa10, cmd::InstantVerify));
    const Packet quality = only(bio.command(build::getImageQuality()));
    EXPECT_EQ(quality.param1, result::Success);
    EXPECT_GT(quality.param2, 0u);
}

TEST(Module, MinimizedEnrolIdentifyAndStatusWhileWaiting)
{
    ModuleConfig config;
    config.deviceType = 3;
    Module module(config, {});
    auto replyOf = [](const std::vector<Emission> &out) {
        return out.empty() ? std::string() : out.back().bytes;
    };
    auto frame = [](std::uint8_t c, std::uint8_t r) { return toBytes(makeMini(c, r, 0)); };
    EXPECT_EQ(replyOf(module.receive(toBytes(mini::enterMaster()), 9600)), frame(47, 1));
    // Nothing placed: the enrolment scan waits; the status says busy.
    EXPECT_TRUE(module.receive(toBytes(mini::enrol(0)), 9600).empty());
    ASSERT_TRUE(module.captureWait());
    EXPECT_EQ(replyOf(module.receive(toBytes(mini::status()), 9600)), frame(98, 1));
    std::string error;
    EXPECT_EQ(replyOf(module.placeFinger(finger("101_1"), &error)), frame(51, 1));
    EXPECT_FALSE(module.captureWait());
    EXPECT_EQ(replyOf(module.receive(toBytes(mini::enrol(1)), 9600)), frame(51, 1));
    EXPECT_EQ(replyOf(module.receive(toBytes(mini::identify()), 9600)), frame(18, 1));
    // The General Connect counts the enrolled user.
    const auto connect = module.receive(encode(build::connect()), 9600);
    ASSERT_FALSE(connect.empty());
    EXPECT_EQ(static_cast<unsigned char>(connect.back().bytes[12]), 1);
}

TEST(Biometrics, ChangesOfAnEntry)
{
    Module01 m;
    m.master();
    m.enrol("8", "101_1");
    const std::string id = idField(Line::Vexa01, "8");
    EXPECT_EQ(m.send(build::changeEntry(1, 1, id)).param1, result::Success);
    EXPECT_TRUE(m.bio.users().find("8")->master);
    EXPECT_EQ(m.send(build::changeEntry(2, 0, id + passwordField("new"))).param1, result::Success);
    EXPECT_EQ(m.bio.users().find("8")->password, "new");
    EXPECT_EQ(m.send(build::changeEntry(1, 1, idField(Line::Vexa01, "9"))).param1, result::InvalidId);

    // The first finger replaced from the sensor by another finger (same finger twice).
    m.place("102_1");
    EXPECT_EQ(m.send(build::changeEntry(32, 0, id)).param1, result::Success);
    m.place("102_2");
    EXPECT_EQ(m.send(build::changeEntry(33, 0, id)).param1, result::Success);
    m.place("102_3");
    EXPECT_EQ(m.send(build::verifyByFingerprint(Line::Vexa01, "8")).param1, result::Success);
    m.place("101_2");
    EXPECT_EQ(m.send(build::verifyByFingerprint(Line::Vexa01, "8")).param1, result::Failed);

    // From host templates: "same finger" refuses two different fingers.
    std::string error;
    const auto a = Matcher::capture(finger("103_1"), &error);
    const auto b = Matcher::capture(finger("104_1"), &error);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(m.send(build::changeEntry(16, 0, id + a->templ)).param1, result::Success);
    EXPECT_EQ(m.send(build::changeEntry(17, 0, id + b->templ)).param1, result::AnotherFinger);
    // Second-finger changes need two fingers per user.
    EXPECT_EQ(m.send(build::changeEntry(19, 0, id + a->templ)).param1, result::WrongTemplateMode);
    m.bio.users().templateMode = 1;
    EXPECT_EQ(m.send(build::changeEntry(19, 0, id + a->templ)).param1, result::Success);
    EXPECT_EQ(m.send(build::changeEntry(21, 0, id + b->templ)).param1, result::Success);
    EXPECT_EQ(m.bio.users().find("8")->fingers[1].size(), 2u);
}
