// The real window against the module simulator on a pseudo-terminal linked
// as the program folder's COM1: connecting at the configured speed, the
// speed search, no module, the protocol switch, the packet trace, faults on
// the line.
#include "mainwindow.h"
#include "messagewindow.h"
#include "packettracewindow.h"
#include "process.h"
#include "windowsupport.h"

#include "corvex/settings.h"
#include "suite/fileio.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void connectsAtTheConfiguredSpeed()
    {
        Folder folder;
        folder.writeSettings({3, 1, 19200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa01-HV", "--baud", "19200", "--firmware", "1.55", "--users",
                                         "7", "--record", folder.file("received.bin")}));
        MainWindow w(folder.path());
        w.show();
        QCOMPARE(w.windowTitle(), QString("KELVANE VEXA10-LV Evaluation Program"));
        QCOMPARE(label(w, "lblBaudRate"), QString("Baud Rate: 19200bps"));
        QVERIFY(action(w, "actDeviceVexa2040")->isEnabled());
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "lblUserCount"), QString("User Count: 7"), kConnectWait);
        QCOMPARE(connectButton(w)->text(), QString("DISCONNECT"));
        QVERIFY(!action(w, "actDeviceVexa2040")->isEnabled());
        QVERIFY(w.findChild<QMenu *>("mnuView")->isEnabled());
        // The module says what it is; the window follows.
        QTRY_COMPARE(label(w, "lblDeviceType"), QString("Device Type: Vexa01-HV"));
        QTRY_COMPARE(label(w, "lblFirmwareVersion"), QString("Firmware Version: 1.55"));
        QCOMPARE(w.windowTitle(), QString("KELVANE VEXA01-HV Evaluation Program"));
        QTRY_COMPARE(status(w), QString("To set time succeeded."));
        QCOMPARE(folder.settings(), (corvex::Settings{4, 1, 19200, corvex::Protocol::General}));
        QVERIFY(folder.ini().find("\r\n") != std::string::npos);
        // The first bytes on the line were one Connect at the configured speed.
        const std::string connect = corvex::encode(corvex::build::connect());
        QCOMPARE(QByteArray::fromStdString(suite::readFile(folder.file("received.bin")).value_or("").substr(0, 25)),
                 QByteArray::fromStdString(connect));

        connectButton(w)->click();
        QCOMPARE(connectButton(w)->text(), QString("CONNECT"));
        QVERIFY(action(w, "actDeviceVexa2040")->isEnabled());
        QVERIFY(!w.findChild<QMenu *>("mnuView")->isEnabled());
    }

    void searchesTheSpeedOfTheModule_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("attempts");
        QTest::newRow("38400: fifth attempt") << 38400 << 5;
        QTest::newRow("14400: third attempt") << 14400 << 3;
        QTest::newRow("115200: last attempt") << 115200 << 7;
    }

    void searchesTheSpeedOfTheModule()
    {
        QFETCH(int, baud);
        QFETCH(int, attempts);
        Folder folder;   // no settings file: type 3, COM1, 9600, General
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--baud", std::to_string(baud), "--record", folder.file("received.bin")}));
        MainWindow w(folder.path());
        w.show();
        QCOMPARE(label(w, "lblBaudRate"), QString("Baud Rate: 9600bps"));
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("Connection succeeded."), kConnectWait);
        QCOMPARE(label(w, "lblBaudRate"), QString("Baud Rate: %1bps").arg(baud));
        QCOMPARE(folder.settings().baud, baud);
        // The attempts that reached the line: 9600, 9600, 14400, 19200, 38400, ...
        const std::string received = suite::readFile(folder.file("received.bin")).value_or("");
        const std::string connect = corvex::encode(corvex::build::connect());
        int found = 0;
        for (auto at = received.find(connect); at != std::string::npos; at = received.find(connect, at + 1))
            ++found;
        QCOMPARE(found, attempts);
    }

    void failsWithoutAModule()
    {
        Folder folder;
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--silent"}));
        MainWindow w(folder.path());
        w.show();
        QElapsedTimer clock;
        clock.start();
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("Connection is failed."), kConnectWait);
        // Seven attempts of 500 ms with a pause of 200 ms after each.
        QVERIFY2(clock.elapsed() >= 4900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(w.messageWindow()->kind(), corvex::MessageKind::Failure);
        QCOMPARE(status(w), QString("Connection is failed."));
        QCOMPARE(connectButton(w)->text(), QString("CONNECT"));
        QVERIFY(!suite::fileExists(folder.file("Corvex.ini")));

        // A COM port whose device is not there.
        QFile::link(folder.path() + "/no-such-device", folder.path() + "/dosdevices/com2");
        w.controller().session().setComPort(w.controller().now(), 1);
        QCOMPARE(w.messageWindow()->text(), QString("COM port was changed."));
        QCOMPARE(label(w, "lblSerialPort"), QString("Serial Port: COM2"));
        connectButton(w)->click();
        QCOMPARE(w.messageWindow()->text(), QString("Opening 'COM2' failed."));
    }

    void switchesTheProtocol()
    {
        Folder folder;
        folder.writeSettings({2, 1, 9600, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa10-HV", "--record", folder.file("received.bin")}));
        MainWindow w(folder.path());
        w.show();
        QCOMPARE(label(w, "lblProtocol"), QString("Protocol: General"));
        action(w, "actMinimizedProtocol")->trigger();
        QCOMPARE(w.messageWindow()->text(), QString("Packet type is changed!!!"));
        QCOMPARE(w.messageWindow()->kind(), corvex::MessageKind::Success);
        QCOMPARE(label(w, "lblProtocol"), QString("Protocol: Minimized"));
        QVERIFY(action(w, "actMinimizedProtocol")->isChecked());
        QCOMPARE(folder.settings().protocol, corvex::Protocol::Minimized);

        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "lblUserCount"), QString("User Count: xx"), kConnectWait);
        QTRY_COMPARE(label(w, "lblFirmwareVersion"), QString("Firmware Version: 1.20"));
        // The Minimized protocol greys the View and Tools menus.
        QVERIFY(!w.findChild<QMenu *>("mnuView")->isEnabled());
        QVERIFY(!w.findChild<QMenu *>("mnuTools")->isEnabled());
        QCOMPARE(QByteArray::fromStdString(suite::readFile(folder.file("received.bin")).value_or("").substr(0, 6)),
                 QByteArray::fromHex("7E5A010000D9"));
        // Back to General while connected.
        action(w, "actGeneralProtocol")->trigger();
        QVERIFY(w.findChild<QMenu *>("mnuView")->isEnabled());
        QCOMPARE(folder.settings().protocol, corvex::Protocol::General);
    }

    void tracesEveryGeneralPacket()
    {
        Folder folder;
        folder.writeSettings({4, 1, 9600, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa2040", "--firmware", "1.50"}));
        MainWindow w(folder.path());
        w.show();
        action(w, "actPacketTrace")->trigger();
        QVERIFY(w.traceWindow());
        QVERIFY(action(w, "actPacketTrace")->isChecked());
        auto *list = w.traceWindow()->findChild<QTreeWidget *>("lstTrace");
        QCOMPARE(list->headerItem()->text(4), QString("DATA SIZE"));
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(list->topLevelItemCount(), 8, kConnectWait);
        // The module's type replaced the one selected, with its image size.
        QCOMPARE(w.findChild<QLabel *>("picImage")->size(), QSize(260, 300));
        QCOMPARE(folder.settings().deviceType, 52u);
        const QStringList expected = {"SND 0x1 0x0 0x0 0x0 0x0",   "RCV 0x1 0x1 0x0 0x0 0x0",
                                      "SND 0x5 0x0 0x0 0x0 0x0",   "RCV 0x5 0x1 0x34 0x0 0x0",
                                      "SND 0x4 0x0 0x0 0x0 0x0",   "RCV 0x4 0x1 0x150 0x0 0x0",
                                      "SND 0x65 0x0 0x0 0x8 0x0",  "RCV 0x65 0x1 0x0 0x0 0x0"};
        for (int i = 0; i < 8; ++i) {
            QStringList cells;
            for (int c = 0; c < 6; ++c)
                cells << list->topLevelItem(i)->text(c);
            QCOMPARE(cells.join(' '), expected[i]);
        }
        // Closing the window ends the trace; the menu item loses its mark.
        w.traceWindow()->close();
        QTRY_VERIFY(!w.traceWindow());
        QVERIFY(!action(w, "actPacketTrace")->isChecked());
        // A new trace starts empty; the main window closes with it open.
        action(w, "actPacketTrace")->trigger();
        QCOMPARE(w.traceWindow()->rowCount(), 0);
    }

    void traceKeepsTheLastThousandRows()
    {
        QWidget owner;
        PacketTraceWindow trace(&owner);
        corvex::Packet p;
        for (std::uint32_t i = 1; i <= 1001; ++i) {
            p.command = i;
            trace.add(i % 2, p);
        }
        auto *list = trace.findChild<QTreeWidget *>("lstTrace");
        QCOMPARE(trace.rowCount(), 1000);
        QCOMPARE(list->topLevelItem(0)->text(1), QString("0x2"));
        QCOMPARE(list->topLevelItem(0)->text(0), QString("RCV"));   // row 2 was received
        QCOMPARE(list->topLevelItem(999)->text(1), QString("0x3e9"));
        QCOMPARE(list->topLevelItem(999)->foreground(0).color(), QColor(0, 10, 50));
    }

    void survivesFaultsOnTheLine_data()
    {
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("warning");
        QTest::newRow("header checksum") << QStringList{"--bad-header", "1"} << "Header checksum error occurred.";
        QTest::newRow("ERR CODE 2") << QStringList{"--err-code2", "1"} << "Checksum error occurred!!!";
        QTest::newRow("split, glued and noisy replies") << QStringList{"--split", "--concat", "--noise", "zz"} << "";
        QTest::newRow("Minimized replies to General commands") << QStringList{"--mini-replies"} << "";
    }

    void survivesFaultsOnTheLine()
    {
        QFETCH(QStringList, faults);
        QFETCH(QString, warning);
        Folder folder;
        Simulator sim;
        std::vector<std::string> args{"--model", "Vexa3030", "--firmware", "1.21"};
        for (const QString &f : faults)
            args.push_back(f.toStdString());
        QVERIFY(folder.startModule(sim, args));
        MainWindow w(folder.path());
        w.show();
        QStringList shown;
        connect(&w.controller(), &Controller::messageShown, this,
                [&shown](corvex::MessageKind, const QString &t) { shown << t; });
        connectButton(w)->click();
        // A spoiled reply is reported and the next attempt connects.
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "lblDeviceType"), QString("Device Type: Vexa3030"), kConnectWait);
        QTRY_COMPARE(label(w, "lblFirmwareVersion"), QString("Firmware Version: 1.21"));
        if (!warning.isEmpty())
            QCOMPARE(shown.value(0), warning);
        QVERIFY(shown.contains("Connection succeeded."));
    }

    void moduleThatDoesNotKnowDeviceInformation()
    {
        Folder folder;
        folder.writeSettings({2, 1, 9600, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa3040", "--unknown", "5"}));
        MainWindow w(folder.path());
        w.show();
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("Invalid Command!!!"), kConnectWait);
        QCOMPARE(connectButton(w)->text(), QString("DISCONNECT"));
        QCOMPARE(label(w, "lblDeviceType"), QString("Device Type: Vexa10-HV"));
        QCOMPARE(folder.settings().deviceType, 2u);
    }

    void enterPressesConnectAndTheSerialDialogSetsThePort()
    {
        Folder folder;
        folder.writeSettings({3, 1, 9600, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {}));
        MainWindow w(folder.path());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        w.findChild<QLineEdit *>("edtFail")->setFocus();
        QTest::keyClick(w.findChild<QLineEdit *>("edtFail"), Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(connectButton(w)->text(), QString("DISCONNECT"), kConnectWait);

        // "Serial Communication": COM3 and 57600 (the Vexa10 line tells the module).
        QTimer::singleShot(0, this, [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            QCOMPARE(dialog->windowTitle(), QString("Serial Communication"));
            QCOMPARE(dialog->findChild<QComboBox *>("cmbBaudRate")->currentText(), QString("9600"));
            QCOMPARE(dialog->findChild<QComboBox *>("cmbPort")->currentText(), QString("COM1"));
            dialog->findChild<QComboBox *>("cmbBaudRate")->setCurrentIndex(1);
            dialog->findChild<QPushButton *>("btnSetBaudRate")->click();
            dialog->findChild<QComboBox *>("cmbPort")->setCurrentIndex(2);
            dialog->findChild<QPushButton *>("btnSetComPort")->click();
            dialog->findChild<QPushButton *>("btnClose")->click();
        });
        action(w, "actSerialComm")->trigger();
        QCOMPARE(w.messageWindow()->text(), QString("COM port was changed."));
        QCOMPARE(label(w, "lblBaudRate"), QString("Baud Rate: 57600bps"));
        QCOMPARE(label(w, "lblSerialPort"), QString("Serial Port: COM3"));
        QCOMPARE(connectButton(w)->text(), QString("CONNECT"));
        QCOMPARE(folder.settings(), (corvex::Settings{3, 3, 57600, corvex::Protocol::General}));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
