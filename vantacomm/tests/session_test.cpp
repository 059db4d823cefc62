#include "harness.h"

#include <gtest/gtest.h>

using namespace vantacomm;
using vantacomm::fake::EngineRun;

namespace {
const std::string CR = "\r";
std::vector<std::string> args(std::initializer_list<const char *> list)
{
    return {list.begin(), list.end()};
}
} // namespace

TEST(Session, FirmwareReadDialogue)
{
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "5", "verfir.txt", "/i", "/s"}));
    run.until(100 * kMillisecond - 1);
    EXPECT_TRUE(run.host.opened.empty());
    run.ms(1);
    ASSERT_EQ(run.host.opened.size(), 1u);
    EXPECT_FALSE(run.host.opened[0].tcp);
    EXPECT_EQ(run.host.opened[0].comNumber, 1);
    EXPECT_EQ(run.host.opened[0].baud, 9600);

    run.session->transportOpened(run.now);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR);
    run.ms(30);
    run.reply("5;1;1;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;2;" + CR);
    run.reply("5;1;2;VQ II 3.07;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);

    EXPECT_EQ(run.files.files["/opt/vanta/verfir.txt"], "VQ II 3.07\r\n");
    EXPECT_EQ(run.info(), "OK\r\n");
    EXPECT_EQ(run.host.view.icon, View::Icon::Success);
    EXPECT_EQ(run.host.view.message, "A versão do firmware do coletor é: VQ II 3.07");
    // The outcome fills the bar and ends the "in progress" phase.
    EXPECT_EQ(run.host.view.information, "Operação concluída.");
    EXPECT_EQ(run.host.view.progress, run.host.view.progressMax);
    EXPECT_EQ(run.session->result(), Result::Ok);
    EXPECT_EQ(run.session->exitStatus(), 0);
    EXPECT_EQ(run.session->outcomeLine(), "OK: A versão do firmware do coletor é: VQ II 3.07");
    EXPECT_FALSE(run.host.view.closeVisible);

    EXPECT_EQ(run.host.monitorLines,
              (std::vector<std::string>{"[0]>1;5;1;\r", "[1]<5;1;1;", "[2]>1;5;2;\r", "[3]<5;1;2;VQ II 3.07;",
                                        "[3]>1;5;50;\r"}));

    // The run ends 2000 ms after the closing request, not before.
    Micros closing = run.now;
    run.until(closing + 2000 * kMillisecond - 1);
    EXPECT_FALSE(run.host.ended);
    run.ms(1);
    EXPECT_TRUE(run.host.ended);
    EXPECT_FALSE(run.session->nextDeadline());
}

TEST(Session, SilentCollectorTimesOutAfterFiveSeconds)
{
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "12", "verfir.txt", "/ns"}));
    run.start();
    EXPECT_EQ(run.takeWire(), "1;12;1;" + CR);
    Micros sent = run.now;
    // Foreign addresses and unknown commands do not stop the reply timer.
    for (const char *foreign : {"13;1;1;", "12;01;1;", "12;1;x;", "12;1;77;", "garbage"})
        run.reply(std::string(foreign) + CR);
    run.until(sent + 5000 * kMillisecond - 1);
    EXPECT_EQ(run.info(), "");
    EXPECT_EQ(run.takeWire(), "");
    run.ms(1);
    EXPECT_EQ(run.info(), "ERRO\r\n");
    EXPECT_EQ(run.host.view.message, "O coletor não respondeu ao chamado.");
    EXPECT_EQ(run.host.view.progress, run.host.view.progressMax);
    EXPECT_EQ(run.host.view.information, "Operação interrompida.");
    EXPECT_EQ(run.session->exitStatus(), 1);
    EXPECT_EQ(run.session->outcomeLine(), "ERRO: O coletor não respondeu ao chamado.");
    run.ms(2000);
    EXPECT_TRUE(run.host.ended);
}

TEST(Session, LaterRequestsWaitTenSeconds)
{
    EngineRun run(args({"/com", "1", "9600", "/rdh", "1", "12", "dathor.txt", "/i"}));
    run.start();
    run.takeWire();
    run.reply("12;1;1;" + CR);
    EXPECT_EQ(run.takeWire(), "1;12;15;" + CR);
    Micros sent = run.now;
    run.until(sent + 10000 * kMillisecond - 1);
    EXPECT_EQ(run.info(), "");
    run.ms(1);
    EXPECT_EQ(run.info(), "ERRO\r\n");
}

