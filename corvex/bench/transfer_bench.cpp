// Throughput of a firmware upload against the simulator on a pseudo-terminal
// paced at 115200 bps: blocks of 3072 bytes, each acknowledged before the
// next goes, as a share of what the wire allows for the bytes exchanged
// (3105 bytes out and a 25-byte acknowledgement back per block, ten bit
// times a byte).
#include "controller.h"
#include "process.h"

#include "corvex/operations/firmware.h"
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

constexpr int kBaud = 115200;

bool waitFor(Controller &controller, const QString &wanted, int ms)
{
    QEventLoop loop;
    bool seen = false;
    auto c = QObject::connect(&controller, &Controller::messageShown, &loop, [&](MessageKind, const QString &text) {
        seen = text == wanted;
        loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(c);
    return seen;
}

// Seconds for an upload of `blocks` full blocks (negative: failed).
double upload(int blocks)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("dosdevices");
    const std::string folder = dir.path().toStdString();
    suite::writeFileAtomic(folder + "/Corvex.ini", writeSettings("", {3, 1, kBaud, Protocol::General}));
    suitetest::Child sim = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vexasim", "--link",
                                             folder + "/dosdevices/com1", "--baud", std::to_string(kBaud), "--pace"});
    if (!suitetest::readLineStartingWith(sim, "pty ", 10s)) {
        suitetest::stop(sim);
        return -1;
    }
    double seconds = -1;
    {
        Controller controller(dir.path());
        controller.session().connectClicked(controller.now());
        controller.afterEvent();
        if (waitFor(controller, "Connection succeeded.", 10000)) {
            // Let the questions after a connect settle.
            QEventLoop settle;
            QTimer::singleShot(300, &settle, &QEventLoop::quit);
            settle.exec();
            std::string image(static_cast<std::size_t>(blocks) * kFirmwareBlockSize, '\0');
            for (std::size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<char>(i * 13);
            QElapsedTimer clock;
            clock.start();
            controller.session().act<FirmwareFamily>(controller.now(),
                                                     [&](FirmwareFamily &f, Context &c) { f.start(c, image); });
            controller.afterEvent();
            if (waitFor(controller, FirmwareFamily::kComplete, 60000))
                seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        }
    }
    suitetest::stop(sim);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int blocks = 32;
    const double wire = blocks * (25.0 + 4 + 3076 + 25) * 10 / kBaud;
    double best = -1;
    for (int i = 0; i < 2; ++i) {
        const double t = upload(blocks);
        if (t > 0 && (best < 0 || t < best))
            best = t;
    }
    if (best < 0) {
        std::printf("firmware upload: failed\n");
        return 1;
    }
    std::printf("firmware upload: %d blocks (%d bytes) at %d bps in %.2f s; the wire needs %.2f s: %.1f %% of the "
                "line rate (best of 2)\n",
                blocks, blocks * 3072, kBaud, best, wire, 100.0 * wire / best);
    return 0;
}
