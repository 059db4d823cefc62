// The windows' flows without windows: the comparison command choice and its
// replies, the Manage window's capture cycle, the Setting and State windows'
// commands and texts, and the image files.
#include "deskmimic/commands.h"
#include "deskmimic/compare.h"
#include "deskmimic/imagefile.h"
#include "deskmimic/manage.h"
#include "deskmimic/setting.h"
#include "deskmimic/state.h"
#include "deskmimic/userlist.h"
#include "fakes.h"
#include "suite/bmp.h"
#include "suite/fileio.h"
#include "tempdir.h"

#include <gtest/gtest.h>

using namespace deskmimic;
using deskmimic::test::RecordingHost;
using deskmimic::test::TempDir;

namespace {

Reply reply(int type, int code, bool ok, std::string data = {})
{
    Reply r;
    r.type = type;
    r.code = code;
    r.ok = ok;
    if (ok)
        r.data = std::move(data);
    else
        r.error = std::move(data);
    return r;
}
Reply execOk(int code, std::string data = {}) { return reply(2, code, true, std::move(data)); }
Reply execNg(int code, std::string error) { return reply(2, code, false, std::move(error)); }

std::string smallImageData(std::uint8_t level)
{
    const char *digits = "0123456789ABCDEF";
    std::string pixel{digits[level >> 4], digits[level & 15]};
    std::string out = "1,";
    for (int i = 0; i < 176 * 144; ++i)
        out += pixel;
    return out;
}

} // namespace

