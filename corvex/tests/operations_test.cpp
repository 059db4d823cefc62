// The operation families on a fake clock: matching, master mode, enrolment,
// deletion, cancel and status, each reply code that changes the flow, the
// questions put to the user in the middle of a chain, and the Minimized
// replies.
#include "corvex/commands.h"
#include "corvex/operations/change.h"
#include "corvex/operations/control.h"
#include "corvex/operations/deletion.h"
#include "corvex/operations/enrolment.h"
#include "corvex/operations/master.h"
#include "corvex/operations/matching.h"
#include "corvex/session.h"
#include "corvex/templatefile.h"

#include "recordinghost.h"

#include <gtest/gtest.h>

using namespace corvex;

namespace {

constexpr Micros ms = kMillisecond;

using OpsHost = testsupport::RecordingHost;

Packet reply(std::uint32_t command, std::uint32_t result, std::uint32_t p2 = 0, std::string data = {})
{
    Packet p;
    p.command = command;
    p.param1 = result;
    p.param2 = p2;
    p.data = std::move(data);
    return p;
}

std::string miniReply(std::uint8_t command, std::uint8_t result) { return toBytes(makeMini(command, result, 0)); }

// A session connected to a module of the given type and firmware.
struct OpsFixture {
    Micros now = 0;
    OpsHost host;
    Session session;

    OpsFixture(std::uint32_t type, std::uint16_t firmware, Protocol protocol = Protocol::General)
        : session(Settings{type, 1, 9600, protocol}, host, 0)
    {
        session.connectClicked(0);
        if (protocol == Protocol::General) {
            feed(reply(cmd::Connect, 1, 3));
        } else {
            feed(miniReply(cmd::Connect, 1));
        }
        feed(reply(cmd::GetDeviceInfo, 1, type));
        feed(reply(cmd::GetFirmwareVersion, 1, firmware));
        if (findModel(type)->vexa01())
            feed(reply(cmd::SetTime, 1));
        host.writes.clear();
        host.messages.clear();
    }
    void feed(const std::string &bytes) { session.received(now, bytes); }
    void feed(const Packet &p) { feed(encode(p)); }
    template <class F, class A>
    void act(A &&a)
    {
        session.act<F>(now, std::forward<A>(a));
    }
    std::string sent() const { return host.writes.empty() ? "" : host.writes.back(); }
    std::string message() const { return host.messages.empty() ? "" : host.messages.back().second; }
    MessageKind kind() const { return host.messages.back().first; }
    const std::string &status() const { return session.view().status; }
    void enterMaster()
    {
        act<MasterFamily>([](MasterFamily &f, Context &c) { f.click(c); });
        feed(reply(cmd::EnterMaster, 1, 3));
        host.writes.clear();
        host.messages.clear();
    }
};

constexpr std::uint32_t kVexa10LV = 3, kVexa10HV = 2, kVexa01HV = 4, kVexa2030 = 51, kVexa2040 = 52,
                        kVexa3030 = 0x3030;

std::string identifyData(const std::string &id, int index)
{
    std::string d = idField(Line::Vexa01, id);
    d += static_cast<char>(index);
    return d;
}

} // namespace

// ---- matching --------------------------------------------------------------

TEST(Verify, RepliesByCodeAndModel)
{
    struct Case {
        std::uint32_t type;
        std::uint16_t firmware;
        std::uint32_t code;
        std::string text;
        MessageKind kind;
        bool quality;
    };
    const Case cases[] = {
        {kVexa10LV, 0x0110, 1, "Verification succeeded.", MessageKind::Success, false},
        {kVexa10LV, 0x0120, 1, "Verification succeeded.", MessageKind::Success, true},
        {kVexa10LV, 0x0120, 2, "Verification failed.", MessageKind::Failure, true},
        {kVexa10LV, 0x0120, 13, "Verification was canceled.", MessageKind::Failure, false},
        {kVexa10LV, 0x0120, 7, "Capture Time Out!!!", MessageKind::Failure, false},
        {kVexa01HV, 0x0154, 1, "Verification succeeded.", MessageKind::Success, true},
        {kVexa01HV, 0x0149, 1, "Verification succeeded.", MessageKind::Success, false},
        {kVexa01HV, 0x0155, 1, "Verification succeeded. (Index : 1)", MessageKind::Success, true},
        {kVexa2040, 0x0155, 5, "Invalid ID!!!", MessageKind::Failure, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text + " fw " + std::to_string(c.firmware));
        OpsFixture f(c.type, c.firmware);
        f.act<MatchingFamily>([](MatchingFamily &m, Context &ctx) { m.verify(ctx, false, "12345"); });
        const Line line = findModel(c.type)->line;
        EXPECT_EQ(f.sent(), encode(build::verifyByFingerprint(line, "12345")));
        EXPECT_EQ(f.status(), "Put your fingertip on the reader...");
        f.feed(reply(cmd::Verify, c.code, 1));
        EXPECT_EQ(f.message(), c.text);
        EXPECT_EQ(f.kind(), c.kind);
        EXPECT_EQ(f.sent() == encode(build::getImageQuality()), c.quality);
    }
}

