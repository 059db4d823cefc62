// The windows driven as an operator drives them, offscreen, against sensasim
// on a pseudo-terminal linked as COM1 of the test's folder; PC enrolment with
// pelorinsensor playing the desktop sensor; the program itself for the
// one-copy rule.
#include "backupwindow.h"
#include "dialogs.h"
#include "instancelock.h"
#include "mainwindow.h"
#include "picture.h"
#include "process.h"
#include "seriallink.h"
#include "suite/bmp.h"
#include "suite/fileio.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <filesystem>
#include <signal.h>

using namespace deskmimic;
using namespace std::chrono_literals;

namespace {

std::string finger(const std::string &name)
{
    return std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm";
}

std::string impressions(int person)
{
    std::string out;
    for (int n : {1, 2, 3})
        out += (out.empty() ? "" : ",") + finger(std::to_string(person) + "_" + std::to_string(n));
    return out;
}

struct Sim {
    suitetest::Child child;
    std::string pty;
    Sim(const std::string &folder, std::vector<std::string> args)
    {
        std::filesystem::create_directories(folder + "/dosdevices");
        std::filesystem::remove(folder + "/dosdevices/com1");
        args.insert(args.begin(), {std::string(SUITE_BIN_DIR) + "/sensasim", "--link", folder + "/dosdevices/com1",
                                   "--capture-ms", "20", "--finger", folder + "/finger.pgm"});
        child = suitetest::spawn(args);
        pty = suitetest::readLineStartingWith(child, "pty ", 60s).value_or("");
    }
    ~Sim() { suitetest::stop(child); }
};

// A child process stopped however the test ends.
struct Running {
    suitetest::Child child;
    explicit Running(suitetest::Child c) : child(c) {}
    ~Running() { suitetest::stop(child); }
};

// Answers every box at once and remembers it; the file dialog picks `nextFile`.
struct TestDialogs : Dialogs {
    QStringList captions, texts;
    QString nextFile;
    void message(QWidget *, const QString &caption, const QString &text) override
    {
        captions << caption;
        texts << text;
    }
    QString openFile(QWidget *, const QString &) override { return nextFile; }
};

// One program folder: the module's finger file, the link and the main window.
struct Desk {
    QTemporaryDir work;
    std::string dir = work.path().toStdString();
    TestDialogs dialogs;
    std::unique_ptr<Sim> sim;
    std::unique_ptr<SerialLink> serial;
    std::unique_ptr<MainWindow> main;

    void putFinger(const std::string &name)
    {
        suite::writeFileAtomic(dir + "/finger.pgm", *suite::readFile(finger(name)));
    }
    bool start(std::vector<std::string> simArgs, const std::string &onSensor = "102_4")
    {
        putFinger(onSensor);
        sim = std::make_unique<Sim>(dir, std::move(simArgs));
        if (sim->pty.empty())
            return false;
        serial = std::make_unique<SerialLink>();
        main = std::make_unique<MainWindow>(*serial, dialogs, work.path(), work.path());
        main->show();
        return serial->isOpen();
    }
    template <typename T = QWidget> T *in(QWidget *parent, const QString &name)
    {
        return parent->findChild<T *>(name);
    }
    QPushButton *button(QWidget *parent, const QString &name) { return in<QPushButton>(parent, name); }
    QString status(QWidget *w) { return in<QLineEdit>(w, "status")->text(); }
    QComboBox *id(QWidget *w) { return in<QComboBox>(w, "USER ID"); }
    // Opens one of the four windows from the main window.
    QDialog *open(const QString &name)
    {
        button(main.get(), name)->click();
        return main->openWindow();
    }
    void close(QDialog *w)
    {
        w->close();
        QTRY_VERIFY(main->openWindow() == nullptr);
    }
};

// Clicks and waits for the buttons to come back with a status line.
bool clickAndWait(Desk &d, QWidget *w, const QString &buttonName, int timeoutMs = 30000)
{
    QPushButton *b = d.button(w, buttonName);
    if (!b)
        return false;
    b->click();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (b->isEnabled())
            return true;
    }
    return false;
}

std::string fileText(const std::string &path)
{
    return suite::readFile(path).value_or("");
}

} // namespace

