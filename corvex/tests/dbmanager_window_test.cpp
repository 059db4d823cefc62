// "DB Manager" against the module simulator on a pseudo-terminal: users
// enrolled in one module are listed and downloaded to record files, the
// files are opened and uploaded into a second, empty module, one of the
// users is identified there with a fresh impression; then master privileges
// and deletions on the second module, and a Vexa10-LV's reduced window.
#include "dialogs.h"
#include "mainwindow.h"
#include "windowsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QTreeWidget>

#include "corvex/operations/database.h"
#include "corvex/operations/records.h"

#include <deque>
#include <fcntl.h>
#include <unistd.h>

using corvex::EnrolRequest;

namespace {

constexpr int kWait = 20000;

std::string image(const char *name)
{
    return std::string(SUITE_DATA_DIR) + "/fingerprints/fvc2002-db1b/352x288/" + name + ".pgm";
}

// Answers what the database manager and enrolment ask.
struct Answers final : Dialogs {
    std::deque<int> choices;
    std::deque<EnrolRequest> enrols;
    QStringList files;
    QStringList asked;
    bool yes = true;   // the answer to every Yes/No question

    std::optional<int> choose(QWidget *, const QString &, const QString &, const QStringList &, int,
                              const std::vector<bool> &) override
    {
        if (choices.empty())
            return std::nullopt;
        const int c = choices.front();
        choices.pop_front();
        return c;
    }
    std::optional<QString> text(QWidget *, const QString &, const QString &, bool, int) override { return {}; }
    std::optional<std::pair<QString, QString>> idAndPassword(QWidget *, const QString &, const QString &, int,
                                                             int) override
    {
        return {};
    }
    bool confirm(QWidget *, const QString &, bool) override { return true; }
    std::optional<EnrolRequest> enrol(QWidget *, corvex::Line) override
    {
        if (enrols.empty())
            return std::nullopt;
        EnrolRequest r = enrols.front();
        enrols.pop_front();
        return r;
    }
    std::optional<DevicePasswordAnswer> devicePassword(QWidget *) override { return {}; }
    QString openTemplate(QWidget *) override { return {}; }
    QString saveTemplate(QWidget *) override { return {}; }
    bool ask(QWidget *, QMessageBox::Icon, const QString &text) override
    {
        asked << text;
        return yes;
    }
    QStringList openFiles(QWidget *, const FileRequest &) override { return files; }
};

struct Messages {
    QStringList all;
    explicit Messages(MainWindow &w)
    {
        QObject::connect(&w.controller(), &Controller::messageShown,
                         [this](corvex::MessageKind, const QString &t) { all << t; });
    }
    bool has(const QString &t) const { return all.contains(t); }
    bool hasPrefix(const QString &t) const
    {
        return std::any_of(all.begin(), all.end(), [&](const QString &m) { return m.startsWith(t); });
    }
};

// Places a finger on the module's sensor through its control FIFO.
bool place(Simulator &sim, const Folder &folder, const char *name)
{
    const int fd = ::open(folder.file("control").c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    const std::string text = "finger " + image(name) + "\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return written && suitetest::readLineStartingWith(sim.child, "finger placed", 15s).has_value();
}

QWidget *dbManager()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == "CDBManagerDlg" && w->isVisible())
            return w;
    return nullptr;
}
template <class T>
T *db(const char *name)
{
    QWidget *d = dbManager();
    return d ? d->findChild<T *>(name) : nullptr;
}
void click(const char *name) { db<QPushButton>(name)->click(); }
QTreeWidget *deviceList() { return db<QTreeWidget>("lstDevice"); }
QStringList rows(QTreeWidget *list)
{
    QStringList r;
    const int id = list->columnCount() == 2 ? 0 : 1;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        r << list->topLevelItem(i)->text(id) + ":" + list->topLevelItem(i)->text(id + 1);
    return r;
}
void tick(const QString &id)
{
    QTreeWidget *l = deviceList();
    for (int i = 0; i < l->topLevelItemCount(); ++i)
        l->topLevelItem(i)->setCheckState(0, l->topLevelItem(i)->text(1) == id ? Qt::Checked : Qt::Unchecked);
}

bool connectAndEnterMaster(MainWindow &w)
{
    connectButton(w)->click();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kWait && connectButton(w)->text() != "DISCONNECT")
        QTest::qWait(20);
    while (t.elapsed() < kWait && status(w) != "To set time succeeded.")
        QTest::qWait(20);
    w.findChild<QPushButton *>("btnEnterMaster")->click();
    while (t.elapsed() < 2 * kWait && w.findChild<QPushButton *>("btnEnterMaster")->text() != "LEAVE MASTER")
        QTest::qWait(20);
    return w.findChild<QPushButton *>("btnEnterMaster")->text() == "LEAVE MASTER";
}

} // namespace

