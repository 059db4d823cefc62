// Times real runs of the collector program against a collector served here
// on loopback: from the start of the process to the attention request, and
// from the start to the end of a "/rvf" run. The program's own timers (100 ms
// before opening, 2000 ms after the closing request) are most of it; what is
// left is ours.
#include "collector.h"
#include "process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <vector>

using namespace suitetest;

int main(int argc, char **argv)
{
    int runs = argc > 1 ? std::atoi(argv[1]) : 10;
    std::string folder = makeProgramFolder(SUITE_BIN_DIR, {"vantacomm"});

    int server = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(server, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    ::listen(server, 4);
    socklen_t len = sizeof addr;
    ::getsockname(server, reinterpret_cast<sockaddr *>(&addr), &len);
    std::string port = std::to_string(ntohs(addr.sin_port));

    std::vector<double> attention, dialogue, total;
    for (int i = 0; i < runs; ++i) {
        collectorsim::CollectorData data;
        data.collectorNumber = "5";
        collectorsim::Collector device(data, {});
        Child c = spawn({folder + "/vantacomm", "/eth", "127.000.000.001", port, "/rvf", "1", "5", "verfir.txt", "/ns"},
                        {{"DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
        int conn = ::accept(server, nullptr, nullptr);
        bool first = true;
        Clock::time_point firstAt, closingAt;
        char buf[512];
        for (;;) {
            pollfd p{conn, POLLIN, 0};
            if (::poll(&p, 1, 10000) <= 0)
                break;
            ssize_t n = ::read(conn, buf, sizeof buf);
            if (n <= 0)
                break;
            if (first) {
                firstAt = Clock::now();
                first = false;
            }
            std::string_view bytes(buf, static_cast<std::size_t>(n));
            if (bytes.find("50;") != std::string_view::npos)
                closingAt = Clock::now();
            for (const auto &e : device.receive(bytes))
                (void)!::write(conn, e.bytes.data(), e.bytes.size());
        }
        waitExit(c, std::chrono::seconds(20));
        auto end = Clock::now();
        ::close(conn);
        attention.push_back(std::chrono::duration<double, std::milli>(firstAt - c.started).count());
        dialogue.push_back(std::chrono::duration<double, std::milli>(closingAt - firstAt).count());
        total.push_back(std::chrono::duration<double, std::milli>(end - c.started).count());
    }
    removeTree(folder);

    auto report = [](const char *what, std::vector<double> v, double timers) {
        std::sort(v.begin(), v.end());
        double mean = std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
        std::printf("%-38s mean %8.1f ms  median %8.1f ms  min %8.1f ms  (program timers %6.0f ms, ours %6.1f ms)\n",
                    what, mean, v[v.size() / 2], v.front(), timers, mean - timers);
    };
    std::printf("vantacomm /rvf over loopback TCP, %d runs\n", runs);
    report("start -> attention request", attention, 100);
    report("attention request -> closing request", dialogue, 0);
    report("start -> process ended", total, 2100);
    return 0;
}
