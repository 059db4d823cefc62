#include "mainwindow.h"

#include "formbuilder.h"
#include "functionlist.h"
#include "radiogroup.h"
#include "sharedpages.h"

#include "paramedit/q1form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using form::page;
using namespace paramedit::q1;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString n(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

QString c(std::string_view base, char family, int channel, std::string_view suffix = {})
{
    return QString::fromStdString(control(base, family, channel, suffix));
}

RadioGroup *radio(const QString &name, const QString &title, const QStringList &items, int index = 0, int columns = 1)
{
    auto *g = new RadioGroup(name, title, items, columns);
    g->setIndex(index);
    return g;
}

RadioGroup *state(const QString &name)
{
    return radio(name, u(" Estado de operação "), {"Desabilitado", "Habilitado"});
}

QWidget *digitsRow(const QString &name, int n)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    form::row(g, 0, u("Quantidade de dígitos:"), form::combo(name, form::digits(n)));
    g->setColumnStretch(2, 1);
    return w;
}

QWidget *rateRow(const QString &name, const QStringList &rates, int index)
{
    auto *w = new QWidget;
    auto *g = new QGridLayout(w);
    g->setContentsMargins(0, 0, 0, 0);
    auto *combo = form::combo(name, rates, index);
    combo->setEnabled(rates.size() > 1);
    form::row(g, 0, "Baud-rate, tamanho, paridade e stop bit:", combo);
    g->setColumnStretch(2, 1);
    return w;
}

const QStringList kThreeDirections = {"Entrada", u("Saída"), u("Entrada e Saída")};
const QStringList kFourDirections = {"Entrada", u("Saída"), u("Entrada e Saída"), "Irrelevante"};
const QStringList kBioRates = {"38400, 8, N, 1", "57600, 8, N, 1", "115200, 8, N, 1"};

QWidget *barrasLocal(int ch)
{
    auto *p = page(QString("tbsLeitorB%1").arg(ch));
    auto *g = new QGridLayout(p);
    g->addWidget(state(c(kState, 'B', ch)), 0, 0);
    g->addWidget(digitsRow(c(kDigits, 'B', ch), 16), 0, 1);
    g->addWidget(form::check(c(kCheckCalc, 'B', ch), u("Habilita cálculo do dígito verificador")), 1, 0);
    g->addWidget(form::check(c(kCheckDiscard, 'B', ch), u("Habilita descarte do dígito verificador")), 2, 0);
    g->addWidget(radio(c(kBarcode, 'B', ch), u(" Padrões de código de barras "), {"Todos", "2 de 5 intercalado", "3 de 9"}),
                 1, 1, 2, 1);
    g->addWidget(radio(c(kDirection, 'B', ch), " Sentido do registro ",
                       {"Entrada", u("Saída"), u("Saída e Entrada"), u("Entrada e Saída")}),
                 3, 0);
    g->addWidget(radio(c(kIdentification, 'B', ch), u(" Identificação do sentido do registro "),
                       {u("Automática"), "Manual"}),
                 3, 1);
    g->setRowStretch(4, 1);
    return p;
}

QWidget *simpleChannel(char family, int ch, bool remote)
{
    auto *p = page(QString("tbsCanal%1%2").arg(family).arg(ch));
    auto *g = new QGridLayout(p);
    g->addWidget(state(c(kState, family, ch)), 0, 0);
    g->addWidget(digitsRow(c(kDigits, family, ch), 16), 0, 1);
    g->addWidget(radio(c(kDirection, family, ch), " Sentido do registro ", kThreeDirections), 1, 0);
    if (remote)
        g->addWidget(rateRow(c(kRate, family, ch), {"9600, 8, N, 1"}, 0), 1, 1);
    g->setRowStretch(2, 1);
    return p;
}

