#include "deskmimic/commands.h"
#include "deskmimic/logfile.h"
#include "deskmimic/pcenrol.h"
#include "deskmimic/pcident.h"
#include "deskmimic/records.h"
#include "deskmimic/replies.h"
#include "deskmimic/settings.h"
#include "deskmimic/transfers.h"
#include "deskmimic/userlist.h"
#include "fakes.h"
#include "suite/fileio.h"
#include "tempdir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace deskmimic;
using deskmimic::test::RecordingHost;
using deskmimic::test::TempDir;

namespace {

std::string record(char master, const std::string &id, char index, std::uint8_t fill, int size = 826)
{
    std::vector<std::uint8_t> t(static_cast<std::size_t>(templateBytesFor(size)), fill);
    return buildRecord(master, id, index, t.data(), t.size());
}

struct Shown {
    std::vector<std::string> status, messages;
    int finished = 0;
    FlowEvents events()
    {
        return {[this](const std::string &s) { status.push_back(s); },
                [this](const std::string &m) { messages.push_back(m); }, [this] { ++finished; }};
    }
};

// Routes the link's replies to one flow, as the window does.
struct Bench {
    RecordingHost host;
    Link link{host};
    FlowBase *flow = nullptr;
    Bench()
    {
        host.onReply = [this](const Reply &r, Micros now) {
            if (flow)
                flow->onReply(r, now);
        };
    }
    void reply(Micros now, const std::string &body) { link.received(now, encodeFrame(body)); }
    void tick(Micros now) { link.handleTimers(now); }
};

} // namespace

TEST(UserBackupFlow, AllUsersIntoDataAndUserList)
{
    TempDir dir;
    suite::writeFileAtomic(dir.file("user.dat"), "*9999\n");
    Bench b;
    Shown shown;
    UserBackup backup(b.link, dir.path, 826, shown.events());
    b.flow = &backup;
    ASSERT_TRUE(backup.startAll(false));
    EXPECT_EQ(*suite::readFile(dir.file("user.dat")), "\n");
    b.reply(0, "0214,OK,1," + record('0', "0001", '1', 1));
    b.tick(kChainPause);
    b.reply(kChainPause + 10, "0214,OK,1," + record('1', "0002", '1', 2));
    b.tick(2 * kChainPause + 10);
    b.reply(2 * kChainPause + 20, "0214,OK,0," + record('1', "0002", '2', 3));
    EXPECT_EQ(b.host.bodies(), (std::vector<std::string>{"0214", "0214,OK", "0214,OK"}));
    EXPECT_EQ(shown.status, (std::vector<std::string>{"User Data Received(0001) - 001", "User Data Received(0002) - 002",
                                                      "User Data Received(0002) - End(Total:3)"}));
    EXPECT_EQ(shown.finished, 1);
    EXPECT_EQ(*suite::readFile(dir.file("user.dat")), "\n*0001\n*0002\n");
    EXPECT_EQ(*suite::readFile(dir.file("Data/M0001_1.QFR")), record('0', "0001", '1', 1));
    EXPECT_TRUE(std::filesystem::exists(dir.file("Data/U0002_2.QFR")));
}

