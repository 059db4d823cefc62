#include "fakehost.h"

#include <gtest/gtest.h>

using namespace vantaconfig2;
using namespace paramedit::q2;
using fake::Harness;

namespace {

const std::string CR = "\r";
using Outcome = Progress::Outcome;

std::string line(const std::string &body)
{
    return "1;5;" + body + CR;
}

std::string answer(int n, const std::string &value)
{
    return "5;1;0;7;" + std::to_string(n) + ";" + value + ";" + CR;
}

std::string written(int n)
{
    return "5;1;0;8;" + std::to_string(n) + ";" + CR;
}

// Every reply of a read of `op`, in order, with one value for all.
std::string answers(Operation op, const std::string &value)
{
    std::string all = "5;1;1;" + CR;
    for (int n : readList(op))
        all += answer(n, value);
    return all;
}

} // namespace

// ---------------------------------------------------------------- TCP

TEST(TcpExchange, ChannelOneWriteSendsEachLineTwice150MsApart)
{
    Harness run(Link::Tcp);
    Form &w = run.host.window;
    w.controls.set("rgTipoLeitor1", 2);
    w.controls.set("rgInterface1", 3);   // "Wiegand 34 bits full"
    w.controls.set("rgSentido1", 0);
    w.controls.set("chkSaida1_11", 1);   // "Saída 1" in "Fluxo Entrada"
    w.controls.set("spnedtTempo1", 7);
    run.exchange.read(0, Operation::Channel1);
    run.host.wire.clear();
    run.reply(answers(Operation::Channel1, "0"));
    run.ms(2000);
    run.host.wire.clear();

    Micros start = run.now;
    run.exchange.write(start, Operation::Channel1);
    run.until(start + 10000 * kMs);
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 1u + 2 * 19);
    EXPECT_EQ(lines[0], line("1;"));
    EXPECT_EQ(lines[1], line("0;8;36;10;"));
    EXPECT_EQ(lines[2], line("0;8;36;10;"));
    EXPECT_EQ(lines[13], line("0;8;42;0;"));
    EXPECT_EQ(lines[15], line("0;8;118;7;"));
    EXPECT_EQ(lines[16], line("0;8;118;7;"));
    for (int n = 119; n <= 129; ++n)
        EXPECT_EQ(lines[static_cast<std::size_t>(15 + 2 * (n - 118))], line("0;8;" + std::to_string(n) + ";0;"));
    auto times = run.times();
    for (std::size_t i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], start + static_cast<Micros>(i) * 150 * kMs);
    // No reply: the progress window waits (its "Fechar" hidden) until the
    // collector has been silent for ten seconds after the last pause.
    EXPECT_FALSE(run.host.progress.closeShown);
    Micros silentFrom = start + static_cast<Micros>(lines.size()) * 150 * kMs;
    run.until(silentFrom + Exchange::kSilence - 1);
    EXPECT_FALSE(run.host.progress.closeShown);
    run.ms(1);
    EXPECT_TRUE(run.host.progress.closeShown);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Error);
    EXPECT_EQ(run.host.progress.errorText, "Erro na escrita dos parâmetros");
    EXPECT_EQ(run.lines().back(), line("50;"));
}

