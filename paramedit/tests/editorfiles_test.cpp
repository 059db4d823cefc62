// The file side of the editors: start-up, "Abrir arquivo", "Salvar
// arquivo", the integrated "Salvar" and "/ns", on an in-memory file system.
#include "paramedit/controlshost.h"
#include "paramedit/editorfiles.h"
#include "paramedit/q2form.h"

#include "suite/cp1252.h"
#include "suite/ini.h"

#include <gtest/gtest.h>

using namespace paramedit;

namespace {

const std::string kDefaultLine = "1;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;";

struct Fixture {
    explicit Fixture(Editor editor = Editor::QII)
        : host(editor, 2026), editor(files, host, "/prog")
    {
    }
    EditorFiles::StartResult start(std::vector<std::string> args)
    {
        return editor.start(parseArguments(args));
    }
    std::string file(const std::string &path) { return files.files.count(path) ? files.files[path] : "<missing>"; }

    suite::MemoryFiles files;
    ControlsHost host;
    EditorFiles editor;
};

std::string emptyFunctions()
{
    std::string out = "[funcoes]\r\n";
    for (int k = 1; k <= 10; ++k)
        out += std::to_string(k) + "=" + std::string(32, ' ') + "\r\n";
    return out;
}

} // namespace

TEST(Arguments, SwitchesStandAnywhereInAnyCase)
{
    auto a = parseArguments({"/I", "7", "/Ns", "c:\\x\\p.txt"});
    EXPECT_TRUE(a.silent);
    EXPECT_TRUE(a.integrated);
    EXPECT_EQ(a.plain, (std::vector<std::string>{"7", "c:\\x\\p.txt"}));
}

TEST(StartUp, WithoutArgumentsCreatesTheDefaultFilesInTheProgramFolder)
{
    Fixture f;
    EXPECT_EQ(f.start({}), EditorFiles::StartResult::Edit);
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_EQ(f.host.shown[0].first, Icon::Information);
    EXPECT_EQ(f.host.shown[0].second, "O arquivo será criado com os valores default.");
    EXPECT_EQ(f.file("/prog/parametros1.txt"), kDefaultLine + "\r\n");
    EXPECT_EQ(f.file("/prog/tabfun1.ini"), emptyFunctions());
    EXPECT_EQ(f.editor.parameterFile(), "/prog/parametros1.txt");
    // The rules ran: the memory estimate is there.
    EXPECT_EQ(f.host.controls.text(q2::kCapacityRecords), "18760");
}

TEST(StartUp, AMissingFileIsCreatedWithTheCollectorOfTheCommandLine)
{
    Fixture f;
    EXPECT_EQ(f.start({"7", "/data/VQIItabpar7.txt"}), EditorFiles::StartResult::Edit);
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_EQ(f.host.shown[0].second, "O arquivo não foi encontrado e será criado.");
    EXPECT_EQ(f.file("/data/VQIItabpar7.txt"),
              "7;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;\r\n");
    EXPECT_EQ(f.file("/data/tabfun7.ini"), emptyFunctions());

    // A name without a folder is taken from the program's folder.
    Fixture g;
    g.start({"3", "p.txt"});
    EXPECT_EQ(g.file("/prog/p.txt").substr(0, 2), "3;");
    EXPECT_EQ(g.file("/prog/tabfun3.ini"), emptyFunctions());
}

TEST(StartUp, AnExistingFileIsAppliedAndItsFunctionsRead)
{
    Fixture f;
    f.files.files["/d/p.txt"] = "9;12;20;4;38400;0;0;0;0;5;\nsegunda linha\n";
    f.files.files["/d/tabfun9.ini"] = "[FUNCOES]\r\n1=Almoço\r\n3=" + std::string(40, 'x') + "\r\n";
    EXPECT_EQ(f.start({"9", "/d/p.txt", "/i"}), EditorFiles::StartResult::Edit);
    EXPECT_TRUE(f.host.shown.empty());
    EXPECT_TRUE(f.editor.integrated());
    EXPECT_EQ(f.host.controls.number(q2::kCollector), 9);
    EXPECT_EQ(f.host.controls.number(q2::kPc), 12);
    EXPECT_EQ(f.host.controls.number(q2::kSerialPort), 3);
    EXPECT_EQ(f.host.controls.number(q2::kReader3), q2::kReader3Bio);
    EXPECT_EQ(f.host.controls.number(q2::kVendor3), 2);
    EXPECT_EQ(f.host.functionTexts[0], "Almoço");
    EXPECT_EQ(f.host.functionTexts[1], "");
    EXPECT_EQ(f.host.functionTexts[2], std::string(40, 'x'));   // a longer text stays whole
    EXPECT_EQ(f.files.writes, 0);                                // nothing written at start-up
}