TEST(Verify, PasswordTypeAsksToTypeOnTwoModelsOnly)
{
    for (auto [type, text] : {std::pair{kVexa01HV, "Type your ID and Password..."},
                              std::pair{kVexa2040, "Type your ID and Password..."},
                              std::pair{kVexa2030, "Put your fingertip on the reader..."},
                              std::pair{kVexa10HV, "Put your fingertip on the reader..."}}) {
        OpsFixture f(type, 0x0150);
        f.act<MatchingFamily>([](MatchingFamily &m, Context &ctx) { m.verify(ctx, true, "7", "secret"); });
        EXPECT_EQ(f.status(), text);
        EXPECT_EQ(f.sent(), encode(build::verifyByPassword(findModel(type)->line, "7", "secret")));
    }
}

TEST(Identify, IdAndIndexByLineAndFirmware)
{
    struct Case {
        std::uint32_t type;
        std::uint16_t firmware;
        std::uint32_t param1;
        std::string box;
        std::string status;
    };
    const Case cases[] = {
        {kVexa10LV, 0x0155, 0, "Identification succeeded. (ID: 0123456789)", "Identification succeeded. (ID: 0123456789)"},
        {kVexa01HV, 0x0154, 0, "Identification succeeded. (ID: 0123456789)", "Identification succeeded. (ID: 0123456789)"},
        {kVexa01HV, 0x0155, 1, "Identification succeeded. (ID: 0123456789, Index: 1)",
         "Identificatin succeeded. (ID: 0123456789, Index: 1)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.box);
        OpsFixture f(c.type, c.firmware);
        f.act<MatchingFamily>([](MatchingFamily &m, Context &ctx) { m.identify(ctx); });
        EXPECT_EQ(f.sent(), encode(build::identify(c.param1)));
        // Eleven ID characters: the tool reads ten.
        f.feed(reply(cmd::Identify, 1, 0, identifyData("0123456789X", 1)));
        EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Success, c.box));
        EXPECT_EQ(f.status(), c.status);
    }
}

TEST(Identify, FailuresAndShortData)
{
    OpsFixture f(kVexa01HV, 0x0155);
    for (auto [code, text] : {std::pair{2u, "Identification failed."}, std::pair{13u, "Identification was canceled."},
                              std::pair{18u, "Identification Time Out!!!"}, std::pair{8u, "Error!!!"}}) {
        f.feed(reply(cmd::Identify, code));
        EXPECT_EQ(f.message(), text);
    }
    // A success without data names an empty ID and index 0.
    f.feed(reply(cmd::Identify, 1, 0, "ab"));
    EXPECT_EQ(f.message(), "Identification succeeded. (ID: ab, Index: 0)");
    f.feed(reply(cmd::InstantIdentify, 2));
    EXPECT_EQ(f.message(), "Instant identify failed.");
    f.feed(reply(cmd::InstantIdentify, 13));
    EXPECT_EQ(f.message(), "Instant identify was canceled.");
}

TEST(GetTemplate, AsksWhereToSaveTheTemplateOfTheLine)
{
    OpsFixture f10(kVexa10HV, 0x0110);
    f10.act<MatchingFamily>([](MatchingFamily &m, Context &ctx) { m.getTemplate(ctx, 1); });
    EXPECT_EQ(f10.sent(), encode(build::getTemplate(1)));
    f10.feed(reply(cmd::GetTemplate, 1, 0, std::string(400, 'T')));
    ASSERT_EQ(f10.host.prompts.size(), 1u);
    EXPECT_EQ(f10.host.prompts[0].kind, Prompt::Kind::SaveTemplate);
    EXPECT_EQ(f10.host.prompts[0].data, std::string(400, 'T'));
    f10.act<MatchingFamily>([](MatchingFamily &m, Context &ctx) { m.templateSaved(ctx, "/tmp/a.min", ""); });
    EXPECT_EQ(f10.message(), "The template was saved as /tmp/a.min.");

    // The Vexa01 line keeps 404 bytes and refuses fewer; a cipher is not sent.
    OpsFixture f01(kVexa2030, 0x0150);
    f01.act<MatchingFamily>([](MatchingFamily &m, Context &ctx) { m.getTemplate(ctx, 1); });
    EXPECT_EQ(f01.sent(), encode(build::getTemplate(0)));
    f01.feed(reply(cmd::GetTemplate, 1, 0, std::string(300, 'T')));
    EXPECT_TRUE(f01.host.prompts.empty());
    EXPECT_EQ(f01.message(), "Invalid Data Size!!!");
    f01.feed(reply(cmd::GetTemplate, 1, 0, std::string(404, 'T') + "xx"));
    ASSERT_EQ(f01.host.prompts.size(), 1u);
    EXPECT_EQ(f01.host.prompts[0].data, std::string(404, 'T'));
    // The quality query follows success and failure alike.
    EXPECT_EQ(f01.sent(), encode(build::getImageQuality()));
    f01.feed(reply(cmd::GetImageQuality, 1, 77));
    EXPECT_EQ(f01.status(), "Image Quality = 77");
    f01.feed(reply(cmd::GetTemplate, 2));
    EXPECT_EQ(f01.message(), "To get template failed.");
    EXPECT_EQ(f01.sent(), encode(build::getImageQuality()));
    f01.feed(reply(cmd::GetImageQuality, 2));
    EXPECT_EQ(f01.status(), "Quality check failed.");
    f01.feed(reply(cmd::GetTemplate, 13));
    EXPECT_EQ(f01.message(), "To get template was canceled.");
}