TEST(CompareCommandTest, ChoosesByCheckBoxesAndIdLength)
{
    struct Case {
        CompareChoice choice;
        std::string body;
    };
    const Case cases[] = {
        {{false, false, false, "1234"}, "0209,1234"},
        {{false, false, true, "1234"}, "021A,1234"},
        {{false, false, false, "12"}, "0212,12**"},
        {{false, false, true, "12"}, "021B,12**"},
        {{false, false, false, "1"}, "0212,1***"},
        {{false, false, false, "1234,5678"}, "0211,2,1234,5678"},
        {{false, false, true, "1234,5678,9ABC"}, "021C,3,1234,5678,9ABC"},
        {{false, false, false, ""}, "0208"},
        {{false, false, true, ""}, "0219"},
        {{false, false, false, "12345"}, "0208"},     // neither one ID nor a group
        {{false, false, false, "1234,567"}, "0208"},
        {{true, true, true, "1234"}, "0210"},         // master wins over everything
        {{true, false, false, "12"}, "0210"},
        {{false, true, false, "1234"}, "021D"},
        {{false, true, true, ""}, "021E"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(compareCommand(c.choice).body, c.body) << c.choice.idText << " m" << c.choice.master << " n"
                                                          << c.choice.network << " e" << c.choice.expand;
}

struct CompareHarness {
    RecordingHost host;
    Link link{host};
    std::vector<std::string> status, messages;
    std::vector<ModuleImage> images;
    int finished = 0;
    PcIdentification pcAnswer;
    std::string pcData;
    CompareFlow flow{link,
                     {[this](const std::string &s) { status.push_back(s); },
                      [this](const ModuleImage &i) { images.push_back(i); },
                      [this](std::string_view d) {
                          pcData = std::string(d);
                          return pcAnswer;
                      },
                      [this](const std::string &m) { messages.push_back(m); }, [this] { ++finished; }}};
};

TEST(CompareFlowTest, ReplyTexts)
{
    struct Case {
        bool masterChecked;
        Reply r;
        std::string text;
    };
    const Case cases[] = {
        {false, execOk(8, "0,0,0001"), "Identify S : 0001 (M)"},
        {false, execOk(25, "0,1,0002"), "Identify S : 0002 (U)"},
        {false, execOk(16, "0,0003"), "Identify S : 0003 (M)"},
        {false, execOk(8, "1"), "Identify Fail"},
        {false, execOk(16, "1"), "Identify Fail"},
        {false, execOk(9, "0"), "Verify Success"},
        {false, execOk(26, "1"), "Verify Fail"},
        {false, execOk(17, "0,1,0004"), "Verify S : 0004 (U)"},
        {false, execOk(28, "0,0,0005"), "Verify S : 0005 (M)"},
        {false, execOk(18, "1"), "Verify Fail"},
        {false, execOk(13), "Verify Success"},
        {false, execNg(9, "02"), "No Good : Error 02"},
        {false, execNg(29, "04"), "No Good : Error 04"},
        {false, reply(0, 7, true, "0401"), "Invalid Func.."},
    };
    for (const Case &c : cases) {
        CompareHarness h;
        h.flow.onReply(c.r, 0);
        ASSERT_FALSE(h.status.empty()) << c.text;
        EXPECT_EQ(h.status.back(), c.text);
        EXPECT_EQ(h.finished, 1) << c.text;
        EXPECT_TRUE(h.host.frames.empty()) << c.text;
    }
}

TEST(CompareFlowTest, CaptureNoticeKeepsButtonsDisabledUntilTheResult)
{
    CompareHarness h;
    ASSERT_TRUE(h.flow.start({false, false, false, "0001"}));
    EXPECT_EQ(h.host.bodies(), std::vector<std::string>{"0209,0001"});
    h.flow.onReply(execOk(9, "C"), 10);
    EXPECT_EQ(h.status, std::vector<std::string>{"Capture Success"});
    EXPECT_EQ(h.finished, 0);
    h.flow.onReply(execOk(9, "0"), 20);
    EXPECT_EQ(h.status.back(), "Verify Success");
    EXPECT_EQ(h.finished, 1);
}

TEST(CompareFlowTest, ViewImageChainsSendImageAfterHalfASecond)
{
    CompareHarness h;
    h.flow.setViewImage(true);
    h.flow.onReply(execOk(8, "0,1,0001"), 1'000'000);
    EXPECT_EQ(h.finished, 0);
    EXPECT_TRUE(h.host.frames.empty());
    ASSERT_EQ(h.link.nextDeadline(), 1'500'000);
    h.link.handleTimers(1'499'999);
    EXPECT_TRUE(h.host.frames.empty());
    h.link.handleTimers(1'500'000);
    EXPECT_EQ(h.host.bodies(), std::vector<std::string>{"0217"});
    // A failed match chains the image too; a capture notice does not.
    h.flow.onReply(execOk(8, "C"), 2'000'000);
    EXPECT_FALSE(h.link.pending());
    h.flow.onReply(execOk(8, "1"), 2'000'000);
    EXPECT_TRUE(h.link.pending());
    // So does an NG; a failed image keeps the match's text.
    h.link.cancelPending();
    h.flow.onReply(execNg(9, "04"), 2'000'000);
    EXPECT_TRUE(h.link.pending());
    EXPECT_EQ(h.status.back(), "No Good : Error 04");
    h.flow.onReply(execNg(23, "04"), 2'600'000);
    EXPECT_EQ(h.status.back(), "No Good : Error 04");
    EXPECT_EQ(h.finished, 1);
    h.finished = 0;
    // Not after capture and upload, nor after an image.
    h.link.cancelPending();
    h.flow.onReply(execNg(29, "04"), 2'700'000);
    EXPECT_FALSE(h.link.pending());
    EXPECT_EQ(h.finished, 1);
    h.finished = 0;

    h.flow.onReply(execOk(23, smallImageData(7)), 3'000'000);
    ASSERT_EQ(h.images.size(), 1u);
    EXPECT_TRUE(h.images[0].small);
    EXPECT_EQ(h.finished, 1);
}

TEST(CompareFlowTest, NetworkIdentificationGoesToThePc)
{
    CompareHarness h;
    h.pcAnswer.status = {"Identifying...", "ID Found : 0007"};
    h.pcAnswer.messages = {"Data/U0009_1.QFR skipped: short"};
    h.flow.setViewImage(true);   // never chained after an upload
    h.flow.onReply(execOk(30, "0,ABCD"), 0);
    EXPECT_EQ(h.pcData, "0,ABCD");
    EXPECT_EQ(h.status, h.pcAnswer.status);
    EXPECT_EQ(h.messages, h.pcAnswer.messages);
    EXPECT_EQ(h.finished, 1);
    EXPECT_FALSE(h.link.pending());
}

TEST(CompareFlowTest, TemplateMatchingSendsTheFirstRecordCharacters)
{
    CompareHarness h;
    std::string file = std::string(826, 'A') + "tail";
    ASSERT_TRUE(h.flow.startTemplateMatching(file));
    EXPECT_EQ(h.host.bodies(), std::vector<std::string>{"020D," + std::string(826, 'A')});
}

struct ManageHarness {
    TempDir dir;
    RecordingHost host;
    Link link{host};
    std::vector<std::string> status, prompts;
    std::vector<int> pictures;
    int finished = 0, changed = 0;
    ManageFlow flow{link, dir.path,
                    {[this](const std::string &s) { status.push_back(s); },
                     [this](const std::string &c) { prompts.push_back(c); },
                     [this](int i, const ModuleImage &) { pictures.push_back(i); }, [this] { ++changed; },
                     [this] { ++finished; }}};
    // Answers what was last sent, running the link's pauses.
    void answerLast(Micros &now)
    {
        std::string last = host.bodies().back();
        if (last == "0203")
            flow.onReply(execOk(3), now);
        else if (last == "0217")
            flow.onReply(execOk(23, smallImageData(200)), now);
        else if (last.rfind("0204", 0) == 0 || last.rfind("0207", 0) == 0)
            flow.onReply(execOk(last[3] == '4' ? 4 : 7), now);
        if (auto d = link.nextDeadline()) {
            now = *d;
            link.handleTimers(now);
        }
    }
};

TEST(ManageFlowTest, RegisterWithImagesSendsCapturesImagesThenRegister)
{
    ManageHarness h;
    h.flow.setViewImage(true);
    h.flow.startRegister(true, "0042");
    Micros now = 0;
    for (int i = 0; i < 7; ++i)
        h.answerLast(now);
    EXPECT_EQ(h.host.bodies(),
              (std::vector<std::string>{"0203", "0217", "0203", "0217", "0203", "0217", "0204,0,0042"}));
    EXPECT_EQ(h.pictures, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(h.prompts, (std::vector<std::string>{"Capture", "Capture", "Capture"}));
    EXPECT_EQ(h.status.back(), "Register Success");
    EXPECT_EQ(h.finished, 1);
    EXPECT_EQ(UserList(h.dir.path).ids(), std::vector<std::string>{"0042"});
}

TEST(ManageFlowTest, UpdateWithoutImagesAndACaptureFailure)
{
    ManageHarness h;
    h.flow.startUpdate("0007");
    h.flow.onReply(execNg(3, "04"), 0);
    EXPECT_EQ(h.status.back(), "Capture Fail : 04");
    Micros now = 0;
    for (int i = 0; i < 4; ++i)
        h.answerLast(now);
    EXPECT_EQ(h.host.bodies(), (std::vector<std::string>{"0203", "0203", "0203", "0203", "0207,0007"}));
    EXPECT_EQ(h.prompts, (std::vector<std::string>{"Capture 1", "Capture", "Capture", "Capture"}));
    EXPECT_EQ(h.status.back(), "Update Success");
    EXPECT_EQ(h.finished, 1);
}

TEST(ManageFlowTest, FullSizeOrBrokenImageDoesNotStopTheCycle)
{
    ManageHarness h;
    h.flow.setViewImage(true);
    h.flow.startRegister(false, "0001");
    h.flow.onReply(execOk(3), 0);
    h.link.handleTimers(kChainPause);
    h.flow.onReply(execOk(23, "0,00"), kChainPause);
    EXPECT_EQ(h.host.bodies().back(), "0203");
    EXPECT_TRUE(h.pictures.empty());
}

TEST(ManageFlowTest, RepliesAndUserList)
{
    ManageHarness h;
    UserList users(h.dir.path);
    ASSERT_TRUE(users.add("0001"));
    ASSERT_TRUE(users.add("0002"));
    struct Step {
        std::function<void()> send;
        Reply r;
        std::string text;
        std::vector<std::string> ids;
    };
    const Step steps[] = {
        {[&] { h.flow.remove("0001"); }, execNg(5, "02"), "Delete Fail : 02", {"0001", "0002"}},
        {[&] { h.flow.remove("0001"); }, execOk(5), "Delete Success", {"0002"}},
        {[&] { h.flow.dataCount("0002"); }, execOk(12, "3"), "Get Data Count : 3", {"0002"}},
        {[&] { h.flow.dataCount("0002"); }, execNg(12, "02"), "Get Data Count Fail : 02", {"0002"}},
        {[&] { h.flow.removeAll(); }, execNg(6, "09"), "Delete All Fail : 09", {"0002"}},
        {[&] { h.flow.removeAll(); }, execOk(6), "Delete All Success", {}},
        {[&] { h.flow.dataCount("0002"); }, reply(0, 12, true, "1"), "Invalid Func..", {}},
    };
    for (const Step &s : steps) {
        s.send();
        h.flow.onReply(s.r, 0);
        EXPECT_EQ(h.status.back(), s.text);
        EXPECT_EQ(users.ids(), s.ids) << s.text;
    }
    EXPECT_EQ(h.host.bodies(), (std::vector<std::string>{"0205,0001", "0205,0001", "020C,0002", "020C,0002", "0206",
                                                         "0206", "020C,0002"}));
    EXPECT_EQ(h.finished, 7);
}

TEST(SettingTest, RequestsAndChecks)
{
    HwValues v;
    v.year = 2026, v.month = 3, v.day = 9, v.hour = 7, v.minute = 5, v.second = 0;
    v.speedCode = '8';
    v.smallImage = true;
    v.gpioPort = 1, v.gpioOut = true, v.gpioValue = 1;
    struct Case {
        HwItem item;
        std::function<void(HwValues &)> edit;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {HwItem::Date, {}, "0105,20260309"},
        {HwItem::Time, {}, "0104,070500"},
        {HwItem::Speed, {}, "0103,8"},
        {HwItem::ImageSize, {}, "0106,1"},
        {HwItem::MaxData, {}, "010B,1"},
        {HwItem::MaxData, [](HwValues &x) { x.maxData = "9"; }, "010B,9"},
        {HwItem::MaxData, [](HwValues &x) { x.maxData = "10"; }, std::nullopt},
        {HwItem::MaxData, [](HwValues &x) { x.maxData = "-1"; }, std::nullopt},
        {HwItem::LogTerm, [](HwValues &x) { x.logTerm = "9999"; }, "0109,9999"},
        {HwItem::LogTerm, [](HwValues &x) { x.logTerm = "10000"; }, std::nullopt},
        {HwItem::LogTerm, [](HwValues &x) { x.logTerm = "12a"; }, std::nullopt},
        {HwItem::MatchingLevel, [](HwValues &x) { x.matchingLevel = "7"; }, "0111,7"},
        {HwItem::MatchingLevel, [](HwValues &x) { x.matchingLevel = "0"; }, std::nullopt},
        {HwItem::MatchingLevel, [](HwValues &x) { x.matchingLevel = "8"; }, std::nullopt},
        {HwItem::VendorId, [](HwValues &x) { x.vendorId = "255"; }, "010D,255"},
        {HwItem::VendorId, [](HwValues &x) { x.vendorId = "256"; }, std::nullopt},
        {HwItem::VendorId, [](HwValues &x) { x.vendorId = ""; }, std::nullopt},
        {HwItem::Wiegand, [](HwValues &x) { x.wiegandOn = true; }, "0102,1"},
        {HwItem::GpioDirection, {}, "010E,1,1"},
        {HwItem::GpioValue, {}, "010F,1,1"},
        {HwItem::Encryption, {}, "0112,0"},
        {HwItem::LoadDefault, {}, "0200"},
        {HwItem::ResetSystem, {}, "0201"},
        {HwItem::SleepOn, {}, "020E"},
    };
    for (const Case &c : cases) {
        HwValues x = v;
        if (c.edit)
            c.edit(x);
        EXPECT_EQ(hwRequest(c.item, x), c.body) << static_cast<int>(c.item);
    }
}

struct SettingHarness {
    TempDir dir;
    RecordingHost host;
    Link link{host};
    std::vector<std::string> status;
    std::vector<std::pair<char, char>> reopened;
    bool reopenWorks = true;
    std::optional<bool> small;
    int finished = 0;
    SettingFlow flow{link, dir.path,
                     {[this](const std::string &s) { status.push_back(s); },
                      [this](char p, char s, std::string *) {
                          reopened.emplace_back(p, s);
                          return reopenWorks;
                      },
                      [this](bool s) { small = s; }, [this] { ++finished; }}};
    SettingHarness() { Settings(dir.path).createIfMissing(); }
};

TEST(SettingTest, ModuleSpeedChangeWritesBothSectionsAndReopens)
{
    SettingHarness h;
    HwValues v;
    v.speedCode = '8';
    ASSERT_EQ(h.flow.send(HwItem::Speed, v), SettingFlow::Sent::Yes);
    EXPECT_TRUE(h.reopened.empty());   // only once the module agreed
    h.flow.onReply(reply(1, 3, true), 0);
    EXPECT_EQ(h.status.back(), "Set CommSpeed : Success");
    Settings s(h.dir.path);
    EXPECT_EQ(s.speedCode(), '8');
    EXPECT_EQ(s.hardwareSpeedCode(), '8');
    EXPECT_EQ(h.reopened, (std::vector<std::pair<char, char>>{{'1', '8'}}));
    EXPECT_EQ(h.finished, 1);
}

TEST(SettingTest, RepliesNgDefaultsAndSoftwareLink)
{
    SettingHarness h;
    h.flow.onReply(reply(1, 17, false, "01"), 0);
    EXPECT_EQ(h.status.back(), "No Good : Code 01");
    HwValues v;
    v.smallImage = true;
    h.flow.send(HwItem::ImageSize, v);
    h.flow.onReply(reply(1, 6, true), 0);
    EXPECT_EQ(h.status.back(), "Set ImageSize : Success");
    EXPECT_EQ(h.small, true);
    h.flow.onReply(reply(1, 14, true), 0);
    EXPECT_EQ(h.status.back(), "Set GPIO Direction : Success");
    h.flow.onReply(execOk(14), 0);
    EXPECT_EQ(h.status.back(), "Set Sleep ON : Success");
    h.flow.onReply(reply(1, 15, true), 0);
    EXPECT_EQ(h.status.back(), "Set GPIO Vaule : Success");

    h.flow.softwareLink('2', '9');
    EXPECT_EQ(h.status.back(), "Set S/W CommSpeed : Success");
    EXPECT_EQ(Settings(h.dir.path).port(), '2');
    h.reopenWorks = false;
    h.flow.softwareLink('1', '5');
    EXPECT_EQ(h.status.back(), "Set S/W CommSpeed : Fail");
    EXPECT_EQ(Settings(h.dir.path).speedCode(), '9');   // a failed reopen writes nothing
    // ...and the port that worked is opened again.
    EXPECT_EQ(h.reopened.back(), (std::pair<char, char>{'2', '9'}));
    h.reopenWorks = true;

    h.flow.onReply(execOk(0), 0);
    EXPECT_EQ(h.status.back(), "Default : Success");
    Settings s(h.dir.path);
    EXPECT_EQ(s.port(), '1');
    EXPECT_EQ(s.speedCode(), '3');
    EXPECT_EQ(h.reopened.back(), (std::pair<char, char>{'1', '3'}));

    h.flow.setFingerprintSize(2);
    EXPECT_EQ(h.status.back(), "Set Fingerprint Size : Success");
    EXPECT_EQ(Settings(h.dir.path).fpsize(), "2");
}

TEST(StateTest, RequestsAndAnswers)
{
    const auto &items = stateItems();
    ASSERT_EQ(items.size(), 18u);
    auto item = [&](const std::string &name) {
        for (const auto &i : items)
            if (name == i.name)
                return &i;
        return static_cast<const StateItem *>(nullptr);
    };
    EXPECT_EQ(stateRequest(*item("Master"), 0), "0202");
    EXPECT_EQ(stateRequest(*item("GPIO Value"), 1), "000F,1");
    EXPECT_EQ(stateRequest(*item("Version"), 0), "0007");

    struct Case {
        const char *name;
        Reply r;
        std::optional<std::string> field;
        std::string status;
    };
    const Case cases[] = {
        {"Version", reply(0, 7, true, "0401"), "0401", "Check Version : Success"},
        {"Master", execOk(2, "0"), "YES", "Check Master : Success"},
        {"Master", execOk(2, "1"), "NO", "Check Master : Success"},
        {"Master", execNg(2, "02"), "NO", "No Good : Code 02"},
        {"Time", reply(0, 4, true, "123456"), "12:34:56", "Check Time : Success"},
        {"Date", reply(0, 5, true, "20261213"), "2026-12-13", "Check Date : Success"},
        {"Wiegand Vender ID", reply(0, 13, true, "042"), "042", "Check Vender ID : Success"},
        {"Security Level", reply(0, 17, false, "01"), std::nullopt, "No Good : Code 01"},
        {"Log Term", reply(0, 9, true, "10"), std::nullopt, "Check Log Term : the reply is too short"},
    };
    for (const Case &c : cases) {
        const StateItem *it = stateItemFor(c.r);
        ASSERT_NE(it, nullptr) << c.name;
        EXPECT_STREQ(it->name, c.name);
        StateAnswer a = stateAnswer(*it, c.r);
        EXPECT_EQ(a.field, c.field) << c.name;
        EXPECT_EQ(a.status, c.status);
    }
}

TEST(ImageFileTest, BitmapLayoutInvertedAndWhole)
{
    TempDir dir;
    ModuleImage full;
    full.width = 352, full.height = 288;
    full.pixels.assign(352 * 288, 0);
    full.pixels[0] = 10;   // top-left
    ASSERT_TRUE(writeImageFile(dir.path, kMainImageFile, full));
    auto bytes = suite::readFile(dir.file(kMainImageFile));
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 102454u);
    EXPECT_EQ(bytes->substr(0, 2), "BM");
    auto bmp = suite::parseBmp8(*bytes);
    ASSERT_TRUE(bmp);
    EXPECT_EQ(bmp->pixelOffset, 1078u);
    EXPECT_EQ(bmp->image.pixels[0], 245);
    EXPECT_EQ(bmp->image.pixels[1], 255);
    // Rows stored bottom first: the top row is the file's last row.
    EXPECT_EQ(static_cast<std::uint8_t>((*bytes)[1078 + 287 * 352]), 245);

    ModuleImage small;
    small.small = true;
    small.width = 176, small.height = 144;
    small.pixels.assign(176 * 144, 0);
    ASSERT_TRUE(writeImageFile(dir.path, captureImageFile(2), small));
    EXPECT_EQ(suite::readFile(dir.file("capture3.bmp"))->size(), 26422u);
}

TEST(ImageFileTest, ReframeStartsBeforeTheFingerAndStaysInside)
{
    ModuleImage img;
    img.small = true;
    img.width = 176, img.height = 144;
    img.pixels.assign(176 * 144, 0);
    // A finger whose top-left is at row 40, column 60.
    for (int r = 40; r < 144; ++r)
        for (int c = 60; c < 176; ++c)
            img.pixels[r * 176 + c] = 200;
    ModuleImage out = reframeSmall(img);
    ASSERT_EQ(out.pixels.size(), img.pixels.size());
    // The frame starts 8 before: the first 8 rows and columns stay empty.
    EXPECT_EQ(out.pixels[7 * 176 + 100], 0);
    EXPECT_EQ(out.pixels[11 * 176 + 100], 200);
    EXPECT_EQ(out.pixels[50 * 176 + 7], 0);
    EXPECT_EQ(out.pixels[50 * 176 + 11], 200);
    EXPECT_EQ(out.pixels.back(), 200);
    // A finger at the very edge and an empty image.
    img.pixels.assign(176 * 144, 255);
    EXPECT_EQ(reframeSmall(img).pixels, img.pixels);
    img.pixels.assign(176 * 144, 0);
    EXPECT_EQ(reframeSmall(img).pixels, img.pixels);
}
