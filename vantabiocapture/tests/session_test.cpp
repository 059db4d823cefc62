#include "fakes.h"

#include <gtest/gtest.h>

using namespace vbctest;
using vbc::Box;
using vbc::Target;
namespace text = vbc::text;

namespace {

struct Rig {
    RecordingHost host;
    FixedClock clock;
    suite::MemoryFiles files;
    FakeKelvane kelvane;
    FakeSuprema suprema;
    std::unique_ptr<vbc::Session> session;

    explicit Rig(std::vector<std::string> args, bool withKelvane = true, bool withSuprema = true)
    {
        session = std::make_unique<vbc::Session>(vbc::parseArguments(args, "/prog"), host, files, clock,
                                                 withKelvane ? &kelvane : nullptr,
                                                 withSuprema ? &suprema : nullptr);
    }
    void goodCaptures(std::size_t size, int count = 2)
    {
        for (int i = 0; i < count; ++i)
            kelvane.captures.push_back({0, {pattern(size, static_cast<std::uint8_t>(40 * i + 1))}});
    }
};

std::vector<Shown> boxes(std::initializer_list<Shown> list)
{
    return list;
}

} // namespace

TEST(Session, FolderOnlyLeavesTheIdFreeAndCaptureWithoutIdIsRefused)
{
    Rig r({"/data/Digitais"});
    r.session->start();
    EXPECT_TRUE(r.session->idEnabled());
    EXPECT_EQ(r.session->idText(), "");
    EXPECT_EQ(r.session->target(), Target::Vexa01);
    EXPECT_EQ(r.session->status(), "Exportar p/ Vexa01/Vexa20xx...");
    EXPECT_TRUE(r.host.shown.empty());

    r.session->setIdText("   ");
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Error, text::kMissingId}}));
    EXPECT_EQ(r.host.focused, 1);
    EXPECT_TRUE(r.kelvane.calls.empty());
    EXPECT_EQ(r.files.writes, 0);
}

TEST(Session, IdArgumentsFillAndLockTheFieldOrShowTheInvalidIdBox)
{
    struct Case {
        const char *argument;
        const char *field;   // nullptr: refused
    } cases[] = {
        {"12345", "12345"}, {"9999999999", "9999999999"}, {"0", "0"},
        {"-1", nullptr},    {"12a", nullptr},             {"", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.argument);
        Rig r({"/d", c.argument});
        r.session->start();
        if (c.field) {
            EXPECT_EQ(r.session->idText(), c.field);
            EXPECT_FALSE(r.session->idEnabled());
            EXPECT_TRUE(r.host.shown.empty());
        } else {
            EXPECT_EQ(r.session->idText(), "");
            EXPECT_TRUE(r.session->idEnabled());
            EXPECT_EQ(r.host.shown, boxes({{Box::Error, text::kInvalidId}}));
        }
    }
    EXPECT_EQ(std::string(text::kInvalidId),
              "O ID informado para a digital não é válido. Digite um valor na faixa de 0 a 9999999999.");
}

TEST(Session, KelvaneCaptureCallsTheServerInOrderAndWritesTheVexa01File)
{
    Rig r({"/data/Digitais", "12345"});
    r.goodCaptures(404);
    const vbc::Bytes first = r.kelvane.captures[0].fingers[0], second = r.kelvane.captures[1].fingers[0];
    r.session->start();
    r.session->capture();

    EXPECT_EQ(r.host.shown, boxes({{Box::Information, text::kFirstCaptured}, {Box::Information, text::kSecondCaptured}}));
    const std::vector<std::string> one{"Open 255", "Capture", "Close 255", "FIR", "Export 2 7", "ErrorCode",
                                       "FPData 10,0"};
    std::vector<std::string> expected{"WindowStyle=1", "FingerWnd", "WindowOption[65536]=0",
                                      "WindowOption[524288]=0", "WindowOption[262144]=0"};
    expected.insert(expected.end(), one.begin(), one.end());
    expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(r.kelvane.calls, expected);

    const std::string path = "/data/Digitais/12345.rec";
    ASSERT_EQ(r.files.files.count(path), 1u);
    EXPECT_EQ(r.session->lastFile(), path);
    EXPECT_EQ(r.files.files[path], *vbc::buildRegistration(Target::Vexa01, "12345", first, second, r.clock.time));
    EXPECT_EQ(r.files.files[path].size(), 1u + 11 + 16 + 2 * 404 + 8);
}

