// Two figures of the table and collection work:
//  1. preparing a 30,000-record card file for sending (read, sort by card
//     number, rebuild), beside a stable exchange sort of the same lines;
//  2. the records per second of a 10,000-record "/rtd" collection by the real
//     program over loopback TCP from the simulator's collector answering at
//     once, beside a bare socket ping-pong of the same line sizes, which is
//     what this machine's loopback allows at most.
#include "collector.h"
#include "process.h"
#include "suite/fileio.h"
#include "suite/text.h"
#include "vantacomm/tablefiles.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

using namespace suitetest;

namespace {

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// ---------------------------------------------------------------- cards

std::string cardFile(int records)
{
    std::mt19937_64 rng(7);
    std::string out;
    for (int i = 0; i < records; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%016llu", static_cast<unsigned long long>(rng() % 10000000000000000ull));
        out += std::string(number) + (i % 3 ? ";0;1;" : ";0;0;") + "0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;\r\n";
    }
    return out;
}

// The exchange sort the program once used: adjacent records swapped while
// out of order, pass after pass (stable). Keys are read once here, which
// only flatters it.
void exchangeSort(std::vector<std::string> &lines)
{
    std::vector<std::int64_t> keys;
    keys.reserve(lines.size());
    for (const auto &l : lines)
        keys.push_back(suite::parseInt(std::string_view(l).substr(0, l.find(';'))).value_or(0));
    for (std::size_t pass = 0; pass + 1 < lines.size(); ++pass) {
        bool swapped = false;
        for (std::size_t j = 0; j + 1 < lines.size() - pass; ++j)
            if (keys[j] > keys[j + 1]) {
                std::swap(keys[j], keys[j + 1]);
                std::swap(lines[j], lines[j + 1]);
                swapped = true;
            }
        if (!swapped)
            break;
    }
}

void cards(const std::string &folder)
{
    const int n = 30000;
    std::string path = folder + "/tabcar1.txt";
    suite::writeFileAtomic(path, cardFile(n));
    double best = 1e9;
    std::size_t prepared = 0;
    for (int round = 0; round < 5; ++round) {
        auto t = Clock::now();
        auto bytes = suite::readFile(path);
        auto out = vantacomm::tables::prepareCards(suite::splitLines(*bytes), {}, "03/02/26");
        best = std::min(best, msSince(t));
        prepared = out.lines.size();
    }
    auto lines = suite::splitLines(*suite::readFile(path));
    auto t = Clock::now();
    exchangeSort(lines);
    double exchange = msSince(t);
    std::printf("card file of %d records, ready to send (read, sort, rebuild): %8.1f ms  (%zu records; goal < 50 ms: %s)\n",
                n, best, prepared, best < 50 ? "met" : "NOT met");
    std::printf("the same lines through the exchange sort alone:               %8.1f ms\n", exchange);
}

// ---------------------------------------------------------------- sockets

int listener(std::string *port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(s, 4);
    socklen_t len = sizeof addr;
    ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len);
    *port = std::to_string(ntohs(addr.sin_port));
    return s;
}

