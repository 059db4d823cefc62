// The table transfers, the parameter and functions tables and the punch
// collections, run on the engine with a fake shell and a fake clock.
#include "harness.h"
#include "fixtures.h"
#include "suite/ini.h"

#include <gtest/gtest.h>

using namespace vantacomm;
using vantacomm::fake::EngineRun;

namespace {

const std::string CR = "\r";
std::vector<std::string> args(std::initializer_list<const char *> list)
{
    return {list.begin(), list.end()};
}
std::string card(const std::string &number)
{
    return number + ";0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;";
}
// Splits the wire into its lines (each ends with CR).
std::vector<std::string> lines(const std::string &wire)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t cr; (cr = wire.find('\r', start)) != std::string::npos; start = cr + 1)
        out.push_back(wire.substr(start, cr - start));
    return out;
}
} // namespace

// ---------------------------------------------------------------- cards and tables

TEST(CardTable, SendDialogueAsOnTheLine)
{
    EngineRun run(args({"/com", "1", "9600", "/etc", "1", "5", "tabcar5.txt", "/i"}));
    run.files.files["/opt/vanta/tabcar5.txt"] = card("0000000000000020") + "\r\n" + card("0000000000000010") + "\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    EXPECT_EQ(run.host.view.progressMax, 3 + 4);
    EXPECT_EQ(run.host.view.information, "Total de registros enviados = 1");
    run.reply("5;1;7;1;" + CR);
    EXPECT_EQ(run.host.view.information, "Total de registros enviados = 2");
    run.reply("5;1;7;1;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR
                                  + "1;5;7;1;0000000000000010;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;" + CR
                                  + "1;5;7;2;0000000000000020;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;" + CR
                                  + "1;5;50;" + CR);
    EXPECT_EQ(run.host.view.message, "A tabela de cartões foi enviada com sucesso.");
    EXPECT_EQ(run.host.view.icon, View::Icon::Success);
    EXPECT_EQ(run.info(), "OK\r\n");
    EXPECT_EQ(run.session->lines().size(), 2u);
}

TEST(CardTable, OverflowEmptyFileAndBadFile)
{
    {
        EngineRun run(args({"/com", "1", "9600", "/etc", "1", "5", "c.txt", "/ns"}));
        std::string file;
        for (int i = 1; i <= 8; ++i)
            file += card(std::to_string(i)) + "\r\n";
        run.files.files["/opt/vanta/c.txt"] = file;
        run.start();
        run.reply("5;1;1;" + CR);
        for (int i = 0; i < 4; ++i)
            run.reply("5;1;7;1;" + CR);
        run.reply("5;1;7;2;" + CR);
        auto sent = lines(run.takeWire());
        ASSERT_EQ(sent.size(), 1u + 5 + 1);
        EXPECT_EQ(sent[5].substr(0, 9), "1;5;7;5;5");
        EXPECT_EQ(sent.back(), "1;5;50;");
        EXPECT_EQ(run.host.view.message, "Uma tentativa de sobreposição da memória ocorreu. Verifique se as "
                                         "configurações do coletor suportam os registros enviados.");
        EXPECT_EQ(run.info(), "ERRO\r\n");
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/etc", "1", "5", "c.txt", "/ns"}));
        run.files.files["/opt/vanta/c.txt"] = "";
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;50;" + CR);
        EXPECT_EQ(run.host.view.message, "Não há registros a serem enviados.");
        EXPECT_EQ(run.host.view.icon, View::Icon::Info);
        EXPECT_EQ(run.info(), "OK\r\n");
    }
    {
        // A card number that does not convert stops the run before the
        // attention request; so does a missing file.
        for (const char *content : {static_cast<const char *>("x12;0;1;\r\n"), static_cast<const char *>(nullptr)}) {
            EngineRun run(args({"/com", "1", "9600", "/etc", "1", "5", "c.txt", "/ns"}));
            if (content)
                run.files.files["/opt/vanta/c.txt"] = content;
            run.start();
            EXPECT_EQ(run.takeWire(), "");
            EXPECT_EQ(run.info(), "ERRO\r\n");
            EXPECT_NE(run.host.view.message.find(content ? "Linha 1" : "c.txt"), std::string::npos)
                << run.host.view.message;
        }
    }
}