class DbManagerWindowTest : public QObject {
    Q_OBJECT
private slots:
    void backUpAndRestoreIntoAnotherModule()
    {
        Folder first;
        first.writeSettings({4, 1, 115200, corvex::Protocol::General});
        {
            Simulator sim;
            QVERIFY(first.startModule(sim, {"--model", "Vexa01-HV", "--baud", "115200", "--firmware", "1.55",
                                            "--control", first.file("control")}));
            Answers d;
            MainWindow w(first.path(), nullptr, &d);
            Messages msgs(w);
            w.show();
            QVERIFY(!action(w, "actDatabaseManager")->isEnabled());
            QVERIFY(connectAndEnterMaster(w));
            QVERIFY(action(w, "actDatabaseManager")->isEnabled());
            const std::pair<const char *, const char *> users[] = {{"alice", "101_1"}, {"bob", "102_1"}};
            for (const auto &[id, finger] : users) {
                QVERIFY(place(sim, first, finger));
                d.enrols.push_back(EnrolRequest{id, "", 0, false, false});
                msgs.all.clear();
                w.findChild<QPushButton *>("btnEnroll")->click();
                QTRY_VERIFY_WITH_TIMEOUT(msgs.has("Enrollment succeeded."), kWait);
            }

            action(w, "actDatabaseManager")->trigger();
            QVERIFY(dbManager());
            QCOMPARE(deviceList()->headerItem()->text(0), QString("CHECK"));
            click("btnGetFingerprintList");
            QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"alice:", "bob:"}), kWait);

            // Everything, after the module said how many records it holds.
            d.choices.push_back(1);
            click("btnDownload");
            QTRY_VERIFY_WITH_TIMEOUT(msgs.has("To download record is complete!!!"), kWait);
            for (const std::string id : {"alice", "bob"}) {
                const std::string rec = suite::readFile(first.file((id + ".rec").c_str())).value_or("");
                QCOMPARE(rec.size(), 844u);
                QCOMPARE(rec.substr(1, id.size() + 1), id + '\0');
            }

            // The menu item again closes the window.
            action(w, "actDatabaseManager")->trigger();
            QTRY_VERIFY(!dbManager());
        }

        Folder second;
        second.writeSettings({4, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(second.startModule(sim, {"--model", "Vexa01-HV", "--baud", "115200", "--firmware", "1.55",
                                         "--control", second.file("control")}));
        Answers d;
        MainWindow w(second.path(), nullptr, &d);
        Messages msgs(w);
        w.show();
        QVERIFY(connectAndEnterMaster(w));
        action(w, "actDatabaseManager")->trigger();

        // Files that are refused: each ends the loop, no row is added.
        QVERIFY(suite::writeFileAtomic(second.file("short.rec"), std::string(843, '\0')));
        QVERIFY(suite::writeFileAtomic(second.file("two.rec"), std::string(1652, '\0')));
        QVERIFY(suite::writeFileAtomic(second.file("record.txt"), std::string(844, '\0')));
        const std::pair<const char *, const char *> refused[] = {
            {"short.rec", "Wrong data!!! Confirm template mode."},
            {"two.rec", "Wrong data!!! Confirm template mode."},   // a two-finger record in mode 2
            {"missing.rec", "File not fount!!!"},
            {"record.txt", "We didn't support this file!!!"},
        };
        for (const auto &[name, text] : refused) {
            msgs.all.clear();
            d.files = {QString::fromStdString(second.file(name)), QString::fromStdString(first.file("alice.rec"))};
            click("btnOpen");
            QVERIFY2(msgs.has(text), name);
            QCOMPARE(db<QTreeWidget>("lstHost")->topLevelItemCount(), 0);
        }

        d.files = {QString::fromStdString(first.file("alice.rec")), QString::fromStdString(first.file("bob.rec"))};
        click("btnOpen");
        QCOMPARE(rows(db<QTreeWidget>("lstHost")), (QStringList{"alice:USER", "bob:USER"}));
        QVERIFY(db<QTreeWidget>("lstHost")->topLevelItem(0)->text(3).startsWith(QString::number(QDate::currentDate().year())));
        click("btnUpload");
        QVERIFY(msgs.has("There is no selected item."));
        db<QCheckBox>("chkHostSelectAll")->setChecked(true);
        click("btnUpload");
        QTRY_VERIFY_WITH_TIMEOUT(msgs.has("Upload complete!!!"), kWait);
        QVERIFY(!d.asked.contains(QString(corvex::RecordsFamily::kQuitQuestion)));

        click("btnGetFingerprintList");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"alice:", "bob:"}), kWait);

        // A fresh impression of alice's finger is found among the uploaded users.
        QVERIFY(place(sim, second, "101_2"));
        w.findChild<QPushButton *>("btnIdentify")->click();
        QTRY_VERIFY_WITH_TIMEOUT(msgs.hasPrefix("Identification succeeded. (ID: alice"), kWait);

        // Master privilege: set on bob; resetting alice is refused.
        tick("bob");
        click("btnSetMaster");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"alice:", "bob:MASTER"}), kWait);
        click("btnSetMaster");
        QVERIFY(msgs.has("The selected record is MASTER"));
        tick("alice");
        click("btnResetMaster");
        QVERIFY(msgs.has("The selected record is not MASTER"));
        click("btnGetFingerprintList");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"alice:", "bob:MASTER"}), kWait);

        // Deletion of the ticked row, then every master.
        tick("alice");
        msgs.all.clear();
        click("btnDeleteRecord");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), QStringList{"bob:MASTER"}, kWait);
        QVERIFY(msgs.has("Deletion succeeded."));
        QCOMPARE(label(w, "lblUserCount"), QString("User Count: 1"));
        click("btnDeleteAllMaster");
        QCOMPARE(d.asked.back(), QString("Are you sure to delete all users?"));
        QTRY_VERIFY_WITH_TIMEOUT(label(w, "lblUserCount") == "User Count: 0", kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), QStringList{}, kWait);
    }

    void uploadWindowClosedAsksBeforeGoingOn()
    {
        // At 19200 bps on a paced line a record takes some 0.45 s each way.
        Folder folder;
        folder.writeSettings({4, 1, 19200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa01-HV", "--baud", "19200", "--firmware", "1.55", "--pace",
                                         "--seed-users", "3"}));
        Answers d;
        MainWindow w(folder.path(), nullptr, &d);
        Messages msgs(w);
        w.show();
        QVERIFY(connectAndEnterMaster(w));
        action(w, "actDatabaseManager")->trigger();
        d.choices.push_back(1);
        click("btnDownload");
        QTRY_VERIFY_WITH_TIMEOUT(msgs.has("To download record is complete!!!"), kWait);
        click("btnDeleteAllRecord");
        QCOMPARE(d.asked.back(), QString("Are you sure to delete all records?"));
        QTRY_COMPARE_WITH_TIMEOUT(label(w, "lblUserCount"), QString("User Count: 0"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!w.controller().session().family<corvex::DatabaseFamily>()->busy(), kWait);

        QStringList files;
        for (const char *name : {"1.rec", "2.rec", "3.rec"})
            files << QString::fromStdString(folder.file(name));
        d.files = files;
        click("btnOpen");
        db<QCheckBox>("chkHostSelectAll")->setChecked(true);
        click("btnUpload");
        QWidget *progress = dbManager()->findChild<QWidget *>("CUploadDlg");
        QTRY_VERIFY(progress->isVisible());
        QCOMPARE(progress->findChild<QLabel *>("lblCounter")->text(), QString("0/3"));
        // Closed by the user: the next reply asks; No goes on to the end.
        d.yes = false;
        QMetaObject::invokeMethod(progress, "reject");
        QVERIFY(!progress->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(d.asked.contains(QString(corvex::RecordsFamily::kQuitQuestion)), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(msgs.has("Upload complete!!!"), kWait);
        QVERIFY(!progress->isVisible());
        click("btnGetFingerprintList");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"1:", "2:", "3:"}), kWait);

        // Yes stops: the records after the question are not sent.
        d.yes = true;
        msgs.all.clear();
        click("btnDeleteAllRecord");
        QTRY_VERIFY2_WITH_TIMEOUT(msgs.has("Deletion succeeded."), qPrintable(msgs.all.join(" | ") + " / " + status(w)), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), QStringList{}, kWait);
        d.asked.clear();
        msgs.all.clear();
        click("btnUpload");
        QTRY_VERIFY(progress->isVisible());
        QMetaObject::invokeMethod(progress, "reject");
        QTRY_VERIFY_WITH_TIMEOUT(d.asked.contains(QString(corvex::RecordsFamily::kQuitQuestion)), kWait);
        click("btnGetFingerprintList");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), QStringList{"1:"}, kWait);
        QVERIFY(!msgs.has("Upload complete!!!"));
    }

    void vexa10LvHasNoHostListNorDownload()
    {
        Folder folder;
        folder.writeSettings({3, 1, 115200, corvex::Protocol::General});
        Simulator sim;
        QVERIFY(folder.startModule(sim, {"--model", "Vexa10-LV", "--baud", "115200", "--seed-users", "3"}));
        Answers d;
        MainWindow w(folder.path(), nullptr, &d);
        w.show();
        connectButton(w)->click();
        QTRY_COMPARE_WITH_TIMEOUT(connectButton(w)->text(), QString("DISCONNECT"), kWait);
        w.findChild<QPushButton *>("btnEnterMaster")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.findChild<QPushButton *>("btnEnterMaster")->text(), QString("LEAVE MASTER"), kWait);
        action(w, "actDatabaseManager")->trigger();
        QVERIFY(!db<QPushButton>("btnDownload")->isVisible());
        QVERIFY(!db<QPushButton>("btnOpen")->isVisible());
        QVERIFY(!db<QTreeWidget>("lstHost")->isVisible());
        QCOMPARE(deviceList()->columnCount(), 2);
        click("btnGetFingerprintList");
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"1:", "2:", "3:"}), kWait);
        // One selected row, after a Yes.
        deviceList()->topLevelItem(1)->setSelected(true);
        click("btnDeleteRecord");
        QCOMPARE(d.asked.back(), QString("Are you sure to delete the selected record?"));
        QTRY_COMPARE_WITH_TIMEOUT(rows(deviceList()), (QStringList{"1:", "3:"}), kWait);
    }
};

QTEST_MAIN(DbManagerWindowTest)
#include "dbmanager_window_test.moc"