TEST(Session, KeyMasksEveryByteBothWays)
{
    // 'A' ^ 'B' ^ 'C' ^ 'D' = 0x04.
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "12", "v.txt", "/key", "ABCDZZ", "/ns"}));
    run.start();
    std::string expected = "1;12;1;" + CR;
    for (char &c : expected)
        c ^= 0x04;
    EXPECT_EQ(run.takeWire(), expected);
    EXPECT_EQ(expected.back(), '\x09');
    std::string reply = "12;1;1;" + CR;
    for (char &c : reply)
        c ^= 0x04;
    // Split over arrivals: the masked CR completes the line.
    run.reply(reply.substr(0, 5));
    EXPECT_EQ(run.takeWire(), "");
    run.reply(reply.substr(5));
    std::string next = "1;12;2;" + CR;
    for (char &c : next)
        c ^= 0x04;
    EXPECT_EQ(run.takeWire(), next);
    EXPECT_EQ(run.host.monitorLines[1], "[1]<12;1;1;");
}

TEST(Session, SplitReplyIsDispatchedOnceAndTwoLinesBothCount)
{
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "12", "v.txt", "/ns"}));
    run.start();
    run.takeWire();
    run.reply("12;1;");
    run.reply("1;");
    EXPECT_EQ(run.takeWire(), "");
    run.reply(CR);
    EXPECT_EQ(run.takeWire(), "1;12;2;" + CR);

    // The version reply and a stray line in one arrival: one line per turn,
    // the second is not lost waiting for more bytes.
    run.reply("12;1;2;v1;" + CR + "12;1;2;v2;" + CR);
    EXPECT_EQ(run.takeWire(), "1;12;50;" + CR);
    EXPECT_EQ(run.files.files["/opt/vanta/v.txt"], "v1\r\n");
    EXPECT_EQ(run.host.monitorLines.back(), "[5]<12;1;2;v2;");
}

TEST(Session, RawMaintenanceCodes)
{
    struct Case { const char *sw; std::string wire; const char *text; };
    const Case cases[] = {
        {"/rsp", "1000;" + CR, "O comando de reset parcial foi enviado com sucesso."},
        {"/rst", "1001;" + CR, "O comando de reset total foi enviado com sucesso."},
        {"/eem", "1013;" + CR, "O comando para entrar em estado de manutenção foi enviado com sucesso."},
        {"/sem", std::string(50, '\x1B'), "O comando para sair do estado de manutenção foi enviado com sucesso."},
    };
    for (const auto &c : cases) {
        EngineRun run(args({"/com", "1", "9600", c.sw, "1", "5", "/i"}));
        run.start();
        EXPECT_EQ(run.takeWire(), c.wire) << c.sw;
        EXPECT_EQ(run.host.view.icon, View::Icon::Info);
        EXPECT_EQ(run.host.view.message, c.text);
        EXPECT_EQ(run.host.view.progress, run.host.view.progressMax);
        EXPECT_EQ(run.info(), "OK\r\n");
        Micros sent = run.now;
        run.until(sent + 2000 * kMillisecond - 1);
        EXPECT_FALSE(run.host.ended);
        run.ms(1);
        EXPECT_TRUE(run.host.ended) << c.sw;
    }
}

TEST(Session, ClockSettings)
{
    struct Case { std::vector<std::string> args; std::string request; std::string reply; const char *text; };
    const Case cases[] = {
        {args({"/com", "1", "9600", "/edh", "1", "5", "/ns"}), "1;5;14;03/02/26 09:05:07;" + CR, "5;1;14;" + CR,
         "A data e hora foram ajustadas com sucesso."},
        {args({"/com", "1", "9600", "/eho", "1", "5", "12:30:00", "/ns"}), "1;5;5;48;12:30:00;" + CR,
         "5;1;5;48;" + CR, "O relógio foi ajustado com sucesso."},
        {args({"/com", "1", "9600", "/eda", "1", "5", "03/02/26", "/ns"}), "1;5;5;49;03/02/26;" + CR,
         "5;1;5;49;" + CR, "O calendário foi ajustado com sucesso."},
    };
    for (const auto &c : cases) {
        EngineRun run(c.args);
        run.start();
        run.reply("5;1;1;" + CR);
        EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + c.request);
        run.reply(c.reply);
        EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
        EXPECT_EQ(run.host.view.message, c.text);
        EXPECT_EQ(run.info(), "OK\r\n");
    }

    // An unexpected sub-code closes the dialogue without an outcome.
    EngineRun run(args({"/com", "1", "9600", "/eho", "1", "5", "12:30:00", "/ns"}));
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;5;47;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;5;48;12:30:00;" + CR + "1;5;50;" + CR);
    EXPECT_EQ(run.info(), "");
    run.ms(2000);
    EXPECT_TRUE(run.host.ended);
}