TEST(TcpExchange, ReadAppliesRepliesAfterTheSequenceIn25MsSteps)
{
    Harness run(Link::Tcp);
    run.exchange.read(0, Operation::Channel1);
    EXPECT_TRUE(run.host.progress.shown);
    EXPECT_EQ(run.lines(), std::vector<std::string>{line("1;")});
    run.ms(150);
    EXPECT_EQ(run.lines().back(), line("0;7;36;"));
    // Replies come while the requests are still going out.
    std::string replies = "5;1;1;" + CR;
    const auto &list = readList(Operation::Channel1);
    for (int n : list) {
        std::string v = "0";
        if (n == 36) v = "7";
        if (n == 42) v = "3";
        if (n == 118) v = "5";
        if (n == 123) v = "10";
        replies += answer(n, v);
    }
    run.reply(replies.substr(0, 40));
    run.ms(300);
    run.reply(replies.substr(40));
    Micros sent = 20 * 150 * kMs;   // 20 lines, each followed by its pause
    run.until(sent + 19 * 25 * kMs);
    EXPECT_EQ(run.host.progress.outcome, Outcome::None);
    EXPECT_EQ(run.host.window.controls.number("rgTipoLeitor1"), 2);
    EXPECT_EQ(run.host.window.controls.number("rgInterface1"), 1);
    EXPECT_EQ(run.host.window.controls.number("rgSentido1"), 3);
    run.until(sent + 20 * 25 * kMs);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Success);
    EXPECT_EQ(run.host.progress.successText, "Leitura de parâmetros realizada com sucesso!");
    EXPECT_TRUE(run.host.progress.closeShown);
    EXPECT_EQ(run.host.window.controls.number("chkSaida1_11"), 1);
    EXPECT_EQ(run.host.window.controls.number("chkSaida1_26"), 0);
    EXPECT_EQ(run.host.window.controls.number("chkSaida1_22"), 1);
    EXPECT_EQ(run.host.window.controls.number("chkSaida1_12"), 0);
    EXPECT_EQ(run.host.window.controls.number("spnedtTempo1"), 10);
    EXPECT_EQ(run.lines().back(), line("50;"));
    EXPECT_EQ(run.host.progress.value, run.host.progress.maximum);

    // "Fechar" empties the window and hides it.
    run.exchange.closeProgress();
    EXPECT_FALSE(run.host.progress.shown);
    EXPECT_EQ(run.host.progress.value, 0);
    EXPECT_TRUE(run.host.progress.successText.empty());
}

TEST(TcpExchange, MissingOrBadRepliesEndInTheError)
{
    // A value that does not convert is not counted; a reply to another
    // parameter is counted but sets nothing.
    Harness run(Link::Tcp);
    run.exchange.read(0, Operation::Events);
    run.reply("5;1;1;" + CR + answer(283, "1") + answer(284, "x") + answer(285, "1") + answer(286, "1"));
    run.ms(2000);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Error);
    EXPECT_EQ(run.host.progress.errorText, "Erro na leitura dos parâmetros");
    EXPECT_EQ(run.host.progress.value, 0);
    EXPECT_EQ(run.host.window.controls.number("rgEventoRTC"), 1);
    EXPECT_EQ(run.host.window.controls.number("rgEventoRede"), 0);
    EXPECT_EQ(run.host.window.controls.number("rgEventoId"), 1);

    Harness other(Link::Tcp);
    other.exchange.read(0, Operation::Events);
    other.reply("5;1;1;" + CR + answer(283, "1") + answer(999, "1") + answer(285, "1") + answer(286, "1"));
    other.ms(2000);
    EXPECT_EQ(other.host.progress.outcome, Outcome::Success);
}

TEST(TcpExchange, OtherParametersWithoutAnyReplyLineSayNoCommunication)
{
    Harness run(Link::Tcp);
    run.exchange.read(0, Operation::Other);
    run.ms(21 * 150);
    run.reply("5;1;1;");   // not yet a line
    run.ms(50);
    EXPECT_EQ(run.host.progress.errorText, "Comunicação não estabelecida com o coletor");
    EXPECT_FALSE(run.host.progress.closeShown);
    run.ms(1000);
    EXPECT_EQ(run.host.progress.errorText, "Erro na leitura dos parâmetros");
    EXPECT_TRUE(run.host.progress.closeShown);
}

