// Each model's fixed values, the panel states, the result words and the
// settings file.
#include "corvex/models.h"
#include "corvex/panel.h"
#include "corvex/results.h"
#include "corvex/settings.h"

#include <gtest/gtest.h>

using namespace corvex;

TEST(Models, FixedValuesInMenuOrder)
{
    struct Row {
        const char *name;
        std::uint32_t type;
        Line line;
        int w, h;
        const char *title, *idle;
    };
    const Row rows[] = {
        {"Vexa10-HV", 2, Line::Vexa10, 248, 292, "KELVANE VEXA10-HV Evaluation Program", "Vexa10-HV status is idle."},
        {"Vexa10-LV", 3, Line::Vexa10, 248, 292, "KELVANE VEXA10-LV Evaluation Program", "Vexa10-LV status is idle."},
        {"Vexa01-HV", 4, Line::Vexa01, 248, 292, "KELVANE VEXA01-HV Evaluation Program", "Vexa01-HV status is idle."},
        {"Vexa1030", 5, Line::Vexa10, 260, 300, "KELVANE VEXA1030 Evaluation Program", "Vexa1300 status is idle."},
        {"Vexa2030", 51, Line::Vexa01, 260, 300, "KELVANE VEXA2030 Evaluation Program", "Vexa2030 status is idle."},
        {"Vexa2040", 52, Line::Vexa01, 260, 300, "KELVANE VEXA2040 Evaluation Program", "Vexa2040 status is idle."},
        {"Vexa3030", 0x3030, Line::Vexa10, 260, 300, "KELVANE VEXA3030 Evaluation Program", "Vexa3030 status is idle."},
        {"Vexa3040", 0x3040, Line::Vexa10, 260, 300, "KELVANE VEXA3040 Evaluation Program", "Vexa3040 status is idle."},
    };
    ASSERT_EQ(models().size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const Model &m = models()[i];
        const Row &r = rows[i];
        EXPECT_STREQ(m.name, r.name);
        EXPECT_EQ(m.deviceType, r.type) << r.name;
        EXPECT_EQ(m.line, r.line) << r.name;
        EXPECT_EQ(m.imageWidth, r.w) << r.name;
        EXPECT_EQ(m.imageHeight, r.h) << r.name;
        EXPECT_EQ(m.imageSize(), r.w == 248 ? 72416 : 78000);
        EXPECT_STREQ(m.title, r.title);
        EXPECT_STREQ(m.idleText, r.idle);
        EXPECT_EQ(findModel(r.type), &m);
        EXPECT_EQ(idWidth(m.line), m.vexa01() ? 11u : 10u);
        EXPECT_EQ(templateWidth(m.line), m.vexa01() ? 404u : 400u);
    }
    EXPECT_EQ(findModel(0), nullptr);
    EXPECT_EQ(findModel(6), nullptr);

    // Where models of a line part ways.
    auto names = [](bool Model::*flag) {
        std::string out;
        for (const Model &m : models())
            if (m.*flag)
                out += std::string(out.empty() ? "" : " ") + m.name;
        return out;
    };
    EXPECT_EQ(names(&Model::passwordVerifyPrompt), "Vexa01-HV Vexa2040");
    EXPECT_EQ(names(&Model::deleteReplyAlt), "Vexa10-LV Vexa1030");
    EXPECT_EQ(names(&Model::recordTransfer), "Vexa10-HV Vexa01-HV Vexa2030 Vexa2040 Vexa3030 Vexa3040");
    EXPECT_EQ(names(&Model::pagedFingerprintList), "Vexa10-HV Vexa01-HV Vexa2030 Vexa2040 Vexa3030 Vexa3040");
    EXPECT_EQ(names(&Model::pagedMasterList), "Vexa10-HV Vexa01-HV Vexa2030 Vexa2040 Vexa3040");
    EXPECT_EQ(names(&Model::enrolLiftStepText), "Vexa10-HV Vexa10-LV Vexa01-HV Vexa1030 Vexa2030 Vexa2040");
}