TEST(InstantOperations, TextsPerModel)
{
    OpsFixture hv(kVexa01HV, 0x0155);
    const std::string templ(404, 'x');
    hv.act<MatchingFamily>([&](MatchingFamily &m, Context &ctx) { m.instantVerify(ctx, "12", templ); });
    EXPECT_EQ(hv.sent(), encode(build::instantVerify(Line::Vexa01, "12", templ)));
    hv.feed(reply(cmd::InstantVerify, 1, 2));
    EXPECT_EQ(hv.message(), "Instant Verification succeeded. (Index : 2)");
    hv.feed(reply(cmd::InstantVerify, 2));
    EXPECT_EQ(hv.message(), "Instant verification failed.");
    hv.feed(reply(cmd::InstantVerify, 13));
    EXPECT_EQ(hv.message(), "Instant verification was canceled.");
    hv.act<MatchingFamily>([&](MatchingFamily &m, Context &ctx) { m.instantIdentify(ctx, templ); });
    EXPECT_EQ(hv.sent(), encode(build::instantIdentify(1, templ)));

    OpsFixture v2030(kVexa2030, 0x0154);
    v2030.feed(reply(cmd::InstantVerify, 1, 2));
    EXPECT_EQ(v2030.message(), "Instant Verification succeeded.");
    v2030.feed(reply(cmd::InstantVerify, 2));
    EXPECT_EQ(v2030.message(), "Instant verify failed.");
    v2030.feed(reply(cmd::InstantVerify, 13));
    EXPECT_EQ(v2030.message(), "Instant verify was canceled.");
    v2030.act<MatchingFamily>([&](MatchingFamily &m, Context &ctx) { m.instantIdentify(ctx, templ); });
    EXPECT_EQ(v2030.sent(), encode(build::instantIdentify(0, templ)));

    OpsFixture v10(kVexa10LV, 0x0110);
    v10.act<MatchingFamily>([&](MatchingFamily &m, Context &ctx) { m.instantMatching(ctx, 1, std::string(400, 'y')); });
    EXPECT_EQ(v10.sent(), encode(build::instantMatching(1, Line::Vexa10, std::string(400, 'y'))));
    for (auto [code, text] : {std::pair{1u, "Instant matching succeeded."}, std::pair{2u, "Instant matching failed."},
                              std::pair{13u, "Instant matching was canceled."}, std::pair{22u, "Invalid Data!!!"}}) {
        v10.feed(reply(cmd::InstantMatching, code));
        EXPECT_EQ(v10.message(), text);
    }
}

TEST(TemplateFile, TakesTheLinesWidthAndRefusesShortFiles)
{
    std::string error;
    EXPECT_EQ(templateFromFile(Line::Vexa10, std::string(404, 'a'), &error), std::string(400, 'a'));
    EXPECT_EQ(templateFromFile(Line::Vexa01, std::string(404, 'a'), &error), std::string(404, 'a'));
    EXPECT_FALSE(templateFromFile(Line::Vexa01, std::string(400, 'a'), &error));
    EXPECT_EQ(error, "The template file holds 400 bytes; a template has 404.");
    EXPECT_FALSE(templateFromFile(Line::Vexa10, "", &error));
}

// ---- cancel, status, delete ------------------------------------------------

TEST(Cancel, IdleTextInTheStatusLineOnlyAndOtherCodesPerModel)
{
    OpsFixture f(0x0005, 0x0120);   // Vexa1030
    f.act<ControlFamily>([](ControlFamily &c, Context &ctx) { c.cancel(ctx); });
    EXPECT_EQ(f.sent(), encode(build::cancel()));
    EXPECT_TRUE(f.session.family<ControlFamily>()->captureCancel());
    f.feed(reply(cmd::Cancel, 16));
    EXPECT_EQ(f.status(), "Vexa1300 status is idle.");
    EXPECT_TRUE(f.host.messages.empty());
    f.feed(reply(cmd::Cancel, 1));
    EXPECT_TRUE(f.host.messages.empty());
    f.feed(reply(cmd::Cancel, 6));
    EXPECT_EQ(f.message(), "Error!!!");

    OpsFixture hv(kVexa01HV, 0x0150);
    hv.feed(reply(cmd::Cancel, 6));
    EXPECT_EQ(hv.message(), "DB is full!!!");
}