TEST(UserBackupFlow, OneUserCompatibleNgAndBadRecords)
{
    TempDir dir;
    Bench b;
    Shown shown;
    UserBackup backup(b.link, dir.path, 826, shown.events());
    b.flow = &backup;
    backup.startOne("0042", true);
    EXPECT_EQ(b.host.bodies().back(), "021F,0042");
    // A truncated record and one whose ID would leave the folder are not kept.
    b.reply(0, "021F,OK,1," + record('1', "0042", '1', 1).substr(0, 500));
    b.tick(kChainPause);
    EXPECT_EQ(b.host.bodies().back(), "021F,OK,0042");
    std::string evil = record('1', "0042", '2', 1);
    evil.replace(3, 4, "..\\.");
    b.reply(kChainPause + 1, "021F,OK,0," + evil);
    EXPECT_EQ(shown.messages.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Data")) && !TemplateFolder(dir.path).fileNames().empty());
    EXPECT_EQ(shown.status.back(), "User Data Received(..\\.) - End(Total:0)");

    Shown s2;
    UserBackup again(b.link, dir.path, 826, s2.events());
    b.flow = &again;
    again.startOne("0042", false);
    b.reply(10 * kChainPause, "0213,NG,02");
    EXPECT_EQ(s2.status, std::vector<std::string>{"Upload User : Fail"});
    EXPECT_EQ(s2.finished, 1);
    EXPECT_FALSE(b.link.nextDeadline());

    // An OK whose data is not a packet ends the transfer too.
    Shown s3;
    UserBackup third(b.link, dir.path, 826, s3.events());
    b.flow = &third;
    third.startAll(false);
    b.reply(20 * kChainPause, "0214,OK,x");
    EXPECT_EQ(s3.status, std::vector<std::string>{"Upload User : Fail"});
    EXPECT_EQ(s3.messages.size(), 1u);
    EXPECT_FALSE(b.link.uploading());
}

namespace {
struct FakeChecker : RecordChecker {
    std::vector<std::string> seen;
    int check(char *buffer) override
    {
        seen.emplace_back(buffer);
        if (buffer[2] != '0' && buffer[2] != '1')
            return 0;
        if (buffer[3] == 'Z')
            buffer[10] = '\0';  // a conversion that leaves a record that cannot be sent
        buffer[0] = '2';  // a conversion in place: the buffer goes out as left
        return 1;
    }
};
} // namespace

TEST(UserRestoreFlow, SendsCheckedRecordsOneByOne)
{
    TempDir dir;
    TemplateFolder folder(dir.path);
    folder.writeRecord(record('0', "0001", '1', 1));
    folder.writeRecord(record('1', "0002", '1', 2));
    std::string badFlag = record('1', "0003", '1', 3);
    badFlag[2] = 'X';
    suite::writeFileAtomic(folder.filePath("U0003_1.QFR"), badFlag);
    suite::writeFileAtomic(folder.filePath("U0004_1.QFR"), record('1', "0004", '1', 4).substr(0, 600));
    folder.writeRecord(record('1', "Z005", '1', 5));
    Bench b;
    Shown shown;
    FakeChecker checker;
    UserRestore restore(b.link, dir.path, 826, &checker, shown.events());
    b.flow = &restore;
    ASSERT_TRUE(restore.start(0));
    // The short file never reaches the library; the bad flag is rejected by
    // it; a record it leaves with a zero byte is not sent.
    EXPECT_EQ(checker.seen.size(), 4u);
    ASSERT_EQ(shown.messages.size(), 3u);
    EXPECT_EQ(shown.messages[0], folder.filePath("U0003_1.QFR") + " Restore Failed");
    EXPECT_NE(shown.messages[1].find(folder.filePath("U0004_1.QFR") + " Restore Failed"), std::string::npos);
    EXPECT_NE(shown.messages[2].find(folder.filePath("UZ005_1.QFR") + " Restore Failed"), std::string::npos);
    std::string first = record('0', "0001", '1', 1);
    first[0] = '2';
    EXPECT_EQ(b.host.bodies(), std::vector<std::string>{"0215," + first});
    b.reply(1000, "0215,OK");
    EXPECT_EQ(shown.status.back(), "Download User ACK Received - 001");
    b.tick(1000 + kChainPause - 1);
    EXPECT_EQ(b.host.frames.size(), 1u);
    b.tick(1000 + kChainPause);
    ASSERT_EQ(b.host.frames.size(), 2u);
    EXPECT_EQ(b.host.bodies()[1].substr(0, 12), "0215,2110002");
    b.reply(2 * kChainPause, "0215,OK");
    EXPECT_EQ(shown.status.back(), "Download User ACK Received - End(Total:2)");
    EXPECT_EQ(shown.finished, 1);
    EXPECT_EQ(*suite::readFile(dir.file("user.dat")), "*0001\n*0002\n");
}

TEST(UserRestoreFlow, RefusesWithoutLibraryOrFilesAndStopsOnNg)
{
    TempDir dir;
    Bench b;
    Shown shown;
    UserRestore noLib(b.link, dir.path, 826, nullptr, shown.events());
    EXPECT_FALSE(noLib.start(0));
    EXPECT_NE(shown.messages.at(0).find("KorvinDLL"), std::string::npos);
    FakeChecker checker;
    UserRestore empty(b.link, dir.path, 826, &checker, shown.events());
    EXPECT_FALSE(empty.start(0));
    EXPECT_EQ(shown.status.back(), "No User Data");
    EXPECT_TRUE(b.host.frames.empty());

    TemplateFolder(dir.path).writeRecord(record('1', "0001", '1', 1));
    TemplateFolder(dir.path).writeRecord(record('1', "0002", '1', 1));
    UserRestore restore(b.link, dir.path, 826, &checker, shown.events());
    b.flow = &restore;
    restore.start(0);
    b.reply(10, "0215,NG,09");
    EXPECT_EQ(shown.status.back(), "Download User : Fail");
    EXPECT_FALSE(b.link.nextDeadline());
    EXPECT_FALSE(std::filesystem::exists(dir.file("user.dat")));
}

TEST(LogBackupFlow, LatestAllWriteAndGet)
{
    TempDir dir;
    Bench b;
    Shown shown;
    LogBackup logs(b.link, dir.path, shown.events());
    b.flow = &logs;
    logs.startLatest();
    b.reply(0, "020B,OK,202612130945121234020830");
    logs.startAll();
    b.reply(1, "0216,OK,1,202612130945121234020930");
    b.tick(1 + kChainPause);
    b.reply(2 + kChainPause, "0216,OK,0,202612130945121234021131");
    logs.startWriteOnFlash();
    b.reply(3 + kChainPause, "0218,NG,01");
    EXPECT_EQ(b.host.bodies(), (std::vector<std::string>{"020B", "0216", "0216,OK", "0218"}));
    EXPECT_EQ(shown.status, (std::vector<std::string>{"Latest Log Received", "Log Data Received - 001",
                                                      "Log Data Received- End(Total:2)", "Write Log on the Flash : Fail"}));
    EXPECT_EQ(*suite::readFile(dir.file("deskmim.log")),
              "202612130945121234020830\n202612130945121234020930\n202612130945121234021131\n");

    UserInfoQuery info(b.link, dir.path, shown.events());
    b.flow = &info;
    info.start();
    b.reply(10, "020A,OK,0002,01234,19999");
    EXPECT_EQ(info.entries(), (std::vector<std::string>{"0 : 1234", "1 : 9999"}));
    // A count larger than the entries present lists what is there.
    EXPECT_EQ(userInfoEntries("0005,01234,1"), std::vector<std::string>{"0 : 1234"});
    EXPECT_TRUE(userInfoEntries("00x1,01234").empty());
}

namespace {
// Scores 1 when the first bytes agree, counting calls.
struct FakeMatcher : Matcher {
    int calls = 0;
    int compare404(const std::uint8_t *a, const std::uint8_t *b) override { return ++calls, a[0] == b[0] ? 1 : 0; }
    int compare9052(const std::uint8_t *a, const std::uint8_t *b) override { return ++calls, a[0] == b[0] ? 50 : 0; }
};

std::string uploadData(std::uint8_t fill, int bytes, char flag = '0')
{
    std::vector<std::uint8_t> t(static_cast<std::size_t>(bytes), fill);
    return std::string(1, flag) + "," + toHex(t.data(), t.size());
}
} // namespace

TEST(PcIdentificationFlow, FoundFailedAndTheTextsBefore)
{
    TempDir dir;
    TemplateCache cache(dir.path);
    FakeMatcher m;
    auto r = identifyOnPc(uploadData(5, 404), 826, cache, m);
    EXPECT_EQ(r.status, (std::vector<std::string>{"[C&U] Upload Successfully", "[C&U] F : No User Data"}));
    EXPECT_EQ(identifyOnPc(uploadData(5, 404, '1'), 826, cache, m).status,
              std::vector<std::string>{"[C&U] F : Encrypted Data"});
    EXPECT_EQ(identifyOnPc("0,ABC", 826, cache, m).status, std::vector<std::string>{"[C&U] F : Invalid Template"});

    TemplateFolder folder(dir.path);
    folder.writeRecord(record('1', "0001", '1', 1));
    folder.writeRecord(record('0', "0002", '1', 5));
    // A file with non-hex characters is skipped with a message, not compared as zeros.
    std::string bad = record('1', "0003", '1', 0);
    bad[30] = 'Q';
    suite::writeFileAtomic(folder.filePath("U0003_1.QFR"), bad);
    r = identifyOnPc(uploadData(5, 404), 826, cache, m);
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.status.back(), "Id. at Emul. S : 0002 (M)");
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_NE(r.messages[0].find("U0003_1.QFR"), std::string::npos);
    r = identifyOnPc(uploadData(0, 404), 826, cache, m);
    EXPECT_FALSE(r.found);
    EXPECT_EQ(r.status.back(), "Id. Failed at Emulator.");

    // 9052-byte templates go to the other comparison.
    TempDir big;
    TemplateFolder(big.path).writeRecord(record('1', "0007", '1', 9, 18122));
    TemplateCache bigCache(big.path);
    r = identifyOnPc(uploadData(9, 9052), 18122, bigCache, m);
    EXPECT_EQ(r.status.back(), "Id. at Emul. S : 0007 (U)");
    EXPECT_EQ(identifyOnPc(uploadData(9, 1172), 2362, bigCache, m).status.back(),
              "[C&U] F : Template Size Not Supported");
}