TEST(Session, PreformatReportsProgressWithoutTimeOut)
{
    EngineRun run(args({"/com", "1", "9600", "/pfc", "1", "5", "/i"}));
    run.start();
    run.reply("5;1;1;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;1;" + CR + "1;5;60;" + CR);
    EXPECT_EQ(run.host.view.message,
              "A área da tabela de cartões do coletor está sendo pré-formatada, por favor aguarde...");
    EXPECT_EQ(run.host.view.icon, View::Icon::Info);
    EXPECT_EQ(run.info(), "OK\r\n");
    run.files.files.clear();

    run.reply("5;1;60;1;500;" + CR);
    int max = run.host.view.progressMax;
    EXPECT_EQ(max, 3 + 3 + 500);
    run.ms(60000);  // the collector takes its time: no time-out after the first reply
    run.reply("5;1;60;2;250;" + CR);
    EXPECT_EQ(run.host.view.information, "Registros pré-formatados: 250");
    run.ms(60000);
    EXPECT_EQ(run.info(), "");
    run.reply("5;1;60;3;" + CR);
    EXPECT_EQ(run.takeWire(), "1;5;50;" + CR);
    EXPECT_EQ(run.host.view.message, "A tabela de cartões do coletor foi pré-formatada para operação.");
    EXPECT_EQ(run.host.view.icon, View::Icon::Success);
    EXPECT_EQ(run.info(), "OK\r\n");

    // A count that does not convert is reported, not taken.
    EngineRun bad(args({"/com", "1", "9600", "/fmd", "1", "5", "/ns"}));
    bad.start();
    bad.reply("5;1;1;" + CR);
    bad.reply("5;1;49;1;lots;" + CR);
    EXPECT_EQ(bad.info(), "ERRO\r\n");
    EXPECT_NE(bad.host.view.message.find("resposta inválida"), std::string::npos);
    EXPECT_NE(bad.takeWire().find("1;5;50;" + CR), std::string::npos);
}

TEST(Session, TcpConnectDeadlineAndSocketErrors)
{
    {
        EngineRun run(args({"/eth", "010.000.000.005", "2051", "/rvf", "1", "5", "v.txt", "/i"}));
        run.until(100 * kMillisecond);
        ASSERT_EQ(run.host.opened.size(), 1u);
        EXPECT_TRUE(run.host.opened[0].tcp);
        EXPECT_EQ(run.host.opened[0].address, "10.0.0.5");
        EXPECT_EQ(run.host.opened[0].tcpPort, 2051);
        run.session->socketError(run.now);
        EXPECT_EQ(run.host.view.message, "Conexão não estabelicida com o Coletor");
        run.until(1000 * kMillisecond - 1);
        EXPECT_NE(run.host.view.message, "O coletor não respondeu ao chamado.");
        run.ms(1);
        EXPECT_EQ(run.host.view.message, "O coletor não respondeu ao chamado.");
        EXPECT_EQ(run.info(), "ERRO\r\n");
        run.ms(2000);
        EXPECT_TRUE(run.host.ended);
    }
    {
        EngineRun run(args({"/eth", "127.0.0.1", "2051", "/rvf", "1", "5", "v.txt", "/ns"}));
        run.until(150 * kMillisecond);
        run.session->socketError(run.now);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_TRUE(run.host.ended);
    }
    {
        // Connected in time: the deadline is stopped. After the closing
        // request a dropped link changes nothing.
        EngineRun run(args({"/eth", "127.0.0.1", "2051", "/rvf", "1", "5", "v.txt", "/ns"}));
        run.start();
        EXPECT_FALSE(run.session->timerEnabled(TimerId::Connect));
        run.reply("5;1;1;" + CR);
        run.reply("5;1;2;x;" + CR);
        run.session->socketError(run.now);
        EXPECT_EQ(run.info(), "OK\r\n");
        EXPECT_FALSE(run.host.ended);
        run.ms(2000);
        EXPECT_TRUE(run.host.ended);
    }
}

TEST(Session, InteractiveRunWaitsForClose)
{
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "5", "/tmp/out/v.txt"}));
    run.start();
    EXPECT_FALSE(run.host.view.closeEnabled);
    EXPECT_TRUE(run.host.view.closeVisible);
    run.reply("5;1;1;" + CR);
    run.reply("5;1;2;x;" + CR);
    EXPECT_EQ(run.files.files.count("/tmp/out/v.txt"), 1u);  // a path with a folder is used as given
    EXPECT_TRUE(run.host.view.closeEnabled);
    run.ms(60000);
    EXPECT_FALSE(run.host.ended);
    run.session->closeClicked(run.now);
    run.ms(9);
    EXPECT_FALSE(run.host.ended);
    run.ms(1);
    EXPECT_TRUE(run.host.ended);
}