class WindowsE2eTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { ::setenv("KORVIN_LIBRARY", (std::string(SUITE_BIN_DIR) + "/libkorvin.so").c_str(), 1); }
    void compareForEveryCommandChoice();
    void imageAfterCompareAndManageCaptureCycle();
    void backupRestoreAndLogViewer();
    void settingSpeedChangeReopensAndStateReads();
    void pcEnrolmentThenNetworkIdentification();
    void secondCopyRefusedUntilTheFirstDies();
};

void WindowsE2eTest::compareForEveryCommandChoice()
{
    Desk d;
    QVERIFY(d.start({"--user", "0001:0:" + impressions(101), "--user", "0002:1:" + impressions(102)}));
    MainWindow *w = d.main.get();
    QCOMPARE(w->windowTitle(), QString(" PC Emulator for Sensa Module 4.1 - Demo"));
    w->findChild<QAction *>("About")->trigger();
    QCOMPARE(d.dialogs.captions.last(), QString("Deskmimic Information"));
    QCOMPARE(d.dialogs.texts.last(), QString("Deskmimic for Sensa Module 4.1\n6.02.27"));
    auto *master = d.in<QCheckBox>(w, "Master");
    auto *network = d.in<QCheckBox>(w, "Network Identification");
    auto *expand = d.in<QCheckBox>(w, "Expand Mode");

    struct Case {
        QString idText;
        bool master, network, expand;
        QString status;
    };
    const Case cases[] = {
        {"", false, false, false, "Identify S : 0002 (U)"},
        {"", false, false, true, "Identify S : 0002 (U)"},
        {"0002", false, false, false, "Verify Success"},
        {"0001", false, false, true, "Verify Fail"},
        {"00", false, false, false, "Verify S : 0002 (U)"},
        {"0001,0002", false, false, false, "Verify S : 0002 (U)"},
        {"0001,0003", false, false, true, "Verify Fail"},
        {"0002", true, false, false, "Identify Fail"},   // the finger is no master's
        // Nothing in "Data" yet: the PC has nobody to compare with.
        {"", false, true, false, "[C&U] F : No User Data"},
    };
    for (const Case &c : cases) {
        d.id(w)->setEditText(c.idText);
        master->setChecked(c.master);
        if (!c.master) {
            network->setChecked(c.network);
            expand->setChecked(c.expand);
        }
        d.dialogs.texts.clear();
        QVERIFY(clickAndWait(d, w, "Compare"));
        QCOMPARE(d.status(w), c.status);
        QCOMPARE(d.dialogs.texts, QStringList{"Place your finger on the sensor"});
        QCOMPARE(d.dialogs.captions.last(), QString("Notice"));
    }
    // "Master" clears and disables the other two.
    network->setChecked(true);
    master->setChecked(true);
    QVERIFY(!network->isChecked() && !network->isEnabled() && !expand->isEnabled());
    d.putFinger("101_5");
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Identify S : 0001 (M)"));
    master->setChecked(false);
    QVERIFY(network->isEnabled());

    // An NG reply, then "Template Matching" with a file of the wrong finger.
    d.putFinger("101_5");
    suite::writeFileAtomic(d.dir + "/0002.QFR", std::string(826, '0'));
    d.dialogs.nextFile = QString::fromStdString(d.dir + "/0002.QFR");
    QVERIFY(clickAndWait(d, w, "Template Matching"));
    QVERIFY2(d.status(w).startsWith("No Good : Error "), qPrintable(d.status(w)));

    // With "View a Image" a full-size image follows the result.
    QDialog *setting = d.open("Setting");
    d.in<QCheckBox>(setting, "View a Image")->setChecked(true);
    d.close(setting);
    d.putFinger("102_5");
    d.id(w)->setEditText("0002");
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Verify Success"));
    const std::string full = fileText(d.dir + "/captureI.bmp");
    QCOMPARE(full.size(), std::size_t(102454));
    QVERIFY(suite::parseBmp8(full));
    QVERIFY(d.in<Picture>(w, "picture")->hasImage());

    // Enter and Esc leave the window open.
    QTest::keyClick(w, Qt::Key_Escape);
    QTest::keyClick(w, Qt::Key_Return);
    QVERIFY(w->isVisible());

    // A missing reply leaves the buttons disabled until "!".
    d.sim.reset();
    d.button(w, "Compare")->click();
    QTest::qWait(100);
    QVERIFY(!d.button(w, "Compare")->isEnabled());
    d.button(w, "!")->click();
    QVERIFY(d.button(w, "Compare")->isEnabled());
}

