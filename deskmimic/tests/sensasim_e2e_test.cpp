// The link, the store and the transfers against sensasim on a
// pseudo-terminal linked as COM1 of a program folder; PC enrolment through
// the substitute sensor pelorinsensor.
#include "deskmimic/biometrics.h"
#include "deskmimic/commands.h"
#include "deskmimic/korvin.h"
#include "deskmimic/logfile.h"
#include "deskmimic/pcenrol.h"
#include "deskmimic/pcident.h"
#include "deskmimic/records.h"
#include "deskmimic/replies.h"
#include "deskmimic/transfers.h"
#include "deskmimic/userlist.h"
#include "process.h"
#include "seriallink.h"
#include "suite/fileio.h"

#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>

using namespace deskmimic;
using namespace std::chrono_literals;

namespace {

std::string finger(const std::string &name)
{
    return std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm";
}

std::string impressions(int person, std::initializer_list<int> numbers)
{
    std::string out;
    for (int n : numbers)
        out += (out.empty() ? "" : ",") + finger(std::to_string(person) + "_" + std::to_string(n));
    return out;
}

struct Sim {
    suitetest::Child child;
    std::string pty;
    Sim(const std::string &folder, std::vector<std::string> args)
    {
        std::filesystem::create_directories(folder + "/dosdevices");
        args.insert(args.begin(), {std::string(SUITE_BIN_DIR) + "/sensasim", "--link", folder + "/dosdevices/com1",
                                   "--capture-ms", "20"});
        child = suitetest::spawn(args);
        pty = suitetest::readLineStartingWith(child, "pty ", 60s).value_or("");
    }
    ~Sim() { suitetest::stop(child); }
};

// Routes replies to the flow under test and remembers them.
struct Window : QObject {
    SerialLink serial;
    FlowBase *flow = nullptr;
    std::vector<Reply> replies;
    std::vector<std::string> status, messages;
    bool finished = false;
    Window()
    {
        connect(&serial, &SerialLink::replied, this, [this](const Reply &r) {
            replies.push_back(r);
            if (flow)
                flow->onReply(r, serial.now());
            serial.rearm();
        });
    }
    FlowEvents events()
    {
        finished = false;
        return {[this](const std::string &s) { status.push_back(s); },
                [this](const std::string &m) { messages.push_back(m); }, [this] { finished = true; }};
    }
    // Sends a request and waits for its final reply (not the "captured" one).
    std::optional<Reply> ask(const std::string &body, int timeoutMs = 30000)
    {
        replies.clear();
        flow = nullptr;
        serial.send(body);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!replies.empty() && (replies.back().data.empty() || replies.back().data[0] != 'C'
                                     || !replies.back().ok))
                return replies.back();
        }
        return std::nullopt;
    }
};

} // namespace

class SensasimE2eTest : public QObject {
    Q_OBJECT
private slots:
    void backupRestoreAndLogs();
    void pcEnrolmentThenPcIdentification();
    void speedChangeAndNgCodes();
    void repliesInPiecesWithWrongChecksumsOrTwoStarts();
};

