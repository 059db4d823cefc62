// Quorix2's "&Bio-Glean..." starts this program with the folder "Digitais"
// of Quorix2's folder. Both built programs run for real on a virtual X
// display; the menu is worked with the keyboard through xdotool.
#include "process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

bool executable(const std::string &path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// Runs a short command to its end; its output, or nothing when it failed.
std::optional<std::string> run(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
                               std::chrono::milliseconds timeout)
{
    suitetest::Child c = suitetest::spawn(argv, env);
    std::string out;
    auto deadline = suitetest::Clock::now() + timeout;
    while (suitetest::Clock::now() < deadline) {
        auto line = suitetest::readLineStartingWith(c, "", std::chrono::duration_cast<std::chrono::milliseconds>(
                                                               deadline - suitetest::Clock::now()));
        if (!line)
            break;
        out += *line + "\n";
    }
    auto status = suitetest::waitExit(c, 1s);
    if (!status || *status != 0)
        return std::nullopt;
    return out;
}

} // namespace

TEST(Quorix2BioGlean, StartsThisProgramWithTheDigitaisFolder)
{
    const std::string xvfb = "/usr/bin/Xvfb", xdotool = "/usr/bin/xdotool";
    if (!executable(xvfb) || !executable(xdotool))
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";

    const std::string folder = suitetest::makeProgramFolder(SUITE_BIN_DIR, {"quorix2", "vantabiocapture"});
    suitetest::Child x = suitetest::spawn({xvfb, "-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp"});
    std::string display;
    for (int i = 0; i < 20 && display.empty(); ++i) {
        auto line = suitetest::readLineStartingWith(x, "", 20s);
        if (!line)
            break;
        if (!line->empty() && line->find_first_not_of("0123456789") == std::string::npos)
            display = ":" + *line;
    }
    ASSERT_FALSE(display.empty()) << "the virtual display did not start";
    const std::map<std::string, std::string> env{{"DISPLAY", display}, {"QT_QPA_PLATFORM", ""}};

    suitetest::Child quorix = suitetest::spawn({folder + "/quorix2"}, env, folder);
    long started = 0;
    auto window = run({xdotool, "search", "--sync", "--onlyvisible", "--name", "^Quorix2 "}, env, 60s);
    if (window && !window->empty()) {
        const std::string id = window->substr(0, window->find('\n'));
        ASSERT_TRUE(run({xdotool, "windowfocus", "--sync", id}, env, 20s));
        // "A&plicativos" > "&Bio-Glean...".
        ASSERT_TRUE(run({xdotool, "key", "--clearmodifiers", "--delay", "300", "alt+p", "b"}, env, 20s));
        auto capture = run({xdotool, "search", "--sync", "--onlyvisible", "--name", "^Vantabiocapture 2\\.4\\.0\\.9$"},
                           env, 60s);
        ASSERT_TRUE(capture && !capture->empty()) << "the capture program's window did not appear";
        auto pid = run({xdotool, "getwindowpid", capture->substr(0, capture->find('\n'))}, env, 20s);
        ASSERT_TRUE(pid);
        started = std::stol(*pid);
        EXPECT_EQ(suitetest::commandLineOf(started), (std::vector<std::string>{folder + "/vantabiocapture", folder + "/Digitais"}));
    } else {
        ADD_FAILURE() << "Quorix2's window did not appear";
    }

    if (started > 0)
        ::kill(static_cast<pid_t>(started), SIGTERM);
    suitetest::stop(quorix);
    suitetest::stop(x);
    suitetest::removeTree(folder);
}