TEST(Status, WaitsWhileAPacketIsHalfReceived)
{
    OpsFixture f(kVexa10LV, 0x0120);
    const std::string verify = encode(reply(cmd::Verify, 1));
    f.feed(verify.substr(0, 10));
    f.now = 1000 * ms;
    f.act<ControlFamily>([](ControlFamily &c, Context &ctx) { c.status(ctx); });
    EXPECT_TRUE(f.host.writes.empty());
    EXPECT_EQ(f.session.nextDeadline(), 1300 * ms);
    f.session.handleTimers(1299 * ms);
    EXPECT_TRUE(f.host.writes.empty());
    f.session.handleTimers(1300 * ms);
    EXPECT_EQ(f.sent(), encode(build::status()));
    f.feed(verify.substr(10));
    f.host.messages.clear();

    for (auto [code, p2, text] : {std::tuple{1u, 1u, "Status = Busy!!!"}, std::tuple{1u, 0u, "Status = Idle..."},
                                  std::tuple{2u, 0u, "Status check failed"}}) {
        f.feed(reply(cmd::Status, code, p2));
        EXPECT_EQ(f.status(), text);
    }
    EXPECT_TRUE(f.host.messages.empty());
}

TEST(Delete, UserCountAndTexts)
{
    OpsFixture f(kVexa2040, 0x0150);
    f.enterMaster();
    f.act<DeletionFamily>([](DeletionFamily &d, Context &ctx) { d.deleteUser(ctx, "12345"); });
    EXPECT_EQ(f.sent(), encode(build::deleteUser(Line::Vexa01, "12345")));
    EXPECT_EQ(f.sent().substr(25, 11), std::string("12345\0\0\0\0\0\0", 11));
    f.feed(reply(cmd::DeleteUser, 1, 4));
    EXPECT_EQ(f.message(), "Deletion succeeded.");
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 4");
    for (auto [code, text] : {std::pair{2u, "Deletion failed."}, std::pair{13u, "Deletion was canceled."},
                              std::pair{3u, "Not Master Mode!!!"}, std::pair{5u, "Invalid ID!!!"}}) {
        f.feed(reply(cmd::DeleteUser, code));
        EXPECT_EQ(f.message(), text);
    }
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 4");
}

// ---- master mode -------------------------------------------------------------

TEST(Master, WithoutCredentialStraightAfterTheProbe)
{
    OpsFixture f(kVexa10LV, 0x0120);
    f.act<MasterFamily>([](MasterFamily &m, Context &c) { m.click(c); });
    EXPECT_EQ(f.sent(), encode(build::enterMaster(Line::Vexa10, 3, {})));
    f.feed(reply(cmd::EnterMaster, 1, 3));
    EXPECT_TRUE(f.host.prompts.empty());
    EXPECT_EQ(f.session.view().link, LinkState::Master);
    EXPECT_EQ(f.status(), "To enter master mode succeeded.");
    EXPECT_STREQ(f.session.view().panel.enterMasterCaption, "LEAVE MASTER");
    EXPECT_TRUE(f.session.view().panel.enrollDelete);

    f.act<MasterFamily>([](MasterFamily &m, Context &c) { m.click(c); });
    EXPECT_EQ(f.sent(), encode(build::leaveMaster()));
    f.feed(reply(cmd::LeaveMaster, 3));
    EXPECT_EQ(f.message(), "Not Master Mode!!!");
    EXPECT_EQ(f.session.view().link, LinkState::Master);
    f.feed(reply(cmd::LeaveMaster, 1));
    EXPECT_EQ(f.session.view().link, LinkState::Connected);
    EXPECT_EQ(f.status(), "Leave master mode");
}

TEST(Master, CredentialChosenByTheUser)
{
    struct Case {
        MasterCredential credential;
        std::string wire;
        bool quality;   // after a fingerprint verification only
    };
    const std::string templ(404, 'm');
    const Case cases[] = {
        {{0, "9", "", ""}, encode(build::enterMaster(Line::Vexa01, 0, "9")), true},
        {{1, "9", "pw", ""}, encode(build::enterMaster(Line::Vexa01, 1, "9", "pw")), false},
        {{2, "", "pw", ""}, encode(build::enterMaster(Line::Vexa01, 2, {}, "pw")), false},
        {{4, "9", "", templ}, encode(build::enterMaster(Line::Vexa01, 4, "9", templ)), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.credential.type);
        OpsFixture f(kVexa01HV, 0x0150);
        f.act<MasterFamily>([](MasterFamily &m, Context &ctx) { m.click(ctx); });
        f.feed(reply(cmd::EnterMaster, 2, 3));
        ASSERT_EQ(f.host.prompts.size(), 1u);
        EXPECT_EQ(f.host.prompts[0].kind, Prompt::Kind::MasterCredential);
        EXPECT_EQ(f.session.view().link, LinkState::Connected);
        f.act<MasterFamily>([&](MasterFamily &m, Context &ctx) { m.credential(ctx, c.credential); });
        EXPECT_EQ(f.sent(), c.wire);
        f.feed(reply(cmd::EnterMaster, 2, c.credential.type));
        EXPECT_EQ(f.message(), "To enter master mode failed.");
        EXPECT_EQ(f.sent() == encode(build::getImageQuality()), c.quality);
        f.feed(reply(cmd::EnterMaster, 13, c.credential.type));
        EXPECT_EQ(f.message(), "To enter master mode was canceled.");
        f.feed(reply(cmd::EnterMaster, 1, c.credential.type));
        EXPECT_EQ(f.session.view().link, LinkState::Master);
    }
    // The Ostrel01 style exists on the Vexa10 line only.
    OpsFixture f(kVexa01HV, 0x0150);
    f.act<MasterFamily>([&](MasterFamily &m, Context &ctx) { m.credential(ctx, {5, "9", "", templ}); });
    EXPECT_TRUE(f.host.writes.empty());
}