void SensasimE2eTest::backupRestoreAndLogs()
{
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    const int recordSize = 18122;
    std::string backupDump;
    {
        Sim sim(dir, {"--user", "0001:0:" + impressions(101, {1, 2, 3}), "--user", "0002:1:" + impressions(102, {1, 2, 3}),
                      "--user", "0003:1:" + impressions(106, {1, 2, 3})});
        QVERIFY(!sim.pty.empty());
        Window w;
        QString error;
        QVERIFY2(w.serial.open(1, '3', QString::fromStdString(dir), &error), qPrintable(error));

        UserBackup backup(w.serial.link(), dir, recordSize, w.events());
        w.flow = &backup;
        QVERIFY(backup.startAll(false));
        QTRY_VERIFY_WITH_TIMEOUT(w.finished, 30000);
        QCOMPARE(w.status.back(), std::string("User Data Received(0003) - End(Total:3)"));
        QCOMPARE(w.status.front(), std::string("User Data Received(0001) - 001"));
        QCOMPARE(TemplateFolder(dir).fileNames(),
                 (std::vector<std::string>{"M0001_1.QFR", "U0002_1.QFR", "U0003_1.QFR"}));
        QCOMPARE(*suite::readFile(dir + "/user.dat"), std::string("\n*0001\n*0002\n*0003\n"));

        // One user, compatible form.
        w.status.clear();
        UserBackup one(w.serial.link(), dir, recordSize, w.events());
        w.flow = &one;
        QVERIFY(one.startOne("0002", true));
        QTRY_VERIFY_WITH_TIMEOUT(w.finished, 30000);
        QCOMPARE(w.status.back(), std::string("User Data Received(0002) - End(Total:1)"));

        // Logs: every record the module keeps, then the latest again.
        w.status.clear();
        LogBackup logs(w.serial.link(), dir, w.events());
        w.flow = &logs;
        QVERIFY(logs.startAll());
        QTRY_VERIFY_WITH_TIMEOUT(w.finished, 30000);
        QVERIFY2(w.status.back().rfind("Log Data Received- End(Total:", 0) == 0, w.status.back().c_str());
        auto rows = LogFile(dir).rows();
        QVERIFY(rows && !rows->empty());
        QCOMPARE(rows->front().address, std::string("Upload All User"));
        QCOMPARE(rows->front().command, std::string("EXEC"));
    }

    // A record that KorvinDLL rejects (a master flag of "7") among the three.
    std::string bad = *suite::readFile(dir + "/Data/U0003_1.QFR");
    bad[2] = '7';
    bad.replace(3, 4, "0009");
    QVERIFY(suite::writeFileAtomic(dir + "/Data/U0009_1.QFR", bad));
    std::filesystem::remove(dir + "/user.dat");

    // Restore into a fresh module.
    Sim fresh(dir, {});
    QVERIFY(!fresh.pty.empty());
    Window w;
    QString error;
    QVERIFY2(w.serial.open(1, '3', QString::fromStdString(dir), &error), qPrintable(error));
    QCOMPARE(w.ask("000A")->data, std::string("0000"));
    std::string why;
    ::setenv("KORVIN_LIBRARY", SUITE_BIN_DIR "/libkorvin.so", 1);
    auto korvin = KorvinLibrary::load(SUITE_BIN_DIR, &why);
    ::unsetenv("KORVIN_LIBRARY");
    QVERIFY2(korvin, why.c_str());
    UserRestore restore(w.serial.link(), dir, recordSize, korvin.get(), w.events());
    w.flow = &restore;
    QVERIFY(restore.start(w.serial.now()));
    QCOMPARE(w.messages, std::vector<std::string>{dir + "/Data/U0009_1.QFR Restore Failed"});
    QTRY_VERIFY_WITH_TIMEOUT(w.finished, 30000);
    QCOMPARE(w.status.back(), std::string("Download User ACK Received - End(Total:3)"));
    QCOMPARE(*suite::readFile(dir + "/user.dat"), std::string("*0001\n*0002\n*0003\n"));
    auto info = w.ask("020A");
    QVERIFY(info && info->ok);
    QCOMPARE(userInfoEntries(info->data), (std::vector<std::string>{"0 : 0001", "1 : 0002", "1 : 0003"}));
}

void SensasimE2eTest::pcEnrolmentThenPcIdentification()
{
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    const std::string runtime = dir + "/sensor";
    std::filesystem::create_directories(runtime);
    ::setenv("PELORIN_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("PELORIN_CAPTURE_DIR", dir.c_str(), 1);

    // The desktop sensor plays three impressions of finger 104.
    auto sensor = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/pelorinsensor", "--runtime-dir", runtime,
                                    "--finger-frames", "12", finger("104_1"), finger("104_2"), finger("104_3")});
    QVERIFY(suitetest::readLineStartingWith(sensor, "pelorinsensor: serving", 30s));

    PelorinSensor device;
    std::vector<std::string> status;
    std::vector<int> frames(3, 0);
    PcEnrolment enrol(device, dir, '1',
                      {[&](const std::string &s) { status.push_back(s); }, [&](int c, const std::uint8_t *) { ++frames[c]; }});
    enrol.start(0, '1', "0104");
    // Pauses are not waited for: the sensor counts frames, not time.
    while (auto d = enrol.nextDeadline())
        enrol.handleTimers(*d);
    suitetest::stop(sensor);
    QVERIFY2(enrol.succeeded(), status.empty() ? "" : status.back().c_str());
    QCOMPARE(status.front(), std::string("Operating Mode : USB 2.0"));
    QCOMPARE(status.back(), std::string("Register Success"));
    QVERIFY(frames[0] > 0 && frames[1] > 0 && frames[2] > 0);
    QCOMPARE(enrol.writtenFile(), dir + "/Data/U0104_1.QFR");
    QCOMPARE(suite::readFile(enrol.writtenFile())->size(), std::size_t(18122));
    QCOMPARE(*suite::readFile(dir + "/user.dat"), std::string("*0104\n"));

    // A user of another finger backed up beside it.
    suite::writeFileAtomic(dir + "/finger.pgm", *suite::readFile(finger("104_6")));
    Sim sim(dir, {"--finger", dir + "/finger.pgm", "--user", "0001:0:" + impressions(101, {1, 2, 3})});
    QVERIFY(!sim.pty.empty());
    Window w;
    QString error;
    QVERIFY2(w.serial.open(1, '3', QString::fromStdString(dir), &error), qPrintable(error));
    UserBackup backup(w.serial.link(), dir, 18122, w.events());
    w.flow = &backup;
    backup.startOne("0001", false);
    QTRY_VERIFY_WITH_TIMEOUT(w.finished, 30000);

    TemplateCache cache(dir);
    PelorinMatcher matcher;
    auto reply = w.ask(requestBody(CommandType::Exec, exec::CaptureUpload));
    QVERIFY(reply && reply->ok);
    QCOMPARE(reply->data.size(), std::size_t(2 + 18104));
    auto found = identifyOnPc(reply->data, 18122, cache, matcher);
    QCOMPARE(found.status.front(), std::string("[C&U] Upload Successfully"));
    QCOMPARE(found.status.back(), std::string("Id. at Emul. S : 0104 (U)"));
    QCOMPARE(cache.loads(), 2LL);

    // Another finger on the module's sensor.
    suite::writeFileAtomic(dir + "/finger.pgm", *suite::readFile(finger("105_1")));
    reply = w.ask(requestBody(CommandType::Exec, exec::CaptureUploadExpand));
    QVERIFY(reply && reply->ok);
    auto failed = identifyOnPc(reply->data, 18122, cache, matcher);
    QCOMPARE(failed.status.back(), std::string("Id. Failed at Emulator."));
    QCOMPARE(cache.loads(), 2LL);  // nothing re-read
}