TEST(Session, FailuresBeforeTheDialogue)
{
    struct Case { std::vector<std::string> args; const char *message; };
    const Case cases[] = {
        {args({"/com", "1", "9600", "/xyz", "1", "5", "/ns"}), "Operação desconhecida: \"/xyz\""},
        {args({"/eth", "1.2.3", "2051", "/rvf", "1", "5", "v.txt", "/ns"}), "Endereço IP inválido: \"1.2.3\""},
        {args({"/eth", "1.2.3.4", "http", "/rvf", "1", "5", "v.txt", "/ns"}), "Porta TCP inválida: \"http\""},
        {args({"/com", "x", "9600", "/rvf", "1", "5", "v.txt", "/ns"}), "Porta serial inválida: \"x\""},
    };
    for (const auto &c : cases) {
        EngineRun run(c.args);
        run.until(100 * kMillisecond);
        EXPECT_TRUE(run.host.opened.empty());
        EXPECT_EQ(run.host.view.message, c.message);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        run.ms(2000);
        EXPECT_TRUE(run.host.ended);
    }

    // A serial port that does not open: its error, "ERRO", and the end.
    EngineRun run(args({"/com", "3", "9600", "/rvf", "1", "5", "v.txt", "/i"}));
    run.until(100 * kMillisecond);
    run.session->transportFailed(run.now, "No such file or directory");
    EXPECT_EQ(run.host.view.message, "No such file or directory");
    EXPECT_EQ(run.info(), "ERRO\r\n");
    EXPECT_EQ(run.takeWire(), "");
    run.ms(2000);
    EXPECT_TRUE(run.host.ended);
}

TEST(Session, ResultFileThatCannotBeWritten)
{
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "5", "v.txt", "/ns"}));
    run.files.failWrites["/opt/vanta/v.txt"] = true;
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;2;x;" + CR);
    EXPECT_EQ(run.info(), "ERRO\r\n");
    EXPECT_NE(run.host.view.message.find("v.txt"), std::string::npos);
    EXPECT_NE(run.takeWire().find("1;5;50;"), std::string::npos);
}

TEST(Session, ElapsedTime)
{
    EngineRun run(args({"/com", "1", "9600", "/rvf", "1", "5", "v.txt", "/i"}));
    run.start();
    EXPECT_EQ(run.host.view.elapsed, "Tempo decorrido = 00:00,000");
    run.ms(61025);
    EXPECT_EQ(run.host.view.elapsed, "Tempo decorrido = 00:05,000");  // the time-out stopped the clock
    EngineRun run2(args({"/com", "1", "9600", "/rvf", "1", "5", "v.txt", "/i"}));
    run2.start();
    run2.ms(1050);
    EXPECT_EQ(run2.host.view.elapsed, "Tempo decorrido = 00:01,050");
}

TEST(Session, CommandLinesThatCannotRunExitWithTwo)
{
    struct Case {
        std::vector<std::string> args;
        const char *message;
    };
    const Case cases[] = {
        {{"/com", "1", "9600", "/xyz", "1", "5", "/ns"}, "Operação desconhecida: \"/xyz\""},
        {{"/com", "1", "9600", "/rvf", "1", "5", "/ns"}, "Falta o arquivo da operação /rvf."},
        {{"/com", "1", "9600", "/rid", "1", "5", "26/12/05", "/ns"}, "Faltam o valor e o arquivo da operação /rid."},
        {{"/com", "1", "9600", "/edh", "1", "/ns"}, "Faltam o número do computador e o número do coletor."},
        {{"/eth", "1.2.3", "2051", "/edh", "1", "5", "/ns"}, "Endereço IP inválido: \"1.2.3\""},
        {{"/com", "x", "9600", "/edh", "1", "5", "/ns"}, "Porta serial inválida: \"x\""},
    };
    for (const Case &c : cases) {
        EngineRun run(c.args);
        run.ms(100);
        EXPECT_TRUE(run.host.opened.empty());
        EXPECT_EQ(run.host.view.message, c.message);
        EXPECT_EQ(run.info(), "ERRO\r\n");
        EXPECT_EQ(run.session->exitStatus(), 2) << c.message;
        EXPECT_EQ(run.session->outcomeLine(), std::string("ERRO: ") + c.message);
    }
    // An outcome text over two lines is one line for the caller.
    EngineRun run(args({"/com", "1", "9600", "/rdh", "1", "5", "d.txt", "/ns"}));
    run.start();
    run.reply("5;1;1;" + CR);
    run.reply("5;1;15;12/12/26 10:30:00;" + CR);
    EXPECT_EQ(run.session->outcomeLine(), "OK: A data e hora local do coletor são: 12/12/26 10:30:00");
    // A run that ends before any outcome is no success.
    EngineRun closed(args({"/com", "1", "9600", "/rdh", "1", "5", "d.txt"}));
    closed.start();
    closed.session->windowClosed();
    EXPECT_EQ(closed.session->result(), Result::None);
    EXPECT_EQ(closed.session->exitStatus(), 1);
}
