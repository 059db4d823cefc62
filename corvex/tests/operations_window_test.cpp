// The panel's operations end to end: the real window against vexasim on a
// pseudo-terminal, fingers from the shared fingerprint images placed and
// changed through the simulator's control FIFO, the dialogs answered by the
// test. A Vexa10-line model (one finger per user, 400-byte templates), a
// Vexa01-line model (two fingers, 404-byte templates, finger indexes) and
// the Minimized protocol.
#include "dialogs.h"
#include "mainwindow.h"
#include "messagewindow.h"
#include "process.h"

#include "corvex/settings.h"
#include "suite/fileio.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <deque>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace std::chrono_literals;
using corvex::EnrolRequest;

namespace {

constexpr int kWait = 20000;   // a reply on a loaded machine, matching included

std::string image(const char *name)
{
    return std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm";
}

// Answers in the order the test queues them; a question without an answer
// is cancelled (and remembered).
struct ScriptedDialogs : Dialogs {
    std::deque<std::optional<int>> choices;
    std::deque<std::optional<QString>> texts;
    std::deque<std::function<bool()>> confirms;
    std::deque<std::optional<EnrolRequest>> enrols;
    std::deque<std::optional<DevicePasswordAnswer>> passwords;
    std::deque<QString> opens;
    std::deque<QString> saves;
    QStringList unanswered;
    QStringList confirmed;

    template <class T>
    T next(std::deque<T> &queue, const QString &what, T none)
    {
        if (queue.empty()) {
            unanswered << what;
            return none;
        }
        T v = std::move(queue.front());
        queue.pop_front();
        return v;
    }
    std::optional<int> choose(QWidget *, const QString &title, const QString &, const QStringList &, int,
                              const std::vector<bool> &) override
    {
        return next(choices, title, std::optional<int>());
    }
    std::optional<QString> text(QWidget *, const QString &title, const QString &, bool, int) override
    {
        return next(texts, title, std::optional<QString>());
    }
    std::optional<std::pair<QString, QString>> idAndPassword(QWidget *, const QString &title, const QString &, int,
                                                             int) override
    {
        auto id = next(texts, title, std::optional<QString>());
        auto password = next(texts, title, std::optional<QString>());
        if (!id || !password)
            return std::nullopt;
        return std::make_pair(*id, *password);
    }
    bool confirm(QWidget *, const QString &text, bool) override
    {
        confirmed << text;
        auto answer = next(confirms, text, std::function<bool()>());
        return answer && answer();
    }
    std::optional<EnrolRequest> enrol(QWidget *, corvex::Line) override
    {
        return next(enrols, "Register Fingerprint...", std::optional<EnrolRequest>());
    }
    std::optional<DevicePasswordAnswer> devicePassword(QWidget *) override
    {
        return next(passwords, "Device Password", std::optional<DevicePasswordAnswer>());
    }
    QString openTemplate(QWidget *) override { return next(opens, "open", QString()); }
    QString saveTemplate(QWidget *) override { return next(saves, "save", QString()); }
    bool waitForFinger(QWidget *) override
    {
        unanswered << "Waiting";
        return false;
    }
    QString openImage(QWidget *) override { return next(opens, "Open Image", QString()); }
    QString saveImage(QWidget *) override { return next(saves, "Save Image", QString()); }
};

// vexasim on COM1 of a fresh program folder, with a control FIFO.
class Rig {
public:
    explicit Rig(corvex::Settings settings, std::vector<std::string> args)
    {
        QDir(m_dir.path()).mkpath("dosdevices");
        suite::writeFileAtomic(file("Corvex.ini"), corvex::writeSettings("", settings));
        std::vector<std::string> argv{std::string(SUITE_BIN_DIR) + "/vexasim", "--link", file("dosdevices") + "/com1",
                                      "--control", file("control")};
        argv.insert(argv.end(), args.begin(), args.end());
        m_sim = suitetest::spawn(argv);
        m_started = suitetest::readLineStartingWith(m_sim, "pty ", 10s).has_value();
    }
    ~Rig()
    {
        if (m_sim.pid > 0)
            suitetest::stop(m_sim);
    }
    bool started() const { return m_started; }
    QString folder() const { return m_dir.path(); }
    std::string file(const char *name) const { return QDir(m_dir.path()).filePath(name).toStdString(); }