TEST(Models, PanelStates)
{
    const Model *v10 = findModel(2), *v01 = findModel(4);
    auto off = panelState(v01, LinkState::Disconnected, Protocol::General);
    EXPECT_TRUE(off.selectDevice);
    EXPECT_FALSE(off.viewMenu || off.toolsMenu || off.enterMaster || off.identifyCancelStatus);
    EXPECT_STREQ(off.connectCaption, "CONNECT");

    auto on10 = panelState(v10, LinkState::Connected, Protocol::General);
    auto on01 = panelState(v01, LinkState::Connected, Protocol::General);
    EXPECT_TRUE(on10.viewMenu && on10.captureAndMatching && on10.identifyCancelStatus);
    EXPECT_FALSE(on10.timeAndIo || on10.instantVerifyIdentify || on10.enrollDelete || on10.masterMenuItems);
    EXPECT_TRUE(on01.timeAndIo && on01.instantVerifyIdentify);
    EXPECT_FALSE(on01.change || on01.selectDevice);

    auto master01 = panelState(v01, LinkState::Master, Protocol::General);
    EXPECT_TRUE(master01.change && master01.enrollDelete && master01.masterMenuItems && master01.devicePassword);
    EXPECT_STREQ(master01.enterMasterCaption, "LEAVE MASTER");
    EXPECT_FALSE(panelState(v10, LinkState::Master, Protocol::General).change);

    auto mini = panelState(v01, LinkState::Master, Protocol::Minimized);
    EXPECT_FALSE(mini.viewMenu || mini.toolsMenu || mini.captureAndMatching || mini.change || mini.instantVerifyIdentify);
    EXPECT_TRUE(mini.enrollDelete && mini.identifyCancelStatus && mini.enterMaster);
    for (LinkState s : {LinkState::Disconnected, LinkState::Connected, LinkState::Master})
        EXPECT_FALSE(panelState(v10, s, Protocol::General).powerVisible);
}

TEST(Results, Words)
{
    EXPECT_EQ(resultText(1), "Succeeded!!!");
    EXPECT_EQ(resultText(14), "Another Fingerprint!!!");
    EXPECT_EQ(resultText(16), "Status of device is idle.");
    EXPECT_EQ(resultText(22), "Invalid Data!!!");
    for (std::uint32_t code : {0u, 8u, 11u, 15u, 23u, 0xFFFFFFFFu})
        EXPECT_EQ(resultText(code), "Error!!!") << code;
}

TEST(SettingsFile, DefaultsReadAndWrite)
{
    EXPECT_EQ(parseSettings(""), (Settings{3, 1, 9600, Protocol::General}));
    EXPECT_EQ(parseSettings("[Other]\r\nType=5\r\n"), (Settings{3, 1, 9600, Protocol::General}));
    EXPECT_EQ(parseSettings("[option]\nTYPE=52\ncom port = 2\nBaudrate=38400 bps\nProtocol=1\n"),
              (Settings{52, 2, 38400, Protocol::Minimized}));
    EXPECT_EQ(parseSettings("[Option]\r\nType=abc\r\nBaudrate=\r\n").deviceType, 3u);

    const std::string existing = "; kept\r\n[Option]\r\nBaudrate=9600\r\nExtra=x\r\n[Other]\r\nk=v\r\n";
    const std::string written = writeSettings(existing, {0x3030, 4, 115200, Protocol::Minimized});
    EXPECT_EQ(written, "; kept\r\n[Option]\r\nBaudrate=115200\r\nExtra=x\r\nType=12336\r\nCOM Port=4\r\n"
                       "Protocol=1\r\n[Other]\r\nk=v\r\n");
    EXPECT_EQ(parseSettings(written), (Settings{0x3030, 4, 115200, Protocol::Minimized}));
    EXPECT_EQ(writeSettings("", {}), "[Option]\r\nType=3\r\nCOM Port=1\r\nBaudrate=9600\r\nProtocol=0\r\n");
}

#include "corvex/trace.h"

TEST(Trace, RowsAndTheThousandRowCap)
{
    Packet p;
    p.command = 5;
    p.param1 = 1;
    p.param2 = 0x3040;
    p.data = "abc";
    EXPECT_EQ(traceRow(false, p), (TraceRow{"RCV", "0x5", "0x1", "0x3040", "0x3", "0x0"}));
    EXPECT_EQ(traceRow(true, Packet{}), (TraceRow{"SND", "0x0", "0x0", "0x0", "0x0", "0x0"}));

    TraceList list;
    for (std::uint32_t i = 1; i <= 1000; ++i) {
        p.command = i;
        EXPECT_FALSE(list.add(traceRow(true, p)));
    }
    p.command = 1001;
    EXPECT_TRUE(list.add(traceRow(true, p)));
    EXPECT_EQ(list.rows().size(), 1000u);
    EXPECT_EQ(list.rows().front()[1], "0x2");
    EXPECT_EQ(list.rows().back()[1], "0x3e9");
}