TEST(CardTable, RondaWithBhWritesTheSideFile)
{
    EngineRun run(args({"/com", "1", "9600", "/etc", "1", "5", "/data/ronda.txt", "/ronda", "/bh", "/ns"}));
    run.files.files["/data/ronda.txt"] = "      123450042 S\r\n        9990000 N\r\n";
    run.start();
    EXPECT_EQ(run.files.files["/opt/vanta/tabcar3.txt"], "      123450001 S\r\n        9990000 N\r\n");
    run.reply("5;1;1;" + CR);
    // Sorted: card 999 first; the converted records carry today's date.
    EXPECT_EQ(lines(run.takeWire())[1],
              "1;5;7;1;0000000000000999;0;0;0;0;0;0;0;0;0;0;0;0000;1/1/5;0;03/02/26;99;0;0;1/1;0;1/1;0;");
}

TEST(Tables, SendSchedulesMessagesBells)
{
    struct Case { const char *sw; const char *file; const char *flag; std::string first; const char *success; };
    const Case cases[] = {
        {"/etj", "07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;24:00;24:00;24:00;24:00\r\n", "/si",
         "1;5;8;1;1;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;99:99;",
         "A tabela de jornadas foi enviada com sucesso."},
        {"/etm", "1;1000000000000001-2000000000000001;\r\n", "/i",
         "1;5;9;1;1000000000000001-2000000000000001;", "A tabela de mensagens foi enviada com sucesso."},
        {"/ett", "08:00;N;S;S;S;S;S;S;3;\r\n", "/si", "1;5;10;1;9;08:00;3;1;1;",
         "A tabela de toques do sinaleiro foi enviada com sucesso."},
    };
    for (const auto &c : cases) {
        EngineRun run(args({"/com", "1", "9600", c.sw, "1", "5", "t.txt", c.flag, "/ns"}));
        run.files.files["/opt/vanta/t.txt"] = c.file;
        run.start();
        run.reply("5;1;1;" + CR);
        std::string cmd = lines(run.takeWire()).at(1).substr(4);
        EXPECT_EQ("1;5;" + cmd, c.first) << c.sw;
        std::string number = cmd.substr(0, cmd.find(';'));
        run.reply("5;1;" + number + ";1;" + CR);
        EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
        EXPECT_EQ(run.host.view.message, c.success);
    }
    // Messages are read only when the collector has answered.
    EngineRun run(args({"/com", "1", "9600", "/etm", "1", "5", "m.txt", "/ns"}));
    run.start();
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR);
    run.reply("5;1;1;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
    EXPECT_EQ(run.info(), "ERRO\r\n");
}