TEST(TcpExchange, WriteAttentionOnceOrTwiceAndEventsOnce)
{
    struct Case {
        Operation op;
        int attention;
        int copies;
    };
    const Case cases[] = {
        {Operation::Channel1, 1, 2}, {Operation::Channel2, 1, 2}, {Operation::Channel3, 1, 2},
        {Operation::Keypad, 2, 2},   {Operation::Schedule, 2, 2}, {Operation::Other, 1, 2},
        {Operation::Functions, 1, 2}, {Operation::Events, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        Harness run(Link::Tcp);
        run.exchange.write(0, c.op);
        run.ms(60000);
        auto lines = run.lines();
        const auto &list = writeList(c.op);
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(c.attention) + c.copies * list.size() + 1);
        for (int i = 0; i < c.attention; ++i)
            EXPECT_EQ(lines[static_cast<std::size_t>(i)], line("1;"));
        EXPECT_EQ(lines[static_cast<std::size_t>(c.attention)].rfind("1;5;0;8;" + std::to_string(list[0]) + ";", 0),
                  0u);
        EXPECT_EQ(lines.back(), line("50;"));
    }
}

TEST(TcpExchange, WriteRepliesCountEveryLineAndReportTheUpdate)
{
    Harness run(Link::Tcp);
    run.exchange.write(0, Operation::Schedule);
    EXPECT_EQ(run.exchange.operation(), Operation::Schedule);
    std::string replies = "5;1;1;" + CR + "5;1;1;" + CR;
    for (int n : writeList(Operation::Schedule))
        replies += written(n) + written(n);
    run.reply(replies);
    run.ms(10000);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Success);
    EXPECT_EQ(run.host.progress.successText, "Atualização realizada com sucesso!");
    // The surplus answers are not taken for another outcome.
    run.reply(written(74));
    run.ms(10000);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Success);
}

TEST(TcpExchange, MemoryWriteAsksThenFormatsAndCloses)
{
    Harness run(Link::Tcp);
    run.host.open = false;
    run.exchange.write(0, Operation::Memory);
    // The connection is checked after the first question.
    ASSERT_EQ(run.host.questions.size(), 1u);
    EXPECT_EQ(run.host.questions[0].caption, "Vanta-Q Command");
    EXPECT_EQ(run.host.questions[0].text.rfind("Verifique se os parâmetros referentes ", 0), 0u);
    run.exchange.answer(0, true);
    EXPECT_EQ(run.host.progress.errorText, "Erro na escrita dos parâmetros");
    EXPECT_TRUE(run.host.wire.empty());

    run.host.open = true;
    run.exchange.write(0, Operation::Memory);
    run.exchange.answer(0, false);   // No ends it
    EXPECT_TRUE(run.host.wire.empty());

    run.host.progress = {};
    run.exchange.write(0, Operation::Memory);
    run.exchange.answer(0, true);
    run.until(12 * 150 * kMs);
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], line("1;"));
    EXPECT_EQ(lines[1], line("1;"));
    EXPECT_EQ(lines[2], line("0;8;622;100;"));
    EXPECT_EQ(lines[3], line("0;8;622;100;"));
    EXPECT_EQ(lines[11], line("0;8;173;0;"));
    ASSERT_EQ(run.host.questions.size(), 4u);
    EXPECT_NE(run.host.questions[3].text.find("atualizados e\rgravados no coletor. Caso"), std::string::npos);
    Micros asked = run.now;
    run.exchange.answer(asked, true);
    ASSERT_EQ(run.host.questions.size(), 5u);
    EXPECT_EQ(run.host.questions[4].text, "Deseja realmente proseguir?");
    run.exchange.answer(asked, true);
    run.until(asked + 300 * kMs);
    lines = run.lines();
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[12], line("49;"));
    EXPECT_EQ(lines[13], line("49;"));
    EXPECT_EQ(run.times()[13], asked + 150 * kMs);
    EXPECT_EQ(run.host.closed, 1);
    EXPECT_FALSE(run.host.progress.shown);
}