    // Places (or changes) the finger and waits until the module has it.
    bool place(const char *name) { return command("finger " + image(name), "finger placed"); }
    bool lift() { return command("lift", "finger lifted"); }

private:
    bool command(const std::string &line, const std::string &done)
    {
        const int fd = ::open(file("control").c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        const std::string text = line + "\n";
        const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::close(fd);
        return written && suitetest::readLineStartingWith(m_sim, done, 15s).has_value();
    }

    QTemporaryDir m_dir;
    suitetest::Child m_sim;
    bool m_started = false;
};

// Every message the window shows, from the moment of the last clear().
struct Messages {
    QStringList all;
    explicit Messages(MainWindow &w)
    {
        QObject::connect(&w.controller(), &Controller::messageShown,
                         [this](corvex::MessageKind, const QString &t) { all << t; });
    }
    void clear() { all.clear(); }
    bool has(const QString &t) const { return all.contains(t); }
};

QPushButton *button(QWidget &w, const char *name) { return w.findChild<QPushButton *>(name); }
QString label(QWidget &w, const char *name) { return w.findChild<QLabel *>(name)->text(); }
QString status(QWidget &w) { return w.findChild<QLineEdit *>("edtStatus")->text(); }

#define CLICK_AND_EXPECT(w, msgs, name, text)                                                                  \
    do {                                                                                                        \
        (msgs).clear();                                                                                         \
        QVERIFY2(button(w, name)->isEnabled(), name);                                                           \
        button(w, name)->click();                                                                               \
        QTRY_VERIFY2_WITH_TIMEOUT((msgs).has(text), qPrintable((msgs).all.join(" | ") + " / " + status(w)), kWait); \
    } while (0)

bool connectTo(MainWindow &w, const QString &deviceType)
{
    button(w, "btnConnect")->click();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kWait) {
        if (label(w, "lblDeviceType") == deviceType && !label(w, "lblFirmwareVersion").endsWith("???")
            && button(w, "btnConnect")->text() == "DISCONNECT")
            return true;
        QTest::qWait(20);
    }
    return false;
}

} // namespace

