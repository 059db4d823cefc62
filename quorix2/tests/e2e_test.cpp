// Quorix2 with its real launcher against the collector simulator: the
// collection of new records started from the menu lands in "Coletas".
#include "fakes.h"
#include "launcher.h"
#include "mainwindow.h"
#include "process.h"

#include "quorix2/settings.h"
#include "suite/fileio.h"

#include <QDir>
#include <QLabel>
#include <QSpinBox>

#include <csignal>

using namespace std::chrono_literals;

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void collectNewRecordsFromTheMenu()
    {
        const std::string bin = SUITE_BIN_DIR;
        QString help;
        {
            suitetest::Child c = suitetest::spawn({bin + "/vantasim", "--help"});
            char buf[8192];
            ssize_t n;
            while ((n = ::read(c.out, buf, sizeof buf)) > 0)
                help += QString::fromLocal8Bit(buf, n);
            suitetest::waitExit(c, 5s);
        }
        if (!help.contains("--punch "))
            QSKIP("the collector simulator has no punch records (--punch) in this build");

        const std::string folder = suitetest::makeProgramFolder(bin, {"vantacomm"});
        const std::string r1 = "0000000000001234;25/12/05;08:30;1;E;X;1;0000000000000001;";
        const std::string r2 = "0000000000005678;25/12/05;17:45;2;S;Y;1;0000000000000002;";
        suitetest::Child sim = suitetest::spawn({bin + "/vantasim", "--tcp", "0", "--collector", "5", "--pc", "2",
                                                 "--punch", r1, "--punch", r2});
        std::string port = suitetest::readLineStartingWith(sim, "tcp 127.0.0.1:", 10s).value_or("");
        QVERIFY(!port.empty());

        quorix2::CollectorSettings s;
        s.model = "Vanta Q II";
        s.parameterFile = folder + "/Tabelas/VQIItabpar5.txt";
        QDir().mkpath(QString::fromStdString(folder + "/Tabelas"));
        QVERIFY(suite::writeFileAtomic(folder + "/Config5.ini", quorix2::serializeSettings(s)));
        QVERIFY(suite::writeFileAtomic(s.parameterFile, "5;2;21;127.0.0.1;" + port
                                                            + ";0.0.0.0;255.255.255.0;127.0.0.1;2050;0;\r\n"));

        suite::DiskFiles files;
        FakeDialogs dialogs;
        ProcessLauncher launcher(QString::fromStdString(folder));
        {
            MainWindow window(QString::fromStdString(folder), files, dialogs, launcher);
            window.show();
            window.findChild<QSpinBox *>("spnedtNumcol")->setValue(5);
            QAction *collect = menuItem(window, {"&Coletar dados", QString::fromUtf8("&Disponíveis...")});
            collect->trigger();
            QVERIFY(dialogs.shown.empty());
            QCOMPARE(window.findChild<QLabel *>("pnlCodigoretorno")->text(), QString::fromUtf8("Código de retorno: 33"));
            // The run goes on for two seconds after its outcome at least: a
            // second one on the same collector is refused meanwhile.
            collect->trigger();
            QCOMPARE(dialogs.shown.size(), size_t(1));
            QCOMPARE(dialogs.shown[0].text, QString::fromUtf8("Já existe uma operação em andamento para o coletor 5."));

            QDir collections(QString::fromStdString(folder + "/Coletas"));
            QTRY_COMPARE_WITH_TIMEOUT(collections.entryList(QDir::Files).size(), 1, 15000);
            QString name = collections.entryList(QDir::Files).first();
            QVERIFY2(QRegularExpression("^\\d{12}5m\\.txt$").match(name).hasMatch(), qPrintable(name));
            QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(suitetest::readAll(folder + "/info.txt")),
                                      QString("OK\r\n"), 15000);
            QCOMPARE(QString::fromStdString(suitetest::readAll(collections.filePath(name).toStdString())),
                     QString::fromStdString(r1 + "\r\n" + r2 + "\r\n"));
            // Followed to its end, the run's outcome shows in the window.
            QTRY_COMPARE_WITH_TIMEOUT(window.findChild<QLabel *>("pnlResultado")->text(),
                                      QString::fromUtf8("Coleta do coletor 5: OK \u2014 2 registros em Coletas/") + name,
                                      15000);
        }
        // The collector program closes itself shortly after.
        qint64 pid = launcher.lastProcessId();
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(::kill(static_cast<pid_t>(pid), 0) != 0, 10000);
        suitetest::stop(sim);
        suitetest::removeTree(folder);
    }
};

QTEST_MAIN(EndToEndTest)
#include "e2e_test.moc"
