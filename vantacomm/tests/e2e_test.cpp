// The real program against the collector simulator, over TCP on loopback and
// over a pseudo-terminal linked as a COM port. With "/ns" it runs with no
// display at all.
#include "process.h"
#include "fixtures.h"
#include "suite/ini.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>

#include <poll.h>
#include <unistd.h>

using namespace suitetest;
using namespace std::chrono_literals;

namespace {

const std::map<std::string, std::string> kNoDisplay = {
    {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}, {"XDG_RUNTIME_DIR", ""}};

class Collector {
public:
    Collector(const std::string &folder, std::vector<std::string> options)
    {
        record = folder + "/wire.bin";
        replies = folder + "/replies.bin";
        std::vector<std::string> argv = {std::string(SUITE_BIN_DIR) + "/vantasim", "--record", record,
                                         "--record-replies", replies};
        argv.insert(argv.end(), options.begin(), options.end());
        bool tcp = std::find(options.begin(), options.end(), "--no-tcp") == options.end();
        bool pty = std::find(options.begin(), options.end(), "--link") != options.end();
        child = spawn(argv);
        if (tcp)
            port = readLineStartingWith(child, "tcp 127.0.0.1:", 10s).value_or("");
        if (pty)
            ptyPath = readLineStartingWith(child, "pty ", 10s).value_or("");
    }
    ~Collector() { stop(child); }
    std::string wire() const { return readAll(record); }
    std::string sent() const { return readAll(replies); }

    Child child;
    std::string record, replies, port, ptyPath;
};

struct Outcome {
    std::optional<int> status;
    double seconds = 0;
    std::string output;
};

// Everything the child writes until it closes its output (it ends), or the
// deadline.
std::string drain(Child &child, std::chrono::milliseconds limit)
{
    std::string out;
    auto deadline = Clock::now() + limit;
    while (child.out >= 0 && Clock::now() < deadline) {
        pollfd p{child.out, POLLIN, 0};
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        char buf[4096];
        ssize_t n = ::read(child.out, buf, sizeof buf);
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
}

// The outcome line among whatever else the child printed.
std::string outcomeLine(const std::string &output)
{
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t end = output.find('\n', start);
        std::string line = output.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.rfind("OK: ", 0) == 0 || line.rfind("ERRO: ", 0) == 0)
            return line;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return {};
}

class Vantacomm : public ::testing::Test {
protected:
    void SetUp() override { folder = makeProgramFolder(SUITE_BIN_DIR, {"vantacomm"}); }
    void TearDown() override { removeTree(folder); }

    Outcome run(std::vector<std::string> args, std::chrono::milliseconds limit = 20s)
    {
        args.insert(args.begin(), folder + "/vantacomm");
        Child c = spawn(args, kNoDisplay, "/");
        Outcome o;
        o.output = drain(c, limit);
        o.status = waitExit(c, 1s);
        o.seconds = std::chrono::duration<double>(Clock::now() - c.started).count();
        return o;
    }
    std::string file(const std::string &name) const { return readAll(folder + "/" + name); }

    std::string folder;
};

} // namespace