TEST(Tables, ReceiveWritesTheFileAtTheEnd)
{
    EngineRun run(args({"/com", "1", "9600", "/rtc", "1", "5", "c.txt", "/i"}));
    run.files.files["/opt/vanta/c.txt"] = "earlier\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    EXPECT_EQ(lines(run.takeWire()).back(), "1;5;25;1;");
    run.reply("5;1;25;1;2;" + CR);
    EXPECT_EQ(run.host.view.progressMax, 3 + 4);
    run.reply("5;1;25;2;1;" + card("10") + CR);
    EXPECT_EQ(run.host.view.information, "Registros recebidos: 1");
    run.reply("5;1;25;2;2;" + card("20") + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/c.txt"], "earlier\r\n");
    run.reply("5;1;25;3;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;25;2;" + CR + "1;5;25;2;" + CR + "1;5;25;2;" + CR + "1;5;50;" + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/c.txt"], "1;" + card("10") + "\r\n2;" + card("20") + "\r\n");
    EXPECT_EQ(run.host.view.information, "Total de registros recebidos: 2");
    EXPECT_EQ(run.host.view.message, "Todos os registros disponíveis na tabela de cartões foram recebidos.");

    // An empty schedule table still asks once for the next record; the
    // progress runs fourteen steps per schedule record.
    EngineRun empty(args({"/com", "1", "9600", "/rtj", "1", "5", "j.txt", "/ns"}));
    empty.start();
    empty.reply("5;1;1;" + CR);
    empty.reply("5;1;26;1;0;" + CR);
    EXPECT_EQ(lines(empty.takeWire()).back(), "1;5;26;2;");
    empty.reply("5;1;26;3;" + CR);
    EXPECT_EQ(empty.files.files["/opt/vanta/j.txt"], "");
    EXPECT_EQ(empty.host.view.message, "Todos os registros disponíveis na tabela de jornadas foram recebidos.");
    EngineRun j(args({"/com", "1", "9600", "/rtj", "1", "5", "j.txt", "/ns"}));
    j.start();
    j.reply("5;1;1;" + CR);
    j.reply("5;1;26;1;3;" + CR);
    EXPECT_EQ(j.host.view.progressMax, 3 + 42);

    // A time-out part way leaves the earlier file as it was.
    EngineRun cut(args({"/com", "1", "9600", "/rtm", "1", "5", "m.txt", "/ns"}));
    cut.files.files["/opt/vanta/m.txt"] = "earlier\r\n";
    cut.start();
    cut.reply("5;1;1;" + CR);
    cut.reply("5;1;27;1;2;" + CR);
    cut.reply("5;1;27;2;1;x;" + CR);
    cut.ms(10000);
    EXPECT_EQ(cut.info(), "ERRO\r\n");
    EXPECT_EQ(cut.files.files["/opt/vanta/m.txt"], "earlier\r\n");
}

// ---------------------------------------------------------------- parameters

TEST(Parameters, PositionalLineSameAllocation)
{
    EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt", "/i"}));
    std::string line = fixtures::parameterLine("262144;100;100;100;100;");
    run.files.files["/opt/vanta/p.txt"] = line + "\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;3;1;262144;100;100;100;100;" + CR);
    run.reply("5;1;3;2;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;3;1;" + CR + "1;5;3;2;" + line + CR + "1;5;50;" + CR);
    EXPECT_TRUE(run.host.questions.empty());
    EXPECT_EQ(run.host.view.message, "Os parâmetros complementares foram enviados com sucesso.");
    EXPECT_EQ(run.info(), "OK\r\n");
}

TEST(Parameters, PositionalLineNewAllocationAsksTwiceThenFormats)
{
    EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt", "/i"}));
    std::string line = fixtures::parameterLine("262144;200;100;100;100;");
    run.files.files["/opt/vanta/p.txt"] = line + "\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;3;1;262144;100;100;100;100;" + CR);
    ASSERT_EQ(run.host.questions.size(), 1u);
    EXPECT_EQ(run.host.questions[0].caption, "Vanta-Q Command");
    EXPECT_FALSE(run.host.questions[0].warning);
    const std::string &text = run.host.questions[0].text;
    EXPECT_EQ(text.substr(0, text.find('\r') + 1),
              "Os parâmetros referentes à alocação de memória diferem dos atuais valores\r");
    run.ms(60000);  // the user takes his time: no time-out meanwhile
    EXPECT_EQ(run.info(), "");
    run.session->answer(run.now, run.host.questions[0].id, true);
    ASSERT_EQ(run.host.questions.size(), 2u);
    EXPECT_TRUE(run.host.questions[1].warning);
    EXPECT_EQ(run.host.questions[1].text,
              "A memória do coletor será formatada.\rDeseja realmente enviar estes parâmetros ao coletor?");
    run.session->answer(run.now, run.host.questions[1].id, true);
    run.reply("5;1;3;2;" + CR);
    EXPECT_EQ(run.host.view.message, "A memória do coletor está sendo formatada, por favor aguarde...");
    run.reply("5;1;49;1;10;" + CR);
    run.reply("5;1;49;2;5;" + CR);
    EXPECT_EQ(run.host.view.information, "Registros formatados: 5");
    run.reply("5;1;49;3;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;3;1;" + CR + "1;5;3;2;" + line + CR + "1;5;49;" + CR
                                  + "1;5;50;" + CR);
    EXPECT_EQ(run.host.view.message, "A memória de dados do coletor foi formatada para operação.");
    EXPECT_EQ(run.host.view.progressMax, 3 + 4 + 3 + 10);
}

TEST(Parameters, DeclinedOrSilentReallocation)
{
    for (bool atSecond : {false, true}) {
        EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt"}));
        run.files.files["/opt/vanta/p.txt"] = fixtures::parameterLine("262144;200;100;100;100;") + "\r\n";
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;3;1;262144;100;100;100;100;" + CR);
        if (atSecond)
            run.session->answer(run.now, run.host.questions.back().id, true);
        run.session->answer(run.now, run.host.questions.back().id, false);
        EXPECT_EQ(lines(run.takeWire()).back(), "1;5;50;");
        EXPECT_EQ(run.info(), "");  // no outcome
        run.ms(24);
        EXPECT_FALSE(run.host.ended);
        run.ms(1);
        EXPECT_TRUE(run.host.ended);
    }
    EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt", "/ns"}));
    std::string line = fixtures::parameterLine("262144;200;100;100;100;");
    run.files.files["/opt/vanta/p.txt"] = line + "\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;3;1;262144;100;100;100;100;" + CR);
    EXPECT_TRUE(run.host.questions.empty());
    EXPECT_EQ(lines(run.takeWire()).back(), "1;5;3;2;" + line);
}

