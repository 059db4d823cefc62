// The checks, questions and command lines of every operation.
#include "quorix2/dispatch.h"
#include "vantacomm/operations.h"

#include "suite/files.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

using namespace quorix2;

namespace {

class FakePrompts final : public Prompts {
public:
    void message(Icon icon, const std::string &text) override { shown.push_back({icon, text, false}); }
    bool ask(Icon icon, const std::string &text) override
    {
        shown.push_back({icon, text, true});
        if (answers.empty())
            return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<std::string> saveFile(const DialogStart &start) override
    {
        saves.push_back(start);
        return savePath;
    }
    std::optional<std::string> chooseDate() override
    {
        if (whileOpen)
            whileOpen();
        return date;
    }
    std::optional<std::string> chooseCard() override
    {
        if (whileOpen)
            whileOpen();
        return card;
    }

    struct Shown {
        Icon icon;
        std::string text;
        bool question;
    };
    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::vector<DialogStart> saves;
    std::optional<std::string> savePath, date, card;
    std::function<void()> whileOpen;   // time spent in the date or card dialog
};

class FakeLauncher final : public Launcher {
public:
    int start(const std::string &line) override
    {
        lines.push_back(line);
        return 33;
    }
    int startFollowed(const std::string &line, Ended ended) override
    {
        followed.push_back(line);
        endings.push_back(std::move(ended));
        return start(line);
    }
    std::vector<std::string> lines;
    std::vector<std::string> followed;
    std::vector<Ended> endings;
};

const DateTime kNow{3, 2, 2026, 9, 5, 7};

class Dispatch : public ::testing::Test {
protected:
    Dispatch() : registry(files, "/prog"), dispatcher(registry, files, prompts, launcher) {}

    void settings(const std::string &model, int layout, const std::string &extra = {}, int n = 3)
    {
        files.files["/prog/Config" + std::to_string(n) + ".ini"] =
            "[configuracoes]\r\nmodelo da IHM=" + model + "\r\nlayout dos arquivos=" + std::to_string(layout)
            + "\r\narquivo da tabela de parametros=/t/par.txt\r\n" + extra;
    }
    void parameters(const std::string &line) { files.files["/t/par.txt"] = line + "\r\n"; }
    std::string run(int code, bool monitor = false, int n = 3)
    {
        launcher.lines.clear();
        auto l = dispatcher.operation(code, n, monitor, kNow);
        if (!l)
            return "<none>";
        EXPECT_EQ(launcher.lines, std::vector<std::string>{l->commandLine});
        EXPECT_EQ(l->result, 33);
        return l->commandLine;
    }