TEST(Session, Vexa10TargetExportsFamilyFiveAndWritesTheShortLayout)
{
    Rig r({"/d", "12345"});
    r.goodCaptures(400);
    r.session->start();
    r.session->chooseTarget(Target::Vexa10);
    EXPECT_EQ(r.session->status(), "Exportar p/ Vexa10/Vexa30xx...");
    EXPECT_EQ(r.session->idText(), "12345");
    EXPECT_FALSE(r.session->idEnabled());
    EXPECT_EQ(r.session->idDigits(), 9);
    r.session->capture();
    EXPECT_EQ(r.kelvane.family, 5);
    ASSERT_EQ(r.files.files.count("/d/12345.rec"), 1u);
    EXPECT_EQ(r.files.files["/d/12345.rec"].size(), 1u + 10 + 16 + 2 * 400);
}

TEST(Session, ChangingTargetClearsTheFieldAndAppliesTheIdAgain)
{
    Rig r({"/d"});
    r.session->start();
    r.session->setIdText("55");
    r.session->chooseTarget(Target::Vexa10);
    EXPECT_EQ(r.session->idText(), "");
    EXPECT_TRUE(r.session->idEnabled());

    // Ten nines fit the Vexa01 field but not the nine positions of Vexa10:
    // refused there rather than cut to another person's ID.
    Rig t({"/d", "9999999999"});
    t.session->start();
    EXPECT_EQ(t.session->idText(), "9999999999");
    t.session->chooseTarget(Target::Vexa10);
    EXPECT_EQ(t.session->idText(), "");
    EXPECT_TRUE(t.session->idEnabled());
    EXPECT_EQ(t.host.shown, boxes({{Box::Error, text::kInvalidId}}));
    t.session->chooseTarget(Target::Vexa01);
    EXPECT_EQ(t.session->idText(), "9999999999");
    EXPECT_FALSE(t.session->idEnabled());
}

TEST(Session, FailedCapturesWriteNothing)
{
    struct Case {
        const char *name;
        std::vector<FakeKelvane::Capture> captures;
        std::vector<Shown> shown;
        int captureCalls;
    } cases[] = {
        {"first fails", {{3, {}}}, {{Box::Error, text::kCaptureFailed}}, 1},
        {"second fails",
         {{0, {pattern(404, 1)}}, {7, {}}},
         {{Box::Information, text::kFirstCaptured}, {Box::Error, text::kCaptureFailed}},
         2},
        {"no finger in the conversion",
         {{0, {pattern(404, 1)}}, {0, {}}},
         {{Box::Information, text::kFirstCaptured}, {Box::Error, text::kCaptureFailed}},
         2},
        {"an empty template", {{0, {vbc::Bytes{}}}}, {{Box::Error, text::kCaptureFailed}}, 1},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.name);
        Rig r({"/d", "12345"});
        r.kelvane.captures.assign(c.captures.begin(), c.captures.end());
        r.session->start();
        r.session->capture();
        EXPECT_EQ(r.host.shown, c.shown);
        EXPECT_EQ(std::count(r.kelvane.calls.begin(), r.kelvane.calls.end(), "Capture"), c.captureCalls);
        EXPECT_EQ(r.files.writes, 0);
        EXPECT_EQ(r.session->lastFile(), "");
    }
}

TEST(Session, LastFingersLastSampleIsKept)
{
    Rig r({"/d", "8"});
    const vbc::Bytes a = pattern(404, 1), b = pattern(404, 2), c = pattern(404, 3), d = pattern(404, 4);
    r.kelvane.captures.push_back({0, {a, b}});
    r.kelvane.captures.push_back({0, {c, d}});
    r.session->start();
    r.session->capture();
    EXPECT_EQ(r.files.files["/d/8.rec"], *vbc::buildRegistration(Target::Vexa01, "8", b, d, r.clock.time));
}

TEST(Session, WithoutAKelvaneBackEndTheCaptureFails)
{
    Rig r({"/d", "12345"}, false, true);
    r.session->start();
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Error, text::kCaptureFailed}}));
    EXPECT_EQ(r.files.writes, 0);
}

TEST(Session, AFileThatCannotBeWrittenIsReportedNotCelebrated)
{
    Rig r({"/d", "12345"});
    r.goodCaptures(404);
    r.files.failWrites["/d/12345.rec"] = true;
    r.session->start();
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Information, text::kFirstCaptured},
                                   {Box::Error, std::string(text::kWriteFailed) + "/d/12345.rec."}}));
    EXPECT_EQ(r.session->lastFile(), "");
}