void SensasimE2eTest::speedChangeAndNgCodes()
{
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    Sim sim(dir, {"--strict-speed", "--pace", "--ng", "020B:0E"});
    QVERIFY(!sim.pty.empty());
    Window w;
    QString error;
    // A COM port whose device is missing: refused with a reason, left closed.
    std::filesystem::create_symlink(dir + "/no-such-device", dir + "/dosdevices/com2");
    QVERIFY(!w.serial.open(2, '3', QString::fromStdString(dir), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!w.serial.isOpen());
    QVERIFY(!w.serial.open(1, 'X', QString::fromStdString(dir), &error));
    QVERIFY2(w.serial.open(1, '3', QString::fromStdString(dir), &error), qPrintable(error));
    QCOMPARE(w.serial.baudRate(), 9600);
    QCOMPARE(w.ask("0007")->data, std::string("0401"));
    auto changed = w.ask(requestBody(CommandType::Write, write::Speed, {"8"}));
    QVERIFY(changed && changed->ok);
    // The module now listens at 57600 only: the old speed gets no answer.
    QVERIFY(!w.ask("0007", 1500));
    QVERIFY2(w.serial.open(1, '8', QString::fromStdString(dir), &error), qPrintable(error));
    QCOMPARE(w.serial.baudRate(), 57600);
    QCOMPARE(w.ask("0007")->data, std::string("0401"));
    auto ng = w.ask("020B");
    QVERIFY(ng && !ng->ok);
    QCOMPARE(ng->error, std::string("0E"));
}

void SensasimE2eTest::repliesInPiecesWithWrongChecksumsOrTwoStarts()
{
    QTemporaryDir work;
    const std::string dir = work.path().toStdString();
    QString error;
    {
        Sim sim(dir, {"--split", "--bad-checksum"});
        Window w;
        QVERIFY2(w.serial.open(1, '3', QString::fromStdString(dir), &error), qPrintable(error));
        auto r = w.ask("0007");
        QVERIFY(r);
        QCOMPARE(r->data, std::string("0401"));
        QCOMPARE(w.replies.size(), std::size_t(1));
    }
    Sim sim(dir, {"--double-start"});
    Window w;
    std::vector<std::string> dropped;
    connect(&w.serial, &SerialLink::traced, &w, [&](int kind, const QString &text) {
        if (kind == static_cast<int>(TraceKind::Dropped))
            dropped.push_back(text.toStdString());
    });
    QVERIFY2(w.serial.open(1, '3', QString::fromStdString(dir), &error), qPrintable(error));
    QVERIFY(!w.ask("0007", 1500));
    QCOMPARE(dropped.size(), std::size_t(1));
    QVERIFY(dropped[0].rfind("more than one start byte", 0) == 0);
}

QTEST_GUILESS_MAIN(SensasimE2eTest)
#include "sensasim_e2e_test.moc"
