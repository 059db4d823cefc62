#include "deskmimic/logfile.h"
#include "deskmimic/records.h"
#include "deskmimic/settings.h"
#include "deskmimic/userlist.h"
#include "suite/fileio.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace deskmimic;
using deskmimic::test::TempDir;

TEST(Settings, CreatedWithItsCreationValuesAndReadWithDefaults)
{
    TempDir dir;
    Settings s(dir.path);
    EXPECT_FALSE(s.exists());
    // Missing file: read defaults, FPSIZE "0" gives 826-character records.
    EXPECT_EQ(s.port(), '1');
    EXPECT_EQ(s.speedCode(), '3');
    EXPECT_EQ(s.recordSize(), 826);
    ASSERT_TRUE(s.createIfMissing());
    EXPECT_EQ(*suite::readFile(dir.file("deskmim.ini")),
              "[Software]\r\nPORT=1\r\nSPEED=3\r\nFPSIZE=1\r\n\r\n[Hardware]\r\nSPEED=3\r\nLOGTERM=100\r\nMAXFP=1\r\n");
    EXPECT_EQ(s.recordSize(), 18122);
    // An existing file is left alone.
    suite::writeFileAtomic(dir.file("deskmim.ini"), "[software]\nfpsize=2\nPort=2\n");
    ASSERT_TRUE(s.createIfMissing());
    EXPECT_EQ(s.recordSize(), 2362);
    EXPECT_EQ(s.port(), '2');
    suite::writeFileAtomic(dir.file("deskmim.ini"), "[Software]\nPORT=2\n");
    EXPECT_EQ(s.recordSize(), 826);
    EXPECT_EQ(recordSizeFor("7"), 18122);
    EXPECT_EQ(recordSizeFor(""), 18122);
}

TEST(Settings, SpeedChangeWritesBothSectionsAndDefaultsResetThem)
{
    TempDir dir;
    Settings s(dir.path);
    s.createIfMissing();
    ASSERT_TRUE(s.setModuleSpeed('8'));
    EXPECT_EQ(s.speedCode(), '8');
    EXPECT_EQ(s.hardwareSpeedCode(), '8');
    ASSERT_TRUE(s.setSoftwareLink('2', '9'));
    ASSERT_TRUE(s.setFpsize('0'));
    ASSERT_TRUE(s.resetModuleDefaults());
    EXPECT_EQ(s.port(), '1');
    EXPECT_EQ(s.speedCode(), '3');
    EXPECT_EQ(s.hardwareSpeedCode(), '3');
    EXPECT_EQ(s.fpsize(), "0");
    EXPECT_EQ(s.logTerm(), "100");
}

TEST(UserList, AddRemoveListOnContent)
{
    std::string c = userlist::add("", "1234");
    c = userlist::add(c, "5678");
    c = userlist::add(c, "9999");
    EXPECT_EQ(c, "*1234\n*5678\n*9999\n");
    // Adding a present ID leaves the content unchanged.
    EXPECT_EQ(userlist::add(c, "5678"), c);
    // Removing the last entry leaves the entries before it intact.
    EXPECT_EQ(userlist::remove(c, "9999"), "*1234\n*5678\n");
    EXPECT_EQ(userlist::remove(c, "1234"), "*5678\n*9999\n");
    EXPECT_EQ(userlist::remove(c, "0000"), c);
    EXPECT_EQ(userlist::list(c), (std::vector<std::string>{"1234", "5678", "9999"}));
    // After a clear the file is a single line feed; a "*" near the end gives
    // what there is.
    EXPECT_TRUE(userlist::list("\n").empty());
    EXPECT_EQ(userlist::list("*12"), std::vector<std::string>{"12"});
}

TEST(UserList, FileIsReadWholeBeyondTwentyThousandBytes)
{
    TempDir dir;
    UserList list(dir.path);
    EXPECT_TRUE(list.ids().empty());
    // 4000 entries (30,000 bytes): none lost when one more is added or one
    // removed, unlike a fixed 20,000-byte read.
    std::string content;
    for (int i = 0; i < 4000; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%04d", i);
        content += std::string("*") + id + "\n";
    }
    suite::writeFileAtomic(list.path(), content);
    ASSERT_TRUE(list.add("ABCD"));
    EXPECT_EQ(*suite::readFile(list.path()), content + "*ABCD\n");
    ASSERT_TRUE(list.remove("3999"));
    auto ids = list.ids();
    ASSERT_EQ(ids.size(), 4000u);
    EXPECT_EQ(ids.front(), "0000");
    EXPECT_EQ(ids.back(), "ABCD");
    // Unchanged add leaves the file as it is.
    auto before = *suite::readFile(list.path());
    ASSERT_TRUE(list.add("0001"));
    EXPECT_EQ(*suite::readFile(list.path()), before);
    ASSERT_TRUE(list.clear());
    EXPECT_EQ(*suite::readFile(list.path()), "\n");
}

