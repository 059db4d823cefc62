// The window talks to a simulated collector (vantasim) over TCP and over a
// pseudo-terminal linked as a COM port: a tab is read when shown, a change
// is sent and lands in the collector's table, and a fresh window reads it
// back.
#include "fakeeditordialogs.h"
#include "mainwindow.h"
#include "onlinelink.h"
#include "process.h"
#include "radiogroup.h"
#include "windowcontrols.h"

#include "suite/files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace std::chrono_literals;
using namespace suitetest;

namespace {

// vantasim with its parameter table written to a file.
struct Simulator {
    Simulator(const QString &folder, const std::vector<std::string> &options)
    {
        table = folder.toStdString() + "/table.txt";
        std::vector<std::string> argv = {std::string(SUITE_BIN_DIR) + "/vantasim", "--collector", "5", "--pc", "1",
                                         "--parameters", table};
        argv.insert(argv.end(), options.begin(), options.end());
        child = spawn(argv);
        if (std::find(options.begin(), options.end(), "--no-tcp") == options.end())
            port = readLineStartingWith(child, "tcp 127.0.0.1:", 10s).value_or("");
        if (std::find(options.begin(), options.end(), "--link") != options.end())
            pty = readLineStartingWith(child, "pty ", 10s).value_or("");
    }
    ~Simulator() { stop(child); }
    // The value the collector holds for parameter n ("" when not written yet).
    std::string value(int n) const
    {
        std::string text = readAll(table);
        std::string key = "\n" + std::to_string(n) + ";";
        auto at = ("\n" + text).find(key);
        if (at == std::string::npos)
            return {};
        auto from = at + key.size() - 1;
        return text.substr(from, text.find(';', from) - from);
    }

    Child child;
    std::string table, port, pty;
};

using controls::child;

QString log(QWidget &w)
{
    return child<QPlainTextEdit>(w, "memLog")->toPlainText();
}

void showTab(QWidget &w, const char *page)
{
    auto *tabs = child<QTabWidget>(w, "pgcParametros");
    tabs->setCurrentWidget(child<QWidget>(w, page));
}

QString success(QWidget &w)
{
    return child<QLabel>(w, "lblSucesso")->text();
}

QString failure(QWidget &w)
{
    return child<QLabel>(w, "lblErro")->text();
}

void closeProgress(QWidget &w)
{
    auto *close = child<QPushButton>(w, "btnFecharAguarde");
    QVERIFY(close->isVisible());
    close->click();
    QVERIFY(success(w).isEmpty());
}

} // namespace

class OnlineTest : public QObject {
    Q_OBJECT

    suite::DiskFiles m_files;

    // A window on a fresh program folder, set for collector 5 of PC 1.
    std::unique_ptr<MainWindow> window(const QString &folder, FakeEditorDialogs &dialogs, bool serial)
    {
        auto w = std::make_unique<MainWindow>(folder, m_files, dialogs);
        w->show();
        bool started = w->startUp({"5", folder + "/p.txt"});
        if (!started)
            return nullptr;
        child<QSpinBox>(*w, "spnedtNumpc")->setValue(1);
        child<QComboBox>(*w, "cmbModelo")->setCurrentIndex(serial ? 0 : 1);
        return w;
    }