TEST(Master, OlderExchange)
{
    OpsFixture f(kVexa10HV, 0x0120);
    f.feed(reply(cmd::EnterMasterFirst, 2, 3));
    ASSERT_EQ(f.host.prompts.size(), 1u);
    EXPECT_TRUE(f.host.prompts[0].firstProtocol);
    f.act<MasterFamily>([](MasterFamily &m, Context &c) { m.credential(c, {1, "9", "pw", ""}); });
    EXPECT_TRUE(f.host.writes.empty());   // no such request in the older exchange
    f.act<MasterFamily>([](MasterFamily &m, Context &c) { m.credential(c, {2, "", "pw", ""}); });
    EXPECT_EQ(f.sent(), encode(build::enterMasterFirst(Line::Vexa10, 2, "pw")));
    f.feed(reply(cmd::EnterMasterFirst, 1, 2));
    EXPECT_EQ(f.session.view().link, LinkState::Master);
}

TEST(Master, DevicePassword)
{
    EXPECT_EQ(checkNewPassword("", "a"), "Please type the password in both boxes");
    EXPECT_EQ(checkNewPassword("ab", "ac"),
              "The passwords you typed do not match. Please retype the new password in both boxes");
    EXPECT_EQ(checkNewPassword("ab", "ab"), std::nullopt);
    OpsFixture f(kVexa10LV, 0x0120);
    f.enterMaster();
    bool sent = true;
    f.act<MasterFamily>([&](MasterFamily &m, Context &c) { sent = m.setDevicePassword(c, "a", "b"); });
    EXPECT_FALSE(sent);
    EXPECT_TRUE(f.host.writes.empty());
    f.act<MasterFamily>([&](MasterFamily &m, Context &c) { sent = m.setDevicePassword(c, "abc", "abc"); });
    EXPECT_TRUE(sent);
    EXPECT_EQ(f.sent(), encode(build::setDevicePassword("abc")));
    f.feed(reply(cmd::SetDevicePassword, 1));
    EXPECT_EQ(f.message(), "To set master password succeeded.");
    f.feed(reply(cmd::SetDevicePassword, 2));
    EXPECT_EQ(f.message(), "To set master password failed.");
    f.feed(reply(cmd::DeleteMasterPassword, 1));
    EXPECT_EQ(f.message(), "To delete master password succeeded.");
    f.feed(reply(cmd::DeleteMasterPassword, 3));
    EXPECT_EQ(f.message(), "Not Master Mode!!!");
}

// ---- enrolment -----------------------------------------------------------------

TEST(Enrol, OneFingerWithoutQualityQuery)
{
    OpsFixture f(kVexa10LV, 0x0110);
    f.enterMaster();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.click(c); });
    ASSERT_EQ(f.host.prompts.size(), 1u);
    EXPECT_EQ(f.host.prompts[0].kind, Prompt::Kind::Enrol);
    EXPECT_EQ(f.host.prompts[0].templateMode, 2);
    EXPECT_TRUE(f.host.writes.empty());
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.start(c, {"123", "pw", 1, false, false}); });
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa10, 1, 0, "123", "pw")));
    EXPECT_EQ(f.sent().size(), 25u + 26 + 4);
    EXPECT_EQ(f.status(), "Put your fingertip on the reader...");
    // Two more scans of the same finger, each after the lift dialog.
    for (int scan = 0; scan < 2; ++scan) {
        f.feed(reply(cmd::Enrol, 1, 0));
        EXPECT_EQ(f.status(), "Lift your fingertip.");
        ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::Lift);
        f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, true); });
        EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa10, 1, 1)));
    }
    f.feed(reply(cmd::Enrol, 1, 5));
    EXPECT_EQ(f.message(), "Enrollment succeeded.");
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 5");
}

TEST(Enrol, AutoIdDifferentFingerAndCancelledLift)
{
    OpsFixture f(kVexa10HV, 0x0110);
    f.enterMaster();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.start(c, {"ignored", "x", 0, true, true}); });
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa10, 0, 16)));
    EXPECT_EQ(f.sent().size(), 25u);
    f.feed(reply(cmd::Enrol, 1, 0));
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, true); });
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa10, 0, 2)));
    f.feed(reply(cmd::Enrol, 1, 0));
    const std::size_t before = f.host.writes.size();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, false); });
    EXPECT_EQ(f.host.writes.size(), before);
    // A stray answer after the chain ended sends nothing either.
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, true); });
    EXPECT_EQ(f.host.writes.size(), before);
}