TEST(Records, BuildParseAndNames)
{
    std::vector<std::uint8_t> t(404);
    for (std::size_t i = 0; i < t.size(); ++i)
        t[i] = static_cast<std::uint8_t>(i * 7);
    std::string r = buildRecord('0', "1234", '1', t.data(), t.size());
    ASSERT_EQ(r.size(), 826u);
    EXPECT_EQ(r.substr(0, 24), "11012341000000000000070E");
    auto parsed = parseRecord(r, 826);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->master, '0');
    EXPECT_EQ(parsed->id, "1234");
    EXPECT_EQ(parsed->templ, t);
    EXPECT_EQ(templateFileName('0', "1234", '1'), "M1234_1.QFR");
    EXPECT_EQ(templateFileName('1', "0042", 'A'), "U0042_A.QFR");

    // Shapes that must never be sent or compared.
    struct Bad {
        std::string record;
        const char *why;
    } bad[] = {
        {r.substr(0, 825), "short"},
        {r + "0", "long"},
        {r.substr(0, 100) + "G" + r.substr(101), "not hex"},
    };
    for (const auto &b : bad) {
        std::string error;
        EXPECT_FALSE(checkRecordShape(b.record, 826, &error)) << b.why;
        EXPECT_FALSE(error.empty());
    }
    std::string badFlag = r;
    badFlag[2] = '7';
    EXPECT_TRUE(checkRecordShape(badFlag, 826));
    EXPECT_FALSE(parseRecord(badFlag, 826));
    for (const char *id : {"12/4", "..\\x", "12 4", "123", "12*4"})
        EXPECT_FALSE(isFileSafeId(id)) << id;
    EXPECT_TRUE(isFileSafeId("A-9z"));
}

TEST(Records, IndexCharactersCountFilesHoldingTheIdAndWrapAfterFifteen)
{
    std::vector<std::string> names;
    EXPECT_EQ(nextIndexChar(names, "1234"), '1');
    names.push_back("U1234_1.QFR");
    names.push_back("U5678_1.QFR");
    EXPECT_EQ(nextIndexChar(names, "1234"), '2');
    for (char c : std::string("23456789ABCDE"))
        names.push_back(std::string("U1234_") + c + ".QFR");
    EXPECT_EQ(nextIndexChar(names, "1234"), 'F');
    names.push_back("U1234_F.QFR");
    // The sixteenth template wraps to "0".
    EXPECT_EQ(nextIndexChar(names, "1234"), '0');
}

TEST(Records, TemplateFolderWritesReadsAndSkipsUnfitFiles)
{
    TempDir dir;
    TemplateFolder folder(dir.path);
    std::vector<std::uint8_t> t(404, 0xAB);
    std::string r = buildRecord('1', "0042", '2', t.data(), t.size());
    auto path = folder.writeRecord(r);
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, dir.path + "/Data/U0042_2.QFR");
    suite::writeFileAtomic(dir.file("Data/U0001_1.QFR"), r.substr(0, 400));
    suite::writeFileAtomic(dir.file("Data/U0002_1.qfr"), r);
    suite::writeFileAtomic(dir.file("Data/notes.txt"), "x");
    EXPECT_EQ(folder.fileNames(), (std::vector<std::string>{"U0001_1.QFR", "U0002_1.qfr", "U0042_2.QFR"}));
    std::string error;
    EXPECT_FALSE(folder.readRecord("U0001_1.QFR", 826, &error));
    EXPECT_NE(error.find("400"), std::string::npos);
    EXPECT_EQ(folder.readRecord("U0042_2.QFR", 826), r);
    // A record from the module whose ID would leave the folder is refused.
    std::string evil = r;
    evil.replace(3, 4, "../x");
    EXPECT_FALSE(folder.writeRecord(evil, &error));
    EXPECT_FALSE(std::filesystem::exists(dir.file("x_2.QFR")));
}

TEST(LogFile, RowsShownAndLinesLeftOut)
{
    struct Case {
        const char *line;
        bool listed;
        LogRow row;
    } cases[] = {
        {"20261213094512123401113 0", false, {}},
        {"202612130945121234011130", true, {"2026-12-13", "09:45:12", "1234", "WRITE", "Verify Group", "Good"}},
        {"202612130945121234020831", true, {"2026-12-13", "09:45:12", "1234", "EXEC", "Identify User", "No Good"}},
        {"20261213094512123402193F", true, {"2026-12-13", "09:45:12", "1234", "EXEC", "Identify User", "E-Code: 3F"}},
        {"202612130945121234000030", true, {"2026-12-13", "09:45:12", "1234", "READ", "Load Default", "Good"}},
        {"202612130945121234020A30", false, {}},   // code 0x0A has no name
        {"202612130945121234030830", false, {}},   // type 03
        {"2026121309451212340208", false, {}},     // short
        {"2026121309451212340G0830", false, {}},   // not hex
    };
    for (const auto &c : cases) {
        auto row = parseLogLine(c.line);
        ASSERT_EQ(row.has_value(), c.listed) << c.line;
        if (!row)
            continue;
        EXPECT_EQ(row->date, c.row.date);
        EXPECT_EQ(row->time, c.row.time);
        EXPECT_EQ(row->id, c.row.id);
        EXPECT_EQ(row->command, c.row.command);
        EXPECT_EQ(row->address, c.row.address);
        EXPECT_EQ(row->result, c.row.result);
    }
    auto rows = parseLog("202612130945121234011130\r\n202612130945121234020A30\n202612130945121234020830");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].address, "Identify User");
}

TEST(LogFile, AppendKeepsWhatWasThere)
{
    TempDir dir;
    LogFile log(dir.path);
    EXPECT_FALSE(log.rows());
    ASSERT_TRUE(log.append("202612130945121234011130"));
    ASSERT_TRUE(log.append("202612130945121234020830XX"));
    std::string error;
    EXPECT_FALSE(log.append("2026121309", &error));
    EXPECT_FALSE(log.append("20261213094512123\n011130", &error));
    EXPECT_EQ(*suite::readFile(log.path()), "202612130945121234011130\n202612130945121234020830\n");
    EXPECT_EQ(log.rows()->size(), 2u);
}
