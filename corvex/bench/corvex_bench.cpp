// Figures of the module link: how fast the parser takes a long stream of
// General replies (against the fastest serial line, 115200 bps = 11.5 kB/s),
// and how long CONNECT takes to "Connection succeeded." against the
// simulator on a paced pseudo-terminal.
#include "controller.h"
#include "process.h"

#include "corvex/parser.h"
#include "suite/fileio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <cstdio>

using namespace corvex;
using namespace std::chrono_literals;

namespace {

struct Count : ParserListener {
    std::size_t packets = 0, bytes = 0;
    void generalPacket(const Packet &p) override
    {
        ++packets;
        bytes += p.data.size();
    }
    void miniPacket(const MiniPacket &) override { ++packets; }
    void checksumError(ChecksumError, const Packet &, bool) override {}
};

void parseStream()
{
    // Image blocks of 3720 bytes with a status reply between them, as a
    // capture brings them, about 16 MB in all.
    std::string stream;
    Packet block;
    block.command = 99;
    block.param1 = 1;
    block.data.resize(3720);
    for (std::size_t i = 0; i < block.data.size(); ++i)
        block.data[i] = static_cast<char>(i * 7);
    Packet status;
    status.command = 98;
    status.param1 = 1;
    while (stream.size() < 16u << 20) {
        block.param2 = (block.param2 + 1) & 0xFFFF;
        stream += encode(block);
        stream += encode(status);
    }
    const int rounds = 5;
    Count count;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        PacketParser parser;
        // In reads of 2048 bytes, as a serial driver hands them over.
        for (std::size_t at = 0; at < stream.size(); at += 2048)
            parser.feed(std::string_view(stream).substr(at, 2048), count);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mb = static_cast<double>(stream.size()) * rounds / 1e6;
    std::printf("parse: %.1f MB of General replies in %.3f s = %.1f MB/s (%.0f times 115200 bps), %zu packets\n", mb,
                seconds, mb / seconds, mb / seconds * 1e6 / 11520.0, count.packets);
}

// Milliseconds from CONNECT to "Connection succeeded." (negative: failed).
double connectTime(int moduleBaud, int configuredBaud)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("dosdevices");
    const std::string folder = dir.path().toStdString();
    suite::writeFileAtomic(folder + "/Corvex.ini", writeSettings("", {3, 1, configuredBaud, Protocol::General}));
    suitetest::Child sim = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vexasim", "--link",
                                             folder + "/dosdevices/com1", "--baud", std::to_string(moduleBaud),
                                             "--pace"});
    if (!suitetest::readLineStartingWith(sim, "pty ", 10s)) {
        suitetest::stop(sim);
        return -1;
    }
    double ms = -1;
    {
        Controller controller(dir.path());
        QEventLoop loop;
        QElapsedTimer clock;
        QObject::connect(&controller, &Controller::messageShown, &loop, [&](MessageKind, const QString &text) {
            if (text == "Connection succeeded.")
                ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            if (text == "Connection succeeded." || text == "Connection is failed." || text.startsWith("Opening"))
                loop.quit();
        });
        QTimer::singleShot(15000, &loop, &QEventLoop::quit);
        clock.start();
        controller.session().connectClicked(controller.now());
        controller.afterEvent();
        loop.exec();
    }
    suitetest::stop(sim);
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    parseStream();
    for (auto [module, configured] : {std::pair{115200, 115200}, {9600, 9600}, {38400, 9600}}) {
        double best = -1;
        for (int i = 0; i < 3; ++i) {
            const double t = connectTime(module, configured);
            if (t >= 0 && (best < 0 || t < best))
                best = t;
        }
        std::printf("connect: module at %d bps, %d configured: %.1f ms to \"Connection succeeded.\" (best of 3)\n",
                    module, configured, best);
    }
    return 0;
}
