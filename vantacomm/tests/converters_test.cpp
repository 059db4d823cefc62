// The file converters on their own: cards, schedules, bells, collected
// records, the parameter line and the functions file.
#include "vantacomm/collection.h"
#include "vantacomm/commandline.h"
#include "vantacomm/paramfile.h"
#include "vantacomm/records.h"
#include "vantacomm/tablefiles.h"

#include <gtest/gtest.h>

using namespace vantacomm;

namespace {

std::string native(const std::string &card, const std::string &last = "0")
{
    return card + ";0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;" + last + ";";
}

} // namespace

TEST(Cards, SortedByNumberAndRebuiltForTheLine)
{
    // Numbers, not texts: 9 before 10; beyond 2^53 still exact; equal
    // numbers keep their order (told apart by field 13).
    std::vector<std::string> file = {
        native("0000000000000030"),
        "0000000000000010;0;0;5;5;5;5;5;5;5;5;5;7;2/2/6;1;3/3/7;1;0;0;1/1;0;1/1;0;",
        "",
        native("9007199254740993"),
        native("9007199254740992"),
        native("10"),
        native("9"),
        "  ",
    };
    auto out = tables::prepareCards(file, {}, "03/02/26");
    ASSERT_TRUE(out.ok()) << out.error;
    ASSERT_EQ(out.lines.size(), 6u);
    EXPECT_EQ(out.lines[0], "1;9;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;");
    // Fields 4 to 12 go as zeros, 14 to 17 as the defaults, 23 as "1".
    EXPECT_EQ(out.lines[1], "2;0000000000000010;0;0;0;0;0;0;0;0;0;0;0;7;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;");
    EXPECT_EQ(out.lines[2], "3;10;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;");
    EXPECT_EQ(out.lines[3].substr(0, 19), "4;0000000000000030;");
    EXPECT_EQ(out.lines[4].substr(0, 19), "5;9007199254740992;");
    EXPECT_EQ(out.lines[5].substr(0, 19), "6;9007199254740993;");

    std::vector<std::string> same = {native("5") , "5;0;0;0;0;0;0;0;0;0;0;0;2;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;",
                                     "3;0;0;0;0;0;0;0;0;0;0;0;3;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;"};
    out = tables::prepareCards(same, {}, "03/02/26");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.lines[0].substr(0, 4), "1;3;");
    EXPECT_EQ(out.lines[1].substr(0, 4), "2;5;");
    EXPECT_EQ(out.lines[1].find(";2;1/1/5"), std::string::npos);   // the first 5 stays first
    EXPECT_NE(out.lines[2].find(";0;2;1/1/5"), std::string::npos);
}

TEST(Cards, ReceivedFileGoesBackWithoutItsRecordNumbers)
{
    std::vector<std::string> received = {"1;" + native("0000000000000020", "1"), "2;" + native("0000000000000010", "1")};
    auto out = tables::prepareCards(received, {}, "03/02/26");
    ASSERT_TRUE(out.ok()) << out.error;
    EXPECT_EQ(out.lines, (std::vector<std::string>{"1;" + native("0000000000000010", "1"),
                                                   "2;" + native("0000000000000020", "1")}));
}

TEST(Cards, BhTakesDatesAndLastFieldFromTheFile)
{
    tables::CardOptions bh;
    bh.bh = true;
    auto out = tables::prepareCards({"7;0;1;0;0;0;0;0;0;0;0;0;4;2/2/6;1;3/3/7;1;0;0;1/1;0;1/1;0;",
                                     "8;0;1;0;0;0;0;0;0;0;0;0;4;2/2/6;1;3/3/7;1;0;0;1/1;0;1/1;X;"},
                                    bh, "03/02/26");
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.lines[0], "1;7;0;1;0;0;0;0;0;0;0;0;0;4;2/2/6;1;3/3/7;1;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(out.lines[1], "2;8;0;1;0;0;0;0;0;0;0;0;0;4;2/2/6;1;3/3/7;1;0;0;1/1;0;1/1;1;");
}

