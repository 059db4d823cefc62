// Pictures of the main window (connected to the simulator, and in master
// mode), the database manager, the packet
// trace and the serial dialog, for the documentation:
// corvex_screenshots <output folder>. Run it under a real (or virtual)
// display so that the fonts and style are the ones people see.
#include "mainwindow.h"
#include "messagewindow.h"
#include "packettracewindow.h"
#include "process.h"
#include "serialcommdialog.h"

#include "corvex/settings.h"
#include "suite/fileio.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>

using namespace std::chrono_literals;

namespace {

bool save(QWidget &w, const QString &path)
{
    QApplication::processEvents();
    const bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

void waitFor(const std::function<bool()> &done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: corvex_screenshots <output folder>\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("dosdevices");
    const std::string folder = dir.path().toStdString();
    suite::writeFileAtomic(folder + "/Corvex.ini", corvex::writeSettings("", {4, 1, 57600, corvex::Protocol::General}));
    suitetest::Child sim = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vexasim", "--link", folder + "/dosdevices/com1",
                                             "--model", "Vexa01-HV", "--baud", "57600", "--firmware", "1.55",
                                             "--users", "12", "--seed-users", "12"});
    if (!suitetest::readLineStartingWith(sim, "pty ", 10s)) {
        std::fprintf(stderr, "corvex_screenshots: the simulator did not start\n");
        return 1;
    }
    int failures = 0;
    {
        MainWindow window(dir.path());
        window.show();
        if (!save(window, out + "/disconnected.png"))
            ++failures;
        window.findChild<QAction *>("actPacketTrace")->trigger();
        window.controller().session().connectClicked(window.controller().now());
        window.controller().afterEvent();
        waitFor([&] { return window.findChild<QLabel *>("lblFirmwareVersion")->text().endsWith("1.55")
                             && window.traceWindow()->rowCount() >= 8; });
        window.messageWindow()->hide();
        if (!save(window, out + "/connected.png") || !save(*window.traceWindow(), out + "/packet-trace.png"))
            ++failures;
        auto *master = window.findChild<QPushButton *>("btnEnterMaster");
        master->click();
        waitFor([&] { return master->text() == "LEAVE MASTER"; });
        if (!save(window, out + "/master-mode.png"))
            ++failures;
        window.findChild<QAction *>("actDatabaseManager")->trigger();
        QWidget *db = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "CDBManagerDlg")
                db = w;
        if (db) {
            db->findChild<QPushButton *>("btnGetFingerprintList")->click();
            auto *list = db->findChild<QTreeWidget *>("lstDevice");
            waitFor([&] { return list->topLevelItemCount() == 12; });
            window.messageWindow()->hide();
            if (!save(*db, out + "/db-manager.png"))
                ++failures;
            db->close();
        } else {
            ++failures;
        }
        SerialCommDialog dialog(&window, 1, 57600, [](int) {}, [](int) {});
        dialog.show();
        if (!save(dialog, out + "/serial-communication.png"))
            ++failures;
    }
    suitetest::stop(sim);
    return failures ? 1 : 0;
}