TEST_F(Vantacomm, FirmwareOverTcp)
{
    Collector sim(folder, {"--tcp", "0", "--collector", "5", "--firmware", "VQ II 3.07"});
    ASSERT_FALSE(sim.port.empty());
    auto o = run({"/eth", "127.000.000.001", sim.port, "/rvf", "1", "5", "verfir.txt", "/ns"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(outcomeLine(o.output), "OK: A versão do firmware do coletor é: VQ II 3.07");
    EXPECT_EQ(sim.wire(), "1;5;1;\r1;5;2;\r1;5;50;\r");
    EXPECT_EQ(file("verfir.txt"), "VQ II 3.07\r\n");
    EXPECT_EQ(file("info.txt"), "OK\r\n");
    // 100 ms to open, the dialogue, 2000 ms to the end; never waiting longer.
    EXPECT_GT(o.seconds, 2.0);
    EXPECT_LT(o.seconds, 6.0);
}

TEST_F(Vantacomm, FirmwareAndDateAndTimeOverPseudoTerminal)
{
    std::filesystem::create_directories(folder + "/dosdevices");
    Collector sim(folder, {"--no-tcp", "--link", folder + "/dosdevices/com3", "--collector", "5", "--firmware",
                           "VQ II 3.07", "--clock", "03/02/26 09:05:07"});
    ASSERT_FALSE(sim.ptyPath.empty());
    auto o = run({"/com", "3", "9600", "/rvf", "1", "5", "verfir.txt", "/ns"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(file("verfir.txt"), "VQ II 3.07\r\n");
    EXPECT_EQ(file("info.txt"), "OK\r\n");
    EXPECT_GT(o.seconds, 2.0);
    EXPECT_LT(o.seconds, 6.0);
    o = run({"/com", "3", "9600", "/rdh", "1", "5", "dathor.txt", "/ns"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(sim.wire(), "1;5;1;\r1;5;2;\r1;5;50;\r1;5;1;\r1;5;15;\r1;5;50;\r");
    EXPECT_EQ(file("dathor.txt"), "03/02/26 09:05:07\r\n");
    EXPECT_EQ(file("info.txt"), "OK\r\n");
}

TEST_F(Vantacomm, MaskedSplitRepliesAndFormatProgress)
{
    Collector sim(folder, {"--tcp", "0", "--collector", "7", "--pc", "2", "--key", "ABCD", "--split",
                           "--format-records", "4", "--format-step-ms", "30"});
    auto o = run({"/eth", "127.0.0.1", sim.port, "/fmd", "2", "7", "/key", "ABCD", "/ns"});
    ASSERT_EQ(o.status, 0);
    std::string expected = "2;7;1;\r2;7;49;\r2;7;50;\r";
    for (char &c : expected)
        c ^= 0x04;
    EXPECT_EQ(sim.wire(), expected);
    EXPECT_EQ(file("info.txt"), "OK\r\n");
}

TEST_F(Vantacomm, LeaveMaintenanceIsFiftyEscapes)
{
    Collector sim(folder, {"--tcp", "0"});
    auto o = run({"/eth", "127.0.0.1", sim.port, "/sem", "1", "1", "/ns"});
    ASSERT_EQ(o.status, 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(sim.wire(), std::string(50, '\x1B'));
    EXPECT_EQ(file("info.txt"), "OK\r\n");
}

TEST_F(Vantacomm, SilentOrForeignCollectorGivesErroAfterFiveSeconds)
{
    for (const char *how : {"--silent", "--foreign"}) {
        Collector sim(folder, {"--tcp", "0", "--collector", "5", how});
        auto o = run({"/eth", "127.0.0.1", sim.port, "/rvf", "1", "5", "verfir.txt", "/ns"});
        ASSERT_EQ(o.status, 1) << how;
        EXPECT_EQ(outcomeLine(o.output), "ERRO: O coletor não respondeu ao chamado.") << o.output;
        EXPECT_EQ(file("info.txt"), "ERRO\r\n") << how;
        EXPECT_FALSE(std::filesystem::exists(folder + "/verfir.txt"));
        EXPECT_GT(o.seconds, 7.0) << how;  // 5 s for the reply, 2 s to the end
        EXPECT_LT(o.seconds, 11.0) << how;
    }
}

TEST_F(Vantacomm, NothingListeningEndsAtOnceWithErro)
{
    auto o = run({"/eth", "127.0.0.1", "1", "/rvf", "1", "5", "verfir.txt", "/ns"});
    ASSERT_EQ(o.status, 1);
    EXPECT_EQ(outcomeLine(o.output), "ERRO: Conexão não estabelicida com o Coletor");
    EXPECT_EQ(file("info.txt"), "ERRO\r\n");
    EXPECT_LT(o.seconds, 1.5);
}

// ---------------------------------------------------------------- tables and collections

namespace {

// One run of the program against its own simulator in its own folder; many
// of them go at once, since every run spends most of its time waiting.
struct Job {
    std::string name;
    std::vector<std::string> sim;                 // simulator options
    std::vector<std::string> args;                // from the operation switch on
    bool pty = false;
    std::map<std::string, std::string> files;     // put in the folder first

    std::string folder;
    std::unique_ptr<Collector> collector;
    Child child;
    std::optional<int> status;
    std::string output;

    std::string line() const { return outcomeLine(output); }
    std::string file(const std::string &name) const { return readAll(folder + "/" + name); }
    bool exists(const std::string &name) const { return std::filesystem::exists(folder + "/" + name); }
    std::string info() const { return file("info.txt"); }
    std::string wire() const { return collector->wire(); }
    std::string sent() const { return collector->sent(); }
};

void writeFile(const std::string &path, const std::string &bytes)
{
    FILE *f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

void runAll(std::vector<Job> &jobs, std::size_t atOnce = 6)
{
    for (std::size_t first = 0; first < jobs.size(); first += atOnce) {
        std::size_t last = std::min(jobs.size(), first + atOnce);
        for (std::size_t i = first; i < last; ++i) {
            Job &j = jobs[i];
            j.folder = makeProgramFolder(SUITE_BIN_DIR, {"vantacomm"});
            for (const auto &[name, bytes] : j.files)
                writeFile(j.folder + "/" + name, bytes);
            std::vector<std::string> sim = {"--collector", "5", "--pc", "1"};
            if (j.pty) {
                std::filesystem::create_directories(j.folder + "/dosdevices");
                sim.insert(sim.end(), {"--no-tcp", "--link", j.folder + "/dosdevices/com3"});
            } else {
                sim.insert(sim.end(), {"--tcp", "0"});
            }
            sim.insert(sim.end(), j.sim.begin(), j.sim.end());
            j.collector = std::make_unique<Collector>(j.folder, sim);
            std::vector<std::string> argv = {j.folder + "/vantacomm"};
            if (j.pty)
                argv.insert(argv.end(), {"/com", "3", "9600"});
            else
                argv.insert(argv.end(), {"/eth", "127.0.0.1", j.collector->port});
            argv.insert(argv.end(), j.args.begin(), j.args.end());
            j.child = spawn(argv, kNoDisplay, "/");
        }
        for (std::size_t i = first; i < last; ++i) {
            jobs[i].output = drain(jobs[i].child, 40s);
            jobs[i].status = waitExit(jobs[i].child, 2s);
        }
    }
}

Job *find(std::vector<Job> &jobs, const std::string &name)
{
    for (auto &j : jobs)
        if (j.name == name)
            return &j;
    ADD_FAILURE() << "no job " << name;
    return nullptr;
}

class Tables : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (auto &j : jobs) {
            j.collector.reset();
            if (!j.folder.empty())
                removeTree(j.folder);
        }
    }
    std::vector<Job> jobs;
};

const std::string CR = "\r";
const std::string R1 = "1234;25/12/05;08:30;1;E;X;3;42;";
const std::string R2 = "77;26/12/05;17:00;2;S;Y;4;43;";

std::string genCard(const std::string &number, bool keypad = true)
{
    return number + (keypad ? ";0;1;" : ";0;0;") + "0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;";
}

} // namespace

TEST_F(Tables, DialogueExamplesByteForByteOverTcpAndPty)
{
    for (bool pty : {false, true}) {
        Job cards{"cards", {}, {"/etc", "1", "5", "tabcar5.txt", "/ns"}, pty};
        cards.files["tabcar5.txt"] = genCard("0000000000000020") + "\r\n" + genCard("0000000000000010") + "\r\n";
        jobs.push_back(std::move(cards));
        jobs.push_back({"collect", {"--punch", R1, "--punch", R2}, {"/rdd", "1", "5", "coleta.txt", "/ns"}, pty});
    }
    runAll(jobs);
    for (auto &j : jobs) {
        SCOPED_TRACE(j.name + (j.pty ? " pty" : " tcp"));
        ASSERT_EQ(j.status, 0);
        EXPECT_EQ(j.info(), "OK\r\n");
        if (j.name == "cards") {
            EXPECT_EQ(j.wire(), "1;5;1;" + CR
                                    + "1;5;7;1;0000000000000010;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;" + CR
                                    + "1;5;7;2;0000000000000020;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;" + CR
                                    + "1;5;50;" + CR);
            EXPECT_EQ(j.sent(), "5;1;1;" + CR + "5;1;7;1;" + CR + "5;1;7;1;" + CR);
        } else {
            EXPECT_EQ(j.wire(), "1;5;1;" + CR + "1;5;11;1;" + CR + "1;5;12;1;" + CR + "1;5;12;1;" + CR + "1;5;12;1;" + CR
                                    + "1;5;50;" + CR);
            EXPECT_EQ(j.sent(), "5;1;1;" + CR + "5;1;11;1;2;" + CR + "5;1;12;1;1;" + R1 + CR + "5;1;12;1;1;" + R2 + CR
                                    + "5;1;12;1;2;" + CR);
            EXPECT_EQ(j.file("coleta.txt"), R1 + "\r\n" + R2 + "\r\n");
        }
    }
}

TEST_F(Tables, CollectionsInEveryLayout)
{
    const std::string earlier = "old one\r\nold two\n";
    Job append{"append", {"--punch", R1, "--punch", R2, "--punch", "5;27/12/05;12:00;1;E;Z;0;44;"},
               {"/rdd", "1", "5", "coleta.txt", "/c", "/ns"}};
    append.files["coleta.txt"] = earlier;
    jobs.push_back(std::move(append));
    jobs.push_back({"date", {"--punch", R1, "--punch", R2}, {"/rid", "1", "5", "26/12/05", "porData.txt", "/ap", "/ns"}});
    Job card{"card", {"--punch", R1, "--punch", R2, "--punch", "1234;27/12/05;12:00;1;E;Z;0;44;"},
             {"/ric", "1", "5", "1234", "porCartao.txt", "/bp", "/ns"}, true};
    card.files["config5.ini"] = "[configuracoes]\r\nEmpresa=7\r\n";
    jobs.push_back(std::move(card));
    jobs.push_back({"all", {"--punch", R1, "--punch", R2}, {"/rtd", "1", "5", "tudo.txt", "/si", "/ns"}});
    jobs.push_back({"os", {"--punch", R1}, {"/rtd", "1", "5", "os.txt", "/os", "/ns"}});
    jobs.push_back({"none", {}, {"/rdd", "1", "5", "nada.txt", "/ns"}, true});
    Job dropped{"dropped", {"--punches", "50", "--drop-after", "10"}, {"/rdd", "1", "5", "coleta.txt", "/c", "/ns"}};
    dropped.files["coleta.txt"] = earlier;
    jobs.push_back(std::move(dropped));
    Job bad{"bad", {"--punch", R1, "--punch", "9;xx/12/05;08:30;1;E;X;"}, {"/rtd", "1", "5", "coleta.txt", "/si", "/ns"}};
    bad.files["coleta.txt"] = earlier;
    jobs.push_back(std::move(bad));
    runAll(jobs, 8);

    auto *j = find(jobs, "append");
    EXPECT_EQ(j->file("coleta.txt"), R1 + "\r\n" + R2 + "\r\n5;27/12/05;12:00;1;E;Z;0;44;\r\n" + earlier);
    EXPECT_EQ(j->info(), "OK\r\n");
    j = find(jobs, "date");
    EXPECT_EQ(j->wire().substr(7, 19), "1;5;11;2;26/12/05;\r");
    EXPECT_EQ(j->file("porData.txt"), "77 26/12/05 17:00 02 S Y 04 0000000000000043 \r\n");
    j = find(jobs, "card");
    EXPECT_NE(j->wire().find("1;5;11;3;0000000000001234;\r"), std::string::npos);
    EXPECT_EQ(j->file("porCartao.txt"), "0000508302512050000000012340007\r\n0000512002712050000000012340007\r\n");
    j = find(jobs, "all");
    EXPECT_EQ(j->file("tudo.txt"), "0,0000001234,20051225,08.30,01,0 X\r\n0,0000000077,20051226,17.00,02,0 Y\r\n");
    j = find(jobs, "os");
    EXPECT_EQ(j->file("os.txt"), "1234;25/;12/05;08:30;1;E;X;3;42;\r\n");
    EXPECT_EQ(j->info(), "OK\r\n");
    j = find(jobs, "none");
    EXPECT_EQ(j->wire(), "1;5;1;" + CR + "1;5;11;1;" + CR + "1;5;50;" + CR);
    EXPECT_FALSE(j->exists("nada.txt"));
    EXPECT_EQ(j->info(), "OK\r\n");
    // A link lost part way, a record that does not convert: the earlier file
    // stays exactly as it was.
    for (const char *name : {"dropped", "bad"}) {
        j = find(jobs, name);
        EXPECT_EQ(j->status, 1);
        EXPECT_EQ(j->info(), "ERRO\r\n") << name;
        EXPECT_EQ(j->file("coleta.txt"), earlier) << name;
    }
    // The new records handed out before the link dropped are in the rescue
    // file: one per request after the count, all but the request that was cut.
    j = find(jobs, "dropped");
    std::string rescued = j->file("resgate_coleta.txt");
    EXPECT_GE(std::count(rescued.begin(), rescued.end(), '\n'), 7) << rescued;
    EXPECT_NE(j->line().find("registros coletados foram guardados em"), std::string::npos) << j->line();
}

TEST_F(Tables, TablesBothWays)
{
    Job si{"si", {}, {"/etc", "1", "5", "cartoes.txt", "/si", "/ns"}};
    si.files["cartoes.txt"] = "  20;63;1;\r\n10;5;X;\r\n";
    jobs.push_back(std::move(si));
    Job full{"full", {"--card-capacity", "2"}, {"/etc", "1", "5", "c.txt", "/ns"}, true};
    full.files["c.txt"] = genCard("1") + "\r\n" + genCard("2") + "\r\n" + genCard("3") + "\r\n" + genCard("4") + "\r\n";
    jobs.push_back(std::move(full));
    Job sched{"schedules", {}, {"/etj", "1", "5", "j.txt", "/si", "/ns"}};
    sched.files["j.txt"] = "07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;24:00;24:00;24:00;24:00\r\n;\r\n"
                           "07:00;08:00;12:00;12:10;13:55;14:05;18:00;18:05;24:00;24:00;24:00;24:00\r\n";
    jobs.push_back(std::move(sched));
    Job msgs{"messages", {}, {"/etm", "1", "5", "m.txt", "/ns"}};
    msgs.files["m.txt"] = "1;1000000000000001-2000000000000001;\r\n";
    jobs.push_back(std::move(msgs));
    Job bells{"bells", {}, {"/ett", "1", "5", "t.txt", "/si", "/ns"}};
    bells.files["t.txt"] = "08:00;N;S;N;S;N;N;N;3;\r\n";
    jobs.push_back(std::move(bells));
    for (const char *sw : {"/rtc", "/rtj", "/rtm", "/rtt"})
        jobs.push_back({sw, {"--tables", "2"}, {sw, "1", "5", "recebida.txt", "/ns"}, std::string(sw) == "/rtt"});
    runAll(jobs, 9);

    auto *j = find(jobs, "si");
    EXPECT_EQ(j->info(), "OK\r\n");
    EXPECT_NE(j->wire().find("1;5;7;1;0000000000000010;0;0;0;0;0;0;0;0;0;0;0;5;1/1/5;0;"), std::string::npos);
    EXPECT_NE(j->wire().find("1;5;7;2;0000000000000020;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;"), std::string::npos);
    j = find(jobs, "full");
    EXPECT_EQ(j->info(), "ERRO\r\n");
    EXPECT_EQ(j->wire().find("1;5;7;4;"), std::string::npos);   // nothing after the overflow
    EXPECT_NE(j->wire().find("1;5;7;3;"), std::string::npos);
    j = find(jobs, "schedules");
    EXPECT_NE(j->wire().find("1;5;8;2;1;07:00;08:00;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;99:99;\r"),
              std::string::npos);
    j = find(jobs, "messages");
    EXPECT_NE(j->wire().find("1;5;9;1;1000000000000001-2000000000000001;\r"), std::string::npos);
    j = find(jobs, "bells");
    EXPECT_NE(j->wire().find("1;5;10;1;2;08:00;3;1;1;\r1;5;10;2;4;08:00;3;1;1;\r1;5;50;\r"), std::string::npos);
    for (const char *name : {"schedules", "messages", "bells"})
        EXPECT_EQ(find(jobs, name)->info(), "OK\r\n") << name;

    const std::map<std::string, std::string> received = {
        {"/rtc", "1;0000000000001001;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;\r\n"
                 "2;0000000000001002;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;1;\r\n"},
        {"/rtj", "1;1;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;99:99;\r\n"
                 "1;2;07:55;08:05;12:00;12:10;13:55;14:05;18:00;18:05;99:99;99:99;99:99;99:99;\r\n"},
        {"/rtm", "1;1000000000000001-2000000000000001;\r\n2;1000000000000002-2000000000000002;\r\n"},
        {"/rtt", "1;1;08:00;5;15;2;\r\n2;2;09:00;5;15;2;\r\n"},
    };
    for (const auto &[sw, content] : received) {
        j = find(jobs, sw);
        EXPECT_EQ(j->info(), "OK\r\n") << sw;
        EXPECT_EQ(j->file("recebida.txt"), content) << sw;
    }
}

TEST_F(Tables, ParametersAndFunctions)
{
    Job same{"same", {}, {"/etp", "1", "5", "p.txt", "/ns"}};
    same.files["p.txt"] = vantacomm::fixtures::parameterLine("262144;10000;100;100;100;") + "\r\n";
    jobs.push_back(std::move(same));
    Job other{"realloc", {"--format-records", "3", "--format-step-ms", "10"}, {"/etp", "1", "5", "p.txt", "/ns"}, true};
    other.files["p.txt"] = vantacomm::fixtures::parameterLine("262144;20000;100;100;100;") + "\r\n";
    jobs.push_back(std::move(other));
    Job ini{"ini", {}, {"/etp", "1", "5", "p.ini", "/ns"}};
    ini.files["p.ini"] = "[Identifica\xE7\xE3o]\r\n1- N\xFAmero do Coletor=5\r\n2- N\xFAmero do Computador=1\r\n";
    jobs.push_back(std::move(ini));
    jobs.push_back({"line", {}, {"/rtp", "1", "5", "recebido.txt", "/ns"}});
    jobs.push_back({"rini", {}, {"/rtp", "1", "5", "recebido.ini", "/ns"}, true});
    Job fun{"functions", {}, {"/etf", "1", "5", "tabfun5.ini", "/ns"}};
    fun.files["tabfun5.ini"] = "[funcoes]\r\n1=Almoco\r\n";
    jobs.push_back(std::move(fun));
    // On a serial line a dropped link is a collector that falls silent.
    Job silent{"silent", {"--punches", "20", "--drop-after", "6"}, {"/rdd", "1", "5", "coleta.txt", "/c", "/ns"}, true};
    silent.files["coleta.txt"] = "earlier\r\n";
    jobs.push_back(std::move(silent));
    runAll(jobs, 7);

    auto *s = find(jobs, "silent");
    EXPECT_EQ(s->info(), "ERRO\r\n");
    EXPECT_EQ(s->file("coleta.txt"), "earlier\r\n");
    for (auto &j : jobs)
        if (j.name != "silent")
            EXPECT_EQ(j.info(), "OK\r\n") << j.name;
    auto *j = find(jobs, "same");
    EXPECT_EQ(j->wire(), "1;5;1;\r1;5;3;1;\r1;5;3;2;" + vantacomm::fixtures::parameterLine("262144;10000;100;100;100;") + "\r1;5;50;\r");
    j = find(jobs, "realloc");
    EXPECT_EQ(j->wire(), "1;5;1;\r1;5;3;1;\r1;5;3;2;" + vantacomm::fixtures::parameterLine("262144;20000;100;100;100;")
                             + "\r1;5;49;\r1;5;50;\r");
    j = find(jobs, "ini");
    EXPECT_EQ(j->wire(), "1;5;1;\r1;5;0;8;13;5;\r1;5;0;8;14;1;\r1;5;50;\r");
    j = find(jobs, "line");
    EXPECT_EQ(j->file("recebido.txt").substr(0, 15), "5;1;20;1;9600;0");
    auto rini = suite::IniDocument::parse(find(jobs, "rini")->file("recebido.ini"));
    EXPECT_EQ(rini.value("Identifica\xE7\xE3o", "3- Modelo do Coletor"), "4");
    EXPECT_EQ(rini.value("Interface Ethernet", "7- Porta TCP do coletor"), "2051");
    EXPECT_EQ(rini.value("Tabelas", "13- Total cart\xF5\x65s"), "10000");
    EXPECT_EQ(rini.keys("Leitor 3").size(), 17u);
    j = find(jobs, "functions");
    EXPECT_NE(j->wire().find("1;5;17;1;Almoco" + std::string(26, ' ') + ";"), std::string::npos);
}

// ---------------------------------------------------------------- no punch lost

TEST_F(Vantacomm, NothingIsAskedOfTheCollectorForAFolderThatCannotBeWritten)
{
    // Tests may run with every permission, so the folder is made unwritable
    // the way no permission overcomes: it is gone, or a file stands in its
    // place.
    Collector sim(folder, {"--tcp", "0", "--collector", "5", "--punches", "20", "--tables", "3"});
    auto o = run({"/eth", "127.0.0.1", sim.port, "/rdd", "1", "5", folder + "/Coletas/x.txt", "/c", "/ns"});
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(file("info.txt"), "ERRO\r\n");
    EXPECT_EQ(outcomeLine(o.output), "ERRO: Não é possível gravar arquivos na pasta \"" + folder
                                         + "/Coletas\": Arquivo ou pasta não encontrado. A coleta não foi feita; os "
                                           "registros continuam no coletor.");
    std::FILE *f = std::fopen((folder + "/Tabelas").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    o = run({"/eth", "127.0.0.1", sim.port, "/rtc", "1", "5", folder + "/Tabelas/tabcar5.txt", "/ns"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(outcomeLine(o.output).find("\"" + folder + "/Tabelas\": Uma parte do caminho não é uma pasta."),
              std::string::npos)
        << o.output;
    EXPECT_EQ(sim.wire(), "");   // not even an attention request
    // Then into a folder that is there: all twenty are still new.
    o = run({"/eth", "127.0.0.1", sim.port, "/rdd", "1", "5", "coleta.txt", "/ns"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(suitetest::readAll(folder + "/coleta.txt").size() > 0, true);
    EXPECT_NE(outcomeLine(o.output).find(" 20 registros em "), std::string::npos) << o.output;
}

TEST_F(Tables, RecordsStayNewUntilTheyAreWrittenAndARescueKeepsALateFailure)
{
    // One simulator for three runs in a row: into a folder that does not
    // exist, into a name a folder has taken, then into a good file.
    std::string dir = makeProgramFolder(SUITE_BIN_DIR, {"vantacomm"});
    Collector sim(dir, {"--tcp", "0", "--collector", "5", "--punch", R1, "--punch", R2});
    std::filesystem::create_directories(dir + "/taken.txt");
    auto runOne = [&](const std::string &target) {
        Child c = spawn({dir + "/vantacomm", "/eth", "127.0.0.1", sim.port, "/rdd", "1", "5", target, "/ns"}, kNoDisplay,
                        "/");
        Outcome o;
        o.output = drain(c, 30s);
        o.status = waitExit(c, 2s);
        return o;
    };
    Outcome o = runOne(dir + "/Coletas/1312260009011m.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(readAll(dir + "/info.txt"), "ERRO\r\n");

    o = runOne(dir + "/taken.txt");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(readAll(dir + "/resgate_taken.txt"), R1 + "\r\n" + R2 + "\r\n");
    EXPECT_NE(outcomeLine(o.output).find("Os 2 registros coletados foram guardados em \"" + dir + "/resgate_taken.txt\"."),
              std::string::npos)
        << o.output;

    // The first run took nothing from the collector; the second took both
    // records, which the rescue file holds; nothing is new any more.
    o = runOne(dir + "/coleta.txt");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(outcomeLine(o.output),
              "OK: Todos os dados disponíveis na memória do coletor já foram coletados pelo menos uma vez.");
    EXPECT_EQ(sim.wire().substr(0, 27), "1;5;1;\r1;5;11;1;\r1;5;12;1;\r");   // the first run sent nothing
    removeTree(dir);
}

TEST_F(Vantacomm, ExitStatusAndOutcomeLineInSilentMode)
{
    Collector sim(folder, {"--tcp", "0", "--collector", "5", "--punches", "3"});
    auto o = run({"/eth", "127.0.0.1", sim.port, "/rdd", "1", "5", "c.txt", "/ns"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(outcomeLine(o.output), "OK: Todos os dados disponíveis na memória do coletor foram coletados. 3 registros em \""
                                         + folder + "/c.txt\".");
    o = run({"/eth", "127.0.0.1", sim.port, "/rdd", "1", "6", "c.txt", "/ns"});   // nobody answers to 6
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(outcomeLine(o.output), "ERRO: O coletor não respondeu ao chamado.");
    o = run({"/eth", "127.0.0.1", sim.port, "/rdx", "1", "5", "c.txt", "/ns"});
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(outcomeLine(o.output), "ERRO: Operação desconhecida: \"/rdx\"");
    EXPECT_EQ(file("info.txt"), "ERRO\r\n");
}