void noDelay(int s)
{
    int one = 1;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void writeAll(int s, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t n = ::write(s, bytes.data(), bytes.size());
        if (n <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
}

// Reads up to and including the next CR.
bool readLine(int s, std::string &buffer, std::string &line)
{
    for (;;) {
        auto cr = buffer.find('\r');
        if (cr != std::string::npos) {
            line = buffer.substr(0, cr + 1);
            buffer.erase(0, cr + 1);
            return true;
        }
        char buf[4096];
        ssize_t n = ::read(s, buf, sizeof buf);
        if (n <= 0)
            return false;
        buffer.append(buf, static_cast<std::size_t>(n));
    }
}

// The answering end runs in a thread of this process, or in a process of
// its own as the collector's end does in a collection.
double pingPong(int rounds, const std::string &request, const std::string &reply, bool otherProcess)
{
    std::string port;
    int server = listener(&port);
    auto serve = [server, reply] {
        int c = ::accept(server, nullptr, nullptr);
        noDelay(c);
        std::string buffer, line;
        while (readLine(c, buffer, line))
            writeAll(c, reply);
        ::close(c);
    };
    std::thread peer;
    pid_t child = -1;
    if (otherProcess) {
        child = ::fork();
        if (child == 0) {
            serve();
            ::_exit(0);
        }
    } else {
        peer = std::thread(serve);
    }
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(std::stoi(port)));
    ::connect(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    noDelay(s);
    std::string buffer, line;
    auto t = Clock::now();
    for (int i = 0; i < rounds; ++i) {
        writeAll(s, request);
        readLine(s, buffer, line);
    }
    double seconds = msSince(t) / 1000;
    ::close(s);
    if (peer.joinable())
        peer.join();
    if (child > 0)
        ::waitpid(child, nullptr, 0);
    ::close(server);
    return rounds / seconds;
}

// ---------------------------------------------------------------- collection

struct Collection {
    double rate = 0;
    std::size_t lines = 0;
    std::string info;
};

Collection collect(const std::string &folder, int records)
{
    std::string port;
    int server = listener(&port);
    collectorsim::CollectorData data;
    data.collectorNumber = "5";
    data.setDefaults();
    data.generatePunches(records);
    collectorsim::Collector device(data, {});

    Child c = spawn({folder + "/vantacomm", "/eth", "127.0.0.1", port, "/rtd", "1", "5", "tudo.txt", "/ns"},
                    {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
    int conn = ::accept(server, nullptr, nullptr);
    noDelay(conn);
    // Blocking reads with a deadline, the same loop as the ping-pong's end.
    timeval limit{20, 0};
    ::setsockopt(conn, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Clock::time_point first{}, closing{};
    bool started = false, closed = false;
    char buf[4096];
    while (!closed) {
        ssize_t n = ::read(conn, buf, sizeof buf);
        if (n <= 0)
            break;
        std::string_view bytes(buf, static_cast<std::size_t>(n));
        if (!started && bytes.find(";11;4;") != std::string_view::npos) {
            first = Clock::now();
            started = true;
        }
        if (bytes.find(";50;") != std::string_view::npos) {
            closing = Clock::now();
            closed = true;
        }
        for (const auto &e : device.receive(bytes))
            writeAll(conn, e.bytes);
    }
    waitExit(c, std::chrono::seconds(30));
    ::close(conn);
    ::close(server);
    Collection out;
    double seconds = std::chrono::duration<double>(closing - first).count();
    out.rate = closed && started ? records / seconds : 0;
    out.lines = suite::splitLines(readAll(folder + "/tudo.txt")).size();
    out.info = readAll(folder + "/info.txt");
    while (!out.info.empty() && (out.info.back() == '\n' || out.info.back() == '\r'))
        out.info.pop_back();
    return out;
}

} // namespace

int main(int argc, char **argv)
{
    int records = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::string folder = makeProgramFolder(SUITE_BIN_DIR, {"vantacomm"});
    cards(folder);

    collectorsim::CollectorData sample;
    sample.generatePunches(1);
    std::string request = "1;5;12;4;\r";
    std::string reply = "5;1;12;4;1;" + sample.punches[0].record + "\r";
    // The machine is shared: the best of a few rounds of each, interleaved.
    int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
    double bare = 0, threads = 0;
    Collection run;
    for (int r = 0; r < rounds; ++r) {
        bare = std::max(bare, pingPong(records, request, reply, true));
        threads = std::max(threads, pingPong(records, request, reply, false));
        auto c = collect(folder, records);
        if (c.rate > run.rate)
            run = c;
    }
    removeTree(folder);

    std::printf("best of %d rounds each\n", rounds);
    std::printf("bare socket ping-pong over loopback (%zu-byte request, %zu-byte reply),\n", request.size(),
                reply.size());
    std::printf("  between two processes, as in a collection:                          %9.0f round trips/s\n", bare);
    std::printf("  between two threads of one process (no address-space switch):      %9.0f round trips/s\n", threads);
    std::printf("vantacomm /rtd of %d records from the simulator answering at once:    %9.0f records/s"
                "  (%zu lines written, info.txt %s)\n",
                records, run.rate, run.lines, run.info.c_str());
    std::printf("collection / ping-pong between processes: %.2f  (goal >= 0.50: %s); / between threads: %.2f\n",
                run.rate / bare, run.rate / bare >= 0.5 ? "met" : "NOT met", run.rate / threads);
    return 0;
}