TEST(PcIdentificationFlow, CacheRereadsOnlyWhatChanged)
{
    TempDir dir;
    TemplateFolder folder(dir.path);
    for (int i = 0; i < 5; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "%04d", i);
        folder.writeRecord(record('1', id, '1', static_cast<std::uint8_t>(10 + i)));
    }
    TemplateCache cache(dir.path);
    FakeMatcher m;
    identifyOnPc(uploadData(99, 404), 826, cache, m);
    EXPECT_EQ(cache.loads(), 5);
    identifyOnPc(uploadData(99, 404), 826, cache, m);
    EXPECT_EQ(cache.loads(), 5);
    // One file replaced (different size of content is not needed: new stamp),
    // one removed, one added.
    std::filesystem::remove(folder.filePath("U0001_1.QFR"));
    folder.writeRecord(record('1', "0009", '1', 99));
    auto r = identifyOnPc(uploadData(99, 404), 826, cache, m);
    EXPECT_EQ(cache.loads(), 6);
    EXPECT_EQ(r.status.back(), "Id. at Emul. S : 0009 (U)");
    EXPECT_EQ(cache.entries().size(), 5u);
    // Another record size reloads everything.
    identifyOnPc(uploadData(99, 9052), 18122, cache, m);
    EXPECT_EQ(cache.loads(), 11);
}