TEST(Enrol, TwoFingersDrivenByTheQualityReplies)
{
    OpsFixture f(kVexa01HV, 0x0155);
    f.enterMaster();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.click(c); });
    EXPECT_EQ(f.sent(), encode(build::getSystemOption(3)));
    f.feed(reply(cmd::GetSystemOption, 1, 0, std::string("\0\0\0\3\0\0\0\1", 8)));
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::Enrol);
    EXPECT_EQ(f.host.prompts.back().templateMode, 1);
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.start(c, {"42", "", 0, true, false}); });
    EXPECT_EQ(f.host.messages.back(), std::make_pair(MessageKind::Information, std::string("1st Finger Register")));
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa01, 0, 0, "42", "")));

    auto scan = [&](std::uint32_t count) {
        f.feed(reply(cmd::Enrol, 1, count));
        EXPECT_EQ(f.sent(), encode(build::getImageQuality()));
        f.feed(reply(cmd::GetImageQuality, 1, 60));
    };
    scan(0);
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::Lift);
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, true); });
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa01, 0, 2)));
    scan(0);
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::SecondFinger);
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.secondFinger(c, true); });
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa01, 0, 3)));
    scan(0);
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::Lift);
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, true); });
    EXPECT_EQ(f.sent(), encode(build::enrolStep(Line::Vexa01, 0, 5)));
    scan(9);
    EXPECT_EQ(f.message(), "Enrollment succeeded.");
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 9");
}

TEST(Enrol, TemplateModeTwoOnTheVexa01LineNeverAsksForTheSecondFinger)
{
    OpsFixture f(kVexa2030, 0x0140);
    f.enterMaster();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.click(c); });
    f.feed(reply(cmd::GetSystemOption, 1, 0, std::string("\0\0\0\3\0\0\0\2", 8)));
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.start(c, {"1", "", 0, false, false}); });
    EXPECT_NE(f.message(), "1st Finger Register");
    f.feed(reply(cmd::Enrol, 1, 0));
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.lifted(c, true); });
    f.feed(reply(cmd::Enrol, 1, 1));
    EXPECT_EQ(f.message(), "Enrollment succeeded.");
    for (const Prompt &p : f.host.prompts)
        EXPECT_NE(p.kind, Prompt::Kind::SecondFinger);
}

TEST(Enrol, FailuresAndTheVexa3030Quality)
{
    struct Case {
        std::uint32_t code;
        std::string text;
        bool quality;
    };
    // Vexa3030 queries the quality after 1, 2 and 14 whatever its firmware.
    const Case cases[] = {{2, "Enrollment failed.", true}, {14, "Another Fingerprint!!!", true},
                          {13, "Enrollment was canceled.", false}, {4, "Used ID!!!", false},
                          {3, "Not Master Mode!!!", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        OpsFixture f(kVexa3030, 0x0100);
        f.enterMaster();
        f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &ctx) { e.start(ctx, {"1", "", 0, false, false}); });
        f.feed(reply(cmd::Enrol, c.code));
        EXPECT_EQ(f.message(), c.text);
        EXPECT_EQ(f.sent() == encode(build::getImageQuality()), c.quality);
        EXPECT_EQ(f.session.family<EnrolmentFamily>()->counter(), c.quality ? EnrolmentFamily::kFailed : 0);
        if (c.quality) {
            const std::size_t before = f.host.writes.size();
            f.feed(reply(cmd::GetImageQuality, 1, 50));
            EXPECT_EQ(f.host.writes.size(), before);   // nothing continues
        }
    }
    // A successful scan: no "Lift your fingertip." text, the lift dialog comes from the quality reply.
    OpsFixture f(kVexa3030, 0x0100);
    f.enterMaster();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &ctx) { e.start(ctx, {"1", "", 0, false, false}); });
    f.feed(reply(cmd::Enrol, 1, 0));
    EXPECT_TRUE(f.host.prompts.empty());
    f.feed(reply(cmd::GetImageQuality, 1, 50));
    EXPECT_EQ(f.status(), "Image Quality = 50");
    ASSERT_EQ(f.host.prompts.size(), 1u);
    EXPECT_EQ(f.host.prompts[0].kind, Prompt::Kind::Lift);
}

TEST(Enrol, TwoScanExchangeOfOlderModules)
{
    OpsFixture f(kVexa10LV, 0x0110);
    f.enterMaster();
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &ctx) { e.start(ctx, {"1", "", 1, false, false}); });
    f.feed(reply(cmd::FirstScanReply, 1));
    EXPECT_EQ(f.sent(), encode(build::secondScan(1)));
    f.feed(reply(cmd::SecondScan, 1, 8));
    EXPECT_EQ(f.message(), "Enrollment succeeded.");
    EXPECT_EQ(f.session.view().info.userCount, "User Count: 8");
}

