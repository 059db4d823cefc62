#include "process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace suitetest {

Child spawn(const std::vector<std::string> &argv, const std::map<std::string, std::string> &env,
            const std::string &cwd)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    Child c;
    c.started = Clock::now();
    c.pid = ::fork();
    if (c.pid == 0) {
        ::dup2(fds[1], 1);
        ::dup2(fds[1], 2);
        ::close(fds[0]);
        ::close(fds[1]);
        for (const auto &[k, v] : env) {
            if (v.empty())
                ::unsetenv(k.c_str());
            else
                ::setenv(k.c_str(), v.c_str(), 1);
        }
        if (!cwd.empty() && ::chdir(cwd.c_str()) != 0)
            ::_exit(126);
        std::vector<char *> args;
        for (const auto &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    c.out = fds[0];
    return c;
}

std::optional<std::string> readLineStartingWith(Child &child, const std::string &prefix,
                                                std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    std::string buffer;
    while (Clock::now() < deadline) {
        auto nl = buffer.find('\n');
        while (nl != std::string::npos) {
            std::string line = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            if (line.rfind(prefix, 0) == 0)
                return line.substr(prefix.size());
            nl = buffer.find('\n');
        }
        pollfd p{child.out, POLLIN, 0};
        int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        char c;
        // One byte at a time: nothing after the line is taken from the pipe.
        ssize_t n = ::read(child.out, &c, 1);
        if (n <= 0)
            return std::nullopt;
        buffer.push_back(c);
    }
    return std::nullopt;
}

std::optional<int> waitExit(Child &child, std::chrono::milliseconds timeout)
{
    auto deadline = Clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t r = ::waitpid(child.pid, &status, WNOHANG);
        if (r == child.pid) {
            child.pid = -1;
            if (child.out >= 0)
                ::close(child.out);
            child.out = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() >= deadline) {
            stop(child);
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void stop(Child &child)
{
    if (child.pid > 0) {
        ::kill(child.pid, SIGTERM);
        int status;
        for (int i = 0; i < 200 && ::waitpid(child.pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::kill(child.pid, SIGKILL);
        ::waitpid(child.pid, &status, 0);
        child.pid = -1;
    }
    if (child.out >= 0)
        ::close(child.out);
    child.out = -1;
}

std::string makeProgramFolder(const std::string &binDir, const std::vector<std::string> &programs)
{
    std::string tmpl = (fs::temp_directory_path() / "vanta-XXXXXX").string();
    std::string dir = ::mkdtemp(tmpl.data());
    for (const auto &p : programs) {
        fs::path from = fs::path(binDir) / p, to = fs::path(dir) / p;
        std::error_code ec;
        fs::create_hard_link(from, to, ec);
        if (ec)
            fs::copy_file(from, to, ec);
    }
    return dir;
}

std::string readAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> commandLineOf(long pid)
{
    // Each argument, an empty one too, ends with a NUL.
    const std::string all = readAll("/proc/" + std::to_string(pid) + "/cmdline");
    std::vector<std::string> args;
    std::size_t start = 0;
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i] == '\0') {
            args.push_back(all.substr(start, i - start));
            start = i + 1;
        }
    return args;
}

bool exists(long pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

void removeTree(const std::string &path)
{
    std::error_code ec;
    fs::remove_all(path, ec);
}

} // namespace suitetest
