// The image operations of the real window against the module simulator on
// a pseudo-terminal: a capture at 115200 bps, CANCEL between blocks, the
// capture loop through a time-out and a damaged block, and the image files.
#include "captureactions.h"
#include "imagecontrol.h"
#include "dialogs.h"
#include "fakedialogs.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "windowsupport.h"

#include "corvex/commands.h"
#include "corvex/operations/capture.h"
#include "corvex/parser.h"
#include "suite/pgm.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

namespace {

constexpr int kWait = 20000;

// The capture prompt and the image file dialogs answer as set; every other
// question is cancelled.
struct CaptureDialogs : PanelQuestionsCancelled {
    bool ok = true;
    int prompts = 0;
    QString openPath;
    QString savePath;
    bool waitForFinger(QWidget *) override
    {
        ++prompts;
        return ok;
    }
    QString openImage(QWidget *) override { return openPath; }
    QString saveImage(QWidget *) override { return savePath; }
};

std::string fingerPath() { return std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/101_1.pgm"; }

QString text(QWidget &w, const char *name) { return w.findChild<QLineEdit *>(name)->text(); }
QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(name); }

// Connects the window to the module and waits for its type.
bool connectTo(MainWindow &w, const QString &deviceType)
{
    button(w, "btnConnect")->click();
    return QTest::qWaitFor([&] { return w.findChild<QLabel *>("lblDeviceType")->text() == deviceType; }, kWait)
        && QTest::qWaitFor([&] { return button(w, "btnCapture")->isEnabled(); }, kWait);
}

// The block requests the module received, in order.
std::vector<std::uint32_t> blockRequests(const std::string &received)
{
    struct Listener : corvex::ParserListener {
        std::vector<std::uint32_t> blocks;
        void generalPacket(const corvex::Packet &p) override
        {
            if (p.command == corvex::cmd::ReadImageBlock)
                blocks.push_back(p.param2);
        }
        void miniPacket(const corvex::MiniPacket &) override {}
        void checksumError(corvex::ChecksumError, const corvex::Packet &, bool) override {}
    } listener;
    corvex::PacketParser parser;
    parser.feed(received, listener);
    return listener.blocks;
}

} // namespace

class CaptureWindowTest : public QObject {
    Q_OBJECT
private slots:
    void capturesAt115200AndSavesAndOpensImages()
    {
        Folder folder;
        folder.writeSettings({2, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa2040", "--baud", "115200", "--pace", "--firmware", "1.20",
                                         "--capture-image", fingerPath(), "--capture-time", "50"}));
        CaptureDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        QVERIFY(!button(w, "btnCapture")->isEnabled());
        QVERIFY(connectTo(w, "Device Type: Vexa2040"));
        auto *image = w.findChild<RawImageControl *>("picImage");
        QCOMPARE(image->size(), QSize(260, 300));