TEST(Cards, ForeignLayouts)
{
    std::string error;
    EXPECT_EQ(tables::cardFromSi("1234;63;1;", "03/02/26", &error),
              "0000000000001234;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(tables::cardFromSi("  77 ;5;X;junk;", "03/02/26", &error),
              "0000000000000077;0;0;0;0;0;0;0;0;0;0;0;5;1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(tables::cardFromSi("77;5", "03/02/26", &error),
              "0000000000000077;0;0;0;0;0;0;0;0;0;0;0;5;1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(tables::cardFromRonda("      123450042 S", "03/02/26", &error),
              "0000000000012345;0;1;0;0;0;0;0;0;0;0;0;0042;1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(tables::cardFromRonda("      123450000 N", "03/02/26", &error),
              "0000000000012345;0;0;0;0;0;0;0;0;0;0;0;0000;1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;");
    EXPECT_EQ(tables::rondaSideFile({"X     123450042 S", "      123450000 N", ""}),
              (std::vector<std::string>{"      123450001 S", "      123450000 N"}));

    struct Bad { bool si; const char *line; const char *why; };
    const Bad bad[] = {
        {true, "abc;1;1;", "número de cartão inválido"},
        {true, "-5;1;1;", "número de cartão inválido"},
        {true, "12;", "registro incompleto"},
        {true, "12;x;1;", "campo 2"},
        {false, "   12", "registro incompleto"},
        {false, "      12345ab01 S", "colunas 12 a 15"},
    };
    for (const auto &b : bad) {
        tables::CardOptions o;
        o.si = b.si;
        o.ronda = !b.si;
        auto out = tables::prepareCards({b.line}, o, "03/02/26");
        EXPECT_FALSE(out.ok()) << b.line;
        EXPECT_NE(out.error.find(b.why), std::string::npos) << out.error;
        EXPECT_TRUE(out.lines.empty());
    }
}

TEST(Cards, RecordsThatCannotBeSentAreRefused)
{
    struct Case { std::string line; const char *why; };
    const Case cases[] = {
        {"12;0;1;", "incompleto (3 campos, 23 esperados)"},
        {native("12x"), "número de cartão inválido"},
        {native("-12"), "número de cartão inválido"},
        {native("99999999999999999999"), "número de cartão inválido"},
        {native("12") + "\r" + native("13"), "CR"},
        {native("12") + std::string(5000, 'x'), "longa demais"},
    };
    for (const auto &c : cases) {
        auto out = tables::prepareCards({native("1"), c.line}, {}, "03/02/26");
        EXPECT_FALSE(out.ok());
        EXPECT_NE(out.error.find("Linha 2"), std::string::npos) << out.error;
        EXPECT_NE(out.error.find(c.why), std::string::npos) << out.error;
    }
}

TEST(Schedules, ForeignLayoutMakesTablesOfWeekdays)
{
    const std::string day = "07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;24:00;24:00;24:00;24:00";
    std::vector<std::string> file(7, day);
    file.push_back(";");
    file.insert(file.end(), 7, day);
    auto out = tables::schedulesFromSi(file);
    ASSERT_TRUE(out.ok()) << out.error;
    ASSERT_EQ(out.lines.size(), 14u);
    EXPECT_EQ(out.lines[0], "1;1;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;99:99;");
    EXPECT_EQ(out.lines[6].substr(0, 4), "1;7;");
    EXPECT_EQ(out.lines[7].substr(0, 4), "2;1;");
    EXPECT_EQ(out.lines[13].substr(0, 4), "2;7;");
    // Any one separator character will do.
    out = tables::schedulesFromSi({"07:55 08:05 12:00 12:10 13:55 14:05 18:00 18:05 24:00 24:00 24:00 23:59"});
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.lines[0], "1;1;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;23:59;");

    EXPECT_NE(tables::schedulesFromSi({day.substr(0, 40)}).error.find("incompleta"), std::string::npos);
    EXPECT_NE(tables::schedulesFromSi({"07:5x" + day.substr(5)}).error.find("horário 1"), std::string::npos);
}

TEST(Bells, ForeignLayoutDayCodes)
{
    struct Case { const char *line; std::vector<std::string> records; };
    const Case cases[] = {
        {"08:00;S;S;S;S;S;S;S;3;x;", {"1;10;08:00;3;1;1;"}},
        {"08:00;N;S;S;S;S;S;S;3;", {"1;9;08:00;3;1;1;"}},
        {"08:00;N;S;S;S;S;S;N;3;", {"1;8;08:00;3;1;1;"}},
        {"08:00;N;S;N;S;N;N;N;3;", {"1;2;08:00;3;1;1;", "2;4;08:00;3;1;1;"}},
        {"08:00;S;N;N;N;N;N;S;3;", {"1;1;08:00;3;1;1;", "2;7;08:00;3;1;1;"}},
        {"08:00;N;N;N;N;N;N;N;3;", {}},
    };
    for (const auto &c : cases) {
        auto out = tables::bellsFromSi({c.line, ""});
        ASSERT_TRUE(out.ok()) << out.error;
        EXPECT_EQ(out.lines, c.records) << c.line;
    }
    // Numbered on across lines.
    auto out = tables::bellsFromSi({"08:00;N;S;N;S;N;N;N;3;", "12:00;S;S;S;S;S;S;S;4;"});
    EXPECT_EQ(out.lines.back(), "3;10;12:00;4;1;1;");
    EXPECT_NE(tables::bellsFromSi({"08:00;S;S;S;"}).error.find("incompleto"), std::string::npos);
}

