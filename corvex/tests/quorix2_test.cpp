// The front end's "&Kelvane Corvex..." item starts the built Corvex from the
// program's folder, with its own path as the argument.
#include "dialogs.h"
#include "launcher.h"
#include "mainwindow.h"
#include "process.h"

#include "suite/files.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QtTest>

#include <csignal>
#include <fstream>
#include <sys/wait.h>

namespace {

class NoDialogs final : public Dialogs {
public:
    void message(QWidget *, quorix2::Icon, const QString &text) override { shown << text; }
    bool ask(QWidget *, quorix2::Icon, const QString &text) override
    {
        shown << text;
        return false;
    }
    QString openFile(QWidget *, const FileRequest &) override { return {}; }
    QString saveFile(QWidget *, const FileRequest &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    QStringList shown;
};

QAction *find(QMainWindow &w, const QString &menu, const QString &item)
{
    for (QAction *m : w.menuBar()->actions())
        if (m->text() == menu && m->menu())
            for (QAction *a : m->menu()->actions())
                if (a->text() == item)
                    return a;
    return nullptr;
}

std::string commandLineOf(qint64 pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

class Quorix2Test : public QObject {
    Q_OBJECT
private slots:
    void startsCorvexFromTheProgramFolder()
    {
        const std::string folder = suitetest::makeProgramFolder(SUITE_BIN_DIR, {"quorix2", "Kelvane Corvex"});
        const QString corvex = QString::fromStdString(folder + "/Kelvane Corvex");
        QVERIFY(QFileInfo(corvex).isExecutable());
        suite::DiskFiles files;
        NoDialogs dialogs;
        ProcessLauncher launcher(QString::fromStdString(folder));
        qint64 pid = 0;
        {
            MainWindow window(QString::fromStdString(folder), files, dialogs, launcher);
            window.show();
            QAction *item = find(window, "A&plicativos", "&Kelvane Corvex...");
            QVERIFY(item);
            item->trigger();
            QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.join('|')));
            pid = launcher.lastProcessId();
            QVERIFY(pid > 0);
        }
        // The program and its one argument, its own full path (".exe" as the
        // front end writes it).
        QTRY_VERIFY(commandLineOf(pid).find("Kelvane Corvex") != std::string::npos);
        const std::string cmdline = commandLineOf(pid);
        QCOMPARE(QString::fromStdString(cmdline.substr(0, cmdline.find('\0'))), corvex);
        QCOMPARE(QString::fromStdString(cmdline.substr(cmdline.find('\0') + 1)),
                 QString::fromStdString(folder + "/Kelvane Corvex.exe") + QChar('\0'));
        // It stays up as a window program until it is closed.
        QTest::qWait(1000);
        QCOMPARE(::kill(static_cast<pid_t>(pid), 0), 0);
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0
                                     || commandLineOf(pid).empty(), 10000);
        suitetest::removeTree(folder);
    }
};

QTEST_MAIN(Quorix2Test)
#include "quorix2_test.moc"
