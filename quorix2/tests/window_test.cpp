// The windows offscreen, driven through their menus, buttons and dialogs;
// the programs they would start are recorded, not started.
#include "fakes.h"
#include "launcher.h"
#include "mainwindow.h"
#include "settingswindow.h"
#include "tableeditor.h"

#include "quorix2/settings.h"
#include "suite/fileio.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

namespace {

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

struct Fixture {
    Fixture() : folder(dir.path()), window(folder, files, dialogs, launcher) {}

    void settings(int n, const std::string &model, quorix2::Layout layout, const std::string &paramLine,
                  bool allFiles = true)
    {
        quorix2::CollectorSettings s;
        s.model = model;
        s.layout = layout;
        s.parameterFile = path("Tabelas/par" + std::to_string(n) + ".txt");
        if (allFiles) {
            s.functionsFile = path("Tabelas/tabfun.ini");
            s.cardFile = path("Tabelas/tabcar.txt");
            s.scheduleFile = path("Tabelas/tabjor.txt");
            s.messageFile = path("Tabelas/tabmen.txt");
            s.bellFile = path("Tabelas/tabtoq.txt");
            s.firmwareFile = path("fw.hex");
        }
        QDir(folder).mkpath("Tabelas");
        suite::writeFileAtomic(path("Config" + std::to_string(n) + ".ini"), quorix2::serializeSettings(s));
        suite::writeFileAtomic(s.parameterFile, paramLine + "\r\n");
    }
    std::string path(const std::string &below) const { return folder.toStdString() + "/" + below; }
    QString qpath(const std::string &below) const { return QString::fromStdString(path(below)); }
    void select(int n) { window.findChild<QSpinBox *>("spnedtNumcol")->setValue(n); }
    QString lastLine() const { return launcher.lines.isEmpty() ? QString() : launcher.lines.last(); }
    // The line an item starts, or "" when it starts nothing.
    QString run(const QStringList &menuPath)
    {
        launcher.lines.clear();
        QAction *a = menuItem(window, menuPath);
        if (!a)
            return "<no item " + menuPath.join(" > ") + ">";
        if (!a->isEnabled())
            return "<disabled>";
        a->trigger();
        launcher.endAll();
        return lastLine();
    }

    QTemporaryDir dir;
    QString folder;
    suite::DiskFiles files;
    FakeDialogs dialogs;
    RecordingLauncher launcher;
    MainWindow window;
};

const std::string kEthQII = "3;1;21;192.168.000.050;2051;0.0.0.0;255.255.255.0;192.168.0.119;2050;6;";

} // namespace

class WindowTest : public QObject {
    Q_OBJECT
private slots:
    void firstStartAndHelpMenu()
    {
        Fixture f;
        QCOMPARE(f.window.objectName(), QString("frmPrincipal"));
        QCOMPARE(f.window.windowTitle(), u("Quorix2 -  2.4.2.2 - Programa para Configuração e Coleta Manual"));
        f.window.show();
        auto s = quorix2::parseSettings(suite::readFile(f.path("Config1.ini")).value_or(""));
        QCOMPARE(s, quorix2::CollectorSettings{});
        QVERIFY(QDir(f.folder).exists("Coletas"));
        QVERIFY(!menuItem(f.window, {"A&juda"})->isVisible());
        auto *spin = f.window.findChild<QSpinBox *>("spnedtNumcol");
        QCOMPARE(spin->value(), 1);
        QCOMPARE(spin->maximum(), 255);

        QTemporaryDir other;
        suite::writeFileAtomic(other.path().toStdString() + "/quorix.ini", "[identificacao]\r\nmarca=Ponto\r\n");
        FakeDialogs d;
        RecordingLauncher l;
        MainWindow withIdentity(other.path(), f.files, d, l);
        QVERIFY(menuItem(withIdentity, {"A&juda"})->isVisible());
        QVERIFY(menuItem(withIdentity, {"A&juda", "&Sobre..."}));
    }

    void firmwareVersionLineAndLaunchResult()
    {
        Fixture f;
        f.settings(1, "Vanta Q II", quorix2::Layout::QuorixTandel, "1;1;21;10.0.0.1;2051;");
        f.settings(3, "Vanta Q II", quorix2::Layout::QuorixTandel, kEthQII);
        f.window.show();
        f.select(3);
        QString line = f.run({u("Enviar co&mandos ao coletor"), u("Obter &versão do firmware...")});
        QCOMPARE(line, "vantacomm.exe /eth 192.168.000.050 2051 /rvf 1 3 \"" + f.qpath("verfir.txt") + "\" /i");
        QVERIFY(f.dialogs.shown.empty());
        auto *panel = f.window.findChild<QLabel *>("pnlCodigoretorno");
        QCOMPARE(panel->text(), u("Código de retorno: 33"));
        auto *timer = f.window.findChild<QTimer *>("Timer1");
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 5000);
        timer->setInterval(1);
        timer->start();
        QTRY_COMPARE(panel->text(), QString());