TEST(StartUp, AnEmptyFileClosesTheWindow)
{
    Fixture f;
    f.files.files["/d/p.txt"] = "";
    EXPECT_EQ(f.start({"1", "/d/p.txt"}), EditorFiles::StartResult::Close);
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_EQ(f.host.shown[0].first, Icon::Error);
    EXPECT_EQ(f.host.shown[0].second, "O arquivo está vazio. Impossível continuar...");
    EXPECT_EQ(f.files.writes, 0);
}

TEST(StartUp, ALineThatDoesNotConvertIsNamedAndTheFileKept)
{
    Fixture f;
    f.files.files["/d/p.txt"] = "5;abc;21;\r\n";
    EXPECT_EQ(f.start({"5", "/d/p.txt", "/i"}), EditorFiles::StartResult::Edit);
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_NE(f.host.shown[0].second.find("/d/p.txt"), std::string::npos);
    EXPECT_NE(f.host.shown[0].second.find("campo 2"), std::string::npos) << f.host.shown[0].second;
    EXPECT_EQ(f.file("/d/p.txt"), "5;abc;21;\r\n");
    // Saving later keeps what the file held as its backup.
    ASSERT_TRUE(f.editor.save());
    EXPECT_EQ(f.file("/d/p.bak"), "5;abc;21;\r\n");
}

TEST(Save, IntegratedSaveWritesBackupLineAndCompanions)
{
    Fixture f;
    f.files.files["/d/x.txt"] = "4;2;21;10.0.0.2;3000;10.0.0.1;255.0.0.0;10.0.0.9;3001;7;\n";
    f.files.files["/d/tabpar4.ini"] = "[velho]\r\nk=v\r\n";
    f.files.files["/d/tabfun4.ini"] = "[funcoes]\r\n1=a\r\n[outra]\r\nz=1\r\n";
    ASSERT_EQ(f.start({"4", "/d/x.txt", "/i"}), EditorFiles::StartResult::Edit);
    f.host.controls.set(q2::kPc, 33);
    f.host.functionTexts[9] = std::string(32, 'M');
    ASSERT_TRUE(f.editor.save());
    EXPECT_EQ(f.file("/d/x.bak"), "4;2;21;10.0.0.2;3000;10.0.0.1;255.0.0.0;10.0.0.9;3001;7;\r\n");
    EXPECT_EQ(f.file("/d/x.txt"), "4;33;21;10.0.0.2;3000;10.0.0.1;255.0.0.0;10.0.0.9;3001;7;\r\n");

    auto copy = suite::IniDocument::parse(f.file("/d/tabpar4.ini"));
    EXPECT_EQ(copy.sections(), std::vector<std::string>{"parametros"});
    auto keys = copy.keys("parametros");
    ASSERT_EQ(keys.size(), 65u);
    EXPECT_EQ(copy.value("parametros", keys[1]).value_or("?"), "33");
    for (std::size_t k = 10; k < 65; ++k)
        EXPECT_EQ(copy.value("parametros", keys[k]).value_or("<missing>"), "");

    std::string functions = f.file("/d/tabfun4.ini");
    EXPECT_EQ(functions.find("[outra]"), std::string::npos);
    EXPECT_NE(functions.find("1=a" + std::string(31, ' ') + "\r\n"), std::string::npos);
    EXPECT_NE(functions.find("10=" + std::string(32, 'M') + "\r\n"), std::string::npos);

    // A second save still backs up the start-up content.
    f.host.controls.set(q2::kPc, 44);
    ASSERT_TRUE(f.editor.save());
    EXPECT_EQ(f.file("/d/x.bak"), "4;2;21;10.0.0.2;3000;10.0.0.1;255.0.0.0;10.0.0.9;3001;7;\r\n");
    EXPECT_EQ(f.file("/d/x.txt").substr(0, 5), "4;44;");
}