TEST(TcpExchange, LinkErrorsNameTheTab)
{
    struct Case {
        Operation op;
        bool write;
        Origin origin;
        const char *text;
    };
    const Case cases[] = {
        {Operation::Channel1, false, Origin::Tab, "Erro na leitura dos parâmetros do canal 1"},
        {Operation::Channel3, false, Origin::SubTab, "Erro na leitura dos parâmetros do canal 3"},
        {Operation::Keypad, false, Origin::Tab, "Erro na leitura dos parâmetros do canal Teclado"},
        {Operation::Keypad, false, Origin::SubTab, "Erro na leitura dos parâmetros do canal teclado"},
        {Operation::Channel2, true, Origin::Tab, "Erro na escrita dos parâmetros do canal 2"},
        {Operation::Keypad, true, Origin::Tab, "Erro na escrita dos parâmetros do canal teclado"},
        {Operation::Functions, false, Origin::Tab, "Erro na leitura dos parâmetros"},
        {Operation::Events, true, Origin::Tab, "Erro na escrita dos parâmetros"},
    };
    for (const auto &c : cases) {
        Harness run(Link::Tcp);
        run.host.open = false;
        if (c.write)
            run.exchange.write(0, c.op);
        else
            run.exchange.read(0, c.op, c.origin);
        EXPECT_EQ(run.host.progress.errorText, c.text);
        EXPECT_TRUE(run.host.wire.empty());
    }
}

TEST(TcpExchange, ConnectionEvents)
{
    Harness run(Link::Tcp);
    run.exchange.tcpConnecting(0);
    run.until(Exchange::kConnectLimit - 1);
    EXPECT_EQ(run.host.closed, 0);
    run.ms(1);
    EXPECT_EQ(run.host.logs, std::vector<std::string>{"Conexão não estabelecida com o coletor"});
    EXPECT_EQ(run.host.closed, 1);

    run.exchange.tcpConnecting(run.now);
    run.exchange.tcpConnected("192.168.0.230");
    run.ms(20000);
    EXPECT_EQ(run.host.logs.back(), "Conexão ativa para o IP 192.168.0.230");
    EXPECT_EQ(run.host.closed, 1);

    run.exchange.read(run.now, Operation::Events);
    run.exchange.tcpFailed(run.now);
    EXPECT_EQ(run.host.progress.errorText, "Erro na comunicação com o coletor");
    EXPECT_FALSE(run.exchange.running());
    run.exchange.tcpClosed("192.168.0.230");
    EXPECT_EQ(run.host.logs.back(), "Conexão desativada para o IP 192.168.0.230");
}

// ---------------------------------------------------------------- serial

TEST(SerialExchange, ReadTicksOncePerSecondAndMatchesRepliesInAnyOrder)
{
    Harness run(Link::Serial);
    run.exchange.read(0, Operation::Events);
    EXPECT_TRUE(run.host.wire.empty());
    run.until(1000 * kMs - 1);
    EXPECT_TRUE(run.host.wire.empty());
    run.ms(1);
    EXPECT_EQ(run.lines(), std::vector<std::string>{line("1;")});
    run.ms(4000);
    EXPECT_EQ(run.lines(), (std::vector<std::string>{line("1;"), line("0;7;283;"), line("0;7;284;"),
                                                     line("0;7;285;"), line("0;7;286;")}));
    EXPECT_EQ(run.times(), (std::vector<Micros>{1000 * kMs, 2000 * kMs, 3000 * kMs, 4000 * kMs, 5000 * kMs}));
    // Two replies in one read, out of order; one answered twice.
    run.reply(answer(286, "1") + answer(283, "1"));
    run.reply(answer(284, "1") + answer(284, "1") + "5;1;0;7;2");
    run.reply("85;1;" + CR);
    run.ms(1000);
    EXPECT_EQ(run.lines().back(), line("50;"));
    EXPECT_EQ(run.host.progress.outcome, Outcome::None);
    run.ms(1000);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Success);
    EXPECT_EQ(run.host.progress.successText, "Leitura dos Parâmetros realizada com sucesso!");
    for (auto name : kEvents)
        EXPECT_EQ(run.host.window.controls.number(name), 1);
    EXPECT_FALSE(run.exchange.nextDeadline());
}