        dialogs.ok = false;   // Cancel on the prompt: nothing is asked of the module
        button(w, "btnCapture")->click();
        QCOMPARE(dialogs.prompts, 1);
        dialogs.ok = true;
        button(w, "btnCapture")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("Receiving the image... Complete."), kWait);
        const auto finger = suite::parsePgm(suite::readFile(fingerPath()).value());
        const auto expected = suite::fitCentred(*finger, 260, 300).pixels;
        QVERIFY(w.controller().session().image() == expected);
        // The control shows the buffer through its grey palette.
        QCOMPARE(image->image().pixelIndex(130, 150), int(expected[150 * 260 + 130]));
        QCOMPARE(image->image().color(200), qRgb(200, 200, 200));

        // Saved as WSQ, blanked by another capture's start, opened again.
        dialogs.savePath = QString::fromStdString(folder.file("captured.WSQ"));
        w.findChild<QAction *>("actSaveImage")->trigger();
        QVERIFY(suite::readFile(folder.file("captured.WSQ")).has_value());
        dialogs.savePath = QString::fromStdString(folder.file("captured.raw"));
        w.findChild<QAction *>("actSaveImage")->trigger();
        QCOMPARE(suite::readFile(folder.file("captured.raw")).value(), std::string(expected.begin(), expected.end()));
        w.controller().session().image().assign(78000, 255);
        dialogs.openPath = QString::fromStdString(folder.file("captured.WSQ"));
        w.findChild<QAction *>("actOpenImage")->trigger();
        const auto &opened = w.controller().session().image();
        double diff = 0;
        for (std::size_t i = 0; i < opened.size(); ++i)
            diff += std::abs(int(opened[i]) - int(expected[i]));
        QVERIFY2(diff / 78000 < 10, qPrintable(QString::number(diff / 78000)));

        // A raw file of the smaller models is refused, the image stays.
        const std::vector<std::uint8_t> before = opened;
        QVERIFY(suite::writeFileAtomic(folder.file("small.raw"), std::string(72416, '\0')));
        dialogs.openPath = QString::fromStdString(folder.file("small.raw"));
        w.findChild<QAction *>("actOpenImage")->trigger();
        QCOMPARE(w.messageWindow()->text(), QString("This file size is not 260x300 bytes. (Not Support!!!)"));
        QVERIFY(w.controller().session().image() == before);
        dialogs.openPath = QString::fromStdString(folder.file("missing.bmp"));
        w.findChild<QAction *>("actOpenImage")->trigger();
        QCOMPARE(w.messageWindow()->text(), QString("File not fount!!!"));
    }

    void cancelStopsAfterTheNextBlock()
    {
        Folder folder;
        folder.writeSettings({3, 1, 38400, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa10-LV", "--baud", "38400", "--pace", "--capture-time", "50",
                                         "--record", folder.file("received.bin")}));
        CaptureDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        QVERIFY(connectTo(w, "Device Type: Vexa10-LV"));
        button(w, "btnCapture")->click();
        // Each block takes about a second on the line at 38400 bps.
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("Receiving the image data... (0 %)"), kWait);
        button(w, "btnCancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To capture image was canceled."), kWait);
        // Whatever the module still says, no block after the cancelled one is asked for.
        QTest::qWait(300);
        const auto blocks = blockRequests(suite::readFile(folder.file("received.bin")).value_or(""));
        QCOMPARE(blocks, (std::vector<std::uint32_t>{0, 1}));
        QVERIFY(!w.controller().session().family<corvex::CaptureFamily>()->capturing());
    }

    void cancelWhileTheModuleWaitsForTheFinger()
    {
        Folder folder;
        folder.writeSettings({3, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--baud", "115200", "--capture-time", "60000", "--capture-timeout", "60000"}));
        CaptureDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        QVERIFY(connectTo(w, "Device Type: Vexa10-LV"));
        button(w, "btnCapture")->click();
        button(w, "btnCancel")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To capture image was canceled."), kWait);
    }

    void continuousCaptureCountsFailuresAndGoesOn()
    {
        Folder folder;
        folder.writeSettings({3, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        // The first capture times out, the second's first block arrives damaged.
        QVERIFY(folder.startModule(sim, {"--baud", "115200", "--pace", "--capture-time", "20", "--capture-timeout", "400",
                                         "--capture-timeouts", "1", "--bad-data", "1"}));
        CaptureDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        QVERIFY(connectTo(w, "Device Type: Vexa10-LV"));
        QPushButton *start = button(w, "btnStart");
        QVERIFY(!start->isEnabled());
        w.findChild<QCheckBox *>("chkContinuousCapture")->setChecked(true);
        QVERIFY(start->isEnabled());
        start->click();
        QCOMPARE(start->text(), QString("STOP"));
        QVERIFY(!button(w, "btnCancel")->isEnabled());
        QCOMPARE(dialogs.prompts, 0);
        QTRY_COMPARE_WITH_TIMEOUT(text(w, "edtFail"), QString("2"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(text(w, "edtSuccess").toInt() >= 2, kWait);
        QCOMPARE(text(w, "edtFail"), QString("2"));
        QVERIFY(!w.messageWindow()->isVisible() || w.messageWindow()->text() != "Data checksum error occurred.");
        start->click();
        QCOMPARE(start->text(), QString("START"));
        QCOMPARE(status(w), QString("Stop! Continuous Capture..."));
        QVERIFY(button(w, "btnCancel")->isEnabled());
        const QString successes = text(w, "edtSuccess");
        QTRY_VERIFY_WITH_TIMEOUT(!w.controller().session().family<corvex::CaptureFamily>()->capturing(), kWait);
        QTest::qWait(200);
        QCOMPARE(text(w, "edtSuccess"), successes);
        QCOMPARE(status(w), QString("Stop! Continuous Capture..."));
    }
};

QTEST_MAIN(CaptureWindowTest)
#include "capture_window_test.moc"