TEST(Parameters, PositionalFileProblems)
{
    {
        EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt", "/ns"}));
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;50;" + CR);
        EXPECT_EQ(run.host.view.message, "Arquivo de parâmetros não existe");
        EXPECT_EQ(run.info(), "ERRO\r\n");
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt", "/ns"}));
        run.files.files["/opt/vanta/p.txt"] = fixtures::parameterLine("262144;1x;100;100;100;") + "\r\n";
        run.start();
        EXPECT_EQ(run.takeWire(), "");
        EXPECT_NE(run.host.view.message.find("Campo 55"), std::string::npos);
        EXPECT_EQ(run.info(), "ERRO\r\n");
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.txt", "/ns"}));
        run.files.files["/opt/vanta/p.txt"] = fixtures::parameterLine("262144;100;100;100;100;") + "\r\n";
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;3;1;262144;100;" + CR);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_EQ(lines(run.takeWire()).back(), "1;5;50;");
    }
}

TEST(Parameters, IniFileSentOneLineEveryTenthOfASecond)
{
    EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.ini", "/i"}));
    run.files.files["/opt/vanta/p.ini"] =
        "[Identifica\xE7\xE3o]\r\n2- N\xFAmero do Computador=1\r\n1- N\xFAmero do Coletor=5\r\n"
        "[fun\xE7\xF5\x65s]\r\n114- Mensagem 0 Linha1=\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    Micros answered = run.now;
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR);
    EXPECT_EQ(run.host.view.progressMax, 3);
    run.until(answered + 100 * kMillisecond - 1);
    EXPECT_EQ(run.takeWire(), "");
    run.until(answered + 100 * kMillisecond);
    EXPECT_EQ(run.takeWire(), "1;5;0;8;13;5;" + CR);
    run.reply("5;1;0;8;13;" + CR);  // not read
    run.until(answered + 200 * kMillisecond);
    EXPECT_EQ(run.takeWire(), "1;5;0;8;14;1;" + CR);
    EXPECT_EQ(run.info(), "");
    run.until(answered + 300 * kMillisecond);
    EXPECT_EQ(run.takeWire(), "1;5;0;8;98;" + std::string(20, ' ') + ";" + CR);
    EXPECT_EQ(run.host.view.message, "Tabela de parâmetros enviada com sucesso!");
    EXPECT_EQ(run.info(), "OK\r\n");
    run.until(answered + 400 * kMillisecond - 1);
    EXPECT_EQ(run.takeWire(), "");
    run.until(answered + 400 * kMillisecond);
    EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
    run.ms(2000);
    EXPECT_TRUE(run.host.ended);
}

TEST(Parameters, IniFileEmptyMissingOrLinkLost)
{
    {
        EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.ini", "/ns"}));
        run.files.files["/opt/vanta/p.ini"] = "[Outra]\r\nx=1\r\n";
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(run.host.view.message, "Arquivo de parâmetros está vazio");
        EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;50;" + CR);
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/etp", "1", "5", "p.ini", "/ns"}));
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(run.host.view.message, "Arquivo de parâmetros não existe");
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/rtp", "1", "5", "p.ini", "/i"}));
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(run.files.files.count("/opt/vanta/p.ini"), 1u);  // created when absent
        run.ms(250);
        run.host.open = false;
        run.ms(100);
        EXPECT_EQ(run.host.view.message, "Conexão não estabelicida com o Coletor");
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_EQ(lines(run.takeWire()).size(), 3u);
        run.ms(2000);
        EXPECT_TRUE(run.host.ended);  // the transfer stops and the run ends
    }
}

