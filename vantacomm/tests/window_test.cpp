// The window of a run, offscreen, driven by a real controller against a
// collector served in-process on loopback.
#include "collector.h"
#include "mainwindow.h"
#include "monitorwindow.h"
#include "runcontroller.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class NoPrompter final : public Prompter {
public:
    bool askYesNo(QWidget *, const vantacomm::Question &) override { return false; }
};

class YesPrompter final : public Prompter {
public:
    bool askYesNo(QWidget *, const vantacomm::Question &q) override
    {
        asked.push_back(q);
        return true;
    }
    std::vector<vantacomm::Question> asked;
};

// A collector on a loopback port, answering from the simulator's model.
class LoopbackCollector : public QObject {
public:
    explicit LoopbackCollector(collectorsim::Behaviour behaviour = {})
        : m_device(data(), behaviour)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *s = m_server.nextPendingConnection();
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                QByteArray b = s->readAll();
                for (const auto &e : m_device.receive(std::string_view(b.constData(), static_cast<std::size_t>(b.size()))))
                    s->write(e.bytes.data(), static_cast<qint64>(e.bytes.size()));
            });
        });
    }
    QString port() const { return QString::number(m_server.serverPort()); }

private:
    static collectorsim::CollectorData data()
    {
        collectorsim::CollectorData d;
        d.collectorNumber = "5";
        d.firmware = "VQ II 3.07";
        return d;
    }
    QTcpServer m_server;
    collectorsim::Collector m_device;
};