// ---- the Minimized protocol ----------------------------------------------------

TEST(Minimized, Replies)
{
    OpsFixture f(kVexa10LV, 0x0120, Protocol::Minimized);
    EXPECT_FALSE(f.session.view().panel.captureAndMatching);
    f.act<MatchingFamily>([](MatchingFamily &m, Context &c) { m.identify(c); });
    EXPECT_EQ(f.sent(), toBytes(mini::identify()));
    struct Case {
        std::string reply;
        std::string message;
        std::string status;
    };
    const Case cases[] = {
        {miniReply(18, 1), "Identification is succeeded.", "Identification is succeeded."},
        {miniReply(18, 2), "Identification is failed.", "Identification failed."},
        {miniReply(18, 7), "Time out!!!", "Time out!!!"},
        {miniReply(18, 13), "Identification canceled.", "Identification canceled."},
        {miniReply(23, 16), "Ostrel status is idle.", "Ostrel status is idle. (Cancel command is useless)"},
        {miniReply(34, 1), "Deletion is succeeded.", "Deletion is succeeded."},
        {miniReply(35, 2), "Deletion is failed.", "Deletion is failed."},
        {miniReply(34, 3), "No master mode!!!", "No master mode!!!"},
        {miniReply(98, 1), "Status = busy", "Status = busy"},
        {miniReply(98, 0), "Status = Idle", "Status = Idle"},
        {miniReply(47, 2), "Entering master mode is failed.", "Enter master mode is failed."},
        {miniReply(47, 7), "Not in time!!!", "Not in time!!!"},
        {miniReply(47, 13), "Entering master mode is canceled.", "Entering master mode is canceled."},
        {miniReply(38, 3), "No master mode!!!", "No master mode!!!"},
        {miniReply(51, 14), "Another fingerprint!!!", "Another fingerprint!!!"},
        {miniReply(51, 13), "Enrollment is canceled", "Enrollment is canceled!!!"},
        {miniReply(51, 6), "DB is full!!!", "DB is full!!!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        f.host.messages.clear();
        f.feed(c.reply);
        EXPECT_EQ(f.message(), c.message);
        EXPECT_EQ(f.status(), c.status);
    }

    f.act<MasterFamily>([](MasterFamily &m, Context &c) { m.click(c); });
    EXPECT_EQ(f.sent(), toBytes(mini::enterMaster()));
    f.feed(miniReply(47, 1));
    EXPECT_EQ(f.status(), "Enter master mode is succeeded");
    EXPECT_EQ(f.session.view().link, LinkState::Master);
    EXPECT_FALSE(f.session.view().panel.change);

    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.click(c); });
    EXPECT_EQ(f.sent(), toBytes(mini::enrol(0)));
    EXPECT_EQ(f.status(), "Put your fingertip on the reader...");
    f.feed(miniReply(51, 1));
    EXPECT_EQ(f.status(), "Lift your fingertip");
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::MiniLift);
    f.act<EnrolmentFamily>([](EnrolmentFamily &e, Context &c) { e.miniLifted(c, true); });
    EXPECT_EQ(f.sent(), toBytes(mini::enrol(1)));
    f.feed(miniReply(51, 1));
    EXPECT_EQ(f.message(), "Enrollment succeeded.");

    f.act<DeletionFamily>([](DeletionFamily &d, Context &c) { d.deleteUser(c, "x"); });
    EXPECT_EQ(f.sent(), toBytes(mini::deleteUser()));
    f.act<ControlFamily>([](ControlFamily &c, Context &ctx) { c.cancel(ctx); });
    EXPECT_EQ(f.sent(), toBytes(mini::cancel()));
    f.act<ControlFamily>([](ControlFamily &c, Context &ctx) { c.status(ctx); });
    EXPECT_EQ(f.sent(), toBytes(mini::status()));

    f.act<MasterFamily>([](MasterFamily &m, Context &c) { m.click(c); });
    EXPECT_EQ(f.sent(), toBytes(mini::leaveMaster()));
    f.feed(miniReply(38, 1));
    EXPECT_EQ(f.status(), "Leave master mode");
    EXPECT_EQ(f.session.view().link, LinkState::Connected);
}

// ---- database changes (Vexa01 line) ------------------------------------------

TEST(Change, CodesOfEachChoice)
{
    const std::uint32_t first[] = {1, 2, 16, 32, 16, 32, 19, 19, 35, 35};
    const std::uint32_t second[] = {0, 0, 17, 33, 18, 34, 20, 21, 36, 37};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(ChangeFamily::firstCode(i), first[i]) << i;
        EXPECT_EQ(ChangeFamily::secondCode(first[i], i), second[i]) << i;
        EXPECT_EQ(ChangeFamily::offered(i, 2), i < 6) << i;
        EXPECT_TRUE(ChangeFamily::offered(i, 1));
    }
}