QWidget *bioChannel()
{
    auto *p = page("tbsCanalI3");
    auto *g = new QGridLayout(p);
    g->addWidget(state(c(kState, 'I', 3)), 0, 0);
    g->addWidget(digitsRow(c(kDigits, 'I', 3), 10), 0, 1);
    g->addWidget(radio(c(kMode, 'I', 3), u(" Modo de operação "), {"1:1", "1:N"}, 1), 1, 0);
    g->addWidget(radio(c(kDirection, 'I', 3), " Sentido do registro ", kThreeDirections), 1, 1);
    g->addWidget(rateRow(c(kRate, 'I', 3), kBioRates, 2), 2, 0, 1, 2);
    g->setRowStretch(3, 1);
    return p;
}

QWidget *lumoLocal(int ch)
{
    auto *p = page(QString("tbsLeitorL%1").arg(ch));
    auto *g = new QGridLayout(p);
    g->addWidget(radio(c(kReader, 'L', ch), " Tipo de leitor ", {"Nenhum", u("Código de barras"), "Proximidade"}), 0, 0);
    g->addWidget(radio(c(kInterface, 'L', ch), " Tipo de interface ", {"Magstripe (ABA TRACK II)", "Wiegand 26 bits"}),
                 0, 1);
    g->addWidget(digitsRow(c(kDigits, 'L', ch), 16), 1, 0);
    g->addWidget(form::check(c(kCheckCalc, 'L', ch), u("Habilita cálculo do dígito verificador")), 2, 0);
    g->addWidget(form::check(c(kCheckDiscard, 'L', ch), u("Habilita descarte do dígito verificador")), 3, 0);
    g->addWidget(radio(c(kBarcode, 'L', ch), u(" Padrões de código de barras "), {"Todos", "2 de 5 intercalado", "3 de 9"}),
                 1, 1, 3, 1);
    g->addWidget(radio(c(kDirection, 'L', ch), " Sentido do registro ",
                       {"Entrada", u("Saída"), u("Entrada e Saída"), u("Saída e Entrada"), "Irrelevante"}),
                 4, 0);
    g->addWidget(radio(c(kIdentification, 'L', ch), u(" Identificação do sentido do registro "),
                       {u("Automática"), "Manual"}),
                 4, 1);
    g->setRowStretch(5, 1);
    return p;
}

QWidget *lumoRemote()
{
    auto *p = page("tbsLeitorL3");
    auto *g = new QGridLayout(p);
    g->addWidget(radio(c(kReader, 'L', 3), " Tipo de leitor ", {"Nenhum", "Bio Kelvane", "Bio Halvard", "Prox Wiegand"}),
                 0, 0);
    g->addWidget(radio(c(kInterface, 'L', 3), " Tipo de interface ", {"Magstripe (ABA TRACK II)", "Wiegand 26 bits"}, 1),
                 0, 1);
    auto *digits = new QWidget;
    auto *dg = new QGridLayout(digits);
    dg->setContentsMargins(0, 0, 0, 0);
    form::row(dg, 0, u("Quantidade de dígitos:"), form::combo(c(kDigits, 'L', 3, "Bio"), form::digits(10)));
    dg->addWidget(form::combo(c(kDigits, 'L', 3), form::digits(16)), 0, 1);
    dg->setColumnStretch(2, 1);
    g->addWidget(digits, 1, 0);
    g->addWidget(radio(c(kMode, 'L', 3), u(" Modo de operação "), {"1:1", "1:N"}, 1), 1, 1);
    g->addWidget(radio(c(kDirection, 'L', 3), " Sentido do registro ", kFourDirections), 2, 0);
    g->addWidget(radio(c(kIdentification, 'L', 3), u(" Identificação do sentido do registro "),
                       {u("Automática"), "Manual"}),
                 2, 1);
    g->addWidget(rateRow(c(kRate, 'L', 3), kBioRates, 2), 3, 0, 1, 2);
    g->setRowStretch(4, 1);
    return p;
}

