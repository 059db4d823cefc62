// The front end's "&Kelvane Corvex..." item starts the built Corvex from the
// program's folder, with its own path as the argument.
#include "launcher.h"
#include "mainwindow.h"
#include "quorix2harness.h"

#include "suite/files.h"

#include <QAction>
#include <QFileInfo>
#include <QMenuBar>
#include <QtTest>

#include <csignal>
#include <sys/wait.h>

namespace {

QAction *find(QMainWindow &w, const QString &menu, const QString &item)
{
    for (QAction *m : w.menuBar()->actions())
        if (m->text() == menu && m->menu())
            for (QAction *a : m->menu()->actions())
                if (a->text() == item)
                    return a;
    return nullptr;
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
        suitetest::QuietDialogs dialogs;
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
        QTRY_COMPARE(suitetest::arguments(pid).value(0), corvex);
        QCOMPARE(suitetest::arguments(pid),
                 QStringList({corvex, QString::fromStdString(folder + "/Kelvane Corvex.exe")}));
        // It stays up as a window program until it is closed.
        QTest::qWait(1000);
        QCOMPARE(::kill(static_cast<pid_t>(pid), 0), 0);
        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0
                                     || suitetest::arguments(pid).isEmpty(), 10000);
        suitetest::removeTree(folder);
    }
};

QTEST_MAIN(Quorix2Test)
#include "quorix2_test.moc"
