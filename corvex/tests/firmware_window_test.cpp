// A firmware update from the window to the module simulator on a
// pseudo-terminal: the file arrives byte for byte, a block answered with
// ResultCode 2 goes again, CANCEL asks at the next acknowledgement and is
// refused on the last block; files that cannot be sent are refused before
// anything leaves.
#include "fakedialogs.h"
#include "firmwarewindow.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "windowsupport.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>

namespace {

std::string firmwareImage(std::size_t size)
{
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 131 + 7) % 256);
    return s;
}

int blocksOnTheWire(const std::string &received)
{
    // Each block is a 3105-byte packet with command 100 in its header.
    int count = 0;
    const std::string header = corvex::encode(corvex::build::firmwareBlock(0, 0, 1, "")).substr(0, 5);
    for (std::size_t at = received.find(header); at != std::string::npos; at = received.find(header, at + 1))
        ++count;
    return count;
}

} // namespace

class FirmwareWindowTest : public QObject {
    Q_OBJECT
private:
    void connect(MainWindow &w)
    {
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("Connection succeeded."), kConnectWait);
        QTRY_VERIFY(label(w, "lblFirmwareVersion") != "Firmware Version: ???");
    }

private slots:
    void sendsAFileByteForByteWithResendCancelAndCaution()
    {
        Folder folder;
        folder.writeSettings({3, 1, 19200, corvex::Protocol::General});
        // Paced at 19200 bps a block takes some 1.6 s on the line: time
        // enough to press CANCEL while one is on its way.
        const std::string file = firmwareImage(2 * 3072 + 1000);
        QVERIFY(suite::writeFileAtomic(folder.file("new.bin"), file));
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--baud", "19200", "--pace", "--firmware-fault", "2@1", "--firmware-out",
                                         folder.file("arrived.bin"), "--record", folder.file("received.bin")}));
        FakeDialogs dialogs;
        dialogs.file = QString::fromStdString(folder.file("new.bin"));
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        connect(w);

        action(w, "actUpgradeFirmware")->trigger();
        QCOMPARE(dialogs.requests.size(), 1);
        QCOMPARE(dialogs.requests[0].filter, QString("Binary files(*.bin)|*.bin|All files|*.*|"));
        QCOMPARE(dialogs.requests[0].defaultName, QString("*.BIN"));
        QPointer<FirmwareWindow> progress = w.firmwareWindow();
        QVERIFY(progress);
        QCOMPARE(progress->windowTitle(), QString("Upgrading..."));
        QVERIFY(progress->isVisible());
        QCOMPARE(progress->findChild<QLabel *>("lblWarning")->text(), QString("WARNING: DON'T STOP THIS PROCESS"));
        QCOMPARE(progress->findChild<QProgressBar *>("prgUpgrade")->text(), QString("33%"));
        QVERIFY(!w.centralWidget()->isEnabled());

        // CANCEL while block 0 travels: the window goes, the main window
        // is back, and the acknowledgement brings the question; No goes on.
        progress->findChild<QPushButton *>("btnCancel")->click();
        QVERIFY(!progress->isVisible());
        QVERIFY(w.centralWidget()->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(dialogs.asked.size(), 1, 10000);
        QCOMPARE(dialogs.asked[0],
                 QString("Do you really want to quit upgrade process?\nThis would cause a illegal operation."));
        QTRY_VERIFY(progress->isVisible());

        // Block 1 is answered with 2 and goes again; then the last block:
        // the caution, and CANCEL no longer stops it.
        QTRY_COMPARE_WITH_TIMEOUT(progress->findChild<QLabel *>("lblWarning")->text(),
                                  QString("CAUTION: F/W UPDATING NOW"), 15000);
        QPushButton *cancel = progress->findChild<QPushButton *>("btnCancel");
        QVERIFY(!cancel->isEnabled());
        progress->close();
        QVERIFY(progress->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("F/W upgrade is complete."), 15000);
        QTRY_VERIFY(!w.firmwareWindow());
        QVERIFY(w.centralWidget()->isEnabled());
        QCOMPARE(status(w), QString("F/W upgrade is complete."));
        QCOMPARE(dialogs.asked.size(), 1);
        QTRY_VERIFY(suite::readFile(folder.file("arrived.bin")).has_value());
        QVERIFY(*suite::readFile(folder.file("arrived.bin")) == file);
        QCOMPARE(blocksOnTheWire(suite::readFile(folder.file("received.bin")).value_or("")), 4);
    }

    void refusesFilesBeforeSendingAnything()
    {
        Folder folder;
        folder.writeSettings({3, 1, 115200, corvex::Protocol::General});
        QVERIFY(suite::writeFileAtomic(folder.file("empty.bin"), ""));
        QVERIFY(suite::writeFileAtomic(folder.file("large.bin"), firmwareImage(256 * 3072 + 1)));
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--baud", "115200", "--record", folder.file("received.bin")}));
        FakeDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        connect(w);

        const struct {
            const char *file;
            const char *message;
        } cases[] = {
            {"empty.bin", "The firmware file is empty."},
            {"large.bin",
             "The firmware file is too large: at most 786432 bytes (256 blocks of 3072 bytes) can be sent."},
            {"missing.bin", "Cannot read the firmware file missing.bin."},
        };
        for (const auto &c : cases) {
            dialogs.file = QString::fromStdString(folder.file(c.file));
            action(w, "actUpgradeFirmware")->trigger();
            QCOMPARE(w.messageWindow()->text(), QString(c.message));
            QVERIFY(!w.firmwareWindow());
        }
        // Cancelling the file dialog does nothing.
        dialogs.file.clear();
        action(w, "actUpgradeFirmware")->trigger();
        QVERIFY(!w.firmwareWindow());
        QTest::qWait(200);
        QCOMPARE(blocksOnTheWire(suite::readFile(folder.file("received.bin")).value_or("")), 0);
    }
};

QTEST_MAIN(FirmwareWindowTest)
#include "firmware_window_test.moc"
