// The real program against the collector simulator, over TCP on loopback and
// over a pseudo-terminal linked as a COM port. With "/ns" it runs with no
// display at all.
#include "process.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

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
        std::vector<std::string> argv = {std::string(SUITE_BIN_DIR) + "/vantasim", "--record", record};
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

    Child child;
    std::string record, port, ptyPath;
};

struct Outcome {
    std::optional<int> status;
    double seconds = 0;
    std::string output;
};

class Vantacomm : public ::testing::Test {
protected:
    void SetUp() override { folder = makeProgramFolder(SUITE_BIN_DIR, {"vantacomm"}); }
    void TearDown() override { removeTree(folder); }

    Outcome run(std::vector<std::string> args, std::chrono::milliseconds limit = 20s)
    {
        args.insert(args.begin(), folder + "/vantacomm");
        Child c = spawn(args, kNoDisplay, "/");
        Outcome o;
        o.status = waitExit(c, limit);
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
    EXPECT_EQ(sim.wire(), "1;5;1;\r1;5;2;\r1;5;50;\r");
    EXPECT_EQ(file("verfir.txt"), "VQ II 3.07\r\n");
    EXPECT_EQ(file("info.txt"), "OK\r\n");
    // 100 ms to open, the dialogue, 2000 ms to the end; never waiting longer.
    EXPECT_GT(o.seconds, 2.0);
    EXPECT_LT(o.seconds, 6.0);
}

TEST_F(Vantacomm, DateAndTimeOverPseudoTerminal)
{
    std::filesystem::create_directories(folder + "/dosdevices");
    Collector sim(folder, {"--no-tcp", "--link", folder + "/dosdevices/com3", "--collector", "5", "--clock",
                           "03/02/26 09:05:07"});
    ASSERT_FALSE(sim.ptyPath.empty());
    auto o = run({"/com", "3", "9600", "/rdh", "1", "5", "dathor.txt", "/ns"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(sim.wire(), "1;5;1;\r1;5;15;\r1;5;50;\r");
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
        ASSERT_EQ(o.status, 0) << how;
        EXPECT_EQ(file("info.txt"), "ERRO\r\n") << how;
        EXPECT_FALSE(std::filesystem::exists(folder + "/verfir.txt"));
        EXPECT_GT(o.seconds, 7.0) << how;  // 5 s for the reply, 2 s to the end
        EXPECT_LT(o.seconds, 11.0) << how;
    }
}

TEST_F(Vantacomm, NothingListeningEndsAtOnceWithErro)
{
    auto o = run({"/eth", "127.0.0.1", "1", "/rvf", "1", "5", "verfir.txt", "/ns"});
    ASSERT_EQ(o.status, 0);
    EXPECT_EQ(file("info.txt"), "ERRO\r\n");
    EXPECT_LT(o.seconds, 1.5);
}