QString text(QWidget &w, const char *name)
{
    auto *label = w.findChild<QLabel *>(name);
    // Without the break opportunities a long text gets.
    return label ? label->text().remove(QChar(0x200B)) : QString("<missing %1>").arg(name);
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void interactiveRunShowsOutcomeAndMonitor()
    {
        LoopbackCollector collector;
        QTemporaryDir folder;
        RunController controller({"/eth", "127.0.0.1", collector.port(), "/rvf", "1", "5", "verfir.txt", "/s"},
                                 folder.path());
        NoPrompter prompter;
        MainWindow window(controller, prompter);
        QCOMPARE(window.objectName(), QString("frmPrincipal"));
        QCOMPARE(window.windowTitle(), QString("Vantacomm 2.5.0.4"));
        auto *close = window.findChild<QPushButton *>("btbtnFechar");
        QVERIFY(close);
        QCOMPARE(close->text(), QString("&Fechar"));
        QVERIFY(!close->isEnabled());
        QCOMPARE(text(window, "lblInformation"), QString::fromUtf8("Em progresso, por favor aguarde..."));
        QVERIFY(window.monitor()->isVisible());
        QCOMPARE(window.monitor()->objectName(), QString("frmMonitor"));
        QCOMPARE(window.monitor()->windowTitle(), QString::fromUtf8("Monitor de mensagens do protocolo"));

        controller.begin();
        window.show();
        QTRY_COMPARE(text(window, "lblMessage"), QString::fromUtf8("A versão do firmware do coletor é: VQ II 3.07"));
        QCOMPARE(text(window, "lblInformation"), QString::fromUtf8("Operação concluída."));
        QVERIFY(window.findChild<QLabel *>("imgSuccessInfo")->isVisible());
        QVERIFY(!window.findChild<QLabel *>("imgError")->isVisible());
        QVERIFY(close->isEnabled());
        QVERIFY(close->isVisible());
        QCOMPARE(window.monitor()->lines(),
                 QStringList({"[0]>1;5;1;", "[1]<5;1;1;", "[2]>1;5;2;", "[3]<5;1;2;VQ II 3.07;", "[3]>1;5;50;"}));
        QCOMPARE(window.findChild<QPlainTextEdit *>("Memo1")->toPlainText(), QString("VQ II 3.07"));

        // Interactive: the window stays until "&Fechar".
        QSignalSpy finished(&controller, &RunController::finished);
        QTest::qWait(2300);
        QCOMPARE(finished.count(), 0);
        close->click();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(!window.isVisible());
    }

    void automaticRunHidesCloseAndEndsByItself()
    {
        LoopbackCollector collector;
        QTemporaryDir folder;
        RunController controller({"/eth", "127.0.0.1", collector.port(), "/rvf", "1", "5", "verfir.txt", "/i"},
                                 folder.path());
        NoPrompter prompter;
        MainWindow window(controller, prompter);
        QSignalSpy finished(&controller, &RunController::finished);
        controller.begin();
        window.show();
        QVERIFY(!window.monitor()->isVisible());
        QVERIFY(!window.findChild<QPushButton *>("btbtnFechar")->isVisible());
        QTRY_VERIFY(window.findChild<QLabel *>("imgSuccessInfo")->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 5000);
        QFile info(folder.filePath("info.txt"));
        QVERIFY(info.open(QIODevice::ReadOnly));
        QCOMPARE(info.readAll(), QByteArray("OK\r\n"));
    }

    void silentCollectorShowsTheError()
    {
        collectorsim::Behaviour silent;
        silent.silent = true;
        LoopbackCollector collector(silent);
        QTemporaryDir folder;
        RunController controller({"/eth", "127.0.0.1", collector.port(), "/rvf", "1", "5", "verfir.txt"},
                                 folder.path());
        NoPrompter prompter;
        MainWindow window(controller, prompter);
        controller.begin();
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(text(window, "lblMessage"), QString::fromUtf8("O coletor não respondeu ao chamado."), 8000);
        QVERIFY(window.findChild<QLabel *>("imgError")->isVisible());
        auto *bar = window.findChild<QProgressBar *>("ProgressBar1");
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(window.findChild<QPushButton *>("btbtnFechar")->isEnabled());
        QVERIFY(text(window, "lblElapsetime").startsWith("Tempo decorrido = 00:0"));
    }

    void longErrorWrapsAndTheWindowGrows()
    {
        // A read into a folder that is not there: the error names a long path.
        LoopbackCollector collector;
        QTemporaryDir folder;
        QString target = folder.filePath("uma/pasta/com/um/nome/bem/comprido/que/nao/existe/Coletas/1312260009011m.txt");
        RunController controller({"/eth", "127.0.0.1", collector.port(), "/rdd", "1", "5", target, "/s"}, folder.path());
        NoPrompter prompter;
        MainWindow window(controller, prompter);
        controller.begin();
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(window.findChild<QLabel *>("imgError")->isVisible(), 5000);
        QString message = text(window, "lblMessage");
        QVERIFY2(message.contains(target.section('/', 0, -2)), qPrintable(message));
        auto *label = window.findChild<QLabel *>("lblMessage");
        // Every line of the text fits the label, and the label the window.
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
        QVERIFY(window.height() > 166);
        QCOMPARE(window.width(), 312);
        auto *close = window.findChild<QPushButton *>("btbtnFechar");
        QVERIFY(close->geometry().bottom() < window.height());
        QVERIFY(window.findChild<QLabel *>("lblInformation")->y() > label->geometry().bottom());
        QCOMPARE(text(window, "lblInformation"), QString::fromUtf8("Operação interrompida."));
        auto *bar = window.findChild<QProgressBar *>("ProgressBar1");
        QCOMPARE(bar->value(), bar->maximum());
    }

    void newMemoryAllocationAsksTwiceThenFormats()
    {
        LoopbackCollector collector;
        QTemporaryDir folder;
        QFile file(folder.filePath("p.txt"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QByteArray line = "5;1;20;";
        for (int f = 4; f <= 53; ++f)
            line += f == 38 || f == 39 || f == 45 ? "00:00;" : f == 41 || f == 42 ? "01/01;" : "0;";
        line += "262144;500;100;100;100;0;0;0;0;0;0;0;\r\n";
        file.write(line);
        file.close();
        RunController controller({"/eth", "127.0.0.1", collector.port(), "/etp", "1", "5", "p.txt", "/i"},
                                 folder.path());
        YesPrompter prompter;
        MainWindow window(controller, prompter);
        controller.begin();
        window.show();
        QTRY_COMPARE_WITH_TIMEOUT(text(window, "lblMessage"),
                                  QString::fromUtf8("A memória de dados do coletor foi formatada para operação."), 5000);
        QCOMPARE(prompter.asked.size(), std::size_t(2));
        for (const auto &q : prompter.asked)
            QCOMPARE(QString::fromStdString(q.caption), QString("Vanta-Q Command"));
        QVERIFY(!prompter.asked[0].warning);
        QVERIFY(prompter.asked[1].warning);
    }

    void ctrlAltDoubleClickShowsTheMonitor()
    {
        QTemporaryDir folder;
        RunController controller({"/eth", "127.0.0.1", "1", "/rvf", "1", "5", "verfir.txt"}, folder.path());
        NoPrompter prompter;
        MainWindow window(controller, prompter);
        window.show();
        QVERIFY(!window.monitor()->isVisible());
        QTest::mouseDClick(&window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QVERIFY(!window.monitor()->isVisible());
        QTest::mouseDClick(&window, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(5, 5));
        QVERIFY(window.monitor()->isVisible());
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
