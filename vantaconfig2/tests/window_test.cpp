// The Vantaconfig2 window driven the way an operator drives it, offscreen:
// the saved files are compared byte for byte.
#include "fakeeditordialogs.h"
#include "mainwindow.h"
#include "process.h"
#include "radiogroup.h"
#include "windowcontrols.h"

#include "suite/fileio.h"
#include "suite/files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace std::chrono_literals;

namespace {

std::string readAll(const QString &path)
{
    return suite::readFile(path.toStdString()).value_or("<missing>");
}

void write(const QString &path, const std::string &bytes)
{
    QVERIFY(suite::writeFileAtomic(path.toStdString(), bytes));
}

const std::string kDefaultLine = "1;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;";

} // namespace

using controls::child;
using controls::pick;
using controls::type;

class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    suite::DiskFiles m_files;

    QString path(const QString &name) { return m_dir.filePath(name); }


private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_dir.isValid());
    }

    void startsWithoutArgumentsOnTheDefaults()
    {
        QTemporaryDir program;
        FakeEditorDialogs dialogs;
        MainWindow w(program.path(), m_files, dialogs);
        QCOMPARE(w.windowTitle(), QString("Vantaconfig2 1.0.2.0"));
        QVERIFY(w.startUp({}));
        QCOMPARE(dialogs.shown.size(), 1u);
        QCOMPARE(dialogs.shown[0].text, QString::fromUtf8("O arquivo será criado com os valores default."));
        QCOMPARE(readAll(program.filePath("parametros1.txt")), kDefaultLine + "\r\n");
        QVERIFY(QFileInfo::exists(program.filePath("tabfun1.ini")));
        // The defaults after the rules: 256 KB and its estimate.
        QCOMPARE(child<QComboBox>(w, "cmbMemoria")->currentText(), QString("256"));
        QCOMPARE(child<QLineEdit>(w, "edtCapacidadeRegistros")->text(), QString("18760"));
        QCOMPARE(child<QLineEdit>(w, "edtCapacidadeDias")->text(), QString("46,90"));
        QCOMPARE(child<QLabel>(w, "lblNumcol")->text(), QString("1"));
        QVERIFY(!child<QPushButton>(w, "btnAbrirArquivo")->isHidden());
        QVERIFY(child<QPushButton>(w, "btnSalvar")->isHidden());
    }

    void savesWhatTheOperatorSetPerModel_data()
    {
        QTest::addColumn<int>("model");
        QTest::addColumn<QString>("expected");
        QTest::newRow("serial") << 0 << "17;3;20;3;115200;0;0;0;0;5;\r\n";
        QTest::newRow("ethernet") << 1 << "17;3;21;10.1.2.3;4000;10.1.2.254;255.255.0.0;10.1.2.9;4001;5;\r\n";
    }
    void savesWhatTheOperatorSetPerModel()
    {
        QFETCH(int, model);
        QFETCH(QString, expected);
        QString file = path(QString("model%1/VQIItabpar17.txt").arg(model));
        QDir().mkpath(QFileInfo(file).path());
        write(file, "17;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;\r\n");

        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        w.show();
        QVERIFY(w.startUp({"17", file, "/i"}));
        QVERIFY(dialogs.shown.empty());
        QVERIFY(child<QPushButton>(w, "btnAbrirArquivo")->isHidden());
        QVERIFY(child<QPushButton>(w, "btnSalvarArquivo")->isHidden());
        QVERIFY(!child<QPushButton>(w, "btnSalvar")->isHidden());

        child<QComboBox>(w, "cmbModelo")->setCurrentIndex(model);
        QCOMPARE(!child<QWidget>(w, "pnlSerial")->isHidden(), model == 0);
        QCOMPARE(!child<QWidget>(w, "pnlEthernet")->isHidden(), model == 1);
        child<QSpinBox>(w, "spnedtNumpc")->setValue(3);
        if (model == 0) {
            child<QComboBox>(w, "cmbPortaSerial")->setCurrentIndex(2);
            child<QComboBox>(w, "cmbBaudRate")->setCurrentIndex(4);
        } else {
            type(w, "edtIpColetor", "10.1.2.3");
            type(w, "edtIpGateway", "010.001.002.254");
            type(w, "edtMascara", "255.255.0.0");
            type(w, "edtIpComputador", "10.1.2.9");
            child<QSpinBox>(w, "spnedtPortaColetor")->setValue(4000);
            child<QSpinBox>(w, "spnedtPortaComputador")->setValue(4001);
        }
        pick(w, "rgTipoLeitor3", 1);   // "Biometria"
        child<QComboBox>(w, "cmbLeitorBio3")->setCurrentIndex(2);   // "Kelvane"
        child<QPushButton>(w, "btnSalvar")->click();

        QVERIFY2(dialogs.shown.empty(), dialogs.shown.empty() ? "" : qPrintable(dialogs.shown[0].text));
        QCOMPARE(QString::fromStdString(readAll(file)), expected);
        QCOMPARE(readAll(QFileInfo(file).path() + "/VQIItabpar17.bak"),
                 "17;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;\r\n");
        QVERIFY(QFileInfo::exists(QFileInfo(file).path() + "/tabpar17.ini"));
    }

    void savesAnOpenedFileUnchanged_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("ethernet") << "4;2;21;10.0.0.2;3000;10.0.0.1;255.0.0.0;10.0.0.9;3001;7;";
        QTest::newRow("serial") << "250;99;20;12;19200;0;0;0;0;15;";
        QTest::newRow("leading zeros") << "4;2;21;010.000.000.002;3000;10.0.0.1;255.0.0.0;10.0.0.9;3001;6;";
    }
    void savesAnOpenedFileUnchanged()
    {
        QFETCH(QString, line);
        QString file = path(QString("same/%1.txt").arg(QTest::currentDataTag()));
        QDir().mkpath(path("same"));
        write(file, line.toStdString() + "\n");
        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        QVERIFY(w.startUp({"4", file, "/i"}));
        child<QPushButton>(w, "btnSalvar")->click();
        QVERIFY(dialogs.shown.empty());
        QCOMPARE(QString::fromStdString(readAll(file)), QString(line).replace("010.000.000.002", "10.0.0.2") + "\r\n");
    }

    void rulesFollowTheOperator()
    {
        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        w.show();
        // Barcode, entry and exit: identification free; proximity forces
        // "Manual" and hides "Saída e Entrada".
        auto *tabs = child<QTabWidget>(w, "pgcParametros");
        tabs->setCurrentIndex(2);
        pick(w, "rgTipoLeitor1", 1);
        pick(w, "rgSentido1", 2);
        QVERIFY(child<RadioGroup>(w, "rgIdentificacao1")->isEnabled());
        QVERIFY(child<RadioGroup>(w, "rgSentido1")->button(3)->isVisible());
        pick(w, "rgTipoLeitor1", 2);
        QCOMPARE(child<RadioGroup>(w, "rgIdentificacao1")->index(), 1);
        QVERIFY(!child<RadioGroup>(w, "rgIdentificacao1")->isEnabled());
        QVERIFY(child<RadioGroup>(w, "rgSentido1")->button(3)->isHidden());

        // Unchecking the calculation unchecks and disables the discard.
        pick(w, "rgTipoLeitor2", 1);
        child<QCheckBox>(w, "chkCalculoDV2")->click();
        child<QCheckBox>(w, "chkDescarteDV2")->click();
        QVERIFY(child<QCheckBox>(w, "chkDescarteDV2")->isChecked());
        child<QCheckBox>(w, "chkCalculoDV2")->click();
        QVERIFY(!child<QCheckBox>(w, "chkDescarteDV2")->isChecked());
        QVERIFY(!child<QCheckBox>(w, "chkDescarteDV2")->isEnabled());

        // Halvard: four digits, fixed.
        pick(w, "rgTipoLeitor3", 1);
        child<QComboBox>(w, "cmbLeitorBio3")->setCurrentIndex(1);
        QCOMPARE(child<QComboBox>(w, "cmbDigitos3Bio")->currentText(), QString("4"));
        QVERIFY(!child<QComboBox>(w, "cmbDigitos3Bio")->isEnabled());

        // "Botoeira" on input 2 enables only the second push-button time.
        pick(w, "rgEntrada2", 2);
        QVERIFY(child<QSpinBox>(w, "spnedtBotoeira2")->isEnabled());
        QVERIFY(!child<QSpinBox>(w, "spnedtBotoeira1")->isEnabled());
        QVERIFY(child<QSpinBox>(w, "spnedtTempoReles")->isHidden());

        // A total typed above its maximum is set back; the estimate follows.
        tabs->setCurrentIndex(3);
        type(w, "edtTotalCartoes", "20000");
        QCOMPARE(child<QLineEdit>(w, "edtTotalCartoes")->text(), QString("10000"));
        QCOMPARE(child<QLineEdit>(w, "edtCapacidadeRegistros")->text(),
                 QString::number((262144 - 240000 - 11900 - 400 - 3300 - 256) / 13));
        child<QComboBox>(w, "cmbMemoria")->setCurrentIndex(2);
        QCOMPARE(child<QComboBox>(w, "cmbMemoria")->currentText(), QString("512"));

        // A ';' never enters a message line.
        tabs->setCurrentIndex(5);
        type(w, "edtLinha1", "Bom;dia");
        QCOMPARE(child<QLineEdit>(w, "edtLinha1")->text(), QString("Bomdia"));
        type(w, "edtLinha2", "12345678901234567890");
        QCOMPARE(child<QLineEdit>(w, "edtLinha2")->text(), QString("1234567890123456"));
        // A longer text set from a file stays whole; it can be shortened,
        // not lengthened.
        auto *line = child<QLineEdit>(w, "edtLinha2");
        line->setText("ABCDEFGHIJKLMNOPQRST");
        line->end(false);
        QTest::keyClick(line, Qt::Key_Backspace);
        QCOMPARE(line->text(), QString("ABCDEFGHIJKLMNOPQRS"));
        QTest::keyClicks(line, "XY");
        QCOMPARE(line->text(), QString("ABCDEFGHIJKLMNOPQRS"));
    }

    void opensAFileAndItsFunctions()
    {
        QString folder = path("open");
        QDir().mkpath(folder);
        write(folder + "/b.txt", "8;12;20;4;38400;0;0;0;0;3;\r\n");
        write(folder + "/tabfun8.ini", "[funcoes]\r\n2=Almo\xe7o\r\n");
        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        QVERIFY(w.startUp({"5", path("open/a.txt")}));
        dialogs.paths.push_back(folder + "/b.txt");
        child<QPushButton>(w, "btnAbrirArquivo")->click();
        QCOMPARE(dialogs.requests.back().title, QString("Abrir arquivo"));
        QCOMPARE(dialogs.requests.back().name, QString("a.txt"));
        QCOMPARE(dialogs.requests.back().folder, folder);
        QCOMPARE(child<QSpinBox>(w, "spnedtNumcol")->value(), 8);
        QCOMPARE(child<QLabel>(w, "lblNumcol")->text(), QString("8"));
        QCOMPARE(child<QComboBox>(w, "cmbModelo")->currentIndex(), 0);
        QCOMPARE(child<QComboBox>(w, "cmbPortaSerial")->currentText(), QString("Com4"));
        QCOMPARE(child<QComboBox>(w, "cmbBaudRate")->currentIndex(), 2);
        QCOMPARE(child<QComboBox>(w, "cmbLeitorBio3")->currentText(), QString("Halvard"));
        auto *grid = child<QTableWidget>(w, "grdFuncoes");
        QCOMPARE(grid->item(1, 1)->text(), QString::fromUtf8("Almoço"));
        QCOMPARE(grid->item(1, 0)->text(), QString("2"));

        // A message typed stops at 32 characters.
        w.show();
        child<QTabWidget>(w, "pgcParametros")->setCurrentIndex(6);
        grid->editItem(grid->item(2, 1));
        auto *editor = grid->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QString(40, QChar(0x7a)));   // "z"
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(grid->item(2, 1)->text(), QString(32, QChar(0x7a)));

        // "Salvar arquivo" writes the line, its INI copy and the functions.
        grid->item(0, 1)->setText("Bom dia");
        dialogs.paths.push_back(folder + "/novo.txt");
        child<QPushButton>(w, "btnSalvarArquivo")->click();
        QCOMPARE(readAll(folder + "/novo.txt"), std::string("8;12;20;4;38400;0;0;0;0;3;\r\n"));
        QVERIFY(readAll(folder + "/novo.ini").find("[parametros]\r\n") == 0);
        std::string functions = readAll(folder + "/tabfun8.ini");
        QVERIFY(functions.find("\r\n1=Bom dia" + std::string(25, ' ') + "\r\n") != std::string::npos);
        QVERIFY(functions.find("\r\n2=Almo\xe7o" + std::string(26, ' ') + "\r\n") != std::string::npos);
        QVERIFY(functions.find("\r\n3=" + std::string(32, 'z') + "\r\n") != std::string::npos);
        QCOMPARE(dialogs.requests.back().title, QString("Salvar arquivo"));
        QCOMPARE(dialogs.requests.back().defaultSuffix, QString("txt"));
        QVERIFY(dialogs.requests.back().filter.endsWith(QString::fromUtf8("|Arquivos de Funções (*.ini)|*.ini")));
    }

    void emptyFileClosesAndABadLineIsNamed()
    {
        write(path("vazio.txt"), "");
        FakeEditorDialogs dialogs;
        {
            MainWindow w(m_dir.path(), m_files, dialogs);
            QVERIFY(!w.startUp({"1", path("vazio.txt")}));
            QCOMPARE(dialogs.shown.back().text, QString::fromUtf8("O arquivo está vazio. Impossível continuar..."));
        }
        write(path("ruim.txt"), "3;x;21;\r\n");
        MainWindow w(m_dir.path(), m_files, dialogs);
        QVERIFY(w.startUp({"3", path("ruim.txt")}));
        QVERIFY(dialogs.shown.back().text.contains("campo 2"));
        QVERIFY(dialogs.shown.back().text.contains(path("ruim.txt")));
        QCOMPARE(readAll(path("ruim.txt")), std::string("3;x;21;\r\n"));
    }

    void silentRunNeedsNoDisplay()
    {
        QString file = path("ns/p.txt");
        QDir().mkpath(path("ns"));
        suitetest::Child c = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vantaconfig2", "7", file.toStdString(),
                                               "/ns"},
                                              {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        QCOMPARE(suitetest::waitExit(c, 60s).value_or(-1), 0);
        QCOMPARE(readAll(file), "7;99;21;192.168.0.230;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;0;\r\n");
        QVERIFY(readAll(path("ns/tabfun7.ini")).find("[funcoes]\r\n1=") == 0);
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