TEST(Change, PrivilegePasswordAndFailures)
{
    OpsFixture f(kVexa01HV, 0x0120);   // before 1.30: no template mode read
    f.enterMaster();
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.click(ctx); });
    ASSERT_EQ(f.host.prompts.size(), 1u);
    EXPECT_EQ(f.host.prompts[0].kind, Prompt::Kind::Change);
    EXPECT_EQ(f.host.prompts[0].templateMode, 2);
    // A second-finger choice is not offered in template mode 2.
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.start(ctx, {6, "5", 0, "", std::string(404, 't')}); });
    EXPECT_TRUE(f.host.writes.empty());

    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.start(ctx, {0, "5", 1, "", ""}); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(1, 1, idField(Line::Vexa01, "5"))));
    f.feed(reply(cmd::ChangeEntry, 1));
    EXPECT_EQ(f.message(), "To change privilege succeeded.");
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.start(ctx, {1, "5", 0, "new", ""}); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(2, 0, idField(Line::Vexa01, "5") + passwordField("new"))));
    EXPECT_EQ(f.sent().size(), 25u + 27 + 4);
    f.feed(reply(cmd::ChangeEntry, 1));
    EXPECT_EQ(f.message(), "To change password succeeded.");
    for (auto [code, text] : {std::pair{2u, "To change FP DB failed."}, std::pair{13u, "To change FP DB was canceled"},
                              std::pair{5u, "Invalid ID!!!"}}) {
        f.feed(reply(cmd::ChangeEntry, code));
        EXPECT_EQ(f.message(), text);
    }
}

TEST(Change, TemplatesFromFilesAndFromTheSensor)
{
    OpsFixture f(kVexa2030, 0x0155);
    f.enterMaster();
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.click(ctx); });
    EXPECT_EQ(f.sent(), encode(build::getSystemOption(3)));
    f.feed(reply(cmd::GetSystemOption, 1, 0, std::string("\0\0\0\3\0\0\0\1", 8)));
    EXPECT_EQ(f.host.prompts.back().templateMode, 1);

    // Second finger from files, different finger: 19 then 21.
    const std::string a(404, 'a'), b(404, 'b');
    f.act<ChangeFamily>([&](ChangeFamily &c, Context &ctx) { c.start(ctx, {7, "5", 0, "", a}); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(19, 0, idField(Line::Vexa01, "5") + a)));
    f.feed(reply(cmd::ChangeEntry, 1));
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::ChangeTemplate);
    f.act<ChangeFamily>([&](ChangeFamily &c, Context &ctx) { c.secondTemplate(ctx, b); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(21, 0, idField(Line::Vexa01, "5") + b)));
    f.feed(reply(cmd::ChangeEntry, 1));
    EXPECT_EQ(f.message(), "To change template succeeded.");

    // First finger from the sensor, same finger: 32, the quality (firmware
    // 1.50 and later) then the lift dialog, 33.
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.start(ctx, {3, "5", 0, "", ""}); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(32, 0, idField(Line::Vexa01, "5"))));
    const std::size_t prompts = f.host.prompts.size();
    f.feed(reply(cmd::ChangeEntry, 1));
    EXPECT_EQ(f.sent(), encode(build::getImageQuality()));
    EXPECT_EQ(f.host.prompts.size(), prompts);
    f.feed(reply(cmd::GetImageQuality, 1, 40));
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::ChangeLift);
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.lifted(ctx, true); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(33, 0, idField(Line::Vexa01, "5"))));
    f.feed(reply(cmd::ChangeEntry, 1));
    EXPECT_EQ(f.message(), "To change template succeeded.");
    EXPECT_EQ(f.sent(), encode(build::getImageQuality()));

    // A cancelled second file ends the chain.
    f.act<ChangeFamily>([&](ChangeFamily &c, Context &ctx) { c.start(ctx, {2, "5", 0, "", a}); });
    f.feed(reply(cmd::ChangeEntry, 1));
    const std::size_t writes = f.host.writes.size();
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.secondTemplate(ctx, std::nullopt); });
    EXPECT_EQ(f.host.writes.size(), writes);
}

TEST(Change, BeforeFirmware150TheLiftComesAtOnce)
{
    OpsFixture f(kVexa01HV, 0x0140);
    f.enterMaster();
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.click(ctx); });
    f.feed(reply(cmd::GetSystemOption, 1, 0, std::string("\0\0\0\3\0\0\0\1", 8)));
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.start(ctx, {9, "5", 0, "", ""}); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(35, 0, idField(Line::Vexa01, "5"))));
    f.feed(reply(cmd::ChangeEntry, 1));
    EXPECT_EQ(f.status(), "Lift your fingertip.");
    ASSERT_EQ(f.host.prompts.back().kind, Prompt::Kind::ChangeLift);
    f.act<ChangeFamily>([](ChangeFamily &c, Context &ctx) { c.lifted(ctx, true); });
    EXPECT_EQ(f.sent(), encode(build::changeEntry(37, 0, idField(Line::Vexa01, "5"))));
}
