// How close a capture comes to the serial line's own limit: the time from
// CAPTURE's request to "Receiving the image... Complete." against the module
// simulator, which takes each request and sends each reply at the line rate,
// as a share of the time the request and reply bytes need on the wire (ten
// bit times a byte).
#include "controller.h"
#include "process.h"

#include "corvex/operations/capture.h"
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

// Bytes on the wire for one capture of `imageBytes`: per block a 25-byte
// request and a reply of 25 + data + 4.
double wireSeconds(std::size_t imageBytes, int baud)
{
    const std::size_t blocks = (imageBytes + CaptureFamily::kBlockSize - 1) / CaptureFamily::kBlockSize;
    const std::size_t bytes = blocks * (25 + 29) + imageBytes;
    return static_cast<double>(bytes) * 10.0 / baud;
}

// Seconds for one capture (negative: it did not complete).
double captureTime(const char *model, std::uint32_t type, int baud)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("dosdevices");
    const std::string folder = dir.path().toStdString();
    suite::writeFileAtomic(folder + "/Corvex.ini", writeSettings("", {type, 1, baud, Protocol::General}));
    suitetest::Child sim = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vexasim", "--link",
                                             folder + "/dosdevices/com1", "--model", model, "--baud",
                                             std::to_string(baud), "--pace", "--capture-time", "0"});
    if (!suitetest::readLineStartingWith(sim, "pty ", 10s)) {
        suitetest::stop(sim);
        return -1;
    }
    double seconds = -1;
    {
        Controller controller(dir.path());
        Session &s = controller.session();
        QEventLoop loop;
        QElapsedTimer clock;
        bool capturing = false;
        QObject::connect(&controller, &Controller::changed, &loop, [&] {
            if (!capturing && s.view().link == LinkState::Connected && s.view().info.firmware != "Firmware Version: ???") {
                capturing = true;
                clock.start();
                s.act<CaptureFamily>(controller.now(), [](CaptureFamily &f, Context &c) { f.prepare(c); f.capture(c); });
                controller.afterEvent();
            } else if (capturing && s.view().status == "Receiving the image... Complete.") {
                seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
                loop.quit();
            }
        });
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        s.connectClicked(controller.now());
        controller.afterEvent();
        loop.exec();
    }
    suitetest::stop(sim);
    return seconds;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct Case {
        const char *model;
        std::uint32_t type;
        std::size_t bytes;
        int baud;
    };
    for (const Case c : {Case{"Vexa10-HV", 2, 72416, 115200}, Case{"Vexa2040", 52, 78000, 115200},
                         Case{"Vexa2040", 52, 78000, 57600}, Case{"Vexa10-LV", 3, 72416, 38400}}) {
        const double t = captureTime(c.model, c.type, c.baud);
        const double wire = wireSeconds(c.bytes, c.baud);
        if (t < 0)
            std::printf("capture: %s at %d bps: did not complete\n", c.model, c.baud);
        else
            std::printf("capture: %s (%zu bytes) at %d bps: %.3f s, wire time %.3f s = %.1f %% of the line's limit\n",
                        c.model, c.bytes, c.baud, t, wire, 100.0 * wire / t);
    }
    return 0;
}