TEST(Collection, Layouts)
{
    collection::LayoutContext ctx{"5", 7, 2026};
    const std::string r = "1234;25/12/05;08:30;1;E;X;3;42;";
    struct Case { collection::Layout layout; std::string record; std::string out; };
    const Case cases[] = {
        {collection::Layout::Native, r, r},
        {collection::Layout::Si, r, "0,0000001234,20051225,08.30,01,0 X"},
        {collection::Layout::Si, "1;01/02/80;23:59;12;E;;", "0,0000000001,19800201,23.59,12,0 "},
        {collection::Layout::Ap, r, "1234 25/12/05 08:30 01 E X 03 0000000000000042 "},
        {collection::Layout::Bp, r, "000050830251205000000001234" "0007"},
        {collection::Layout::Os, r, "1234;25/;12/05;08:30;1;E;X;3;42;"},
        {collection::Layout::Os, "12", "12;"},
    };
    for (const auto &c : cases) {
        std::string error;
        EXPECT_EQ(collection::convert(c.record, c.layout, ctx, &error), c.out) << c.record;
        EXPECT_EQ(error, "");
    }

    struct Bad { collection::Layout layout; const char *record; const char *why; };
    const Bad bad[] = {
        {collection::Layout::Si, "1234;31/02/05;08:30;1;E;X;", "data inválida"},
        {collection::Layout::Si, "1234;25/12/05;24:30;1;E;X;", "hora inválida"},
        {collection::Layout::Si, "12a4;25/12/05;08:30;1;E;X;", "campo 1"},
        {collection::Layout::Si, "1234;25/12/05;08:30;", "incompleto"},
        {collection::Layout::Ap, "1234;25/12/05;08:30;1;E;X;3;", "incompleto"},
        {collection::Layout::Ap, "1234;25/12/05;08:30;1;E;X;3;4x;", "campo 8"},
        {collection::Layout::Bp, "1234;2512/05;08:30;", "data inválida"},
        {collection::Layout::Bp, "1234;25/12/05;0830;", "hora inválida"},
        {collection::Layout::Bp, "1234;", "incompleto"},
    };
    for (const auto &b : bad) {
        std::string error;
        EXPECT_EQ(collection::convert(b.record, b.layout, ctx, &error), "");
        EXPECT_NE(error.find(b.why), std::string::npos) << b.record << ": " << error;
    }
    auto all = collection::convertAll({r, "bad;"}, collection::Layout::Si, ctx);
    EXPECT_FALSE(all.ok());
    EXPECT_TRUE(all.lines.empty());
    EXPECT_NE(all.error.find("Registro coletado 2"), std::string::npos);

    // The earlier file follows byte for byte, whatever its line ends.
    std::string earlier = "old 1\nold 2\r\nno end";
    EXPECT_EQ(collection::fileContents({"a", "b"}, &earlier), "a\r\nb\r\nold 1\nold 2\r\nno end");
    EXPECT_EQ(collection::fileContents({}, nullptr), "");
}

TEST(Collection, LayoutFromFlags)
{
    auto layout = [](std::vector<std::string> flags) {
        std::vector<std::string> args = {"/com", "1", "9600", "/rdd", "1", "5", "f.txt"};
        args.insert(args.end(), flags.begin(), flags.end());
        return collection::layoutOf(CommandLine(args));
    };
    EXPECT_EQ(layout({}), collection::Layout::Native);
    EXPECT_EQ(layout({"/BP", "/AP"}), collection::Layout::Ap);
    EXPECT_EQ(layout({"/bp", "/ap", "/SI"}), collection::Layout::Si);
    EXPECT_EQ(layout({"/bp"}), collection::Layout::Bp);
    EXPECT_EQ(layout({"/si", "/os"}), collection::Layout::Os);
    EXPECT_EQ(layout({"/s", "/c"}), collection::Layout::Native);
}

TEST(Records, DatesAndYears)
{
    EXPECT_EQ(records::expandYear(5, 2026), 2005);
    EXPECT_EQ(records::expandYear(75, 2026), 2075);
    EXPECT_EQ(records::expandYear(76, 2026), 1976);
    EXPECT_TRUE(records::parseDate("29/02/24", 2026));
    EXPECT_FALSE(records::parseDate("29/02/25", 2026));
    EXPECT_EQ(records::parseDate("1/2/2030", 2026)->year, 2030);
    EXPECT_FALSE(records::parseDate("01/02/205", 2026));
    EXPECT_FALSE(records::parseDayMonth("29/02", 2026));
    EXPECT_TRUE(records::parseDayMonth("29/02", 2028));
    EXPECT_EQ(records::zeroPad(42, 4), "0042");
    EXPECT_EQ(records::zeroPad(123456, 4), "123456");
    EXPECT_EQ(records::zeroPad(-5, 3), "-005");
}