namespace {
// A sensor that accepts a frame after `framesToAccept` frames of each
// capture, or fails as told.
struct FakeSensor : Sensor {
    int status = 1, mode = 1, openResult = 1, enrollResult = 1;
    int framesToAccept = 2;
    int failAtFrame = -1;
    int frames = 0, inCapture = 0, opens = 0, closes = 0;
    int deviceStatus() override { return status; }
    int usbMode() override { return mode; }
    int open() override { return ++opens, openResult; }
    int close() override { return ++closes, 1; }
    int image(std::uint8_t *frame) override
    {
        if (++frames == failAtFrame)
            return -1;
        frame[0] = static_cast<std::uint8_t>(frames);
        if (++inCapture >= framesToAccept) {
            inCapture = 0;
            return 2;
        }
        return framesToAccept > 50 ? 0 : 1;
    }
    int enroll(const std::uint8_t *, const std::uint8_t *, const std::uint8_t *, std::uint8_t *fused) override
    {
        for (int i = 0; i < kFeatureBytes; ++i)
            fused[i] = i < kTemplate9052 ? 0x90 : 0x44;
        return enrollResult;
    }
};

struct EnrolRun {
    std::vector<std::string> status;
    std::vector<int> captures;
    std::vector<Micros> times;
    PcEnrolment::Events events()
    {
        return {[this](const std::string &s) { status.push_back(s); }, [this](int c, const std::uint8_t *) {
                    captures.push_back(c);
                }};
    }
};

Micros run(PcEnrolment &e, EnrolRun &r)
{
    Micros now = 0;
    while (auto d = e.nextDeadline()) {
        now = *d;
        r.times.push_back(now);
        e.handleTimers(now);
    }
    return now;
}
} // namespace

