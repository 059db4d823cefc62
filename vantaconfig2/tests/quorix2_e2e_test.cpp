// Quorix2 with its real launcher: "dos Coletores..." starts the editor of the
// collector's model, from the program's folder, on the collector's file.
#include "launcher.h"
#include "mainwindow.h"
#include "quorix2harness.h"

#include "paramedit/q1form.h"
#include "paramedit/q1line.h"
#include "quorix2/settings.h"
#include "suite/fileio.h"
#include "suite/files.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QSpinBox>
#include <QtTest>

#include <csignal>

using suitetest::arguments;
using suitetest::exists;

class EndToEndTest : public QObject {
    Q_OBJECT
private slots:
    void editorOfEachModelOnItsFile_data()
    {
        QTest::addColumn<int>("collector");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("file");
        QTest::newRow("Q II") << 5 << "Vanta Q II" << "vantaconfig2" << "VQIItabpar5.txt";
        QTest::newRow("Q I") << 3 << "Vanta Q I" << "vantaconfig" << "tabpar3.txt";
    }
    void editorOfEachModelOnItsFile()
    {
        QFETCH(int, collector);
        QFETCH(QString, model);
        QFETCH(QString, program);
        QFETCH(QString, file);

        const std::string folder = suitetest::makeProgramFolder(SUITE_BIN_DIR, {"vantaconfig2", "vantaconfig"});
        const QString tables = QString::fromStdString(folder) + "/Tabelas";
        QDir().mkpath(tables);
        const QString parameters = tables + "/" + file;
        const std::string n = std::to_string(collector);
        std::string line = "5;2;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;";
        if (model == "Vanta Q I") {
            paramedit::Controls c = paramedit::q1::defaults();
            c.set(paramedit::q1::kCollector, collector);
            line = paramedit::q1::buildLine(c).line;
        }
        QVERIFY(suite::writeFileAtomic(parameters.toStdString(), line + "\r\n"));
        quorix2::CollectorSettings s;
        s.model = model.toStdString();
        s.parameterFile = parameters.toStdString();
        QVERIFY(suite::writeFileAtomic(folder + "/Config" + n + ".ini", quorix2::serializeSettings(s)));

        suite::DiskFiles files;
        suitetest::QuietDialogs dialogs;
        ProcessLauncher launcher(QString::fromStdString(folder));
        qint64 pid = 0;
        {
            MainWindow window(QString::fromStdString(folder), files, dialogs, launcher);
            window.show();
            window.findChild<QSpinBox *>("spnedtNumcol")->setValue(collector);
            window.findChild<QAction *>("mniColetores")->trigger();
            QVERIFY2(dialogs.shown.isEmpty(), qPrintable(dialogs.shown.join(" | ")));
            QCOMPARE(window.findChild<QLabel *>("pnlCodigoretorno")->text(), QString::fromUtf8("Código de retorno: 33"));
            pid = launcher.lastProcessId();
        }
        QVERIFY(pid > 0);
        // The editor of the model, with the collector and its file.
        QStringList args = arguments(pid);
        QVERIFY2(args.size() == 3, qPrintable(args.join(" ")));
        QCOMPARE(QFileInfo(args[0]).fileName(), program);
        QCOMPARE(QFileInfo(args[0]).path(), QString::fromStdString(folder));
        QCOMPARE(args[1], QString::number(collector));
        QCOMPARE(args[2], parameters);
        // Its start-up read the file and made the functions file beside it;
        // its window stays open until it is closed.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(tables + QString("/tabfun%1.ini").arg(collector)), 30000);
        QVERIFY(exists(pid) && !arguments(pid).isEmpty());
        QCOMPARE(QString::fromStdString(suitetest::readAll(parameters.toStdString())),
                 QString::fromStdString(line + "\r\n"));

        ::kill(static_cast<pid_t>(pid), SIGTERM);
        QTRY_VERIFY_WITH_TIMEOUT(!exists(pid) || arguments(pid).isEmpty(), 10000);
        suitetest::removeTree(folder);
    }
};

QTEST_MAIN(EndToEndTest)
#include "quorix2_e2e_test.moc"