TEST(Parameters, IniFileReceivedKeepsEveryReply)
{
    EngineRun run(args({"/com", "1", "9600", "/rtp", "1", "5", "p.ini", "/ns"}));
    run.files.files["/opt/vanta/p.ini"] = "; kept\r\n[Identifica\xE7\xE3o]\r\n1- N\xFAmero do Coletor=9\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    EXPECT_EQ(run.host.view.progressMax, 131);
    run.ms(100);
    EXPECT_EQ(lines(run.takeWire()).back(), "1;5;0;7;13;");
    run.reply("5;1;0;7;13;5;" + CR);
    run.reply("5;1;0;7;14;1;" + CR);
    run.reply("5;1;0;7;6;262144;" + CR);     // not asked for, kept all the same
    run.reply("5;1;0;7;999;x;" + CR);        // no key: ignored
    run.ms(130 * 100);
    auto sent = lines(run.takeWire());
    ASSERT_EQ(sent.size(), 130u);
    EXPECT_EQ(sent.back(), "1;5;0;7;117;");
    EXPECT_EQ(run.host.view.message, "Tabela de parâmetros recebida com sucesso!");
    run.ms(100);
    EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
    // A reply after the closing request still counts until the run ends.
    run.reply("5;1;0;7;117;Fim;" + CR);
    auto ini = suite::IniDocument::parse(run.files.files["/opt/vanta/p.ini"]);
    EXPECT_EQ(ini.value("Identifica\xE7\xE3o", "1- N\xFAmero do Coletor"), "5");
    EXPECT_EQ(ini.value("Identifica\xE7\xE3o", "2- N\xFAmero do Computador"), "1");
    EXPECT_EQ(ini.value("Identifica\xE7\xE3o", "3- Modelo do Coletor"), "4");
    EXPECT_EQ(ini.value("Mem\xF3ria", "12- Capacidade de mem\xF3ria"), "262144");
    EXPECT_EQ(ini.value("fun\xE7\xF5\x65s", "133- Mensagem 9 Linha2"), "Fim");
    EXPECT_EQ(run.files.files["/opt/vanta/p.ini"].substr(0, 8), "; kept\r\n");
}

TEST(Parameters, PositionalLineReceived)
{
    EngineRun run(args({"/com", "1", "9600", "/rtp", "1", "5", "p.txt", "/ns"}));
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;4;5;1;20;0;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;4;" + CR + "1;5;50;" + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/p.txt"], "5;1;20;0;\r\n");
    EXPECT_EQ(run.host.view.message, "A tabela de parâmetros foi recebida com sucesso.");
}

TEST(Functions, TwoLinesOfFiveMessages)
{
    EngineRun run(args({"/com", "1", "9600", "/etf", "1", "5", "tabfun5.ini", "/ns"}));
    run.files.files["/opt/vanta/tabfun5.ini"] = "[funcoes]\r\n1=Almoco\r\n10=" + std::string(33, 'z') + "\r\n";
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;17;1;" + CR);
    run.reply("5;1;17;2;" + CR);
    std::string blank = std::string(32, ' ') + ";";
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;17;1;Almoco" + std::string(26, ' ') + ";" + blank + blank + blank
                                  + blank + CR + "1;5;17;2;" + blank + blank + blank + blank + std::string(33, 'z')
                                  + ";" + CR + "1;5;50;" + CR);
    EXPECT_EQ(run.host.view.message, "A tabela de funções foi enviada com sucesso.");
    EXPECT_EQ(run.host.view.progressMax, 3 + 4);

    EngineRun missing(args({"/com", "1", "9600", "/etf", "1", "5", "tabfun5.ini", "/ns"}));
    missing.start();
    EXPECT_EQ(missing.takeWire(), "");
    EXPECT_EQ(missing.info(), "ERRO\r\n");
}

// ---------------------------------------------------------------- collections

TEST(Collect, NewRecordsAsOnTheLine)
{
    EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "col.txt", "/i"}));
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;11;1;2;" + CR);
    EXPECT_EQ(run.host.view.progressMax, 3 + 2 + 4);
    run.reply("5;1;12;1;1;1234;25/12/05;08:30;1;E;X;3;42;" + CR);
    EXPECT_EQ(run.host.view.information, "Registros coletados: 1");
    run.reply("5;1;12;1;1;77;26/12/05;17:00;2;S;Y;4;43;" + CR);
    run.reply("5;1;12;1;2;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;11;1;" + CR + "1;5;12;1;" + CR + "1;5;12;1;" + CR + "1;5;12;1;" + CR
                                  + "1;5;50;" + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/col.txt"],
              "1234;25/12/05;08:30;1;E;X;3;42;\r\n77;26/12/05;17:00;2;S;Y;4;43;\r\n");
    EXPECT_EQ(run.host.view.information, "Total de registros coletados: 2");
    EXPECT_EQ(run.host.view.message, "Todos os dados disponíveis na memória do coletor foram coletados.");
    EXPECT_EQ(run.info(), "OK\r\n");
}