QWidget *keypadPage()
{
    auto *p = page("tbsTeclado");
    auto *g = new QGridLayout(p);
    g->addWidget(state(n(kKeypadState)), 0, 0);
    g->addWidget(digitsRow(n(kKeypadDigits), 16), 0, 1);
    g->addWidget(radio(n(kKeypadDirection), " Sentido do registro ", kFourDirections), 1, 0);
    g->addWidget(radio(n(kKeypadIdentification), u(" Identificação do sentido do registro "), {u("Automática"), "Manual"}),
                 1, 1);
    g->setRowStretch(2, 1);
    return p;
}

QWidget *identityPage()
{
    auto *p = page("tbsIdentidade");
    auto *grid = new QGridLayout(p);
    QStringList models;
    for (auto t : modelTexts())
        models << QString::fromUtf8(t.data(), static_cast<int>(t.size()));
    form::row(grid, 0, "Modelo do coletor:", form::combo(n(kModel), models, static_cast<int>(kDefaultModel)));
    form::row(grid, 1, u("Número do coletor:"), form::spin(n(kCollector), 1, 99, 1));
    form::row(grid, 2, u("Número do computador:"), form::spin(n(kPc), 1, 99, 99));
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    return p;
}

QWidget *linkPage()
{
    auto *p = page("tbsInterface");
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(pages::serialPanel(kBioRates, 2));
    layout->addWidget(pages::ethernetPanel({"192.168.0.1", "192.168.0.99", 1024}));
    layout->addStretch();
    return p;
}

QWidget *memoryPage()
{
    auto *p = page(n(kMemoryTab));
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(pages::memoryGroups());
    layout->addStretch();
    return p;
}

QWidget *schedulePage()
{
    auto *p = page("tbsAgenda");
    auto *layout = new QVBoxLayout(p);
    auto *hours = form::group("grpHorarioOperacao", u(" Horário de operação "));
    auto *hg = new QGridLayout(hours);
    hg->addWidget(form::check(n(kHoursEnabled), "Habilitado"), 0, 0);
    form::row(hg, 1, u("Hora inícial:"), form::timeEdit(n(kHoursStart), "00:00"));
    form::row(hg, 1, "Hora final:", form::timeEdit(n(kHoursEnd), "23:59"), 2);
    layout->addWidget(hours);

    auto *summer = form::group("grpHorarioVerao", u(" Mudança automática do horário de verão "));
    auto *sg = new QGridLayout(summer);
    sg->addWidget(form::check(n(kSummerEnabled), "Habilitada"), 0, 0);
    form::row(sg, 1, u("Data inícial:"), form::dayMonthEdit(n(kSummerStart), "05/11"));
    form::row(sg, 1, "Data final:", form::dayMonthEdit(n(kSummerEnd), "25/02"), 2);
    layout->addWidget(summer);

    auto *download = form::group(n(kDownloadGroup), u(" Descarga automática de dados "));
    auto *dg = new QGridLayout(download);
    dg->addWidget(form::check(n(kDownloadEnabled), "Habilitada"), 0, 0);
    form::row(dg, 1, "Dia(s):",
              pages::downloadDays());
    form::row(dg, 1, "Hora:", form::timeEdit(n(kDownloadTime), "00:00"), 2);
    layout->addWidget(download);
    layout->addStretch();
    return p;
}