class OperationsWindowTest : public QObject {
    Q_OBJECT
private slots:
    void vexa10LineOneFingerUsers()
    {
        Rig rig({3, 1, 9600, corvex::Protocol::General}, {"--model", "Vexa10-LV", "--capture-timeout", "1500"});
        QVERIFY(rig.started());
        ScriptedDialogs d;
        MainWindow w(rig.folder(), nullptr, &d);
        Messages msgs(w);
        w.show();
        QVERIFY(connectTo(w, "Device Type: Vexa10-LV"));
        QVERIFY(!button(w, "btnEnroll")->isEnabled());
        QVERIFY(!button(w, "btnInstantVerify")->isEnabled());

        // No credential on the module: master mode straight after the probe.
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(button(w, "btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);
        QCOMPARE(status(w), QString("To enter master mode succeeded."));
        QVERIFY(d.unanswered.isEmpty());

        // Two users of one finger each, the second a master; the lift dialog between the scans.
        QVERIFY(rig.place("101_1"));
        d.enrols.push_back(EnrolRequest{"1", "", 0, false, false});
        d.confirms.push_back([] { return true; });
        CLICK_AND_EXPECT(w, msgs, "btnEnroll", "Enrollment succeeded.");
        QCOMPARE(d.confirmed, QStringList{"Lift your fingertip..."});
        QCOMPARE(label(w, "lblUserCount"), QString("User Count: 1"));
        QVERIFY(rig.place("102_1"));
        d.enrols.push_back(EnrolRequest{"", "", 1, false, true});   // auto-generated ID: "2"
        d.confirms.push_back([] { return true; });
        CLICK_AND_EXPECT(w, msgs, "btnEnroll", "Enrollment succeeded.");
        QCOMPARE(label(w, "lblUserCount"), QString("User Count: 2"));
        // The first scan's image quality follows on this firmware.
        QTRY_VERIFY(status(w).startsWith("Image Quality = "));

        // Verify: another impression of the same finger, then someone else's finger.
        QVERIFY(rig.place("101_2"));
        d.choices.push_back(0);
        d.texts.push_back("1");
        CLICK_AND_EXPECT(w, msgs, "btnVerify", "Verification succeeded.");
        d.choices.push_back(0);
        d.texts.push_back("2");
        CLICK_AND_EXPECT(w, msgs, "btnVerify", "Verification failed.");

        QVERIFY(rig.place("102_3"));
        CLICK_AND_EXPECT(w, msgs, "btnIdentify", "Identification succeeded. (ID: 2)");
        QVERIFY(rig.place("103_1"));
        CLICK_AND_EXPECT(w, msgs, "btnIdentify", "Identification failed.");

        // Get template: 400 bytes written whole; loaded again for instant matching.
        const QString min = QString::fromStdString(rig.file("one.min"));
        QVERIFY(rig.place("101_3"));
        d.choices.push_back(0);
        d.saves.push_back(min);
        CLICK_AND_EXPECT(w, msgs, "btnGetTemplate", "The template was saved as " + min + ".");
        QCOMPARE(suite::readFile(min.toStdString()).value_or("").size(), 400u);
        QVERIFY(rig.place("101_4"));
        d.opens.push_back(min);
        d.choices.push_back(1);
        CLICK_AND_EXPECT(w, msgs, "btnInstantMatching", "Instant matching succeeded.");
        QVERIFY(rig.place("104_1"));
        d.opens.push_back(min);
        d.choices.push_back(0);
        CLICK_AND_EXPECT(w, msgs, "btnInstantMatching", "Instant matching failed.");
        // A file too short for a template: a message, nothing sent.
        QVERIFY(suite::writeFileAtomic(rig.file("short.min"), std::string(100, 'x')));
        d.opens.push_back(QString::fromStdString(rig.file("short.min")));
        CLICK_AND_EXPECT(w, msgs, "btnInstantMatching", "The template file holds 100 bytes; a template has 400.");
        QVERIFY(d.choices.empty());

        // No finger: the module's capture time-out; then a wait ended by CANCEL.
        QVERIFY(rig.lift());
        CLICK_AND_EXPECT(w, msgs, "btnIdentify", "Capture Time Out!!!");
        d.choices.push_back(0);
        d.texts.push_back("1");
        msgs.clear();
        button(w, "btnVerify")->click();
        QTRY_COMPARE(status(w), QString("Put your fingertip on the reader..."));
        CLICK_AND_EXPECT(w, msgs, "btnCancel", "Verification was canceled.");

        // Master mode by device password, then by the master's fingerprint.
        d.passwords.push_back(DevicePasswordAnswer{DevicePasswordAnswer::Action::Set, "sesame"});
        msgs.clear();
        w.findChild<QAction *>("actDevicePassword")->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(msgs.has("To set master password succeeded."), kWait);
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("Leave master mode"), kWait);
        QCOMPARE(button(w, "btnEnterMaster")->text(), QString("ENTER MASTER"));
        QVERIFY(!button(w, "btnEnroll")->isEnabled());
        d.choices.push_back(2);
        d.texts.push_back("wrong");
        CLICK_AND_EXPECT(w, msgs, "btnEnterMaster", "To enter master mode failed.");
        d.choices.push_back(2);
        d.texts.push_back("sesame");
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(button(w, "btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(button(w, "btnEnterMaster")->text(), QString("ENTER MASTER"), kWait);
        QVERIFY(rig.place("102_4"));
        d.choices.push_back(0);
        d.texts.push_back("2");
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(button(w, "btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);

        // Delete one user.
        d.texts.push_back("1");
        CLICK_AND_EXPECT(w, msgs, "btnDelete", "Deletion succeeded.");
        QCOMPARE(label(w, "lblUserCount"), QString("User Count: 1"));
        d.texts.push_back("1");
        CLICK_AND_EXPECT(w, msgs, "btnDelete", "Invalid ID!!!");
        QVERIFY2(d.unanswered.isEmpty(), qPrintable(d.unanswered.join(", ")));
    }

    void vexa01LineTwoFingersAndIndexes()
    {
        Rig rig({52, 1, 9600, corvex::Protocol::General},
                {"--model", "Vexa2040", "--firmware", "1.55", "--template-mode", "1"});
        QVERIFY(rig.started());
        ScriptedDialogs d;
        MainWindow w(rig.folder(), nullptr, &d);
        Messages msgs(w);
        w.show();
        QVERIFY(connectTo(w, "Device Type: Vexa2040"));
        QVERIFY(button(w, "btnInstantVerify")->isEnabled());
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(button(w, "btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);

        // Two fingers, two scans each; the second finger goes on the sensor at "2nd Finger Register".
        QVERIFY(rig.place("105_1"));
        d.enrols.push_back(EnrolRequest{"worker", "pw", 0, false, false});
        d.confirms.push_back([] { return true; });
        d.confirms.push_back([&] { return rig.place("106_1"); });
        d.confirms.push_back([] { return true; });
        CLICK_AND_EXPECT(w, msgs, "btnEnroll", "Enrollment succeeded.");
        QCOMPARE(d.confirmed, (QStringList{"Lift your fingertip...", "2nd Finger Register", "Lift your fingertip..."}));
        QVERIFY(msgs.has("1st Finger Register"));
        QCOMPARE(label(w, "lblUserCount"), QString("User Count: 1"));

        QVERIFY(rig.place("106_2"));
        CLICK_AND_EXPECT(w, msgs, "btnIdentify", "Identification succeeded. (ID: worker, Index: 2)");
        // The image quality of the capture follows in the status line.
        QTRY_VERIFY_WITH_TIMEOUT(status(w).startsWith("Image Quality = "), kWait);
        QVERIFY(rig.place("105_3"));
        d.choices.push_back(0);
        d.texts.push_back("worker");
        CLICK_AND_EXPECT(w, msgs, "btnVerify", "Verification succeeded. (Index : 1)");
        d.choices.push_back(1);
        d.texts.push_back("worker");
        d.texts.push_back("pw");
        CLICK_AND_EXPECT(w, msgs, "btnVerify", "Verification succeeded. (Index : 0)");

        // A 404-byte template from the sensor, then matched from the host.
        const QString min = QString::fromStdString(rig.file("worker.min"));
        QVERIFY(rig.place("105_2"));
        d.saves.push_back(min);
        CLICK_AND_EXPECT(w, msgs, "btnGetTemplate", "The template was saved as " + min + ".");
        QCOMPARE(suite::readFile(min.toStdString()).value_or("").size(), 404u);
        d.texts.push_back("worker");
        d.opens.push_back(min);
        CLICK_AND_EXPECT(w, msgs, "btnInstantVerify", "Instant Verification succeeded. (Index : 1)");
        d.opens.push_back(min);
        CLICK_AND_EXPECT(w, msgs, "btnInstantIdentify", "Identification succeeded. (ID: worker, Index: 1)");
        QVERIFY(rig.place("107_1"));
        d.opens.push_back(min);
        CLICK_AND_EXPECT(w, msgs, "btnInstantMatching", "Instant matching failed.");

        // CHANGE: the first finger from the sensor (another finger now), then the privilege.
        d.choices.push_back(3);
        d.texts.push_back("worker");
        d.confirms.push_back([&] { return rig.place("107_2"); });
        CLICK_AND_EXPECT(w, msgs, "btnChange", "To change template succeeded.");
        QVERIFY(rig.place("107_3"));
        d.choices.push_back(0);
        d.texts.push_back("worker");
        CLICK_AND_EXPECT(w, msgs, "btnVerify", "Verification succeeded. (Index : 1)");
        d.choices.push_back(0);
        d.texts.push_back("worker");
        d.choices.push_back(1);
        CLICK_AND_EXPECT(w, msgs, "btnChange", "To change privilege succeeded.");
        QVERIFY2(d.unanswered.isEmpty(), qPrintable(d.unanswered.join(", ")));
    }

    void minimizedProtocolSubset()
    {
        Rig rig({3, 1, 9600, corvex::Protocol::Minimized}, {"--model", "Vexa10-LV"});
        QVERIFY(rig.started());
        ScriptedDialogs d;
        MainWindow w(rig.folder(), nullptr, &d);
        Messages msgs(w);
        w.show();
        QVERIFY(connectTo(w, "Device Type: Vexa10-LV"));
        for (const char *name : {"btnVerify", "btnGetTemplate", "btnInstantMatching", "btnCapture"})
            QVERIFY2(!button(w, name)->isEnabled(), name);
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("Enter master mode is succeeded"), kWait);
        QCOMPARE(button(w, "btnEnterMaster")->text(), QString("LEAVE MASTER"));

        QVERIFY(rig.place("101_1"));
        d.confirms.push_back([] { return true; });
        CLICK_AND_EXPECT(w, msgs, "btnEnroll", "Enrollment succeeded.");
        QCOMPARE(d.confirmed, QStringList{"Lift your fingertip..."});
        QVERIFY(rig.place("101_2"));
        CLICK_AND_EXPECT(w, msgs, "btnIdentify", "Identification is succeeded.");
        QVERIFY(rig.place("102_1"));
        CLICK_AND_EXPECT(w, msgs, "btnIdentify", "Identification is failed.");
        QCOMPARE(status(w), QString("Identification failed."));
        CLICK_AND_EXPECT(w, msgs, "btnStatus", "Status = Idle");
        CLICK_AND_EXPECT(w, msgs, "btnCancel", "Ostrel status is idle.");
        QCOMPARE(status(w), QString("Ostrel status is idle. (Cancel command is useless)"));
        QVERIFY(rig.place("101_3"));
        CLICK_AND_EXPECT(w, msgs, "btnDelete", "Deletion is succeeded.");
        button(w, "btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(status(w), QString("Leave master mode"), kWait);
        QVERIFY2(d.unanswered.isEmpty(), qPrintable(d.unanswered.join(", ")));
    }
};

QTEST_MAIN(OperationsWindowTest)
#include "operations_window_test.moc"