void WindowsE2eTest::imageAfterCompareAndManageCaptureCycle()
{
    Desk d;
    QVERIFY(d.start({}, "103_1"));
    MainWindow *w = d.main.get();

    // Images wanted, and small: both set in the Setting window.
    QDialog *setting = d.open("Setting");
    QVERIFY(setting);
    QCOMPARE(setting->windowTitle(), QString("  Setting"));
    d.in<QCheckBox>(setting, "View a Image")->setChecked(true);
    auto *hw = d.in<QGroupBox>(setting, "H/W Setting");
    d.in<QComboBox>(hw, "Image Size")->setCurrentText("144*176");
    QVERIFY(clickAndWait(d, setting, "Set Image Size"));
    QCOMPARE(d.status(setting), QString("Set ImageSize : Success"));
    d.close(setting);
    QVERIFY(w->state().viewImage && w->state().smallImage);

    // The Manage window's capture cycle with an image after each capture.
    QDialog *manage = d.open("Manage");
    QVERIFY(manage);
    QCOMPARE(manage->windowTitle(), QString("  Fingerprint Manager"));
    QCOMPARE(d.status(manage), QString("Algorithm Init. Success"));
    d.id(manage)->setEditText("12");
    d.dialogs.texts.clear();
    d.button(manage, "Register")->click();
    QCOMPARE(d.dialogs.texts, QStringList{"Invalid User ID"});
    d.id(manage)->setEditText("0103");
    d.dialogs.texts.clear();
    QVERIFY(clickAndWait(d, manage, "Register", 60000));
    QCOMPARE(d.status(manage), QString("Register Success"));
    QCOMPARE(d.dialogs.texts.size(), 3);
    for (int i = 1; i <= 3; ++i) {
        const std::string bmp = fileText(d.dir + "/capture" + std::to_string(i) + ".bmp");
        QCOMPARE(bmp.size(), std::size_t(26422));
        QVERIFY(suite::parseBmp8(bmp));
        QVERIFY(d.in<Picture>(manage, QString("< Fingerprint Capture %1 >").arg(i))->hasImage());
    }
    QCOMPARE(fileText(d.dir + "/user.dat"), std::string("*0103\n"));
    QCOMPARE(d.id(manage)->count(), 1);

    QVERIFY(clickAndWait(d, manage, "Get Data Count"));
    QCOMPARE(d.status(manage), QString("Get Data Count : 1"));
    d.id(manage)->setEditText("0777");
    QVERIFY(clickAndWait(d, manage, "Delete"));
    QCOMPARE(d.status(manage), QString("Delete Fail : 02"));
    d.id(manage)->setEditText("0103");
    QVERIFY(clickAndWait(d, manage, "Delete"));
    QCOMPARE(d.status(manage), QString("Delete Success"));
    QCOMPARE(fileText(d.dir + "/user.dat"), std::string());
    d.close(manage);

    // A registered user again, then a compare with its image.
    manage = d.open("Manage");
    d.id(manage)->setEditText("0103");
    QVERIFY(clickAndWait(d, manage, "Register", 60000));
    QCOMPARE(d.status(manage), QString("Register Success"));
    d.close(manage);
    QCOMPARE(d.id(w)->count(), 1);   // reloaded after the Manage window

    d.putFinger("103_5");
    d.id(w)->setEditText("0103");
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Verify Success"));
    QCOMPARE(fileText(d.dir + "/captureI.bmp").size(), std::size_t(26422));
    QVERIFY(d.in<Picture>(w, "picture")->hasImage());

    // Delete all.
    manage = d.open("Manage");
    QVERIFY(clickAndWait(d, manage, "Delete All"));
    QCOMPARE(d.status(manage), QString("Delete All Success"));
    QCOMPARE(d.id(manage)->count(), 0);
    d.close(manage);
    d.id(w)->setEditText("");
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Identify Fail"));
}