TEST(SerialExchange, UnansweredRequestEndsInTheErrorWithTheBangs)
{
    Harness run(Link::Serial);
    run.exchange.write(0, Operation::Events);
    run.ms(3500);
    run.reply(written(283) + written(284) + written(286) + answer(285, "1"));
    run.ms(10000);
    EXPECT_EQ(run.host.progress.errorText, "Erro na escrita dos parâmetros!");
    // A read reply is applied whatever runs, but does not answer a write.
    EXPECT_EQ(run.host.window.controls.number("rgEventoPortas"), 1);
}

TEST(SerialExchange, ClosedPort)
{
    Harness run(Link::Serial);
    run.host.open = false;
    run.exchange.read(0, Operation::Functions);
    EXPECT_TRUE(run.host.progress.shown);
    EXPECT_EQ(run.host.progress.errorText, "Porta serial não está aberta");
    EXPECT_EQ(run.exchange.operation(), Operation::Functions);
    EXPECT_FALSE(run.exchange.nextDeadline());

    // Closed during the exchange: the ticks send nothing and log it.
    run.host.open = true;
    run.exchange.read(0, Operation::Events);
    run.ms(1000);
    run.host.open = false;
    run.ms(6000);
    EXPECT_EQ(run.host.wire.size(), 1u);
    EXPECT_EQ(run.host.logs.back(), "Erro, porta serial não está aberta...");
    EXPECT_EQ(run.host.progress.errorText, "Erro na leitura dos parâmetros!");
}

TEST(SerialExchange, WriteIntervalsAndTheirCarryOver)
{
    Harness run(Link::Serial);
    run.exchange.write(0, Operation::Other);
    run.ms(60000);
    auto times = run.times();
    auto lines = run.lines();
    ASSERT_EQ(lines.size(), 22u);
    // Steps 1..19 a second apart; the message lines set 500 ms, the closing
    // request 50 ms.
    EXPECT_EQ(times[18], 19000 * kMs);
    EXPECT_EQ(lines[19], line("0;8;82;" + std::string(16, ' ') + ";"));
    EXPECT_EQ(times[19], 20000 * kMs);
    EXPECT_EQ(times[20], 20500 * kMs);
    EXPECT_EQ(times[21], 21000 * kMs);
    EXPECT_EQ(lines[21], line("50;"));
    EXPECT_EQ(run.exchange.writeInterval(), 50 * kMs);

    // The next write that sets nothing runs at 50 ms; a read stays at 1000.
    run.host.wire.clear();
    Micros t = run.now;
    run.exchange.write(t, Operation::Events);
    run.until(t + 300 * kMs);
    EXPECT_EQ(run.times(), (std::vector<Micros>{t + 50 * kMs, t + 100 * kMs, t + 150 * kMs, t + 200 * kMs,
                                                t + 250 * kMs, t + 300 * kMs}));
    run.ms(1000);
    run.host.wire.clear();
    t = run.now;
    run.exchange.read(t, Operation::Events);
    run.until(t + 1000 * kMs);
    EXPECT_EQ(run.times(), std::vector<Micros>{t + 1000 * kMs});
    run.ms(10000);
    // "Funções" sets 1000 ms again before it starts.
    run.host.wire.clear();
    t = run.now;
    run.exchange.write(t, Operation::Functions);
    run.until(t + 2000 * kMs);
    EXPECT_EQ(run.times(), (std::vector<Micros>{t + 1000 * kMs, t + 2000 * kMs}));
}