    void connectTcp(MainWindow &w, const Simulator &sim)
    {
        showTab(w, "tbsInterface");
        child<QLineEdit>(w, "edtIpColetor")->setText("127.000.000.001");
        child<QSpinBox>(w, "spnedtPortaColetor")->setValue(std::stoi(sim.port));
        child<QPushButton>(w, "btnConectar")->click();
        QTRY_VERIFY_WITH_TIMEOUT(log(w).contains(QString::fromUtf8("Conexão ativa para o IP 127.0.0.1")), 10000);
        QVERIFY(!child<QPushButton>(w, "btnConectar")->isEnabled());
        QVERIFY(child<QPushButton>(w, "btnDesconectar")->isEnabled());
    }

private slots:
    void tcpReadChangeSendAndReadBack()
    {
        QTemporaryDir dir;
        Simulator sim(dir.path(), {"--tcp", "0"});
        QVERIFY(!sim.port.empty());
        FakeEditorDialogs dialogs;
        auto w = window(dir.path(), dialogs, false);
        QVERIFY(w);
        connectTcp(*w, sim);

        // Channel 1 is read when the channels tab is shown.
        showTab(*w, "tbsCanais");
        QVERIFY(child<QWidget>(*w, "frmAguarde")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(success(*w), QString::fromUtf8("Leitura de parâmetros realizada com sucesso!"),
                                  15000);
        QCOMPARE(child<RadioGroup>(*w, "rgTipoLeitor1")->index(), 1);   // the collector's barcode reader
        closeProgress(*w);

        child<RadioGroup>(*w, "rgTipoLeitor1")->button(2)->click();
        child<RadioGroup>(*w, "rgInterface1")->button(3)->click();
        child<QCheckBox>(*w, "chkSaida1_11")->setChecked(true);
        child<QSpinBox>(*w, "spnedtTempo1")->setValue(7);
        child<QPushButton>(*w, "btnEnviarCanal1")->click();
        QTRY_COMPARE_WITH_TIMEOUT(success(*w), QString::fromUtf8("Atualização realizada com sucesso!"), 20000);
        QCOMPARE(sim.value(36), std::string("10"));
        QCOMPARE(sim.value(118), std::string("7"));
        QCOMPARE(sim.value(119), std::string("0"));
        closeProgress(*w);
        child<QPushButton>(*w, "btnDesconectar")->click();
        QVERIFY(log(*w).contains(QString::fromUtf8("Conexão desativada para o IP 127.0.0.1")));

        FakeEditorDialogs again;
        auto fresh = window(dir.path(), again, false);
        QVERIFY(fresh);
        QCOMPARE(child<RadioGroup>(*fresh, "rgTipoLeitor1")->index(), -1);
        connectTcp(*fresh, sim);
        showTab(*fresh, "tbsCanais");
        QTRY_COMPARE_WITH_TIMEOUT(success(*fresh), QString::fromUtf8("Leitura de parâmetros realizada com sucesso!"),
                                  15000);
        QCOMPARE(child<RadioGroup>(*fresh, "rgTipoLeitor1")->index(), 2);
        QCOMPARE(child<RadioGroup>(*fresh, "rgInterface1")->index(), 3);
        QVERIFY(child<QCheckBox>(*fresh, "chkSaida1_11")->isChecked());
        QVERIFY(!child<QCheckBox>(*fresh, "chkSaida1_12")->isChecked());
        QCOMPARE(child<QSpinBox>(*fresh, "spnedtTempo1")->value(), 7);
    }

    void serialReadChangeSendAndReadBack()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath("dosdevices"));
        const QString com = dir.filePath("dosdevices/com3");
        Simulator sim(dir.path(), {"--no-tcp", "--link", com.toStdString(), "--out-of-order"});
        QVERIFY(!sim.pty.empty());
        FakeEditorDialogs dialogs;
        auto w = window(dir.path(), dialogs, true);
        QVERIFY(w);
        showTab(*w, "tbsInterface");
        child<QComboBox>(*w, "cmbPortaSerial")->setCurrentIndex(2);
        child<QComboBox>(*w, "cmbBaudRate")->setCurrentIndex(4);
        child<QPushButton>(*w, "btnAbrir")->click();
        QVERIFY(log(*w).contains("Porta Serial Aberta..."));
        QVERIFY(child<QPushButton>(*w, "btnFecharPorta")->isEnabled());

        showTab(*w, "tbsEventos");
        QTRY_COMPARE_WITH_TIMEOUT(success(*w), QString::fromUtf8("Leitura dos Parâmetros realizada com sucesso!"),
                                  20000);
        closeProgress(*w);
        child<RadioGroup>(*w, "rgEventoRede")->button(1)->click();
        child<QPushButton>(*w, "btnEnviarEventos")->click();
        QTRY_COMPARE_WITH_TIMEOUT(success(*w), QString::fromUtf8("Atualização realizada com sucesso!"), 20000);
        QCOMPARE(sim.value(284), std::string("1"));
        QCOMPARE(sim.value(283), std::string("0"));
        closeProgress(*w);
        // The menu closes the serial model's port.
        child<QAction>(*w, "mniDesconectar")->trigger();
        QVERIFY(log(*w).contains("Porta Serial fechada..."));
        w.reset();

