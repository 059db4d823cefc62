// Throughput of a firmware upload and of a full record download against the
// simulator on a pseudo-terminal paced at 115200 bps, each step waiting for
// the reply to the one before, as a share of what the wire allows for the
// bytes exchanged (ten bit times a byte): per firmware block 3105 bytes out
// and a 25-byte acknowledgement back; per record a 25-byte request and an
// 873-byte reply.
#include "controller.h"
#include "process.h"

#include "corvex/operations/firmware.h"
#include "corvex/operations/records.h"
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

// Seconds for a full download of `users` one-finger records from a Vexa01-HV
// (negative: failed).
double download(int users)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("dosdevices");
    const std::string folder = dir.path().toStdString();
    suite::writeFileAtomic(folder + "/Corvex.ini", writeSettings("", {4, 1, kBaud, Protocol::General}));
    suitetest::Child sim = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vexasim", "--link",
                                             folder + "/dosdevices/com1", "--baud", std::to_string(kBaud), "--pace",
                                             "--model", "Vexa01-HV", "--firmware", "1.55", "--seed-users",
                                             std::to_string(users)});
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
            QEventLoop settle;
            QTimer::singleShot(300, &settle, &QEventLoop::quit);
            settle.exec();
            const RecordsFamily *records = controller.session().family<RecordsFamily>();
            QEventLoop loop;
            QObject::connect(&controller, &Controller::changed, &loop, [&] {
                if (records->downloads() > 0 || !records->busy())
                    loop.quit();
            });
            QTimer::singleShot(120000, &loop, &QEventLoop::quit);
            QElapsedTimer clock;
            clock.start();
            controller.session().act<RecordsFamily>(controller.now(),
                                                    [&](RecordsFamily &r, Context &c) { r.downloadAll(c, 2); });
            controller.afterEvent();
            loop.exec();
            if (records->downloads() > 0 && records->files().size() == static_cast<std::size_t>(users))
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

    // Records: the count request and reply, then per record a 25-byte
    // request and the 844-byte record in a 873-byte reply.
    const int users = 100;
    const double recordWire = ((25.0 + 29 + 4) + users * (25.0 + 25 + 844 + 4)) * 10 / kBaud;
    double bestDownload = -1;
    for (int i = 0; i < 2; ++i) {
        const double t = download(users);
        if (t > 0 && (bestDownload < 0 || t < bestDownload))
            bestDownload = t;
    }
    if (bestDownload < 0) {
        std::printf("record download: failed\n");
        return 1;
    }
    std::printf("record download: %d records of 844 bytes at %d bps in %.2f s; the wire needs %.2f s: %.1f %% of "
                "the line rate (best of 2)\n",
                users, kBaud, bestDownload, recordWire, 100.0 * recordWire / bestDownload);
    return 0;
}
