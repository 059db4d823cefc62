// The tool windows against the module simulator on a pseudo-terminal: the
// module clock (read, set from typed fields, refused dates), the I/O lines,
// the user-data area written and read back, and the event log read and
// saved as a ".log" file.
#include "fakedialogs.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "windowsupport.h"

#include "corvex/commands.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QRadioButton>

namespace {

constexpr int kWait = 10000;

template <class T>
T *child(const char *dialog, const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == dialog)
            if (T *c = w->findChild<T *>(name))
                return c;
    return nullptr;
}

} // namespace

class ToolsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void clockIoUserDataAndLog()
    {
        Folder folder;
        folder.writeSettings({4, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa01-HV", "--baud", "115200", "--firmware", "1.55",
                                         "--log-records", "300", "--record", folder.file("received.bin")}));
        FakeDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("To set time succeeded."), kWait);
        QVERIFY(!action(w, "actLogData")->isEnabled());
        QVERIFY(action(w, "actSetTime")->isEnabled());

        // The clock: the module was set to the PC's time on connecting.
        action(w, "actSetTime")->trigger();
        const QString today = QDate::currentDate().toString("yyyy-MM-dd");
        QTRY_VERIFY_WITH_TIMEOUT(child<QLabel>("CSetTimeDlg", "lblModuleTime")->text().startsWith(today.left(4)), kWait);
        child<QCheckBox>("CSetTimeDlg", "chkTypeIn")->setChecked(true);
        const std::pair<const char *, const char *> typed[] = {{"edtYear", "2100"}, {"edtMonth", "2"}, {"edtDay", "29"},
                                                               {"edtHour", "9"},    {"edtMin", "8"},   {"edtSec", "7"}};
        for (const auto &[name, value] : typed)
            child<QLineEdit>("CSetTimeDlg", name)->setText(value);
        child<QPushButton>("CSetTimeDlg", "btnSetTime")->click();
        QCOMPARE(w.messageWindow()->text(), QString("Wrong Day!!! (Range: 1 ~ 28)"));
        child<QLineEdit>("CSetTimeDlg", "edtYear")->setText("2000");
        child<QPushButton>("CSetTimeDlg", "btnSetTime")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To set time succeeded."), kWait);
        child<QPushButton>("CSetTimeDlg", "btnGetTime")->click();
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>("CSetTimeDlg", "lblModuleTime")->text(),
                                  QString("2000-02-29 09:08:07"), kWait);

        // The relay of channel 1: its buttons only once it is chosen.
        action(w, "actIoControl")->trigger();
        QVERIFY(!child<QPushButton>("CIoControlDlg", "btnRelay1High")->isEnabled());
        child<QRadioButton>("CIoControlDlg", "optRelay1")->setChecked(true);
        child<QPushButton>("CIoControlDlg", "btnRelay1High")->click();
        const std::string relay = corvex::encode(corvex::build::ioControl(65, true));
        QTRY_VERIFY_WITH_TIMEOUT(suite::readFile(folder.file("received.bin")).value_or("").find(relay)
                                     != std::string::npos,
                                 kWait);

        // Master mode (the module has no credential) opens the data windows.
        w.findChild<QPushButton *>("btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QPushButton *>("btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);
        QVERIFY(action(w, "actUserData")->isEnabled());

        action(w, "actUserData")->trigger();
        child<QLineEdit>("CUserDataDlg", "edtWriteAddress")->setText("8000");
        child<QLineEdit>("CUserDataDlg", "edtWriteData")->setText("hello ");
        QCOMPARE(child<QLineEdit>("CUserDataDlg", "edtWriteSize")->text(), QString("5"));
        child<QPushButton>("CUserDataDlg", "btnWriteUserData")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To write user data succeeded."), kWait);
        child<QLineEdit>("CUserDataDlg", "edtReadAddress")->setText("8000");
        child<QLineEdit>("CUserDataDlg", "edtReadSize")->setText("5");
        child<QPushButton>("CUserDataDlg", "btnReadUserData")->click();
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>("CUserDataDlg", "edtReadData")->text(), QString("hello"), kWait);

        // The log: N beyond the Vexa01 line's 8191 leaves READ off; all of
        // it read and saved.
        action(w, "actLogData")->trigger();
        QPushButton *read = child<QPushButton>("CLogDataDlg", "btnReadLog");
        child<QLineEdit>("CLogDataDlg", "edtN")->setText("8192");
        QVERIFY(!read->isEnabled());
        child<QLineEdit>("CLogDataDlg", "edtN")->setText("8191");
        QVERIFY(read->isEnabled());
        child<QRadioButton>("CLogDataDlg", "optAllLog")->setChecked(true);
        dialogs.quit = true;   // "Save the log data as file?" Yes
        dialogs.saveAs = QString::fromStdString(folder.file("module.log"));
        read->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("Log data were saved successfully."), kWait);
        QVERIFY(dialogs.asked.contains("Save the log data as file?"));
        QCOMPARE(dialogs.requests.back().filter, QString("LOG files(*.log)|*.log|All files|*.*|"));
        const std::string log = suite::readFile(folder.file("module.log")).value_or("");
        QCOMPARE(std::count(log.begin(), log.end(), '\n'), 300);
        QCOMPARE(std::count(log.begin(), log.end(), '\r'), 300);
        QVERIFY(log.starts_with("0x1       \tCOMMAND\t"));
        QTRY_VERIFY(child<QPushButton>("CLogDataDlg", "btnReadLog")->isVisible());
    }

    void vexa01SystemInformation()
    {
        Folder folder;
        folder.writeSettings({4, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa2040", "--baud", "115200", "--firmware", "1.55"}));
        FakeDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("To set time succeeded."), kWait);
        w.findChild<QPushButton *>("btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QPushButton *>("btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);

        action(w, "actSystemInformation")->trigger();
        const char *dlg = "CVexa01SystemInfoDlg";
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(dlg, "edtOption33")->text(), QString("4"), kWait);
        QCOMPARE(child<QLabel>(dlg, "lblUserCapacity")->text(), QString("User Capacity: 1000"));
        QVERIFY(child<QPushButton>(dlg, "btnSetDefaultOption")->isEnabled());
        // Gain 9 is beyond this line's range: refused before anything is sent.
        child<QLineEdit>(dlg, "edtOption33")->setText("9");
        child<QPushButton>(dlg, "btnSetOption33")->click();
        QCOMPARE(w.messageWindow()->text(), QString("Please enter an integer between 1 and 8."));
        child<QLineEdit>(dlg, "edtOption33")->setText("8");
        child<QPushButton>(dlg, "btnSetOption33")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To set option succeeded."), kWait);

        // The template mode, then the defaults: the gain is back, the mode stays.
        child<QComboBox>(dlg, "cmbTemplateMode")->setCurrentText("4");
        child<QPushButton>(dlg, "btnSetAndSave")->click();
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(dlg, "lblUserCapacity")->text(), QString("User Capacity: 500"), kWait);
        child<QPushButton>(dlg, "btnSetDefaultOption")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To set default option succeeded."), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(dlg, "edtOption33")->text(), QString("4"), kWait);
        QCOMPARE(child<QComboBox>(dlg, "cmbTemplateMode")->currentText(), QString("4"));

        // Channel 0 at "9600" is speed code 4; reading and saving wait for
        // the window to be opened again.
        child<QComboBox>(dlg, "cmbOption72")->setCurrentText("9600");
        child<QPushButton>(dlg, "btnSetOption72")->click();
        QTRY_COMPARE_WITH_TIMEOUT(
            w.messageWindow()->text(),
            QString("Success... If you used this channel0, you should change baudrate of Corvex, too."), kWait);
        QVERIFY(!child<QPushButton>(dlg, "btnGetSysInfo")->isEnabled());
        QVERIFY(!child<QPushButton>(dlg, "btnSaveSysInfo")->isEnabled());
        action(w, "actSystemInformation")->trigger();   // closes it
        QTRY_VERIFY(!child<QPushButton>(dlg, "btnGetSysInfo"));
        action(w, "actSystemInformation")->trigger();
        QTRY_COMPARE_WITH_TIMEOUT(child<QComboBox>(dlg, "cmbOption72")->currentText(), QString("9600"), kWait);
        QVERIFY(child<QPushButton>(dlg, "btnSaveSysInfo")->isEnabled());
        child<QPushButton>(dlg, "btnSaveSysInfo")->click();
        QCOMPARE(dialogs.asked.back(), QString("Save current sys info?"));
    }

    void vexa10SystemInformation()
    {
        Folder folder;
        folder.writeSettings({3, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa10-LV", "--baud", "115200"}));
        FakeDialogs dialogs;
        MainWindow w(folder.path(), nullptr, &dialogs);
        w.show();
        connectButton(w)->click();
        QTRY_VERIFY_WITH_TIMEOUT(label(w, "lblFirmwareVersion") != "Firmware Version: ???", kWait);
        w.findChild<QPushButton *>("btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QPushButton *>("btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);
        action(w, "actSystemInformation")->trigger();
        const char *dlg = "CSystemInfoDlg";
        QTRY_COMPARE_WITH_TIMEOUT(child<QLineEdit>(dlg, "edtGain")->text(), QString("20"), kWait);
        QCOMPARE(child<QLineEdit>(dlg, "edtIdentification")->text(), QString("7"));
        // Gain 9 is fine on this line.
        child<QLineEdit>(dlg, "edtGain")->setText("9");
        child<QPushButton>(dlg, "btnSetImageOption")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To set OPP option succeeded."), kWait);
        child<QPushButton>(dlg, "btnSetDefaultOption")->click();
        QCOMPARE(child<QLineEdit>(dlg, "edtGain")->text(), QString("20"));
        QTRY_COMPARE_WITH_TIMEOUT(w.messageWindow()->text(), QString("To set default option succeeded."), kWait);
    }
};

QTEST_MAIN(ToolsWindowTest)
#include "tools_window_test.moc"