void WindowsE2eTest::backupRestoreAndLogViewer()
{
    Desk d;
    QVERIFY(d.start({"--user", "0001:0:" + impressions(101), "--user", "0002:1:" + impressions(102)}));
    MainWindow *w = d.main.get();
    QDialog *backup = d.open("Backup");
    QVERIFY(backup);
    QCOMPARE(backup->windowTitle(), QString("  Backup"));
    auto *users = d.in<QGroupBox>(backup, " User Data ");
    auto *logs = d.in<QGroupBox>(backup, " Log Data ");
    QVERIFY(!d.in<QLineEdit>(users, "ID :")->isEnabled());

    QVERIFY(clickAndWait(d, users, "Backup"));
    QCOMPARE(d.status(backup), QString("User Data Received(0002) - End(Total:2)"));
    QVERIFY(std::filesystem::exists(d.dir + "/Data/M0001_1.QFR"));
    QVERIFY(std::filesystem::exists(d.dir + "/Data/U0002_1.QFR"));

    QVERIFY(clickAndWait(d, backup, "Get"));
    auto *result = d.in<QComboBox>(backup, "Result : ");
    QCOMPARE(result->count(), 2);
    QCOMPARE(result->itemText(0), QString("0 : 0001"));

    QVERIFY(clickAndWait(d, logs, "Backup"));
    QVERIFY2(d.status(backup).startsWith("Log Data Received- End(Total:"), qPrintable(d.status(backup)));
    d.button(logs, "View")->click();
    auto *viewer = backup->findChild<LogViewer *>();
    QVERIFY(viewer);
    auto *list = viewer->findChild<QTreeWidget *>("log");
    QVERIFY2(list->topLevelItemCount() >= 1, fileText(d.dir + "/deskmim.log").c_str());
    QCOMPARE(list->headerItem()->text(4), QString("ADDRESS"));
    QCOMPARE(list->topLevelItem(0)->text(4), QString("Upload All User"));
    QCOMPARE(list->topLevelItem(0)->text(5), QString("Good"));
    viewer->close();
    d.close(backup);
    QCOMPARE(d.id(w)->count(), 2);   // reloaded from "user.dat"

    // The PC identifies against what was backed up.
    d.in<QCheckBox>(w, "Network Identification")->setChecked(true);
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Id. at Emul. S : 0002 (U)"));
    d.putFinger("105_1");
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Id. Failed at Emulator."));

    // Restore into a module that has forgotten everyone.
    d.main.reset();
    d.serial.reset();
    d.start({});
    backup = d.open("Backup");
    QVERIFY(clickAndWait(d, d.in<QGroupBox>(backup, " User Data "), "Restore", 60000));
    QCOMPARE(d.status(backup), QString("Download User ACK Received - End(Total:2)"));
    d.close(backup);
    d.main->findChild<QCheckBox *>("Network Identification")->setChecked(false);
    d.putFinger("101_6");
    d.id(d.main.get())->setEditText("0001");
    QVERIFY(clickAndWait(d, d.main.get(), "Compare"));
    QCOMPARE(d.status(d.main.get()), QString("Verify Success"));
}

void WindowsE2eTest::settingSpeedChangeReopensAndStateReads()
{
    Desk d;
    QVERIFY(d.start({"--strict-speed", "--pace", "--ng", "0011:0E"}));
    QDialog *setting = d.open("Setting");
    auto *hw = d.in<QGroupBox>(setting, "H/W Setting");
    d.in<QLineEdit>(hw, "Security\nLevel")->setText("8");
    d.dialogs.texts.clear();
    d.button(hw, "Set Security\nLevel")->click();
    QCOMPARE(d.dialogs.texts, QStringList{"Invalid Number"});
    QVERIFY(d.button(hw, "Set Security\nLevel")->isEnabled());

    d.in<QComboBox>(hw, "Speed")->setCurrentText(" 57600");
    QVERIFY(clickAndWait(d, hw, "Set Speed"));
    QCOMPARE(d.status(setting), QString("Set CommSpeed : Success"));
    QCOMPARE(d.serial->baudRate(), 57600);
    const std::string ini = fileText(d.dir + "/deskmim.ini");
    QVERIFY2(ini.find("[Software]\r\nPORT=1\r\nSPEED=8\r\n") != std::string::npos, ini.c_str());
    QVERIFY2(ini.find("[Hardware]\r\nSPEED=8\r\n") != std::string::npos, ini.c_str());
    d.close(setting);

    // The module answers at the new speed.
    QDialog *state = d.open("State");
    QCOMPARE(state->windowTitle(), QString("  State"));
    struct Case {
        QString item, field, status;
    };
    const Case cases[] = {
        {"Version", "0401", "Check Version : Success"},
        {"Sensor", "GOOD", "Check Sensor : Success"},
        {"Master", "NO", "Check Master : Success"},
        {"Image Size", "288*352", "Check Image Size : Success"},
        {"Security Level", "", "No Good : Code 0E"},
        {"Log Term", "0100", "Check Log Term : Success"},
    };
    for (const Case &c : cases) {
        QVERIFY(clickAndWait(d, state, "Check " + c.item));
        QCOMPARE(d.in<QLineEdit>(state, c.item)->text(), c.field);
        QCOMPARE(d.status(state), c.status);
    }
    d.close(state);

    // "Start" in the S/W group reopens the PC's side alone.
    setting = d.open("Setting");
    auto *sw = d.in<QGroupBox>(setting, "S/W Setting");
    d.in<QComboBox>(sw, "Speed")->setCurrentText("115200");
    d.button(sw, "Start")->click();
    QCOMPARE(d.status(setting), QString("Set S/W CommSpeed : Success"));
    QCOMPARE(d.serial->baudRate(), 115200);
    d.in<QComboBox>(sw, "Port")->setCurrentText("COM2");
    d.button(sw, "Start")->click();
    QCOMPARE(d.status(setting), QString("Set S/W CommSpeed : Fail"));
    QVERIFY(d.serial->isOpen());   // back on COM1 at 115200
    QCOMPARE(d.serial->baudRate(), 115200);
    QVERIFY(fileText(d.dir + "/deskmim.ini").find("SPEED=9") != std::string::npos);
}