TEST(Collect, SelectionsAndEmptyResults)
{
    struct Case { std::vector<std::string> args; std::string first; std::string path; const char *empty; };
    const Case cases[] = {
        {args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns"}), "1;5;11;1;", "/opt/vanta/c.txt",
         "Todos os dados disponíveis na memória do coletor já foram coletados pelo menos uma vez."},
        {args({"/com", "1", "9600", "/rid", "1", "5", "25/12/05", "c.txt", "/ns"}), "1;5;11;2;25/12/05;",
         "/opt/vanta/c.txt", "Não há dados referentes a data solicitada, disponíveis na memória do coletor."},
        {args({"/com", "1", "9600", "/ric", "1", "5", " 1234 ", "/x/c.txt", "/ns"}), "1;5;11;3;0000000000001234;",
         "/x/c.txt", "Não há dados referentes ao cartão solicitado, disponíveis na memória do coletor."},
    };
    for (const auto &c : cases) {
        EngineRun run(c.args);
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(lines(run.takeWire()).back(), c.first);
        std::string sub = c.first.substr(7, 1);
        run.reply("5;1;11;" + sub + ";0;" + CR);
        EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
        EXPECT_EQ(run.host.view.message, c.empty);
        EXPECT_EQ(run.info(), "OK\r\n");
        EXPECT_EQ(run.files.files.count(c.path), 0u);
    }
    // The whole memory, empty: asked once, an empty file.
    EngineRun run(args({"/com", "1", "9600", "/rtd", "1", "5", "c.txt", "/ns", "/os"}));
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;11;4;0;" + CR);
    run.reply("5;1;12;4;2;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;11;4;" + CR + "1;5;12;4;" + CR + "1;5;50;" + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/c.txt"], "");
    EXPECT_EQ(run.host.view.message, "Todos os dados na memória do coletor foram coletados.");

    EngineRun bad(args({"/com", "1", "9600", "/ric", "1", "5", "12a", "c.txt", "/ns"}));
    bad.start();
    EXPECT_EQ(bad.takeWire(), "");
    EXPECT_EQ(bad.info(), "ERRO\r\n");
}

TEST(Collect, AppendKeepsTheEarlierFileByteForByte)
{
    EngineRun run(args({"/com", "1", "9600", "/rtd", "1", "5", "c.txt", "/ns", "/c", "/si"}));
    const std::string earlier = "old one\r\nold two\nno line end";
    run.files.files["/opt/vanta/c.txt"] = earlier;
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;11;4;3;" + CR);
    for (const char *r : {"1;25/12/05;08:30;1;E;A;", "2;25/12/05;08:31;1;E;B;", "3;25/12/05;08:32;1;E;C;"})
        run.reply("5;1;12;4;1;" + std::string(r) + CR);
    run.reply("5;1;12;4;2;" + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/c.txt"],
              "0,0000000001,20051225,08.30,01,0 A\r\n0,0000000002,20051225,08.31,01,0 B\r\n"
              "0,0000000003,20051225,08.32,01,0 C\r\n" + earlier);
    EXPECT_EQ(run.info(), "OK\r\n");
}

TEST(Collect, NothingHalfDoneOnTimeOutBadRecordOrWriteFailure)
{
    const std::string earlier = "earlier\r\n";
    {
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns"}));
        run.files.files["/opt/vanta/c.txt"] = earlier;
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;11;1;5;" + CR);
        run.reply("5;1;12;1;1;1;25/12/05;08:30;1;E;A;1;1;" + CR);
        run.ms(10000);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        // The new record handed out before the silence is not lost either.
        EXPECT_EQ(run.host.view.message, "O coletor não respondeu ao chamado. O registro coletado foi guardado em "
                                         "\"/opt/vanta/resgate_c.txt\".");
        EXPECT_EQ(run.files.files["/opt/vanta/c.txt"], earlier);
        EXPECT_EQ(run.files.files["/opt/vanta/resgate_c.txt"], "1;25/12/05;08:30;1;E;A;1;1;\r\n");
    }
    {
        // The whole memory can be read again: no rescue file for it.
        EngineRun run(args({"/com", "1", "9600", "/rtd", "1", "5", "c.txt", "/ns"}));
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;11;4;5;" + CR);
        run.reply("5;1;12;4;1;1;25/12/05;08:30;1;E;A;1;1;" + CR);
        run.ms(10000);
        EXPECT_EQ(run.host.view.message, "O coletor não respondeu ao chamado.");
        EXPECT_EQ(run.files.files.count("/opt/vanta/resgate_c.txt"), 0u);
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns", "/ap"}));
        run.files.files["/opt/vanta/c.txt"] = earlier;
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;11;1;2;" + CR);
        run.reply("5;1;12;1;1;1;25/12/05;08:30;1;E;A;1;1;" + CR);
        run.reply("5;1;12;1;1;2;25/12/05;08:30;1;E;" + CR);  // fields missing
        run.reply("5;1;12;1;2;" + CR);
        EXPECT_EQ(lines(run.takeWire()).back(), "1;5;50;");
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_NE(run.host.view.message.find("Registro coletado 2"), std::string::npos);
        EXPECT_EQ(run.files.files["/opt/vanta/c.txt"], earlier);
    }
    {
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns"}));
        run.files.failWrites["/opt/vanta/c.txt"] = true;
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;11;1;1;" + CR);
        run.reply("5;1;12;1;1;1;" + CR);
        run.reply("5;1;12;1;2;" + CR);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_NE(run.host.view.message.find("c.txt"), std::string::npos);
    }
    {
        // Replies that do not convert, and a line that never ends.
        for (std::string reply : {"5;1;11;1;many;" + CR, "5;1;11;2;1;" + CR, "5;1;12;1;7;" + CR,
                                  "5;1;11;1;1;" + std::string(9000, '1')}) {
            EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns"}));
            run.start();
            run.reply("5;1;1;" + CR);
            run.reply(reply);
            EXPECT_EQ(run.info(), "ERRO\r\n") << reply.substr(0, 20);
            EXPECT_EQ(lines(run.takeWire()).back(), "1;5;50;");
            EXPECT_EQ(run.files.files.count("/opt/vanta/c.txt"), 0u);
        }
    }
}

TEST(Collect, UnwritableDestinationAsksTheCollectorForNothing)
{
    // Collections and received tables alike: the attention request is never
    // sent, so no record is handed out (and counted as collected) in vain.
    for (const char *sw : {"/rdd", "/rtd", "/rtc", "/rtt", "/rtp"}) {
        EngineRun run(args({"/com", "1", "9600", sw, "1", "5", "/srv/Coletas/c.txt", "/i"}));
        run.files.readOnlyFolders.insert("/srv/Coletas");
        run.start();
        EXPECT_EQ(run.takeWire(), "") << sw;
        EXPECT_EQ(run.info(), "ERRO\r\n") << sw;
        EXPECT_EQ(run.host.view.icon, View::Icon::Error);
        EXPECT_NE(run.host.view.message.find("\"/srv/Coletas\""), std::string::npos) << run.host.view.message;
        EXPECT_EQ(run.session->exitStatus(), 1);
        run.ms(2000);
        EXPECT_TRUE(run.host.ended);
    }
    EngineRun run(args({"/com", "1", "9600", "/ric", "1", "5", "1234", "/srv/Coletas/c.txt", "/ns"}));
    run.files.readOnlyFolders.insert("/srv/Coletas");
    run.start();
    EXPECT_EQ(run.takeWire(), "");
    EXPECT_NE(run.host.view.message.find("os registros continuam no coletor"), std::string::npos);
}

TEST(Collect, RecordsThatCannotGoIntoTheirFileGoToARescueFile)
{
    const std::string r1 = "1;25/12/05;08:30;1;E;A;1;1;", r2 = "2;25/12/05;08:31;1;E;A;1;1;";
    auto collect = [&](EngineRun &run, const std::string &second) {
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;11;1;2;" + CR);
        run.reply("5;1;12;1;1;" + r1 + CR);
        run.reply("5;1;12;1;1;" + second + CR);
        run.reply("5;1;12;1;2;" + CR);
    };
    {
        // The folder passed the check, the write itself fails (disk full,
        // folder gone): the records, in their layout, go to the program's
        // folder; an earlier rescue of the same name follows them.
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "/srv/Coletas/c.txt", "/c", "/ns", "/ap"}));
        run.files.failWrites["/srv/Coletas/c.txt"] = true;
        run.files.files["/opt/vanta/resgate_c.txt"] = "before\r\n";
        collect(run, r2);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_EQ(run.files.files["/opt/vanta/resgate_c.txt"],
                  "1 25/12/05 08:30 01 E A 01 0000000000000001 \r\n2 25/12/05 08:31 01 E A 01 0000000000000001 \r\nbefore\r\n");
        EXPECT_NE(run.host.view.message.find("Os 2 registros coletados foram guardados em \"/opt/vanta/resgate_c.txt\""),
                  std::string::npos)
            << run.host.view.message;
        EXPECT_EQ(run.session->exitStatus(), 1);
    }
    {
        // A record that does not convert: all of them kept as they came.
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns", "/si"}));
        collect(run, "2;xx/12/05;08:31;1;E;A;1;1;");
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_EQ(run.files.files.count("/opt/vanta/c.txt"), 0u);
        EXPECT_EQ(run.files.files["/opt/vanta/resgate_c.txt"], r1 + "\r\n2;xx/12/05;08:31;1;E;A;1;1;\r\n");
    }
    {
        // Written where it belongs: the outcome names the file and the count.
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "/srv/Coletas/c.txt", "/ns"}));
        collect(run, r2);
        EXPECT_EQ(run.files.files.count("/opt/vanta/resgate_c.txt"), 0u);
        EXPECT_EQ(run.session->outcomeLine(), "OK: Todos os dados disponíveis na memória do coletor foram coletados. "
                                              "2 registros em \"/srv/Coletas/c.txt\".");
        EXPECT_EQ(run.session->exitStatus(), 0);
        EXPECT_EQ(run.host.view.information, "Total de registros coletados: 2");
    }
}

