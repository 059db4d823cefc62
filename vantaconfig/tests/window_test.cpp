// The Vantaconfig window driven the way an operator drives it, offscreen,
// one model of each family: the saved 65-field line is compared byte for
// byte.
#include "fakeeditordialogs.h"
#include "mainwindow.h"
#include "process.h"
#include "radiogroup.h"
#include "windowcontrols.h"

#include "vantacomm/paramfile.h"

#include "suite/fileio.h"
#include "suite/files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>

#include <functional>

using namespace std::chrono_literals;

using controls::child;
using controls::choose;
using controls::pick;
using controls::type;

namespace {

std::string readAll(const QString &path)
{
    return suite::readFile(path.toStdString()).value_or("<missing>");
}

using Steps = std::function<void(QWidget &)>;

} // namespace

Q_DECLARE_METATYPE(Steps)

class WindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    suite::DiskFiles m_files;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QVERIFY(m_dir.isValid());
    }

    void savesTheWholeTablePerFamily_data()
    {
        QTest::addColumn<Steps>("steps");
        QTest::addColumn<QString>("expected");

        QTest::newRow("Barras, serial, 256 KB")
            << Steps([](QWidget &w) {
                   choose(w, "cmbModelo", 1);
                   child<QSpinBox>(w, "spnedtNumpc")->setValue(2);
                   choose(w, "cmbPortaSerial", 1);
                   choose(w, "cmbBaudRate", 1);
                   pick(w, "rgEstadoB1", 1);
                   choose(w, "cmbDigitosB1", 8);
                   pick(w, "rgPadraoBarrasB1", 2);
                   child<QCheckBox>(w, "chkCalculoDVB1")->click();
                   child<QCheckBox>(w, "chkDescarteDVB1")->click();
                   pick(w, "rgSentidoB1", 3);   // "Entrada e Saída"
                   pick(w, "rgIdentificacaoB1", 1);
                   pick(w, "rgEstadoB3", 1);
                   choose(w, "cmbDigitosB3", 16);
                   pick(w, "rgSentidoB3", 2);
                   pick(w, "rgEstadoTeclado", 1);
                   choose(w, "cmbDigitosTeclado", 4);
                   pick(w, "rgSentidoTeclado", 1);
                   child<QCheckBox>(w, "chkHorarioOperacao")->click();
                   child<QTimeEdit>(w, "tmedtHoraInicial")->setTime(QTime(8, 0));
                   child<QTimeEdit>(w, "tmedtHoraFinal")->setTime(QTime(18, 0));
                   child<QCheckBox>(w, "chkMsgApresentacao")->click();
                   type(w, "edtLinha1", "Bem-vindo");
                   type(w, "edtLinha2", "Vanta");
               })
            << "5;2;2;2;57600;0;0;0;0;1;8;2;1;1;0;1;0;2;0;0;0;0;0;0;0;0;0;1;16;0;0;0;0;0;9600;2;"
               "1;08:00;18:00;0;05/11;25/02;0;8;00:00;0;1;Bem-vindo;Vanta;1;472915;4071826350284716;1;"
               "262144;100;100;100;100;0;0;1;4;1;2;0;\r\n";

        QTest::newRow("Prox, Ethernet, 128 KB")
            << Steps([](QWidget &w) {
                   choose(w, "cmbModelo", 6);
                   type(w, "edtIpColetor", "10.0.0.5");
                   child<QSpinBox>(w, "spnedtPortaColetor")->setValue(3000);
                   pick(w, "rgEstadoP2", 1);
                   choose(w, "cmbDigitosP2", 3);
                   pick(w, "rgSentidoP2", 1);
                   child<QCheckBox>(w, "chkHorarioVerao")->click();
                   child<QDateEdit>(w, "dtedtDataInicial")->setDate(QDate(2000, 10, 15));
                   child<QCheckBox>(w, "chkDescarga")->click();
                   choose(w, "cmbDiasDescarga", 0);
                   child<QTimeEdit>(w, "tmedtHoraDescarga")->setTime(QTime(23, 5));
                   type(w, "edtCartaoMestre", "123456");
                   child<QCheckBox>(w, "chkConsultaCartoes")->click();
                   type(w, "edtTotalCartoes", "250");
               })
            << "5;99;7;10.0.0.5;3000;0.0.0.0;255.255.255.0;192.168.0.99;2050;0;0;0;0;0;0;0;0;0;"
               "2;3;0;0;0;0;0;0;1;0;0;0;0;0;0;0;9600;0;0;00:00;23:59;1;15/10;25/02;1;1;23:05;0;0;"
               "                ;                ;1;472915;123456;1;131072;250;100;100;100;0;1;0;0;0;2;0;\r\n";

        QTest::newRow("Bio, serial, 128 KB")
            << Steps([](QWidget &w) {
                   choose(w, "cmbModelo", 8);
                   pick(w, "rgEstadoI3", 1);
                   choose(w, "cmbDigitosI3", 5);
                   choose(w, "cmbTaxaI3", 0);
                   pick(w, "rgSentidoI3", 1);
                   child<QSpinBox>(w, "spnedtTempoReles")->setValue(9);
               })
            << "5;99;9;1;115200;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;3;5;1;0;0;0;0;38400;1;"
               "0;00:00;23:59;0;05/11;25/02;0;8;00:00;0;0;                ;                ;1;472915;"
               "4071826350284716;1;131072;100;100;100;100;0;0;0;0;0;9;0;\r\n";

        QTest::newRow("Lumo, Ethernet, 512 KB, on-line")
            << Steps([](QWidget &w) {
                   pick(w, "rgTipoLeitorL1", 2);   // "Proximidade"
                   pick(w, "rgInterfaceL1", 1);
                   choose(w, "cmbDigitosL1", 10);
                   pick(w, "rgSentidoL1", 2);      // "Entrada e Saída": identification manual
                   pick(w, "rgTipoLeitorL2", 1);   // "Código de barras"
                   pick(w, "rgSentidoL2", 4);
                   pick(w, "rgTipoLeitorL3", 3);   // "Prox Wiegand"
                   choose(w, "cmbDigitosL3", 12);
                   pick(w, "rgSentidoL3", 3);      // "Irrelevante"
                   pick(w, "rgEstadoTeclado", 1);
                   pick(w, "rgSentidoTeclado", 3);
                   choose(w, "cmbMemoria", 2);
                   pick(w, "rgModoOperacao", 1);
               })
            << "5;99;14;192.168.0.1;2051;0.0.0.0;255.255.255.0;192.168.0.99;2050;7;10;0;0;0;0;1;0;2;"
               "1;0;0;0;0;0;0;0;4;7;12;1;0;0;0;0;115200;4;0;00:00;23:59;0;05/11;25/02;0;8;00:00;0;0;"
               "                ;                ;1;472915;4071826350284716;1;524288;100;100;100;100;0;0;1;0;3;2;1;\r\n";
    }
    void savesTheWholeTablePerFamily()
    {
        QFETCH(Steps, steps);
        QFETCH(QString, expected);
        QString folder = m_dir.filePath(QTest::currentDataTag());
        QDir().mkpath(folder);
        QString file = folder + "/tabpar5.txt";

        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        QCOMPARE(w.windowTitle(), QString("Vantaconfig 2.4.0.5"));
        w.show();
        QVERIFY(w.startUp({"5", file, "/I"}));
        QCOMPARE(dialogs.shown.size(), 1u);
        QCOMPARE(dialogs.shown[0].text, QString::fromUtf8("O arquivo não foi encontrado e será criado."));
        steps(w);
        child<QPushButton>(w, "btnSalvar")->click();
        QCOMPARE(dialogs.shown.size(), 1u);
        std::string saved = readAll(file);
        QCOMPARE(QString::fromStdString(saved), expected);
        // The collector program reads what the editor wrote.
        auto parsed = vantacomm::params::parseLine(saved.substr(0, saved.size() - 2), 2026);
        QVERIFY2(parsed.ok(), parsed.error.c_str());
        QVERIFY(readAll(folder + "/tabpar5.bak").find("5;99;14;") == 0);
        QVERIFY(QFileInfo::exists(folder + "/tabpar5.ini"));
        QVERIFY(QFileInfo::exists(folder + "/tabfun5.ini"));
    }

    void rulesByFamily()
    {
        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        w.show();
        // A 256 KB model selects 256 and keeps it; the estimate follows.
        choose(w, "cmbModelo", 3);
        QCOMPARE(child<QComboBox>(w, "cmbMemoria")->currentText(), QString("256"));
        QVERIFY(!child<QComboBox>(w, "cmbMemoria")->isEnabled());
        QCOMPARE(child<QLineEdit>(w, "edtCapacidadeRegistros")->text(), QString("18760"));
        QCOMPARE(child<QLineEdit>(w, "edtCapacidadeDias")->text(), QString("46,90"));
        QVERIFY(!child<QWidget>(w, "pgcBarras")->isHidden());
        QVERIFY(child<QWidget>(w, "pgcLumo")->isHidden());
        QVERIFY(child<QTabWidget>(w, "pgcBarras")->indexOf(child<QWidget>(w, "tbsTeclado")) >= 0);
        QVERIFY(child<RadioGroup>(w, "rgSentidoTeclado")->button(3)->isHidden());
        QVERIFY(!child<QWidget>(w, "pnlEthernet")->isHidden());

        // On-line greys the memory tab out.
        pick(w, "rgModoOperacao", 1);
        QVERIFY(!child<QWidget>(w, "tbsMemoria")->isEnabled());
        QVERIFY(!child<QWidget>(w, "spnedtTempoReles")->isEnabled());
        pick(w, "rgModoOperacao", 0);
        QVERIFY(child<QWidget>(w, "tbsMemoria")->isEnabled());

        // Lumo: Halvard's four digits, Prox Wiegand's interface.
        choose(w, "cmbModelo", 12);
        QVERIFY(child<QComboBox>(w, "cmbMemoria")->isEnabled());
        QVERIFY(child<QTabWidget>(w, "pgcLumo")->indexOf(child<QWidget>(w, "tbsTeclado")) >= 0);
        pick(w, "rgTipoLeitorL3", 2);
        QCOMPARE(child<QComboBox>(w, "cmbDigitosL3Bio")->currentText(), QString("4"));
        QVERIFY(!child<QComboBox>(w, "cmbDigitosL3Bio")->isEnabled());
        pick(w, "rgTipoLeitorL3", 3);
        QVERIFY(!child<QWidget>(w, "cmbDigitosL3")->isHidden());
        QVERIFY(child<QWidget>(w, "cmbDigitosL3Bio")->isHidden());
        QVERIFY(!child<RadioGroup>(w, "rgInterfaceL3")->button(0)->isEnabled());
        QCOMPARE(child<RadioGroup>(w, "rgInterfaceL3")->index(), 1);
    }

    void opensAWholeTable()
    {
        QString folder = m_dir.filePath("open");
        QDir().mkpath(folder);
        const std::string line = "12;4;10;2;38400;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;3;7;0;0;0;0;0;57600;2;"
                                 "1;07:30;17:45;1;5/3;25/2;1;9;12:30;0;1;Ola;Mundo;0;123456;;0;"
                                 "262144;500;50;20;10;7;1;1;2;2;30;0;";
        QVERIFY(suite::writeFileAtomic((folder + "/q.txt").toStdString(), line + "\r\n"));
        FakeEditorDialogs dialogs;
        MainWindow w(m_dir.path(), m_files, dialogs);
        QVERIFY(w.startUp({"1", m_dir.filePath("open/inicial.txt")}));
        dialogs.paths.push_back(folder + "/q.txt");
        child<QPushButton>(w, "btnAbrirArquivo")->click();
        QCOMPARE(dialogs.shown.size(), 1u);
        QCOMPARE(child<QComboBox>(w, "cmbModelo")->currentIndex(), 9);
        QCOMPARE(child<QLabel>(w, "lblNumcol")->text(), QString("12"));
        QCOMPARE(child<RadioGroup>(w, "rgEstadoI3")->index(), 1);
        QCOMPARE(child<QComboBox>(w, "cmbDigitosI3")->currentIndex(), 7);
        QCOMPARE(child<QComboBox>(w, "cmbTaxaI3")->currentIndex(), 1);
        QCOMPARE(child<QTimeEdit>(w, "tmedtHoraInicial")->time(), QTime(7, 30));
        QCOMPARE(child<QDateEdit>(w, "dtedtDataFinal")->date().month(), 2);
        QCOMPARE(child<QComboBox>(w, "cmbDiasDescarga")->currentIndex(), 8);
        QCOMPARE(child<QLineEdit>(w, "edtCartaoMestre")->text(), QString("4071826350284716"));
        QCOMPARE(child<QLineEdit>(w, "edtTotalCartoes")->text(), QString("500"));
        QCOMPARE(child<QComboBox>(w, "cmbMemoria")->currentText(), QString("256"));
        QVERIFY(child<QTabWidget>(w, "pgcBio")->indexOf(child<QWidget>(w, "tbsTeclado")) >= 0);

        // Saved again under another name, the line comes back whole (the
        // empty master card filled, times and dates with two digits).
        dialogs.paths.push_back(folder + "/r.txt");
        child<QPushButton>(w, "btnSalvarArquivo")->click();
        QCOMPARE(readAll(folder + "/r.txt"),
                 std::string("12;4;10;2;38400;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;3;7;0;0;0;0;0;57600;2;"
                             "1;07:30;17:45;1;05/03;25/02;1;9;12:30;0;1;Ola;Mundo;0;123456;4071826350284716;0;"
                             "262144;500;50;20;10;7;1;1;2;2;30;0;\r\n"));
    }

    void silentRunNeedsNoDisplay()
    {
        QString file = m_dir.filePath("ns/p.txt");
        QDir().mkpath(m_dir.filePath("ns"));
        suitetest::Child c = suitetest::spawn({std::string(SUITE_BIN_DIR) + "/vantaconfig", "7", file.toStdString(),
                                               "/ns"},
                                              {{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}});
        QCOMPARE(suitetest::waitExit(c, 60s).value_or(-1), 0);
        std::string saved = readAll(file);
        QVERIFY(saved.find("7;99;14;192.168.0.1;2051;") == 0);
        QCOMPARE(std::count(saved.begin(), saved.end(), ';'), 65L);
        QVERIFY(readAll(m_dir.filePath("ns/tabfun7.ini")).find("[funcoes]\r\n1=") == 0);
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