void WindowsE2eTest::pcEnrolmentThenNetworkIdentification()
{
    Desk d;
    const std::string runtime = d.dir + "/sensor";
    std::filesystem::create_directories(runtime);
    ::setenv("PELORIN_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PELORIN_CAPTURE_DIR", d.dir.c_str(), 1);
    Running sensor(suitetest::spawn({std::string(SUITE_BIN_DIR) + "/pelorinsensor", "--runtime-dir", runtime,
                                     "--finger-frames", "12", finger("104_1"), finger("104_2"), finger("104_3")}));
    QVERIFY(suitetest::readLineStartingWith(sensor.child, "pelorinsensor: serving", 30s));
    QVERIFY(d.start({}, "104_6"));
    MainWindow *w = d.main.get();

    d.in<QCheckBox>(w, "PC Enroll")->setChecked(true);
    QDialog *manage = d.open("Manage");
    QCOMPARE(manage->windowTitle(), QString("  Fingerprint Manager with PC Pelorin"));
    for (const char *name : {"Update", "Delete", "Delete All", "Get Data Count"})
        QVERIFY2(!d.button(manage, name)->isEnabled(), name);
    d.id(manage)->setEditText("0104");
    QVERIFY(clickAndWait(d, manage, "Register", 60000));
    QCOMPARE(d.status(manage), QString("Register Success"));
    QCOMPARE(fileText(d.dir + "/Data/U0104_1.QFR").size(), std::size_t(18122));
    QCOMPARE(d.id(manage)->count(), 1);
    d.close(manage);

    d.in<QCheckBox>(w, "Network Identification")->setChecked(true);
    QVERIFY(clickAndWait(d, w, "Compare"));
    QCOMPARE(d.status(w), QString("Id. at Emul. S : 0104 (U)"));
}

void WindowsE2eTest::secondCopyRefusedUntilTheFirstDies()
{
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    const std::map<std::string, std::string> env{{"XDG_RUNTIME_DIR", dir}, {"QT_QPA_PLATFORM", "offscreen"}};
    const std::string program = std::string(SUITE_BIN_DIR) + "/deskmimic";
    Running first(suitetest::spawn({program}, env, dir));
    QTRY_VERIFY_WITH_TIMEOUT(std::filesystem::exists(dir + "/deskmim.ini"), 30000);
    {
        Running second(suitetest::spawn({program}, env, dir));
        QVERIFY(suitetest::readLineStartingWith(second.child, "Program is already running", 30s));
    }

    // A copy that dies without cleaning up leaves no lock behind.
    ::kill(first.child.pid, SIGKILL);
    suitetest::waitExit(first.child, 30s);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    InstanceLock lock(kMainTitle);
    QCOMPARE(lock.acquire(), InstanceLock::Result::Acquired);
    InstanceLock other(kMainTitle);
    QCOMPARE(other.acquire(), InstanceLock::Result::AlreadyRunning);
}

QTEST_MAIN(WindowsE2eTest)
#include "windows_e2e_test.moc"