TEST(Collect, CompanyCodeFromTheCollectorSettings)
{
    for (const char *settings : {"[configuracoes]\r\nEmpresa=7\r\n", static_cast<const char *>(nullptr)}) {
        EngineRun run(args({"/com", "1", "9600", "/rdd", "1", "5", "c.txt", "/ns", "/bp"}));
        if (settings)
            run.files.files["/opt/vanta/config5.ini"] = settings;
        run.start();
        run.reply("5;1;1;" + CR);
        run.reply("5;1;11;1;1;" + CR);
        run.reply("5;1;12;1;1;1234;25/12/05;08:30;1;E;A;1;1;" + CR);
        run.reply("5;1;12;1;2;" + CR);
        EXPECT_EQ(run.files.files["/opt/vanta/c.txt"],
                  std::string("000050830251205000000001234") + (settings ? "0007" : "0000") + "\r\n");
    }
}

// ---------------------------------------------------------------- hostile replies

TEST(Replies, CountsThatKeepComingDoNotOverrunTheBar)
{
    // Each count reply adds to the bar's maximum; a collector that repeats
    // huge counts must not push it past what the bar can hold.
    struct Case { const char *sw; std::string count; };
    const Case cases[] = {
        {"/rdd", "5;1;11;1;100000000;"},
        {"/rtj", "5;1;26;1;10000000;"},
    };
    for (const auto &c : cases) {
        EngineRun run(args({"/com", "1", "9600", c.sw, "1", "5", "f.txt", "/ns"}));
        run.start();
        run.reply("5;1;1;" + CR);
        for (int i = 0; i < 40; ++i)
            run.reply(c.count + CR);
        EXPECT_GT(run.host.view.progressMax, 0) << c.sw;
        EXPECT_LE(run.host.view.progress, run.host.view.progressMax) << c.sw;
    }
}

TEST(Outcome, SuccessNeverStandsBesideAHalfBar)
{
    // A card send, a clock read and an empty collection end with their
    // closing request before the bar is through; the outcome completes it.
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> replies;
    };
    const Case cases[] = {
        {{"/com", "1", "9600", "/etc", "1", "5", "c.txt", "/i"}, {"5;1;1;", "5;1;7;1;"}},
        {{"/com", "1", "9600", "/rdh", "1", "5", "d.txt", "/i"}, {"5;1;1;", "5;1;15;12/12/26 10:30:00;"}},
        {{"/com", "1", "9600", "/rdd", "1", "5", "e.txt", "/i"}, {"5;1;1;", "5;1;11;1;0;"}},
    };
    for (const Case &c : cases) {
        EngineRun run(c.args);
        run.files.files["/opt/vanta/c.txt"] = card("0000000000000001") + "\r\n";
        run.start();
        for (const std::string &r : c.replies)
            run.reply(r + CR);
        EXPECT_EQ(run.info(), "OK\r\n") << c.args[3];
        EXPECT_EQ(run.host.view.progress, run.host.view.progressMax) << c.args[3];
        EXPECT_EQ(run.host.view.information, "Operação concluída.") << c.args[3];
    }
}