TEST(Session, TheFirstInformationBoxComesBetweenTheTwoCaptures)
{
    Rig r({"/d", "1"});
    r.goodCaptures(404);
    std::size_t callsAtBox = 0;
    r.host.onMessage = [&](Box, const std::string &t) {
        if (t == text::kFirstCaptured)
            callsAtBox = r.kelvane.calls.size();
    };
    r.session->start();
    r.session->capture();
    EXPECT_EQ(callsAtBox, 12u);  // the settings and the whole first capture
    EXPECT_EQ(r.kelvane.calls.size(), 19u);
}

TEST(Session, SupremaTargetInitialisesTheReaderOrSkipsTheArguments)
{
    Rig r({"/d", "12345"});
    r.session->start();
    r.suprema.initialized = false;
    r.session->chooseTarget(Target::Suprema);
    EXPECT_EQ(r.session->status(), "Exportar p/ SFM3xxx-Suprema...");
    EXPECT_EQ(r.host.shown, boxes({{Box::Error, text::kReaderInitFailed}}));
    EXPECT_EQ(r.session->idText(), "");  // the ID argument is not applied
    EXPECT_EQ(r.suprema.calls, std::vector<std::string>{"SF_Initialize"});

    r.suprema.initialized = true;
    r.host.shown.clear();
    r.session->chooseTarget(Target::Suprema);
    EXPECT_TRUE(r.host.shown.empty());
    EXPECT_EQ(r.session->idText(), "12345");
    EXPECT_FALSE(r.session->idEnabled());
}

TEST(Session, WithoutASupremaBackEndTheReaderFailsToInitialise)
{
    Rig r({"/d", "3"}, true, false);
    r.session->start();
    r.session->chooseTarget(Target::Suprema);
    EXPECT_EQ(r.host.shown, boxes({{Box::Error, text::kReaderInitFailed}}));
    r.session->setIdText("3");
    r.session->capture();
    EXPECT_EQ(r.host.shown.back(), (Shown{Box::Error, text::kReaderInitFailed}));
    EXPECT_EQ(r.session->supremaCount(), 0);
}

TEST(Session, SupremaCapturesEnrolTenTemplatesAndRefuseTheEleventh)
{
    Rig r({"/d", "12345"});
    r.session->start();
    r.session->chooseTarget(Target::Suprema);
    r.suprema.calls.clear();
    r.session->capture();
    EXPECT_EQ(r.suprema.calls, (std::vector<std::string>{"SF_Clear", "SF_Capture", "SF_Enroll", "SF_Draw",
                                                         "SF_GetEnrollQuality"}));
    EXPECT_EQ(r.session->status(), "Qualidade da digital: 73%");
    EXPECT_TRUE(r.host.shown.empty());
    EXPECT_EQ(r.session->supremaTemplate(0)[0], 3);

    // Failures are told and the template still counts.
    r.suprema.captureResult = 0;
    r.suprema.enrollResult = 2;
    r.suprema.quality = 0;
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Plain, "Captura Falhou!"}, {Box::Plain, "Enroll Falhou!"}}));
    EXPECT_EQ(r.session->status(), "Qualidade da digital: 0%");

    for (int i = 2; i < 10; ++i)
        r.session->capture();
    EXPECT_EQ(r.session->supremaCount(), 10);
    r.host.shown.clear();
    r.suprema.calls.clear();
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Plain, "Limite de Digitais Atingido!"}}));
    EXPECT_TRUE(r.suprema.calls.empty());
    EXPECT_EQ(r.session->supremaCount(), 10);
    EXPECT_EQ(r.files.writes, 0);

    // The counter never goes back, not even through another target.
    r.session->chooseTarget(Target::Vexa01);
    r.session->chooseTarget(Target::Suprema);
    r.host.shown.clear();
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Plain, "Limite de Digitais Atingido!"}}));
}

TEST(Session, AnIdLongerThanTheFieldIsRefusedBeforeCapturing)
{
    Rig r({"/d"});
    r.session->start();
    r.session->chooseTarget(Target::Vexa10);
    r.session->setIdText("1234567890");
    r.session->capture();
    EXPECT_EQ(r.host.shown, boxes({{Box::Error, text::kInvalidId}}));
    EXPECT_TRUE(r.kelvane.calls.empty());
}