TEST(PcEnrolmentFlow, ThreeCapturesThenTheTemplateFile)
{
    TempDir dir;
    TemplateFolder(dir.path).writeRecord(record('1', "1234", '1', 1));
    FakeSensor sensor;
    EnrolRun r;
    PcEnrolment e(sensor, dir.path, '0', r.events());
    e.start(0, '0', "1234");
    Micros end = run(e, r);
    EXPECT_EQ(r.status, (std::vector<std::string>{"Operating Mode : USB 2.0", "Register Success"}));
    EXPECT_EQ(r.captures, (std::vector<int>{0, 0, 1, 1, 2, 2}));
    EXPECT_EQ(end, 3 * 500'000);  // a pause after each accepted capture
    EXPECT_EQ(sensor.closes, 1);
    // The second template of 1234: index "2"; size "0" keeps the 404 bytes.
    std::vector<std::uint8_t> t404(404, 0x44);
    EXPECT_EQ(*suite::readFile(dir.file("Data/M1234_2.QFR")), buildRecord('0', "1234", '2', t404.data(), 404));
    EXPECT_EQ(*suite::readFile(dir.file("user.dat")), "*1234\n");

    // Size "1": the 9052-byte template, 18,122 characters.
    FakeSensor s2;
    EnrolRun r2;
    PcEnrolment e2(s2, dir.path, '1', r2.events());
    e2.start(0, '1', "5678");
    run(e2, r2);
    EXPECT_EQ(suite::readFile(dir.file("Data/U5678_1.QFR"))->size(), 18122u);
}

TEST(PcEnrolmentFlow, Failures)
{
    TempDir dir;
    {
        FakeSensor s;
        s.status = 0;
        s.openResult = 0;
        EnrolRun r;
        PcEnrolment e(s, dir.path, '0', r.events());
        e.start(0, '1', "1234");
        EXPECT_FALSE(e.running());
        EXPECT_EQ(r.status, (std::vector<std::string>{"DISCONNECTED", "Register fail!"}));
        EXPECT_EQ(s.closes, 1);
    }
    {
        FakeSensor s;
        s.mode = 0;
        s.failAtFrame = 3;
        EnrolRun r;
        PcEnrolment e(s, dir.path, '0', r.events());
        e.start(0, '1', "1234");
        run(e, r);
        EXPECT_EQ(r.status, (std::vector<std::string>{"Operating Mode : USB 1.1", "ReadFrame failed!"}));
        EXPECT_EQ(s.closes, 1);
    }
    {
        // No accepted frame: 50 frames per capture stand, then the library refuses.
        FakeSensor s;
        s.framesToAccept = 1000;
        s.enrollResult = 0;
        EnrolRun r;
        PcEnrolment e(s, dir.path, '0', r.events());
        e.start(0, '1', "1234");
        run(e, r);
        EXPECT_EQ(s.frames, 150);
        EXPECT_EQ(r.status.back(), "Register fail!");
    }
    EXPECT_TRUE(TemplateFolder(dir.path).fileNames().empty());
}