TEST(Parameters, PositionalLineValidation)
{
    auto line = [](std::map<int, std::string> set) {
        std::string out;
        for (int f = 1; f <= 65; ++f) {
            std::string v = f == 38 || f == 39 || f == 45 ? "07:30" : f == 41 || f == 42 ? "15/10" : "0";
            if (f >= 54 && f <= 58)
                v = std::to_string(f * 10);
            if (set.count(f))
                v = set[f];
            out += v + ";";
        }
        return out;
    };
    auto good = params::parseLine(line({{3, "20"}, {4, "192.168.0.1"}}), 2026);
    ASSERT_TRUE(good.ok()) << good.error;
    EXPECT_EQ(good.allocation, (params::Allocation{540, 550, 560, 570, 580}));

    struct Case { std::map<int, std::string> set; int field; };
    const Case cases[] = {
        {{{1, "x"}}, 1},
        {{{3, "0"}, {4, "192.168.0.1"}}, 4},          // serial model: field 4 is the port
        {{{3, "1"}, {9, "x"}}, 9},
        {{{10, "1"}, {12, "x"}}, 12},
        {{{19, "1"}, {27, ""}}, 27},
        {{{28, "4"}, {35, "x"}}, 35},
        {{{38, "24:00"}}, 38},
        {{{45, "7h30"}}, 45},
        {{{41, "31/04"}}, 41},
        {{{57, "1k"}}, 57},
        {{{59, "x"}}, 59},
    };
    for (const auto &c : cases) {
        auto r = params::parseLine(line(c.set), 2026);
        EXPECT_FALSE(r.ok());
        EXPECT_NE(r.error.find("Campo " + std::to_string(c.field) + " "), std::string::npos) << r.error;
    }
    // Fields checked only for some models and readers are free otherwise.
    EXPECT_TRUE(params::parseLine(line({{3, "20"}, {4, "x"}, {12, "x"}, {35, "x"}}), 2026).ok());
    // A short line misses the fields that must convert.
    EXPECT_FALSE(params::parseLine("1;1;20;", 2026).ok());
}

TEST(Parameters, IniFilesAndFunctions)
{
    auto doc = suite::IniDocument::parse("[Identifica\xE7\xE3o]\r\n2- N\xFAmero do Computador=1\r\n"
                                         "1- N\xFAmero do Coletor=5\r\n[TABELAS]\r\n13- total cart\xF5\x65s=300\r\n"
                                         "[fun\xE7\xF5\x65s]\r\n115- Mensagem 0 Linha2=\r\n133- Mensagem 9 Linha2=Fim\r\n");
    auto list = params::writeList(doc);
    std::vector<std::pair<int, std::string>> expected = {
        {13, "5"}, {14, "1"}, {622, "300"}, {99, std::string(20, ' ')}, {117, "Fim"}};
    EXPECT_EQ(list, expected);
    EXPECT_TRUE(params::writeList(suite::IniDocument::parse("[x]\r\na=1\r\n")).empty());

    suite::IniDocument out;
    EXPECT_TRUE(params::store(out, 14, "3"));
    EXPECT_TRUE(params::store(out, 6, "262144"));
    EXPECT_FALSE(params::store(out, 281, "1"));
    EXPECT_EQ(out.value("Identifica\xE7\xE3o", "2- N\xFAmero do Computador"), "3");
    EXPECT_EQ(out.value("Identifica\xE7\xE3o", "3- Modelo do Coletor"), "4");
    EXPECT_EQ(out.value("Mem\xF3ria", "12- Capacidade de mem\xF3ria"), "262144");
    // A value that would break out of its line of the file is not kept: it
    // would bring keys of its own into the file.
    EXPECT_FALSE(params::store(out, 82, "A\n[Tabelas]\n13- Total cart\xF5\x65s=1"));
    auto reread = suite::IniDocument::parse(out.serialize());
    EXPECT_FALSE(reread.value("Tabelas", "13- Total cart\xF5\x65s"));
    EXPECT_FALSE(reread.value("Mensagem de apresenta\xE7\xE3o", "99- Linha1"));

    auto lines = params::functionLines(suite::IniDocument::parse(
        "[funcoes]\r\n1=Entra\r\n6=" + std::string(40, 'L') + "\r\n"));
    std::string blank = std::string(32, ' ') + ";";
    EXPECT_EQ(lines[0], "Entra" + std::string(27, ' ') + ";" + blank + blank + blank + blank);
    EXPECT_EQ(lines[1].substr(0, 41), std::string(40, 'L') + ";");
    EXPECT_EQ(lines[1].size(), 41u + 4 * 33);
    EXPECT_TRUE(params::isIniName("/a/p.ini"));
    EXPECT_FALSE(params::isIniName("/a/p.INI"));
}