QWidget *otherPage()
{
    auto *p = page("tbsDemais");
    auto *g = new QGridLayout(p);
    auto *presentation = form::group("grpApresentacao", QString());
    auto *pg = new QGridLayout(presentation);
    form::row(pg, 0, "Mensagem:", pages::messageLine(n(kLine1)));
    pg->addWidget(pages::messageLine(n(kLine2)), 1, 1);
    pg->addWidget(form::check(n(kPresentation), u("Habilita mensagem de apresentação")), 2, 0, 1, 2);
    g->addWidget(presentation, 0, 0, 1, 2);
    g->addWidget(form::check(n(kGreeting), "Habilita mensagem de cumprimento", true), 1, 0, 1, 2);
    g->addWidget(form::check(n(kNoBreak), u("Habilita operação do no-break"), true), 2, 0, 1, 2);
    form::row(g, 3, u("Número da mensagem geral:"), form::spin(n(kGeneralMessage), 0, 255, 0));
    g->addWidget(form::check(n(kCardLookup), u("Habilita consulta à tabela de cartões")), 4, 0, 1, 2);
    auto *password = form::numberEdit(n(kPassword), "472915", 6);
    password->setEchoMode(QLineEdit::Password);
    form::row(g, 5, "Senha de acesso ao grupo restrito:", password);
    form::row(g, 6, u("Número do cartão mestre:"), form::edit(n(kMasterCard), QString(), 16));
    form::row(g, 7, "Tempo de acionamento dos relés (seg):", form::spin(n(kRelayTime), 1, 60, 2));
    g->addWidget(radio(n(kOperationMode), u(" Modo de operação "), {"Off-line (stand alone)", "On-line"}, 0, 2), 8, 0, 1, 2);
    g->setColumnStretch(1, 1);
    g->setRowStretch(9, 1);
    return p;
}

} // namespace

MainWindow::MainWindow(const QString &programFolder, suite::Files &files, EditorDialogs &dialogs, QWidget *parent)
    : EditorWindow(paramedit::Editor::QI, programFolder, files, dialogs, parent)
{
    setWindowTitle("Vantaconfig 2.4.0.5");
    auto *tabs = new QTabWidget;
    tabs->setObjectName("pgcParametros");
    tabs->addTab(identityPage(), "Identidade");
    tabs->addTab(linkPage(), u("Interface de comunicação"));

    auto *channels = page("tbsCanais");
    auto *cl = new QVBoxLayout(channels);
    for (int i = 0; i < 4; ++i) {
        m_panels[i] = new QTabWidget;
        m_panels[i]->setObjectName(n(kFamilyPanels[i]));
        cl->addWidget(m_panels[i]);
    }
    m_panels[0]->addTab(barrasLocal(1), "Leitor 1 (local)");
    m_panels[0]->addTab(barrasLocal(2), "Leitor 2 (local)");
    m_panels[0]->addTab(simpleChannel('B', 3, true), "Leitor 3 (remoto)");
    m_panels[1]->addTab(simpleChannel('P', 1, false), "Canal 1 (local)");
    m_panels[1]->addTab(simpleChannel('P', 2, false), "Canal 2 (local)");
    m_panels[1]->addTab(simpleChannel('P', 3, true), "Canal 3 (remoto)");
    m_panels[2]->addTab(bioChannel(), "Canal 3 (remoto)");
    m_panels[3]->addTab(lumoLocal(1), "Leitor 1 (local)");
    m_panels[3]->addTab(lumoLocal(2), "Leitor 2 (local)");
    m_panels[3]->addTab(lumoRemote(), "Leitor 3 (remoto)");
    m_keypad = keypadPage();
    m_panels[3]->addTab(m_keypad, "Teclado");
    tabs->addTab(channels, "Canais de entrada");

    tabs->addTab(memoryPage(), u("Alocação de memória"));
    tabs->addTab(schedulePage(), "Agenda de tarefas");
    tabs->addTab(otherPage(), u("Demais parâmetros"));
    auto *functions = new FunctionList;
    auto *fp = page("tbsFuncoes");
    (new QVBoxLayout(fp))->addWidget(functions);
    tabs->addTab(fp, u("Funções"));
    tabs->setCurrentIndex(0);
    finish(tabs, functions, tabs->findChild<QSpinBox *>(n(kCollector)));
    resize(1000, 620);
}

void MainWindow::afterRules()
{
    for (QTabWidget *panel : m_panels) {
        if (panel->isHidden() || panel->indexOf(m_keypad) >= 0)
            continue;
        for (QTabWidget *other : m_panels)
            if (int at = other->indexOf(m_keypad); at >= 0)
                other->removeTab(at);
        panel->addTab(m_keypad, "Teclado");
    }
}