TEST(SerialExchange, MemoryIsPacedByItsReplies)
{
    Harness run(Link::Serial);
    run.exchange.read(0, Operation::Memory);
    run.ms(3000);   // attention, 6, 23
    EXPECT_EQ(run.lines().back(), line("0;7;23;"));
    run.reply(answer(6, "131072"));   // late answer to the request before
    run.ms(1000);
    EXPECT_EQ(run.lines().back(), line("0;7;23;"));   // sent again
    run.reply(answer(23, "2500"));
    run.ms(1000);
    EXPECT_EQ(run.lines().back(), line("0;7;24;"));
    run.reply(answer(24, "10") + answer(25, "20"));
    run.ms(1000);
    EXPECT_EQ(run.lines().back(), line("0;7;26;"));
    run.reply(answer(26, "30"));
    run.ms(1000);
    run.reply(answer(173, "1"));
    run.ms(2000);
    EXPECT_EQ(run.lines().back(), line("50;"));
    EXPECT_EQ(run.host.progress.outcome, Outcome::Success);
    EXPECT_EQ(run.host.window.controls.number(kMemory), 0);   // 131072 leaves it
    EXPECT_EQ(run.host.window.controls.text(kTotalCards), "2500");
    EXPECT_EQ(run.host.window.controls.text(kTotalMessages), "20");
    EXPECT_EQ(run.host.window.controls.number(kOverwrite), 1);
}

TEST(SerialExchange, MemoryWriteFormatsAfterTheOutcome)
{
    Harness run(Link::Serial);
    run.host.open = false;
    run.exchange.write(0, Operation::Memory);
    EXPECT_TRUE(run.host.questions.empty());   // the port is checked first
    EXPECT_EQ(run.host.progress.errorText, "Porta serial não está aberta");

    run.host.open = true;
    run.exchange.write(0, Operation::Memory);
    run.exchange.answer(0, true);
    for (int i = 0; i < 8 && run.host.questions.size() < 2; ++i) {
        run.ms(1000);
        std::string last = run.lines().back();
        if (last.find(";0;8;") != std::string::npos)
            run.reply(written(std::stoi(last.substr(8))));
    }
    ASSERT_EQ(run.host.questions.size(), 2u);
    EXPECT_EQ(run.host.progress.outcome, Outcome::Success);
    EXPECT_NE(run.host.questions[1].text.find("atualizados e gravados no coletor.\rCaso"), std::string::npos);
    std::size_t before = run.host.wire.size();
    EXPECT_EQ(run.host.wire[before - 1].line, line("50;"));
    run.exchange.answer(run.now, true);
    run.exchange.answer(run.now, true);
    EXPECT_EQ(run.host.wire.size(), before + 1);
    EXPECT_EQ(run.lines().back(), line("49;"));
    EXPECT_FALSE(run.host.progress.shown);
    EXPECT_FALSE(run.exchange.nextDeadline());
}

TEST(SerialExchange, AValueThatDoesNotConvertIsNotAnAnswer)
{
    Harness run(Link::Serial);
    run.exchange.read(0, Operation::Events);
    run.ms(5000);
    run.reply(answer(283, "1") + answer(284, "1;") + answer(285, "") + answer(286, "1"));
    run.reply("5;1;0;7;;1;" + CR + "5;1;0;7;x;1;" + CR + ";;;;" + CR + CR);
    run.ms(2000);
    EXPECT_EQ(run.host.progress.errorText, "Erro na leitura dos parâmetros!");
    EXPECT_EQ(run.host.window.controls.number("rgEventoRTC"), 1);
    EXPECT_EQ(run.host.window.controls.number("rgEventoPortas"), 0);
    EXPECT_EQ(run.host.window.controls.number("rgEventoId"), 1);

    // The same exchange answered in full, twice over, succeeds once.
    Harness again(Link::Serial);
    again.exchange.read(0, Operation::Events);
    again.ms(5000);
    std::string all;
    for (int n : readList(Operation::Events))
        all += answer(n, "0") + answer(n, "0");
    again.reply(all);
    again.ms(2000);
    EXPECT_EQ(again.host.progress.outcome, Outcome::Success);
}