        // The monitor option ticks and gives " /s".
        menuItem(f.window, {u("C&omunicação"), u("E&xibir monitor de comandos")})->trigger();
        QVERIFY(menuItem(f.window, {u("C&omunicação"), u("E&xibir monitor de comandos")})->isChecked());
        QVERIFY(f.run({u("Enviar co&mandos ao coletor"), u("Obter &versão do firmware...")}).endsWith("\" /s"));
    }

    void runIsFollowedAndASecondOneOnTheSameCollectorRefused()
    {
        Fixture f;
        f.settings(3, "Vanta Q II", quorix2::Layout::QuorixTandel, kEthQII);
        f.settings(4, "Vanta Q II", quorix2::Layout::QuorixTandel, "4;1;21;192.168.0.51;2051;");
        f.window.show();
        f.select(3);
        auto *outcome = f.window.findChild<QLabel *>("pnlResultado");
        QVERIFY(outcome);
        QAction *collect = menuItem(f.window, {u("&Coletar dados"), u("&Disponíveis...")});
        collect->trigger();
        QCOMPARE(f.launcher.endings.size(), size_t(1));
        QString file = f.launcher.lines.last().section('"', 1, 1);
        QCOMPARE(outcome->text(), u("Coleta do coletor 3: em andamento..."));

        // While it runs: nothing else on collector 3, be it the same or another
        // operation; collector 4 is free.
        for (const QStringList &path : {QStringList{u("&Coletar dados"), u("&Disponíveis...")},
                                        QStringList{u("&Receber parâmetros do coletor"), u("D&ata e hora...")}}) {
            menuItem(f.window, path)->trigger();
            QCOMPARE(f.launcher.lines.size(), 1);
            QCOMPARE(f.dialogs.shown.back().text, u("Já existe uma operação em andamento para o coletor 3."));
            QCOMPARE(f.dialogs.shown.back().icon, quorix2::Icon::Warning);
        }
        f.select(4);
        menuItem(f.window, {u("&Receber parâmetros do coletor"), u("D&ata e hora...")})->trigger();
        QCOMPARE(f.launcher.lines.size(), 2);
        QCOMPARE(f.launcher.endings.size(), size_t(2));

        // The collection ends: its outcome stays in the window until the next run.
        f.launcher.endRun(0, 0, "OK: Todos os dados dispon\xC3\xADveis na mem\xC3\xB3ria do coletor foram coletados. 20 "
                                "registros em \"" + file.toStdString() + "\".\n");
        QCOMPARE(outcome->text(), u("Coleta do coletor 3: OK \u2014 20 registros em Coletas/") + file.section('/', -1));
        f.launcher.endRun(1, 1, "ERRO: O coletor n\xC3\xA3o respondeu ao chamado.\n");
        QCOMPARE(outcome->text(), u("Leitura de data e hora do coletor 4: ERRO \u2014 O coletor não respondeu ao chamado."));

        // Collector 3 is free again.
        f.select(3);
        collect->trigger();
        QCOMPARE(f.launcher.lines.size(), 3);
        QCOMPARE(outcome->text(), u("Coleta do coletor 3: em andamento..."));
    }

    void mismatchQuestionKeepsTheSelectedCollector()
    {
        Fixture f;
        f.settings(3, "Vanta Q II", quorix2::Layout::QuorixTandel, "7;2;21;10.0.0.7;2051;");
        f.window.show();
        f.select(3);
        f.dialogs.answers = {true};
        QCOMPARE(f.run({u("&Enviar parâmetros ao coletor"), u("D&ata e hora...")}),
                 QString("vantacomm.exe /eth 10.0.0.7 2051 /edh 2 3 /i"));
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(f.dialogs.shown[0].text, u("O número do coletor contido no arquivo de parâmetros\r"
                                            "difere do número do coletor selecionado.\rDeseja realmente prosseguir?"));
        f.dialogs.answers = {false};
        QCOMPARE(f.run({u("&Enviar parâmetros ao coletor"), u("D&ata e hora...")}), QString());
    }

    void everyMenuOperation()
    {
        Fixture f;
        f.settings(5, "Vanta Q I", quorix2::Layout::TamirLumo, "5;2;11;10.1.1.5;2051;");
        f.window.show();
        f.select(5);
        // Service items start disabled; Ctrl+Alt+double-click on the tool bar enables them.
        QCOMPARE(f.run({u("Enviar co&mandos ao coletor"), u("Formatar toda a memória... ")}), QString("<disabled>"));
        auto *bar = f.window.findChild<QToolBar *>("ToolBar1");
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::ControlModifier, QPoint(bar->width() - 5, 5));
        QCOMPARE(f.run({u("Enviar co&mandos ao coletor"), u("Formatar toda a memória... ")}), QString("<disabled>"));
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(bar->width() - 5, 5));

        f.dialogs.paths = {};
        const QString h = "vantacomm.exe /eth 10.1.1.5 2051 ";
        const QString t = f.qpath("Tabelas/");
        struct Case {
            QStringList path;
            QString line;   // a prefix when it ends with '*'
        } cases[] = {
            {{u("&Enviar parâmetros ao coletor"), u("D&ata e hora...")}, h + "/edh 2 5 /i"},
            {{u("&Enviar parâmetros ao coletor"), u("&Tabela de parâmetros...")}, h + "/etp 2 5 \"" + t + "par5.txt\" /i"},
            {{u("&Enviar parâmetros ao coletor"), u("Tabela de funções...")}, h + "/etf 2 5 \"" + t + "tabfun.ini\" /i"},
            {{u("&Enviar parâmetros ao coletor"), u("Tabela de &cartões...")}, h + "/etc 2 5 \"" + t + "tabcar.txt\" /si /i"},
            {{u("&Enviar parâmetros ao coletor"), u("Tabela de &jornadas...")}, h + "/etj 2 5 \"" + t + "tabjor.txt\" /si /i"},
            {{u("&Enviar parâmetros ao coletor"), u("Tabela de &mensagens...")}, h + "/etm 2 5 \"" + t + "tabmen.txt\" /i"},
            {{u("&Enviar parâmetros ao coletor"), u("Tabela de &toques do sinaleiro...")}, h + "/ett 2 5 \"" + t + "tabtoq.txt\" /si /i"},
            {{u("&Receber parâmetros do coletor"), u("D&ata e hora...")}, h + "/rdh 2 5 \"" + f.qpath("dathor.txt") + "\" /i"},
            {{u("&Receber parâmetros do coletor"), u("&Tabela de parâmetros...")}, h + "/rtp 2 5 \"/r/tabpar5.txt\" /i"},
            {{u("&Receber parâmetros do coletor"), u("Tabela de &cartões...")}, h + "/rtc 2 5 \"/r/tabcar5.txt\" /i"},
            {{u("&Receber parâmetros do coletor"), u("Tabela de &jornadas...")}, h + "/rtj 2 5 \"/r/tabjor5.txt\" /i"},
            {{u("&Receber parâmetros do coletor"), u("Tabela de &mensagens...")}, h + "/rtm 2 5 \"/r/tabmen5.txt\" /i"},
            {{u("&Receber parâmetros do coletor"), u("Tabela de &toques do sinaleiro...")}, h + "/rtt 2 5 \"/r/tabtoq5.txt\" /i"},
            {{u("&Coletar dados"), u("&Disponíveis...")}, h + "/rdd 2 5 \"" + f.qpath("Coletas/") + "*"},
            {{u("&Coletar dados"), u("&Toda a memória de dados...")}, h + "/rtd 2 5 \"" + f.qpath("Coletas/") + "*"},
            {{u("Enviar co&mandos ao coletor"), u("Obter &versão do firmware...")}, h + "/rvf 2 5 \"" + f.qpath("verfir.txt") + "\" /i"},
            {{u("Enviar co&mandos ao coletor"), u("&Atualizar firmware...")}, "vantaboot.exe /avf /eth 10.1.1.5 2051 \"" + f.qpath("fw.hex") + "\" 5"},
            {{u("Enviar co&mandos ao coletor"), u("&Reinicializar o coletor...")}, h + "/rsp 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Re&tornar parâmetros aos valores de fábrica...")}, h + "/rst 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Pré-formatar tabela de &cartões...")}, h + "/pfc 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Pré-formatar tabela de &jornadas...")}, h + "/pfj 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Pré-formatar tabela de &mensagens...")}, h + "/pfm 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Pré-formatar tabela de to&ques do sinaleiro...")}, h + "/pft 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Pré-formatar tabela de &dados...")}, h + "/pfd 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Formatar toda a memória... ")}, h + "/fmd 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("E&ntrar em estado de manutenção...")}, h + "/eem 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("&Sair do estado de manutenção...")}, h + "/sem 2 5 /i"},
            {{u("Enviar co&mandos ao coletor"), u("Obter dados de &fabricação...")}, h + "/rdf 2 5 \"" + f.qpath("dadfab.txt") + "\" /i"},
            {{u("Con&figurações"), u("dos &Coletores...")}, "vantaconfig.exe 5 \"" + t + "par5.txt\""},
            {{u("A&plicativos"), u("&Bio-Glean...")}, "vantabiocapture.exe \"" + f.qpath("Digitais") + "\""},
            {{u("A&plicativos"), u("&Kelvane Corvex...")}, "Kelvane Corvex.exe \"" + f.qpath("Kelvane Corvex.exe") + "\""},
            {{u("A&plicativos"), u("&Halvard Deskmimic...")}, "Halvard Deskmimic.exe \"" + f.qpath("Halvard Deskmimic.exe") + "\""},
            {{u("A&plicativos"), u("&Suprema UniFinger")}, "Suprema UniFinger.exe \"" + f.qpath("Suprema UniFinger.exe") + "\""},
        };
        for (const auto &c : cases) {
            f.dialogs.requests.clear();
            f.launcher.lines.clear();
            QAction *a = menuItem(f.window, c.path);
            QVERIFY2(a, qPrintable(c.path.join(" > ")));
            QVERIFY2(a->isEnabled(), qPrintable(c.path.join(" > ")));
            // A save dialog is answered with the name it offers, in "/r".
            f.dialogs.paths.clear();
            if (c.line.contains("\"/r/"))
                f.dialogs.paths = {"/r/" + c.line.section("\"/r/", 1).section('"', 0, 0)};
            a->trigger();
            f.launcher.endAll();
            QString line = f.lastLine();
            if (c.line.endsWith('*'))
                QVERIFY2(line.startsWith(c.line.chopped(1)), qPrintable(line));
            else
                QCOMPARE(line, c.line);
            if (c.line.contains("\"/r/")) {
                QCOMPARE(f.dialogs.requests.size(), size_t(1));
                QCOMPARE(f.dialogs.requests[0].folder, f.qpath("Tabelas"));
                QCOMPARE("/r/" + f.dialogs.requests[0].name, c.line.section('"', 1, 1));
            }
        }
        // Collections: "ddmmyyhhnnss" + collector + "m.txt", then the layout flag.
        QString rdd = f.run({u("&Coletar dados"), u("&Disponíveis...")});
        QRegularExpression name("/Coletas/(\\d{12})5m\\.txt\" /si /i /c$");
        auto m = name.match(rdd);
        QVERIFY2(m.hasMatch(), qPrintable(rdd));
        QCOMPARE(m.captured(1).left(6), QDate::currentDate().toString("ddMMyy"));
    }

    void refusalsAndLayoutFlagsFromTheSettingsWindow()
    {
        Fixture f;
        f.settings(1, "Vanta Q II", quorix2::Layout::QuorixTandel, "1;1;20;2;9600;0;0;0;0;6;");
        f.window.show();
        QCOMPARE(f.run({u("&Enviar parâmetros ao coletor"), u("Tabela de funções...")}), QString());
        QCOMPARE(f.dialogs.shown.back().text, u("Operação incompatível com o modelo do coletor escolhido."));
        QCOMPARE(f.dialogs.shown.back().icon, quorix2::Icon::Error);

        // The operator picks "Quorix/Tandel II" in the settings window and saves.
        whenModal([&](QWidget *w) {
            QCOMPARE(w->objectName(), QString("frmConfiguracoes"));
            w->findChild<QComboBox *>("cmbxLayoutdosarquivos")->setCurrentIndex(1);
            f.dialogs.paths = {f.qpath("Config1.ini")};
            w->findChild<QAction *>("tbtnSalvararquivo")->trigger();
            w->findChild<QAction *>("tbtnFechar")->trigger();
        });
        QTest::mouseClick(f.window.findChild<QToolButton *>("tbtnComputadorButton"), Qt::LeftButton);
        QCOMPARE(f.dialogs.requests.back().name, QString("Config1.ini"));
        QCOMPARE(f.dialogs.requests.back().filter, u("Configuração (*.ini)|*.ini"));
        QString rdd = f.run({u("&Coletar dados"), u("&Disponíveis...")});
        QVERIFY2(rdd.startsWith("vantacomm.exe /com 2 9600 /rdd 1 1 \"") && rdd.endsWith("m.txt\" /ap /i /c"),
                 qPrintable(rdd));
        // The layout touches collections only.
        QCOMPARE(f.run({u("&Enviar parâmetros ao coletor"), u("Tabela de &cartões...")}),
                 "vantacomm.exe /com 2 9600 /etc 1 1 \"" + f.qpath("Tabelas/tabcar.txt") + "\" /i");
    }

    void dateDialogOnlyContinuarProceeds()
    {
        Fixture f;
        f.settings(1, "Vanta Q II", quorix2::Layout::QuorixTandel, kEthQII.substr(0, 0) + "1;1;21;10.0.0.1;2051;");
        f.window.show();
        whenModal([](QWidget *w) {
            QCOMPARE(w->objectName(), QString("frmColetadata"));
            QCOMPARE(w->findChild<QCalendarWidget *>()->selectedDate(), QDate::currentDate());
            w->close();   // the window's close box
        });
        QCOMPARE(f.run({u("&Coletar dados"), u("Indexado por d&ata...")}), QString());
        whenModal([](QWidget *w) { w->findChild<QPushButton *>("btbtnFechar")->click(); });
        QCOMPARE(f.run({u("&Coletar dados"), u("Indexado por d&ata...")}), QString());
        whenModal([](QWidget *w) {
            w->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2005, 12, 25));
            w->findChild<QPushButton *>("btbtnContinuar")->click();
        });
        QString line = f.run({u("&Coletar dados"), u("Indexado por d&ata...")});
        QVERIFY2(line.startsWith("vantacomm.exe /eth 10.0.0.1 2051 /rid 1 1 25/12/05 \"" + f.qpath("Coletas/"))
                     && line.endsWith("1m.txt\" /i /c"),
                 qPrintable(line));
        // And no "Continuar" today: the dialog opens on today's date again.
        whenModal([](QWidget *w) {
            QCOMPARE(w->findChild<QCalendarWidget *>()->selectedDate(), QDate::currentDate());
            w->close();
        });
        QCOMPARE(f.run({u("&Coletar dados"), u("Indexado por d&ata...")}), QString());
    }

    void cardDialogWritesSixteenDigits()
    {
        Fixture f;
        f.settings(1, "Vanta Q II", quorix2::Layout::QuorixTandel, "1;1;21;10.0.0.1;2051;");
        f.window.show();
        whenModal([](QWidget *w) {
            QCOMPARE(w->objectName(), QString("frmColetacartao"));
            auto *edit = w->findChild<QLineEdit *>("mskedtNumcartao");
            edit->setFocus();
            QTest::keyClicks(edit, "1234");
            w->findChild<QPushButton *>("btbtnContinuar")->click();
        });
        QString line = f.run({u("&Coletar dados"), u("Indexado por &cartão...")});
        QVERIFY2(line.contains(" /ric 1 1 0000000000001234 \""), qPrintable(line));
    }

    void settingsWindowBrowseButtons()
    {
        Fixture f;
        f.window.show();
        f.select(4);
        whenModal([&](QWidget *w) {
            f.dialogs.paths = {"/chosen/tabcar4.txt", "/chosen/col"};
            w->findChild<QToolButton *>("spbtnArqtabcar")->click();
            w->findChild<QToolButton *>("spbtnLocarmarqcol")->click();
            QCOMPARE(w->findChild<QLineEdit *>("edtArqtabcar")->text(), QString("/chosen/tabcar4.txt"));
            QCOMPARE(w->findChild<QLineEdit *>("edtLocarmarqcol")->text(), QString("/chosen/col"));
            w->findChild<QComboBox *>("cmbxModeloIHM")->setCurrentIndex(1);
            f.dialogs.paths = {};
            w->findChild<QToolButton *>("spbtnArqtabpar")->click();
            w->close();
        });
        QTest::mouseClick(f.window.findChild<QToolButton *>("tbtnComputadorButton"), Qt::LeftButton);
        QCOMPARE(f.dialogs.requests.size(), size_t(3));
        QCOMPARE(f.dialogs.requests[0].folder, f.qpath("Tabelas"));
        QCOMPARE(f.dialogs.requests[0].name, QString("tabcar4"));
        QCOMPARE(f.dialogs.requests[0].filter, QString("Arquivo texto (*.txt)|*.txt|Arquivo SI (*.gen)|*.gen"));
        QCOMPARE(f.dialogs.requests[1].title, QString("Local de armazenamento dos arquivos de coleta:"));
        QCOMPARE(f.dialogs.requests[1].folder, f.qpath("Coletas"));
        QCOMPARE(f.dialogs.requests[2].name, QString("VQIItabpar4"));
        // Chosen paths live in the window until saved; the file still has none.
        auto onDisk = quorix2::parseSettings(suite::readFile(f.path("Config4.ini")).value_or(""));
        QCOMPARE(onDisk.cardFile, std::string());
        QCOMPARE(f.window.registry().current().cardFile, std::string("/chosen/tabcar4.txt"));

        // "Abrir arquivo" loads another settings file into the window.
        f.settings(9, "Vanta Q I", quorix2::Layout::TamirLumo, "9;1;3;10.0.0.9;2051;");
        whenModal([&](QWidget *w) {
            f.dialogs.paths = {f.qpath("Config9.ini")};
            w->findChild<QAction *>("tbtnAbrirarquivo")->trigger();
            QCOMPARE(w->findChild<QLineEdit *>("edtArqtabpar")->text(), f.qpath("Tabelas/par9.txt"));
            QCOMPARE(w->findChild<QComboBox *>("cmbxLayoutdosarquivos")->currentText(), QString("TAMIR Lumo"));
            QCOMPARE(w->findChild<QComboBox *>("cmbxModeloIHM")->currentText(), QString("Vanta Q I"));
            w->close();
        });
        menuItem(f.window, {u("Con&figurações"), u("do C&omputador...")})->trigger();
        QCOMPARE(f.dialogs.requests.back().folder, f.folder);
        QCOMPARE(f.dialogs.requests.back().name, QString("Config4.ini"));
    }

    void newCollectorTakesModelAndLayout()
    {
        Fixture f;
        f.settings(7, "Vanta Q II", quorix2::Layout::TamirLumo, "7;1;21;10.0.0.7;2051;");
        f.window.show();
        QCOMPARE(f.window.registry().current().model, std::string("Vanta Q II"));
        QVERIFY(!QFile::exists(f.qpath("Config1.ini")));
        f.select(12);
        auto twelve = quorix2::parseSettings(suite::readFile(f.path("Config12.ini")).value_or(""));
        QCOMPARE(twelve.model, std::string("Vanta Q II"));
        QCOMPARE(twelve.layout, quorix2::Layout::TamirLumo);
        QCOMPARE(twelve.parameterFile, std::string());
        // No parameter file: the information box and nothing started.
        QCOMPARE(f.run({u("&Coletar dados"), u("&Disponíveis...")}), QString());
        QCOMPARE(f.dialogs.shown.back().icon, quorix2::Icon::Information);
        QCOMPARE(f.dialogs.shown.back().text, u("Não existe nenhum arquivo de parâmetros para este coletor.\r"
                                                "Selecione um arquivo antes de prosseguir."));
    }

    void cardEditorGeneratorAndFiles()
    {
        Fixture f;
        QTemporaryDir work;
        QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        f.window.show();
        whenModal([&](QWidget *w) {
            QCOMPARE(w->objectName(), QString("frmArquivocartoes"));
            QCOMPARE(w->windowTitle(), u("Tabela de cartões"));
            QCOMPARE(w->size(), QSize(640, 480));
            auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
            QVERIFY(memo->font().fixedPitch());
            memo->setPlainText("old text");
            auto *generate = w->findChild<QPushButton *>("btbtnGerarregistros");
            QVERIFY(generate->isHidden());
            auto *panel = w->findChild<QFrame *>("pnlTop");
            QTest::mouseDClick(panel, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, QPoint(600, 5));
            QVERIFY(!generate->isHidden());
            w->findChild<QSpinBox *>("spnedtQtregistros")->setValue(3);
            w->findChild<QCheckBox *>("chkbxBatidaviateclado")->setChecked(true);
            generate->click();
            QStringList lines = memo->toPlainText().split('\n');
            QCOMPARE(lines.size(), 3);
            QCOMPARE(lines[0], QString("0000000000000001;0;1;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;"));
            QCOMPARE(suite::readFile(work.path().toStdString() + "/temp.txt").value_or("").substr(0, 18),
                     std::string("0000000000000001;0"));
            // Saved as Windows text.
            f.dialogs.paths = {work.path() + "/out.txt"};
            w->findChild<QPushButton *>("btbtnSalvararquivo")->click();
            w->close();
        });
        QTest::mouseClick(f.window.findChild<QToolButton *>("tbtnTabcartButton"), Qt::LeftButton);
        QCOMPARE(f.dialogs.requests.back().name, QString("tabcar1"));
        QCOMPARE(f.dialogs.requests.back().folder, f.qpath("Tabelas"));
        std::string saved = suite::readFile(work.path().toStdString() + "/out.txt").value_or("");
        QCOMPARE(std::count(saved.begin(), saved.end(), '\n'), 3L);
        QVERIFY(saved.find(";0;\r\n0000000000000002") != std::string::npos);
        // Opened again: the generator is hidden.
        QVERIFY(!f.window.editor(EditorKind::Cards)->generatorShown());
        QDir::setCurrent(previous);
    }

    void scheduleGeneratorAppendsAndCollectionWindowClears()
    {
        Fixture f;
        f.window.show();
        whenModal([&](QWidget *w) {
            auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
            memo->setPlainText("9;9;");
            QTest::mouseDClick(w->findChild<QFrame *>("pnlTop"), Qt::LeftButton,
                               Qt::ControlModifier | Qt::AltModifier, QPoint(600, 5));
            w->findChild<QSpinBox *>("spnedtQtregistros")->setValue(5);
            w->findChild<QPushButton *>("btbtnGerarregistros")->click();
            QStringList lines = memo->toPlainText().split('\n');
            QCOMPARE(lines.size(), 8);
            QCOMPARE(lines[0], QString("9;9;"));
            QVERIFY(lines[1].startsWith("5;1;07:55;"));
            QVERIFY(lines[7].startsWith("5;7;"));
            // A double-click in the text box clears only the parameter and collection windows.
            QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
            QVERIFY(!memo->toPlainText().isEmpty());
            w->close();
        });
        menuItem(f.window, {"&Arquivo", "&Jornadas..."})->trigger();

        QDir(f.folder).mkpath("Coletas");
        suite::writeFileAtomic(f.path("Coletas/x.txt"), "1234;25/12/05;08:30;\r\nA\xE7\xE3o;\r\n");
        whenModal([&](QWidget *w) {
            QCOMPARE(w->objectName(), QString("frmArquivocoleta"));
            f.dialogs.paths = {f.qpath("Coletas/x.txt")};
            w->findChild<QPushButton *>("btbtnAbrirarquivo")->click();
            auto *memo = w->findChild<QPlainTextEdit *>("Memo1");
            QCOMPARE(memo->toPlainText(), u("1234;25/12/05;08:30;\nAção;"));
            QVERIFY(w->findChild<QPushButton *>("btbtnGerarregistros") == nullptr);
            QTest::mouseDClick(memo->viewport(), Qt::LeftButton);
            QCOMPARE(memo->toPlainText(), QString());
            // A file that is gone: the reason in Portuguese, with its name.
            f.dialogs.paths = {f.qpath("Coletas/sumiu.txt")};
            w->findChild<QPushButton *>("btbtnAbrirarquivo")->click();
            QCOMPARE(f.dialogs.shown.back().text, u("Não foi possível abrir o arquivo \"") + f.qpath("Coletas/sumiu.txt")
                                                      + u("\": Arquivo ou pasta não encontrado."));
            w->close();
        });
        menuItem(f.window, {"&Arquivo", "C&oleta..."})->trigger();
        QCOMPARE(f.dialogs.requests.back().folder, f.qpath("Coletas"));
        QCOMPARE(f.dialogs.requests.back().name, QString());
    }

    void generatorsOfEachEditor()
    {
        Fixture f;
        f.window.show();
        struct Case {
            EditorKind kind;
            QString label;
            int maximum, quantity;
            QString text;   // after generating twice on an empty window
        } cases[] = {
            {EditorKind::Messages, "Qt. registros:", 255, 2,
             "1;1000000000000001-2000000000000001;\n2;1000000000000002-2000000000000002;\n"
             "1;1000000000000001-2000000000000001;\n2;1000000000000002-2000000000000002;"},
            {EditorKind::Bells, "Qt. registros:", 255, 1, "1;1;99:99;5;15;2;\n1;1;99:99;5;15;2;"},
            {EditorKind::Schedules, u("Núm. tabela:"), 1000, 1000, QString()},
            {EditorKind::Cards, "Qt. registros:", 30000, 2,
             "0000000000000001;0;0;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;\n"
             "0000000000000002;0;0;0;0;0;0;0;0;0;0;0;0;1/1/5;0;1/1/5;0;0;0;1/1;0;1/1;0;"},
        };
        QTemporaryDir work;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(work.path());
        for (const auto &c : cases) {
            TableEditor *e = f.window.editor(c.kind);
            auto *spin = e->findChild<QSpinBox *>("spnedtQtregistros");
            QCOMPARE(e->findChild<QLabel *>("lblQtregistros")->text(), c.label);
            QCOMPARE(spin->minimum(), 1);
            QCOMPARE(spin->maximum(), c.maximum);
            QCOMPARE(spin->value(), 1);
            if (c.text.isEmpty())
                continue;
            auto *memo = e->findChild<QPlainTextEdit *>("Memo1");
            memo->clear();
            spin->setValue(c.quantity);
            e->findChild<QPushButton *>("btbtnGerarregistros")->click();
            e->findChild<QPushButton *>("btbtnGerarregistros")->click();
            // Messages and bells are added to what is there; cards replace it.
            QCOMPARE(memo->toPlainText(), c.text);
        }
        QDir::setCurrent(previous);
        QVERIFY(!f.window.editor(EditorKind::Parameters)->findChild<QPushButton *>("btbtnGerarregistros"));
    }

    void bioKeeperItems()
    {
        Fixture f;
        f.settings(2, "Vanta Q II", quorix2::Layout::TamirLumo, "2;4;21;10.0.0.2;2051;0;0;0;0;6;");
        f.window.show();
        f.select(2);
        auto *panel = f.window.findChild<QLabel *>("pnlCodigoretorno");
        const QString full = u("&Efetuar cópia de segurança (Completo)");
        const QString fullUpdate = u("Efetuar cópia de segurança (atualização)");
        const QString restore = u("&Restaurar cópia de segurança (Completa)");
        const QString restoreUpdate = u("Restaurar cópia de segurança (atualização)");
        auto keeper = [&](const QString &item) { return f.run({"A&plicativos", "Bio-&Keeper", item}); };
        const QString h = "vantabiomanager.exe /eth 10.0.0.2 2051 ";
        const QString x = " \"" + f.qpath("Digitais") + "\" ";
        struct Case {
            QString item, line;
        } cases[] = {
            {full, h + "/dal 4 2" + x + "/sup"},
            {fullUpdate, h + "/dal 4 2" + x + "/sup /at"},
            {restore, h + "/ual 4 2" + x + "/sup"},
            {restoreUpdate, h + "/ual 4 2" + x + "/sup /at"},
        };
        for (const auto &c : cases) {
            panel->clear();
            QCOMPARE(keeper(c.item), c.line);
            QCOMPARE(panel->text(), u("Código de retorno: 33"));
        }
        // The monitor option adds " /s" and nothing else; the layout adds nothing.
        menuItem(f.window, {u("C&omunicação"), u("E&xibir monitor de comandos")})->trigger();
        for (const auto &c : cases)
            QCOMPARE(keeper(c.item), c.line + " /s");
        menuItem(f.window, {u("C&omunicação"), u("E&xibir monitor de comandos")})->trigger();
        QVERIFY(f.dialogs.shown.empty());

        // A first-generation file carries the reader type in field 28; "/at" goes only after "/sup".
        QString qi = "2;4;14;10.0.0.9;2051;";
        for (int field = 6; field <= 27; ++field)
            qi += "0;";
        suite::writeFileAtomic(f.path("Tabelas/par2.txt"), (qi + "5;9;\r\n").toStdString());
        QCOMPARE(keeper(fullUpdate), "vantabiomanager.exe /eth 10.0.0.9 2051 /dal 4 2" + x + "/kel");
        suite::writeFileAtomic(f.path("Tabelas/par2.txt"), (qi + "3;9;\r\n").toStdString());
        QCOMPARE(keeper(restoreUpdate), "vantabiomanager.exe /eth 10.0.0.9 2051 /ual 4 2" + x + "/hal");

        // A reader type without a backup program starts nothing and leaves the status bar alone.
        suite::writeFileAtomic(f.path("Tabelas/par2.txt"), "2;4;21;10.0.0.2;2051;0;0;0;0;4;\r\n");
        for (const auto &c : cases) {
            panel->clear();
            QCOMPARE(keeper(c.item), QString());
            QCOMPARE(panel->text(), QString());
        }
        QVERIFY(f.dialogs.shown.empty());

        // The collector number of the file is checked as for any operation; "No" stops.
        suite::writeFileAtomic(f.path("Tabelas/par2.txt"), "8;4;21;10.0.0.2;2051;0;0;0;0;3;\r\n");
        f.dialogs.answers = {false, true};
        QCOMPARE(keeper(full), QString());
        QCOMPARE(keeper(full), h + "/dal 4 2" + x + "/hal");
        QCOMPARE(f.dialogs.shown.size(), size_t(2));
        QVERIFY(f.dialogs.shown[0].question);
        QVERIFY(f.dialogs.shown[0].text.startsWith(u("O número do coletor contido no arquivo de parâmetros\r")));

        // No parameter file: the information box, as for any operation.
        f.select(3);
        f.dialogs.shown.clear();
        QCOMPARE(keeper(restore), QString());
        QCOMPARE(f.dialogs.shown.size(), size_t(1));
        QCOMPARE(f.dialogs.shown[0].icon, quorix2::Icon::Information);
    }

    void aboutBoxShowsTheIdentity()
    {
        QTemporaryDir folder;
        const std::string ini = folder.path().toStdString() + "/quorix.ini";
        // Keys in any letter case; Windows-1252 text.
        suite::writeFileAtomic(ini, "[IDENTIFICACAO]\r\nMarca=Ponto Certo\r\nrazao social=Rel\xF3gios Ponto Certo Ltda\r\n"
                                    "endereco web=www.pontocerto.com.br\r\n");
        suite::DiskFiles files;
        FakeDialogs dialogs;
        RecordingLauncher launcher;
        auto about = [&]() {
            MainWindow window(folder.path(), files, dialogs, launcher);
            window.show();
            QAction *help = menuItem(window, {"A&juda"});
            if (!help || !help->isVisible())
                return QStringList{"<no help menu>"};
            QStringList lines;
            whenModal([&](QWidget *w) {
                QCOMPARE(w->objectName(), QString("frmSobre"));
                lines = w->findChild<QLabel *>("lblSobre")->text().split('\n');
                w->close();
            });
            menuItem(window, {"A&juda", "&Sobre..."})->trigger();
            return lines;
        };
        QStringList lines = about();
        QVERIFY2(lines.contains("Ponto Certo."), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(u("Relógios Ponto Certo Ltda.")), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains("www.pontocerto.com.br"), qPrintable(lines.join('|')));
        QVERIFY(lines.indexOf("Ponto Certo.") < lines.indexOf(u("Relógios Ponto Certo Ltda.")));

        // A file with only the section: both names are the defaults, each with its stop; no web line.
        suite::writeFileAtomic(ini, "[identificacao]\r\n");
        lines = about();
        const quorix2::Identity defaults;
        QVERIFY2(lines.contains(QString::fromStdString(defaults.brand + ".")), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QString::fromStdString(defaults.legalName + ".")), qPrintable(lines.join('|')));
        QVERIFY2(!lines.last().isEmpty(), qPrintable(lines.join('|')));

        // Without the file there is no help menu and so no About box.
        QFile::remove(QString::fromStdString(ini));
        QCOMPARE(about(), QStringList{"<no help menu>"});
    }

    void toolButtonsAndServiceItems()
    {
        Fixture f;
        f.settings(1, "Vanta Q II", quorix2::Layout::QuorixTandel, "1;1;21;10.0.0.1;2051;");
        f.window.show();
        auto *bar = f.window.findChild<QToolBar *>("ToolBar1");
        auto button = [&](const QString &caption) -> QToolButton * {
            for (auto *b : bar->findChildren<QToolButton *>())
                if (b->text() == caption && b->isVisible())
                    return b;
            return nullptr;
        };
        // Every caption in full, "..." included.
        for (const char *caption : {"Sair", "Computador", "Coletores", "Coletar", "Tab. cart...", "Tab. jorn...",
                                    "Tab. mens...", "Tab. sinal..."})
            QVERIFY2(button(caption), caption);

        f.launcher.lines.clear();
        QTest::mouseClick(button("Coletar"), Qt::LeftButton);
        QVERIFY2(f.lastLine().startsWith("vantacomm.exe /eth 10.0.0.1 2051 /rdd 1 1 \"" + f.qpath("Coletas/")),
                 qPrintable(f.lastLine()));
        QTest::mouseClick(button("Coletores"), Qt::LeftButton);
        QCOMPARE(f.lastLine(), "vantaconfig2.exe 1 \"" + f.qpath("Tabelas/par1.txt") + "\"");
        struct Editor {
            const char *caption, *window;
        } editors[] = {
            {"Tab. cart...", "frmArquivocartoes"},
            {"Tab. jorn...", "frmArquivojornadas"},
            {"Tab. mens...", "frmArquivomensagens"},
            {"Tab. sinal...", "frmArquivotoques"},
            {"Computador", "frmConfiguracoes"},
        };
        for (const auto &e : editors) {
            QString opened;
            whenModal([&](QWidget *w) { opened = w->objectName(); });
            QTest::mouseClick(button(e.caption), Qt::LeftButton);
            QCOMPARE(opened, QString(e.window));
        }

        // Exactly the ten service items start disabled; each Ctrl+Alt double-click switches them.
        const QStringList service = {
            u("&Atualizar firmware..."),
            u("Re&tornar parâmetros aos valores de fábrica..."),
            u("Pré-formatar tabela de &cartões..."),
            u("Pré-formatar tabela de &jornadas..."),
            u("Pré-formatar tabela de &mensagens..."),
            u("Pré-formatar tabela de to&ques do sinaleiro..."),
            u("Pré-formatar tabela de &dados..."),
            u("Formatar toda a memória... "),
            u("E&ntrar em estado de manutenção..."),
            u("&Sair do estado de manutenção..."),
        };
        auto disabled = [&] {
            QStringList out;
            for (QAction *top : f.window.menuBar()->actions()) {
                QList<QMenu *> menus{top->menu()};
                while (!menus.isEmpty()) {
                    QMenu *m = menus.takeFirst();
                    for (QAction *a : m->actions()) {
                        if (a->menu())
                            menus << a->menu();
                        else if (!a->isSeparator() && !a->isEnabled())
                            out << a->text();
                    }
                }
            }
            return out;
        };
        QCOMPARE(disabled(), service);
        const QPoint empty(bar->width() - 5, 5);
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, empty);
        QCOMPARE(disabled(), QStringList());
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::AltModifier, empty);
        QCOMPARE(disabled(), QStringList());
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::ControlModifier | Qt::AltModifier, empty);
        QCOMPARE(disabled(), service);

        // "Sair" ends the program.
        QTest::mouseClick(button("Sair"), Qt::LeftButton);
        QVERIFY(!f.window.isVisible());
    }

    void missingProgramShowsACode()
    {
        QTemporaryDir folder;
        ProcessLauncher launcher(folder.path());
        QCOMPARE(launcher.start("vantacomm.exe /eth 1.2.3.4 2051 /rvf 1 1 \"x\" /i"), 2);
        QCOMPARE(launcher.start("\"/no/such/folder/x.exe\" a"), 3);
        QCOMPARE(launcher.start(""), 2);
        suite::writeFileAtomic(folder.path().toStdString() + "/plain", "not a program");
        QCOMPARE(launcher.start("plain.exe"), 11);
        // A program found through its name without ".exe", with spaces in it.
        std::string script = folder.path().toStdString() + "/Kelvane Corvex";
        suite::writeFileAtomic(script, "#!/bin/sh\necho \"$1\" > \"$(dirname \"$0\")/args.txt\"\n");
        QFile::setPermissions(QString::fromStdString(script), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(launcher.start("Kelvane Corvex.exe \"" + script + ".exe\"") > 31);
        QTRY_COMPARE(QString::fromStdString(suite::readFile(folder.path().toStdString() + "/args.txt").value_or("")),
                     QString::fromStdString(script + ".exe\n"));

        // Through the window: the code in the status bar, no crash.
        suite::DiskFiles files;
        FakeDialogs dialogs;
        MainWindow window(folder.path(), files, dialogs, launcher);
        window.show();
        menuItem(window, {"A&plicativos", "&Suprema UniFinger"})->trigger();
        QCOMPARE(window.findChild<QLabel *>("pnlCodigoretorno")->text(), u("Código de retorno: 2"));
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