TEST(Save, BackupNames)
{
    struct Case {
        const char *file;
        const char *backup;
    } cases[] = {
        {"/d/x.txt", "/d/x.bak"},
        {"/d/VQIItabpar5.txt", "/d/VQIItabpar5.bak"},
        {"/d/x.TXT", "/d/x.bak"},   // never the file itself on a case-blind disk
        {"/d/x.dat", "/d/x.txt"},
        {"/d/x", "/d/x.txt"},
        {"/d.v/x", "/d.v/x.txt"},
        {"c:\\a.b\\x.par", "c:\\a.b\\x.txt"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EditorFiles::backupName(c.file), c.backup) << c.file;
}

TEST(Save, AFailedWriteStopsTheSaveAndLeavesTheRestUntouched)
{
    Fixture f;
    f.files.files["/d/x.txt"] = kDefaultLine + "\r\n";
    f.files.files["/d/tabfun1.ini"] = "[funcoes]\r\n1=keep\r\n";
    ASSERT_EQ(f.start({"1", "/d/x.txt", "/i"}), EditorFiles::StartResult::Edit);
    f.files.failWrites["/d/x.txt"] = true;
    f.host.controls.set(q2::kPc, 5);
    EXPECT_FALSE(f.editor.save());
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_EQ(f.host.shown[0].first, Icon::Error);
    EXPECT_NE(f.host.shown[0].second.find("\"/d/x.txt\""), std::string::npos) << f.host.shown[0].second;
    EXPECT_EQ(f.file("/d/x.txt"), kDefaultLine + "\r\n");
    EXPECT_EQ(f.file("/d/tabpar1.ini"), "<missing>");
    EXPECT_EQ(f.file("/d/tabfun1.ini"), "[funcoes]\r\n1=keep\r\n");

    // An address that does not convert writes nothing at all.
    f.files.failWrites.clear();
    f.host.shown.clear();
    int before = f.files.writes;
    f.host.controls.setText(q2::kGateway, "10..0.1");
    EXPECT_FALSE(f.editor.save());
    EXPECT_EQ(f.files.writes, before);
    ASSERT_EQ(f.host.shown.size(), 1u);
    EXPECT_NE(f.host.shown[0].second.find("Gateway"), std::string::npos);
}

TEST(SaveAs, WritesTheLineItsIniCopyAndTheFunctions)
{
    Fixture f;
    ASSERT_EQ(f.start({"2", "/d/a.txt"}), EditorFiles::StartResult::Edit);
    f.files.files["/e/novo.txt.old.txt.ini"] = "";
    f.files.files["/e/novo.ini"] = "[parametros]\r\n1- NÚMERO do coletor=old\r\nextra=1\r\n[outra]\r\nk=v\r\n";
    f.host.functionTexts[0] = "Bom dia";
    ASSERT_TRUE(f.editor.saveAs("/e/novo.txt"));
    EXPECT_EQ(f.file("/e/novo.txt"), "2;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;\r\n");
    auto ini = suite::IniDocument::parse(f.file("/e/novo.ini"));
    EXPECT_EQ(ini.value("parametros", suite::cp1252::fromUtf8("1- Número do Coletor")).value_or("?"), "2");
    EXPECT_EQ(ini.value("parametros", "extra").value_or("?"), "1");
    EXPECT_EQ(ini.value("outra", "k").value_or("?"), "v");
    EXPECT_NE(f.file("/e/tabfun2.ini").find("1=Bom dia" + std::string(25, ' ') + "\r\n"), std::string::npos);

    EXPECT_EQ(iniCopyName("/e/a.txt.bak.txt"), "/e/a.ini");
    EXPECT_EQ(iniCopyName("/e.txt/a.dat"), "/e.txt/a.dat.ini");
}

TEST(Open, AppliesTheLineAndReadsTheFunctionsOfItsFolder)
{
    Fixture f;
    ASSERT_EQ(f.start({"2", "/d/a.txt"}), EditorFiles::StartResult::Edit);
    f.host.functionTexts[4] = "old";
    f.files.files["/o/b.txt"] = "8;1;20;2;19200;0;0;0;0;14;\r\n";
    ASSERT_TRUE(f.editor.open("/o/b.txt"));
    EXPECT_EQ(f.host.controls.number(q2::kCollector), 8);
    EXPECT_EQ(f.host.controls.number(q2::kReader3), 6);
    EXPECT_EQ(f.host.functionTexts[4], "");   // no tabfun8.ini there: the rows empty

    f.files.files["/o/tabfun8.ini"] = "[funcoes]\r\n5=cinco\r\n";
    ASSERT_TRUE(f.editor.open("/o/b.txt"));
    EXPECT_EQ(f.host.functionTexts[4], "cinco");

    // An empty or unreadable file changes nothing.
    f.files.files["/o/vazio.txt"] = "";
    EXPECT_FALSE(f.editor.open("/o/vazio.txt"));
    EXPECT_FALSE(f.editor.open("/o/nada.txt"));
    f.files.files["/o/ruim.txt"] = "1;2;x;\r\n";
    EXPECT_FALSE(f.editor.open("/o/ruim.txt"));
    EXPECT_EQ(f.host.controls.number(q2::kCollector), 8);
    EXPECT_EQ(f.host.shown.size(), 4u);   // the start-up's and three errors
}

TEST(Functions, MessagesArePaddedToThirtyTwo)
{
    Fixture f;
    ASSERT_EQ(f.start({"3", "/d/p.txt", "/i"}), EditorFiles::StartResult::Edit);
    f.host.functionTexts[0] = std::string(32, 'A');
    f.host.functionTexts[1] = "curta";
    f.host.functionTexts[2] = std::string(33, 'L');
    ASSERT_TRUE(f.editor.save());
    std::string bytes = f.file("/d/tabfun3.ini");
    EXPECT_NE(bytes.find("\r\n1=" + std::string(32, 'A') + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n2=curta" + std::string(27, ' ') + "\r\n"), std::string::npos);
    EXPECT_NE(bytes.find("\r\n3=" + std::string(33, 'L') + "\r\n"), std::string::npos);

    Fixture g;
    g.files.files = f.files.files;
    ASSERT_EQ(g.start({"3", "/d/p.txt"}), EditorFiles::StartResult::Edit);
    EXPECT_EQ(g.host.functionTexts[0], std::string(32, 'A'));
    EXPECT_EQ(g.host.functionTexts[1], "curta");
    EXPECT_EQ(g.host.functionTexts[2], std::string(33, 'L'));
}

TEST(Silent, WritesTheDefaultsWithTheCollectorAndEnds)
{
    Fixture f;
    EXPECT_EQ(f.start({"7", "/d/p.txt", "/ns"}), EditorFiles::StartResult::Done);
    EXPECT_TRUE(f.host.shown.empty());
    EXPECT_EQ(f.file("/d/p.txt"), "7;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;\r\n");
    EXPECT_EQ(f.file("/d/tabfun7.ini"), emptyFunctions());

    // The collector number is limited by its control; the first editor's
    // ends at 99.
    Fixture g(Editor::QI);
    EXPECT_EQ(g.start({"/NS", "300", "q.txt"}), EditorFiles::StartResult::Done);
    EXPECT_EQ(g.file("/prog/q.txt").substr(0, 9), "99;99;14;");
    EXPECT_EQ(g.file("/prog/tabfun99.ini"), emptyFunctions());

    Fixture h;
    h.files.failWrites["/d/p.txt"] = true;
    EXPECT_EQ(h.start({"7", "/d/p.txt", "/ns"}), EditorFiles::StartResult::Failed);
    EXPECT_EQ(h.file("/d/tabfun7.ini"), "<missing>");
    Fixture k;
    EXPECT_EQ(k.start({"sete", "/d/p.txt", "/ns"}), EditorFiles::StartResult::Failed);
    EXPECT_EQ(k.files.writes, 0);
}