        FakeEditorDialogs again;
        auto fresh = window(dir.path(), again, true);
        QVERIFY(fresh);
        child<QComboBox>(*fresh, "cmbPortaSerial")->setCurrentIndex(2);
        child<QPushButton>(*fresh, "btnAbrir")->click();
        showTab(*fresh, "tbsEventos");
        QTRY_COMPARE_WITH_TIMEOUT(success(*fresh), QString::fromUtf8("Leitura dos Parâmetros realizada com sucesso!"),
                                  20000);
        QCOMPARE(child<RadioGroup>(*fresh, "rgEventoRede")->index(), 1);
        QCOMPARE(child<RadioGroup>(*fresh, "rgEventoRTC")->index(), 0);
    }

    // The memory allocation: asked, written, then the data memory formatted
    // and the connection closed.
    void tcpMemoryWriteAndFormat()
    {
        QTemporaryDir dir;
        Simulator sim(dir.path(), {"--tcp", "0"});
        FakeEditorDialogs dialogs;
        auto w = window(dir.path(), dialogs, false);
        QVERIFY(w);
        connectTcp(*w, sim);
        showTab(*w, "tbsMemoria");
        QTRY_COMPARE_WITH_TIMEOUT(success(*w), QString::fromUtf8("Leitura de parâmetros realizada com sucesso!"),
                                  15000);
        QCOMPARE(child<QLineEdit>(*w, "edtTotalCartoes")->text(), QString("10000"));
        QCOMPARE(child<QComboBox>(*w, "cmbMemoria")->currentIndex(), 1);   // 262144
        closeProgress(*w);
        child<QLineEdit>(*w, "edtTotalCartoes")->setText("2500");
        dialogs.answers = {true, true, true};
        child<QPushButton>(*w, "btnEnviarMemoria")->click();
        QTRY_VERIFY_WITH_TIMEOUT(log(*w).contains(QString::fromUtf8("Conexão desativada para o IP 127.0.0.1")), 20000);
        QCOMPARE(dialogs.asked.size(), std::size_t(3));
        QCOMPARE(dialogs.asked[0].first, QString("Vanta-Q Command"));
        QCOMPARE(dialogs.asked[2].second, QString("Deseja realmente proseguir?"));
        QCOMPARE(sim.value(23), std::string("2500"));
        QVERIFY(!child<QWidget>(*w, "frmAguarde")->isVisible());
        QVERIFY(child<QPushButton>(*w, "btnConectar")->isEnabled());
    }

    void closedPortAndMissingConnection()
    {
        QTemporaryDir dir;
        FakeEditorDialogs dialogs;
        auto w = window(dir.path(), dialogs, true);
        QVERIFY(w);
        showTab(*w, "tbsFuncoes");
        QCOMPARE(failure(*w), QString::fromUtf8("Porta serial não está aberta"));
        closeProgress(*w);
        QVERIFY(!child<QWidget>(*w, "frmAguarde")->isVisible());

        // COM5 stands for a device that is not there.
        QVERIFY(QDir(dir.path()).mkpath("dosdevices"));
        QVERIFY(QFile::link(dir.filePath("missing-device"), dir.filePath("dosdevices/com5")));
        showTab(*w, "tbsInterface");
        child<QComboBox>(*w, "cmbPortaSerial")->setCurrentIndex(4);
        child<QPushButton>(*w, "btnAbrir")->click();
        QCOMPARE(failure(*w), QString::fromUtf8("Porta serial não foi aberta"));
        QVERIFY(child<QPushButton>(*w, "btnAbrir")->isEnabled());
        QVERIFY(!child<QPushButton>(*w, "btnFecharPorta")->isEnabled());
        closeProgress(*w);

        child<QComboBox>(*w, "cmbModelo")->setCurrentIndex(1);
        child<QPushButton>(*w, "btnEnviarTeclado")->click();
        QCOMPARE(failure(*w), QString::fromUtf8("Erro na escrita dos parâmetros do canal teclado"));
        closeProgress(*w);

        // Nobody listens on the collector's port.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost));
            port = probe.serverPort();
        }
        showTab(*w, "tbsInterface");
        child<QLineEdit>(*w, "edtIpColetor")->setText("127.0.0.1");
        child<QSpinBox>(*w, "spnedtPortaColetor")->setValue(port);
        child<QPushButton>(*w, "btnConectar")->click();
        QTRY_VERIFY_WITH_TIMEOUT(log(*w).contains(QString::fromUtf8("Conexão não estabelecida com o coletor")), 15000);
        QTRY_VERIFY(child<QPushButton>(*w, "btnConectar")->isEnabled());
        QVERIFY(!child<QPushButton>(*w, "btnDesconectar")->isEnabled());
        QVERIFY(!log(*w).contains("desativada"));
    }

    // The TCP lines go out 150 ms apart without holding the event loop:
    // other timers keep firing while a tab is read.
    void windowStaysResponsiveDuringTcpExchange()
    {
        QTemporaryDir dir;
        Simulator sim(dir.path(), {"--tcp", "0", "--silent"});
        FakeEditorDialogs dialogs;
        auto w = window(dir.path(), dialogs, false);
        QVERIFY(w);
        connectTcp(*w, sim);
        int turns = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, [&] { ++turns; });
        ticker.start(10);
        showTab(*w, "tbsDemais");   // 21 lines: over three seconds of pacing
        const auto &exchange = w->online().exchange();
        QVERIFY(exchange.running());
        QTRY_VERIFY_WITH_TIMEOUT(turns >= 20, 10000);
        QVERIFY(exchange.running());
        QVERIFY(!child<QPushButton>(*w, "btnFecharAguarde")->isVisible());
        // The silent collector: the exchange ends with the error after its
        // time-out, with "Fechar" to close the window.
        QTRY_COMPARE_WITH_TIMEOUT(failure(*w), QString::fromUtf8("Erro na leitura dos parâmetros"), 30000);
        QVERIFY(child<QPushButton>(*w, "btnFecharAguarde")->isVisible());
    }
};

QTEST_MAIN(OnlineTest)
#include "online_test.moc"