    suite::MemoryFiles files;
    FakePrompts prompts;
    FakeLauncher launcher;
    Registry registry;
    Dispatcher dispatcher;
};

const std::string kQII = "3;1;21;192.168.000.050;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;6;";
const std::string kAllFiles = "arquivo da tabela de funcoes=/t/fun.ini\r\narquivo da tabela de cartoes=/t/car.txt\r\n"
                              "arquivo da tabela de jornadas=/t/jor.txt\r\narquivo da tabela de mensagens=/t/men.txt\r\n"
                              "arquivo da tabela de toques do sinaleiro=/t/toq.txt\r\n"
                              "arquivo para atualizacao do firmware=/t/fw.hex\r\n";

} // namespace

TEST_F(Dispatch, FirmwareVersionOverEthernetAsWritten)
{
    settings("Vanta Q II", 0);
    parameters(kQII);
    EXPECT_EQ(run(2), "vantacomm.exe /eth 192.168.000.050 2051 /rvf 1 3 \"/prog/verfir.txt\" /i");
    EXPECT_TRUE(prompts.shown.empty());
    EXPECT_EQ(run(2, true), "vantacomm.exe /eth 192.168.000.050 2051 /rvf 1 3 \"/prog/verfir.txt\" /s");
}

TEST_F(Dispatch, EveryCommandLineForm)
{
    settings("Vanta Q II", 0, kAllFiles);
    parameters("3;1;20;4;9600;0;0;0;0;6;");
    prompts.savePath = "/t/recv.txt";
    prompts.date = "25/12/05";
    prompts.card = " 1234 ";
    const std::string h = "vantacomm.exe /com 4 9600 ";
    const std::string col = "\"/prog/Coletas/030226090507" "3m.txt\"";
    struct Case {
        int code;
        std::string line;
    } cases[] = {
        {4 /* refused: Q II file */, "<none>"},
        {7, h + "/etc 1 3 \"/t/car.txt\" /i"},
        {8, h + "/etj 1 3 \"/t/jor.txt\" /i"},
        {9, h + "/etm 1 3 \"/t/men.txt\" /i"},
        {10, h + "/ett 1 3 \"/t/toq.txt\" /i"},
        {3, h + "/etp 1 3 \"/t/par.txt\" /i"},
        {14, h + "/edh 1 3 /i"},
        {15, h + "/rdh 1 3 \"/prog/dathor.txt\" /i"},
        {16, h + "/rdf 1 3 \"/prog/dadfab.txt\" /i"},
        {49, h + "/fmd 1 3 /i"},
        {60, h + "/pfc 1 3 /i"},
        {64, h + "/pfd 1 3 /i"},
        {251, h + "/rtc 1 3 \"/t/recv.txt\" /i"},
        {281, h + "/rtt 1 3 \"/t/recv.txt\" /i"},
        {111, h + "/rdd 1 3 " + col + " /i /c"},
        {114, h + "/rtd 1 3 " + col + " /i /c"},
        {112, h + "/rid 1 3 25/12/05 " + col + " /i /c"},
        {113, h + "/ric 1 3 0000000000001234 " + col + " /i /c"},
        {1000, h + "/rsp 1 3 /i"},
        {1001, h + "/rst 1 3 /i"},
        {1013, h + "/eem 1 3 /i"},
        {1014, h + "/sem 1 3 /i"},
        {0, "vantaboot.exe /avf /com 4 9600 \"/t/fw.hex\" 5"},
        {548, "<none>"},  // the clock and calendar values are not offered
        {999, "<none>"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(run(c.code), c.line) << c.code;
}

TEST_F(Dispatch, LayoutFlags)
{
    parameters(kQII);
    const std::string h = "vantacomm.exe /eth 192.168.000.050 2051 ";
    const std::string col = "\"/prog/Coletas/030226090507" "3m.txt\"";
    settings("Vanta Q II", 1, kAllFiles);
    EXPECT_EQ(run(111), h + "/rdd 1 3 " + col + " /ap /i /c");
    EXPECT_EQ(run(7), h + "/etc 1 3 \"/t/car.txt\" /i");
    settings("Vanta Q II", 2, kAllFiles);
    EXPECT_EQ(run(111, true), h + "/rdd 1 3 " + col + " /si /s /c");
    prompts.date = "01/02/26";
    EXPECT_EQ(run(112), h + "/rid 1 3 01/02/26 " + col + " /si /i /c");
    EXPECT_EQ(run(7), h + "/etc 1 3 \"/t/car.txt\" /si /i");
    EXPECT_EQ(run(8), h + "/etj 1 3 \"/t/jor.txt\" /si /i");
    EXPECT_EQ(run(10), h + "/ett 1 3 \"/t/toq.txt\" /si /i");
    EXPECT_EQ(run(9), h + "/etm 1 3 \"/t/men.txt\" /i");
}

TEST_F(Dispatch, CollectionFileOfCollector12InTheDefaultFolder)
{
    EXPECT_EQ(collectionFileName("", "/prog", DateTime{9, 11, 2025, 23, 58, 1}, 12),
              "/prog/Coletas/091125235801" "12m.txt");
    EXPECT_EQ(collectionFileName("/d/col/", "/prog", DateTime{1, 1, 2000, 0, 0, 0}, 255),
              "/d/col/010100000000" "255m.txt");
}

TEST_F(Dispatch, CollectionNameIsStampedWhenTheDialogCloses)
{
    settings("Vanta Q II", 0);
    parameters(kQII);
    DateTime clock{31, 12, 2025, 23, 59, 58};
    prompts.date = "31/12/25";
    prompts.card = "77";
    prompts.whileOpen = [&] { clock = DateTime{1, 1, 2026, 0, 1, 5}; };
    for (int code : {112, 113}) {
        clock = DateTime{31, 12, 2025, 23, 59, 58};
        auto l = dispatcher.operation(code, 3, false, [&] { return clock; });
        ASSERT_TRUE(l) << code;
        EXPECT_NE(l->commandLine.find("\"/prog/Coletas/010126000105" "3m.txt\" /i /c"), std::string::npos)
            << l->commandLine;
    }
}

TEST_F(Dispatch, CollectorNumberMismatchIsAskedAndNStays)
{
    settings("Vanta Q II", 0);
    parameters("7;1;21;10.0.0.9;2051;0;0;0;0;0;");
    prompts.answers = {true};
    EXPECT_EQ(run(14), "vantacomm.exe /eth 10.0.0.9 2051 /edh 1 3 /i");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_TRUE(prompts.shown[0].question);
    EXPECT_EQ(prompts.shown[0].text, "O número do coletor contido no arquivo de parâmetros\r"
                                     "difere do número do coletor selecionado.\rDeseja realmente prosseguir?");
    prompts.answers = {false};
    EXPECT_EQ(run(14), "<none>");
}

TEST_F(Dispatch, RefusalsAndMissingFiles)
{
    struct Case {
        int code;
        std::string model;
        std::string text;
    } cases[] = {
        {17, "20", "Operação incompatível com o modelo do coletor escolhido."},
        {17, "21", "Operação incompatível com o modelo do coletor escolhido."},
        {4, "20", "Operação incompatível com o modelo do coletor escolhido."},
        {3, "0", "Operação incompatível com o modelo do coletor escolhido."},
        {3, "1", "Operação incompatível com o modelo do coletor escolhido."},
        {17, "5", "Não existe nenhum arquivo da tabela de funções selecionado para este coletor.\r"
                  "Selecione um arquivo antes de prosseguir."},
        {7, "21", "Não existe nenhum arquivo de cartões selecionado para este coletor.\r"
                  "Selecione um arquivo antes de prosseguir."},
        {10, "21", "Não existe nenhum arquivo de toques do sinaleiro selecionado para este coletor.\r"
                   "Selecione um arquivo antes de prosseguir."},
        {0, "21", "Não existe nenhum arquivo de firmware selecionado para este coletor.\r"
                  "Selecione um arquivo antes de prosseguir."},
    };
    settings("Vanta Q II", 0);
    for (const auto &c : cases) {
        parameters("3;1;" + c.model + ";1;9600;");
        prompts.shown.clear();
        EXPECT_EQ(run(c.code), "<none>") << c.code;
        ASSERT_EQ(prompts.shown.size(), 1u) << c.code;
        EXPECT_EQ(prompts.shown[0].icon, Icon::Error);
        EXPECT_EQ(prompts.shown[0].text, c.text);
    }
    // No parameter file at all: the information box, before anything else.
    files.files["/prog/Config3.ini"] = "[configuracoes]\r\n";
    prompts.shown.clear();
    EXPECT_EQ(run(2), "<none>");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_EQ(prompts.shown[0].icon, Icon::Information);
    EXPECT_EQ(prompts.shown[0].text, "Não existe nenhum arquivo de parâmetros para este coletor.\r"
                                     "Selecione um arquivo antes de prosseguir.");
    // A parameter file that cannot be read stops with the error text.
    settings("Vanta Q II", 0);
    files.files.erase("/t/par.txt");
    prompts.shown.clear();
    EXPECT_EQ(run(2), "<none>");
    ASSERT_EQ(prompts.shown.size(), 1u);
    EXPECT_NE(prompts.shown[0].text.find("/t/par.txt"), std::string::npos);
}

TEST_F(Dispatch, ConfirmationsStopAtNo)
{
    settings("Vanta Q II", 0, kAllFiles);
    parameters(kQII);
    struct Case {
        int code;
        std::deque<bool> answers;
        std::size_t asked;
        bool starts;
    } cases[] = {
        {60, {false}, 1, false}, {61, {true}, 1, true},   {49, {true, false}, 2, false},
        {49, {true, true}, 2, true}, {64, {false}, 1, false}, {1001, {true, true}, 2, true},
        {0, {true, false}, 2, false}, {0, {true, true}, 2, true}, {1000, {}, 0, true},
    };
    for (const auto &c : cases) {
        prompts.shown.clear();
        prompts.answers = c.answers;
        EXPECT_EQ(run(c.code) != "<none>", c.starts) << c.code;
        ASSERT_EQ(prompts.shown.size(), c.asked) << c.code;
        if (c.asked == 2) {
            EXPECT_EQ(prompts.shown[0].icon, Icon::Information);
            EXPECT_EQ(prompts.shown[1].icon, Icon::Warning);
        }
    }
    prompts.shown.clear();
    run(62);
    EXPECT_EQ(prompts.shown.at(0).text, "A pré-formatação da área de mensagens será realizada.\r"
                                        "Deseja realmente prosseguir?");
}

TEST_F(Dispatch, DialogsThatAreCancelledStartNothing)
{
    settings("Vanta Q II", 0);
    parameters(kQII);
    EXPECT_EQ(run(112), "<none>");
    EXPECT_EQ(run(113), "<none>");
    EXPECT_EQ(run(261), "<none>");
    ASSERT_EQ(prompts.saves.size(), 1u);
    EXPECT_EQ(prompts.saves[0].folder, "/prog/Tabelas");
    EXPECT_EQ(prompts.saves[0].name, "tabjor3.txt");
    for (const char *bad : {"", "12a", "-5"}) {
        prompts.card = bad;
        prompts.shown.clear();
        EXPECT_EQ(run(113), "<none>") << bad;
        ASSERT_EQ(prompts.shown.size(), 1u);
        EXPECT_EQ(prompts.shown[0].icon, Icon::Error);
    }
    prompts.card = "9999999999999999";
    EXPECT_NE(run(113).find(" /ric 1 3 9999999999999999 "), std::string::npos);
}

TEST(LinkSwitch, ByModelAndCode)
{
    // Vanta Q I: the interface of the first-generation editor's models.
    const char *qi[] = {"/com", "/com", "/com", "/eth", "/eth", "/com", "/com", "/eth",
                        "/eth", "/com", "/com", "/eth", "/eth", "/com", "/eth", "/com"};
    for (int code = 0; code <= 15; ++code)
        EXPECT_EQ(linkSwitch(true, std::to_string(code)), qi[code]) << code;
    EXPECT_EQ(linkSwitch(true, ""), "/com");
    EXPECT_EQ(linkSwitch(true, "21"), "/com");
    EXPECT_EQ(linkSwitch(false, "20"), "/com");
    EXPECT_EQ(linkSwitch(false, "21"), "/eth");
    EXPECT_EQ(linkSwitch(false, "3"), "/eth");
    EXPECT_EQ(linkSwitch(false, "x"), "/eth");
}

TEST_F(Dispatch, BlankOrEmptyItemsKeepTheirPlace)
{
    settings("Vanta Q II", 0);
    parameters("3;;21;;2051;");
    EXPECT_EQ(run(14), "vantacomm.exe /eth \"\" 2051 /edh \"\" 3 /i");
}

TEST_F(Dispatch, ParameterEditorByModel)
{
    struct Case {
        std::string model, code;
        bool fileExists;
        std::string line, error;
    } cases[] = {
        {"Vanta Q II", "21", true, "vantaconfig2.exe 3 \"/t/par.txt\"", ""},
        {"Vanta Q II", "5", true, "", "Operação incompatível com o modelo do coletor escolhido."},
        {"Vanta Q I", "5", true, "vantaconfig.exe 3 \"/t/par.txt\"", ""},
        {"Vanta Q I", "20", true, "", "arquivo de parâmetros incompatível com o modelo do coletor escolhido."},
        {"Vanta Q I", "20", false, "vantaconfig.exe 3 \"/prog/Tabelas/tabpar3.txt\"", ""},
        {"Vanta Q II", "5", false, "vantaconfig2.exe 3 \"/prog/Tabelas/VQIItabpar3.txt\"", ""},
    };
    for (const auto &c : cases) {
        settings(c.model, 0);
        files.files.erase("/t/par.txt");
        if (c.fileExists)
            parameters("3;1;" + c.code + ";1;9600;");
        prompts.shown.clear();
        auto l = dispatcher.parameterEditor(3);
        EXPECT_EQ(l ? l->commandLine : "", c.line) << c.model << c.code;
        EXPECT_EQ(prompts.shown.empty() ? "" : prompts.shown[0].text, c.error);
    }
}

TEST_F(Dispatch, CompanionsAndTheBackupVendor)
{
    auto line = [&](Companion c, bool monitor = false) {
        auto l = dispatcher.companion(c, 3, monitor);
        return l ? l->commandLine : "<none>";
    };
    EXPECT_EQ(line(Companion::BioGlean), "vantabiocapture.exe \"/prog/Digitais\"");
    EXPECT_EQ(line(Companion::Corvex), "Kelvane Corvex.exe \"/prog/Kelvane Corvex.exe\"");
    EXPECT_EQ(line(Companion::Deskmimic), "Halvard Deskmimic.exe \"/prog/Halvard Deskmimic.exe\"");
    EXPECT_EQ(line(Companion::UniFinger), "Suprema UniFinger.exe \"/prog/Suprema UniFinger.exe\"");

    settings("Vanta Q II", 0);
    parameters(kQII);  // Q II file: reader type in field 10 (6, the third vendor)
    const std::string h = "vantabiomanager.exe /eth 192.168.000.050 2051 ";
    EXPECT_EQ(line(Companion::BackupFull), h + "/dal 1 3 \"/prog/Digitais\" /sup");
    EXPECT_EQ(line(Companion::BackupUpdate, true), h + "/dal 1 3 \"/prog/Digitais\" /sup /at /s");
    EXPECT_EQ(line(Companion::RestoreUpdate), h + "/ual 1 3 \"/prog/Digitais\" /sup /at");

    // A first-generation file: reader type in field 28.
    settings("Vanta Q I", 0);
    std::string qi = "3;1;14;10.0.0.5;2051;0;0;0;0;";
    for (int f = 10; f <= 27; ++f)
        qi += "0;";
    parameters(qi + "3;4;");
    EXPECT_EQ(line(Companion::RestoreUpdate), "vantabiomanager.exe /eth 10.0.0.5 2051 /ual 1 3 \"/prog/Digitais\" /hal");
    parameters(qi + "5;4;");
    EXPECT_EQ(line(Companion::BackupFull), "vantabiomanager.exe /eth 10.0.0.5 2051 /dal 1 3 \"/prog/Digitais\" /kel");
    parameters(qi + "7;4;");
    EXPECT_EQ(line(Companion::BackupFull), "<none>");
}

TEST_F(Dispatch, OnlyCollectorProgramRunsAreFollowed)
{
    settings("Vanta Q II", 0, kAllFiles);
    parameters(kQII);
    int ended = 0;
    auto onEnd = [&](std::optional<int>, const std::string &) { ++ended; };
    auto l = dispatcher.operation(vantacomm::op::CollectNew, 3, false, [] { return kNow; }, onEnd);
    ASSERT_TRUE(l);
    EXPECT_TRUE(l->followed);
    EXPECT_EQ(l->file, "/prog/Coletas/0302260905073m.txt");
    ASSERT_EQ(launcher.followed.size(), 1u);
    launcher.endings[0](0, "OK: x\n");
    EXPECT_EQ(ended, 1);
    // The firmware loader is another program: started, not followed.
    l = dispatcher.operation(quorix2::op::UpdateFirmware, 3, false, [] { return kNow; }, onEnd);
    ASSERT_TRUE(l);
    EXPECT_FALSE(l->followed);
    EXPECT_EQ(launcher.followed.size(), 1u);
}
