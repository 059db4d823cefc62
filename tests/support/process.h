// Starting the suite's programs from tests and benchmarks: a child process
// with its standard output on a pipe, waited for with a deadline.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace suitetest {

using Clock = std::chrono::steady_clock;

struct Child {
    int pid = -1;
    int out = -1;          // the child's standard output (and error)
    Clock::time_point started;
};

// env: variables to set ("" as a value removes the variable).
Child spawn(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env = {},
            const std::string &cwd = {});
// Reads the child's output until a line starting with `prefix` arrives;
// returns the rest of that line.
std::optional<std::string> readLineStartingWith(Child &child, const std::string &prefix,
                                                std::chrono::milliseconds timeout);
// The exit status when the child ends in time; otherwise it is killed.
std::optional<int> waitExit(Child &child, std::chrono::milliseconds timeout);
void stop(Child &child);

// A fresh program folder with a copy of the named programs from the build.
std::string makeProgramFolder(const std::string &binDir, const std::vector<std::string> &programs);
std::string readAll(const std::string &path);
void removeTree(const std::string &path);

// A process started by someone else (a launcher under test): the arguments
// it was started with, empty once it has ended; and whether it still exists.
std::vector<std::string> commandLineOf(long pid);
bool exists(long pid);

} // namespace suitetest
