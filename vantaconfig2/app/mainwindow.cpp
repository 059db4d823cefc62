#include "mainwindow.h"

#include "formbuilder.h"
#include "functionlist.h"
#include "logview.h"
#include "onlinelink.h"
#include "radiogroup.h"
#include "sharedpages.h"

#include "paramedit/q2form.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using form::page;
using namespace paramedit::q2;

namespace {

QString u(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString n(std::string_view name)
{
    return QString::fromLatin1(name.data(), static_cast<int>(name.size()));
}

QString n(const std::string &name)
{
    return QString::fromStdString(name);
}

// A button of the on-line exchange; OnlineLink enables it.
QPushButton *sendButton(std::string_view name, const QString &caption)
{
    auto *b = form::button(n(name), caption);
    b->setEnabled(false);
    return b;
}

QWidget *identityPage()
{
    auto *p = page("tbsIdentidade");
    auto *grid = new QGridLayout(p);
    form::row(grid, 0, "Modelo do coletor:",
              form::combo(n(kModel),
                          {u("Vanta Q II, Lumo, Barras/Proximidade/Biometria, Interface Serial RS-232"),
                           u("Vanta Q II, Lumo, Barras/Proximidade/Biometria, Interface Ethernet TCP/IP")},
                          1));
    form::row(grid, 1, u("Número do coletor:"), form::spin(n(kCollector), 1, 255, 1));
    form::row(grid, 2, u("Número do computador:"), form::spin(n(kPc), 1, 99, 99));
    grid->setColumnStretch(1, 1);
    grid->setRowStretch(3, 1);
    return p;
}

QWidget *linkPage()
{
    auto *p = page("tbsInterface");
    auto *layout = new QVBoxLayout(p);

    auto *serial = pages::serialPanel({"9600, 8, N, 1", "19200, 8, N, 1", "38400, 8, N, 1", "57600, 8, N, 1",
                                       "115200, 8, N, 1"});
    auto *sg = pages::gridOf(serial);
    auto *sb = new QHBoxLayout;
    sb->addWidget(sendButton("btnAbrir", "Abrir"));
    sb->addWidget(sendButton("btnFecharPorta", "Fechar"));
    sb->addStretch();
    sg->addLayout(sb, 2, 0, 1, 2);
    layout->addWidget(serial);

    auto *ethernet = pages::ethernetPanel({"192.168.0.230", "192.168.0.119", 1000});
    auto *eg = pages::gridOf(ethernet);
    auto *eb = new QHBoxLayout;
    eb->addWidget(sendButton("btnConectar", "Conectar"));
    eb->addWidget(sendButton("btnDesconectar", "Desconectar"));
    eb->addStretch();
    eg->addLayout(eb, 4, 0, 1, 4);
    layout->addWidget(ethernet);

    layout->addWidget(new LogView, 1);
    return p;
}

QWidget *timeRow(std::string_view time)
{
    auto *w = new QWidget;
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto *spin = form::spin(n(time), 2, 60, 5);
    auto *caption = new QLabel(u("Tempo \nAcionamento (Seg):"));
    caption->setBuddy(spin);
    l->addWidget(caption);
    l->addWidget(spin);
    l->addStretch();
    return w;
}

QWidget *localChannelPage(int ch)
{
    auto *p = page(QString("tbsCanal%1").arg(ch));
    auto *grid = new QGridLayout(p);
    auto c = [ch](std::string_view base) { return n(channelControl(base, ch)); };
    grid->addWidget(new RadioGroup(c(kReader), " Tipo de leitor ",
                                   {"Nenhum", u("Código de barras"), "Proximidade",
                                    ch == 1 ? u("Magnético/trilha2") : u("Magnético/trilha 2")}),
                    0, 0);
    auto *reader = grid->itemAtPosition(0, 0)->widget();
    static_cast<RadioGroup *>(reader)->setIndex(-1);
    auto *iface = new RadioGroup(c(kInterface), " Tipo de interface ",
                                 {"Magstripe (ABA TRACK II)", "Wiegand 26 bits", "Wiegand 34 bits",
                                  "Wiegand 34 bits full", "Wiegand 26 bits EM", "Wiegand 32 bits EM"});
    iface->setIndex(1);
    grid->addWidget(iface, 0, 1);

    auto *options = new QWidget;
    auto *og = new QGridLayout(options);
    og->setContentsMargins(0, 0, 0, 0);
    form::row(og, 0, u("Quantidade de dígitos:"), form::combo(c(kDigits), form::digits(16)));
    og->addWidget(form::check(c(kCheckCalc), u("Habilita cálculo do dígito verificador")), 1, 0, 1, 2);
    og->addWidget(form::check(c(kCheckDiscard), u("Habilita descarte do dígito verificador")), 2, 0, 1, 2);
    grid->addWidget(options, 1, 0);
    auto *barcode = new RadioGroup(c(kBarcode), u(" Padrões de código de barras "),
                                   {"Todos", "2 de 5 intercalado", "3 de 9"});
    barcode->setIndex(0);
    grid->addWidget(barcode, 1, 1);

    auto *direction = new RadioGroup(c(kDirection), " Sentido do registro ",
                                     {"Entrada", u("Saída"), u("Entrada e Saída"), u("Saída e Entrada"),
                                      "Irrelevante"});
    grid->addWidget(direction, 2, 0);
    auto *identification = new RadioGroup(c(kIdentification), u(" Identificação do sentido do registro "),
                                          {u("Automática"), "Manual"});
    identification->setIndex(0);
    grid->addWidget(identification, 2, 1);
    grid->addWidget(form::outputs(c(kOutputs), QString::number(ch)), 3, 0);
    grid->addWidget(timeRow(channelControl(kTime, ch)), 3, 1);
    auto *send = sendButton(channelControl(kSendChannel, ch), QString("Enviar parâmetros Canal %1").arg(ch));
    grid->addWidget(send, 4, 1, Qt::AlignRight);
    grid->setRowStretch(5, 1);
    return p;
}

QWidget *remoteChannelPage()
{
    auto *p = page("tbsCanal3");
    auto *grid = new QGridLayout(p);
    auto *reader = new RadioGroup(n(kReader3), " Tipo de leitor ",
                                  {"Nenhum", "Biometria", "Wieg 26 bits", "Wieg 34 bits", "Wieg 34 bits full",
                                   "Leitor serial", "Wieg 26 bits EM", "Wieg 32 bits EM"},
                                  2);
    reader->setIndex(0);
    grid->addWidget(reader, 0, 0, 1, 2);

    auto *options = new QWidget;
    auto *og = new QGridLayout(options);
    og->setContentsMargins(0, 0, 0, 0);
    form::row(og, 0, u("Leitor Biométrico:"), form::combo(n(kVendor3), {"Nenhum", "Halvard", "Kelvane", "Suprema"}));
    auto *bioDigits = form::combo(n(kDigits3Bio), form::digits(10));
    auto *digits = form::combo(n(kDigits3), form::digits(16));
    auto *digitsCaption = form::row(og, 1, u("Quantidade de dígitos:"), bioDigits);
    og->addWidget(digits, 1, 1);
    Q_UNUSED(digitsCaption);
    grid->addWidget(options, 1, 0);
    auto *mode = new RadioGroup(n(kMode3), u(" Modo de operação "), {"1:1", "1:N"});
    mode->setIndex(1);
    grid->addWidget(mode, 1, 1);
    auto *direction = new RadioGroup(n(kDirection3), " Sentido do registro ",
                                     {"Entrada", u("Saída"), u("Entrada e Saída"), "Irrelevante"});
    direction->setIndex(-1);
    grid->addWidget(direction, 2, 0);
    auto *identification = new RadioGroup(n(kIdentification3), u(" Identificação do sentido do registro "),
                                          {u("Automática"), "Manual"});
    identification->setIndex(0);
    grid->addWidget(identification, 2, 1);
    grid->addWidget(form::outputs(n(kOutputs3), "3"), 3, 0);
    grid->addWidget(timeRow(kTime3), 3, 1);
    grid->addWidget(sendButton("btnEnviarCanal3", u("Enviar parâmetros Canal 3")), 4, 1, Qt::AlignRight);
    grid->setRowStretch(5, 1);
    return p;
}

QWidget *keypadPage()
{
    auto *p = page("tbsTeclado");
    auto *grid = new QGridLayout(p);
    auto *state = new RadioGroup(n(kKeypadState), u(" Estado de operação "), {"Desabilitado", "Habilitado"});
    grid->addWidget(state, 0, 0);
    auto *options = new QWidget;
    auto *og = new QGridLayout(options);
    og->setContentsMargins(0, 0, 0, 0);
    form::row(og, 0, u("Quantidade de dígitos:"), form::combo(n(kKeypadDigits), form::digits(16)));
    grid->addWidget(options, 0, 1);
    grid->addWidget(new RadioGroup(n(kKeypadDirection), " Sentido do registro ",
                                   {"Entrada", u("Saída"), "Irrelevante"}),
                    1, 0);
    auto *identification = new RadioGroup(n(kKeypadIdentification), u(" Identificação do sentido do registro "),
                                          {u("Automática"), "Manual"});
    identification->setIndex(0);
    grid->addWidget(identification, 1, 1);
    grid->addWidget(form::outputs(n(kKeypadOutputs), "T"), 2, 0);
    grid->addWidget(timeRow(kKeypadTime), 2, 1);
    grid->addWidget(sendButton("btnEnviarTeclado", u("Enviar parâmetros Teclado")), 3, 1, Qt::AlignRight);
    grid->setRowStretch(4, 1);
    return p;
}

QWidget *channelsPage()
{
    auto *p = page("tbsCanais");
    auto *layout = new QVBoxLayout(p);
    auto *tabs = new QTabWidget;
    tabs->setObjectName("pgcCanais");
    tabs->addTab(localChannelPage(1), "Canal 1 (local)");
    tabs->addTab(localChannelPage(2), "Canal 2 (local)");
    tabs->addTab(remoteChannelPage(), "Canal 3 (Remoto)");
    tabs->addTab(keypadPage(), "Teclado");
    layout->addWidget(tabs);
    return p;
}

QWidget *memoryPage()
{
    auto *p = page("tbsMemoria");
    auto *layout = new QVBoxLayout(p);
    layout->addWidget(pages::memoryGroups());
    auto *overwrite = new RadioGroup(n(kOverwrite), u(" Sobrescrever Memória de dados "),
                                     {"Desabilitado", "Habilitado"}, 2);
    overwrite->setIndex(0);
    layout->addWidget(overwrite);
    layout->addWidget(sendButton("btnEnviarMemoria", u("Enviar Parâmetros")), 0, Qt::AlignRight);
    layout->addStretch();
    return p;
}

QWidget *schedulePage()
{
    auto *p = page("tbsAgenda");
    auto *layout = new QVBoxLayout(p);
    auto *hours = form::group(n(kHoursGroup), u(" Horário de operação "));
    auto *hg = new QGridLayout(hours);
    form::row(hg, 0, u("Hora inícial:"), form::timeEdit(n(kHoursStart), "00:00"));
    form::row(hg, 0, "Hora final:", form::timeEdit(n(kHoursEnd), "23:59"), 2);
    hg->addWidget(form::check(n(kHoursEnabled), "Habilitado"), 0, 4);
    hours->setEnabled(false);
    layout->addWidget(hours);

    auto *summer = form::group("grpHorarioVerao", u(" Mudança automática do horário de verão "));
    auto *sg = new QGridLayout(summer);
    sg->addWidget(form::check(n(kSummerEnabled), "Habilitada"), 0, 0);
    form::row(sg, 1, "Data Incial  dia:", form::spin(n(kSummerStartDay), 1, 31, 1));
    form::row(sg, 1, u("mês:"), form::spin(n(kSummerStartMonth), 1, 12, 1), 2);
    form::row(sg, 2, "Data final:  dia:", form::spin(n(kSummerEndDay), 1, 31, 1));
    form::row(sg, 2, u("mês:"), form::spin(n(kSummerEndMonth), 1, 12, 1), 2);
    layout->addWidget(summer);

    auto *download = form::group("grpDescarga", u(" Descarga automática de dados "));
    auto *dg = new QGridLayout(download);
    dg->addWidget(form::check(n(kDownloadEnabled), "Habilitada"), 0, 0);
    form::row(dg, 1, "Dia(s):",
              pages::downloadDays());
    form::row(dg, 2, "Hora:", form::numberEdit(n(kDownloadHour), "00", 2));
    form::row(dg, 2, ":", form::numberEdit(n(kDownloadMinute), "00", 2), 2);
    layout->addWidget(download);
    layout->addWidget(sendButton("btnEnviarAgenda", u("Enviar Parâmetros")), 0, Qt::AlignRight);
    layout->addStretch();
    return p;
}

QWidget *otherPage()
{
    auto *p = page("tbsDemais");
    auto *grid = new QGridLayout(p);
    auto *presentation = form::group("grpApresentacao", QString());
    auto *pg = new QGridLayout(presentation);
    pg->addWidget(form::check(n(kPresentation), u("Habilita mensagem de apresentação")), 0, 0, 1, 2);
    form::row(pg, 1, "Mensagem:", pages::messageLine(n(kLine1)));
    pg->addWidget(pages::messageLine(n(kLine2)), 2, 1);
    grid->addWidget(presentation, 0, 0, 1, 2);

    auto *left = new QWidget;
    auto *lg = new QGridLayout(left);
    lg->setContentsMargins(0, 0, 0, 0);
    lg->addWidget(form::check(n(kGreeting), "Habilita mensagem de cumprimento", true), 0, 0, 1, 2);
    form::row(lg, 1, u("Número da mensagem geral:"), form::spin(n(kGeneralMessage), 0, 255, 0));
    lg->addWidget(form::check(n(kCardLookup), u("Habilita consulta à tabela de cartões")), 2, 0, 1, 2);
    auto *password = form::numberEdit(n(kPassword), "472915", 6);
    password->setEchoMode(QLineEdit::Password);
    form::row(lg, 3, "Senha de acesso ao grupo restrito:", password);
    form::row(lg, 4, u("Número do cartão mestre:"), form::edit(n(kMasterCard), "8051736294", 16));
    lg->addWidget(form::check(n(kNoBreak), "Habilita economia de energia em modo No-break", true), 5, 0, 1, 2);
    form::row(lg, 6, "Tempo de acionamento dos relés (seg):", form::spin(n(kRelayTime), 1, 60, 2));
    form::row(lg, 7, "Tempo de aguardo de\nResposta do Servidor:", form::spin(n(kServerWait), 2, 60, 2));
    auto *encryption = form::check(n(kEncryption), "Habilita criptografia");
    lg->addWidget(encryption, 8, 0, 1, 2);
    form::row(lg, 9, "Chave Criptografia:", form::edit(n(kEncryptionKey), QString(), 4));
    lg->setRowStretch(10, 1);
    grid->addWidget(left, 1, 0);

    auto *right = new QWidget;
    auto *rg = new QGridLayout(right);
    rg->setContentsMargins(0, 0, 0, 0);
    auto radio = [](std::string_view name, const QString &title, const QStringList &items) {
        auto *g = new RadioGroup(n(name), title, items, static_cast<int>(items.size()));
        g->setIndex(0);
        return g;
    };
    rg->addWidget(radio(kOperationMode, u(" Modo de operação "), {"Off-line (stand alone)", "On-line"}), 0, 0, 1, 2);
    rg->addWidget(radio(kOnlineReturn, " Retorno do modo on-line ", {u("Automático"), u("Após a Coleta")}), 1, 0, 1, 2);
    rg->addWidget(radio(kBarrier, u(" Barreira Física "), {"Nenhuma", "Porta", "Catraca", "Cancela"}), 2, 0, 1, 2);
    rg->addWidget(radio(kInput1, " Entrada Digital 1 ", {"Desabilitado", "Sensor de Porta", "Botoeira"}), 3, 0);
    auto *t1 = new QWidget;
    auto *t1l = new QGridLayout(t1);
    form::row(t1l, 0, "Tempo botoeira 1\n(seg):", form::spin(n(kButtonTime1), 0, 60, 0));
    rg->addWidget(t1, 3, 1);
    rg->addWidget(radio(kInput2, " Entrada Digital 2", {"Desbilitado", "Sensor de porta", "Botoeira"}), 4, 0);
    auto *t2 = new QWidget;
    auto *t2l = new QGridLayout(t2);
    form::row(t2l, 0, "Tempo botoeira 2\n(seg):", form::spin(n(kButtonTime2), 0, 60, 0));
    rg->addWidget(t2, 4, 1);
    rg->addWidget(radio(kTurnstile, u(" Catraca - Sentido de Giro Horário  "), {"Entrada", u("Saída")}), 5, 0, 1, 2);
    rg->setRowStretch(6, 1);
    grid->addWidget(right, 1, 1);
    grid->addWidget(sendButton("btnEnviarDemais", u("Enviar Parâmetros")), 2, 1, Qt::AlignRight);
    return p;
}

QWidget *functionsPage(FunctionList *list)
{
    auto *p = page("tbsFuncoes");
    auto *layout = new QHBoxLayout(p);
    layout->addWidget(list, 1);
    auto *side = new QVBoxLayout;
    for (int k = 1; k <= 10; ++k)
        side->addWidget(form::check(n(kSendMessage) + QString::number(k), QString("Envia Msg%1").arg(k)));
    side->addStretch();
    side->addWidget(sendButton("btnEnviarFuncoes", u("Enviar Parâmetros")));
    layout->addLayout(side);
    return p;
}

QWidget *eventsPage()
{
    auto *p = page("tbsEventos");
    auto *layout = new QVBoxLayout(p);
    const QString titles[] = {" Envio evento erro de RTC ", " Envio evento falta/retorno rede AC ",
                              " Envio evento portas digitais / botoeiras ", u(" Comparação de Id no retorno on-line ")};
    for (int i = 0; i < 4; ++i) {
        auto *g = new RadioGroup(n(kEvents[i]), titles[i], {"Desabilitado", "Habilitado"}, 2);
        g->setIndex(0);
        layout->addWidget(g);
    }
    layout->addWidget(sendButton("btnEnviarEventos", u("Enviar parâmetros")), 0, Qt::AlignRight);
    layout->addStretch();
    return p;
}

} // namespace

MainWindow::MainWindow(const QString &programFolder, suite::Files &files, EditorDialogs &dialogs, QWidget *parent)
    : EditorWindow(paramedit::Editor::QII, programFolder, files, dialogs, parent)
{
    setWindowTitle("Vantaconfig2 1.0.2.0");
    auto *link = menuBar()->addMenu(u("&Comunicação"));
    link->setObjectName(n(kLinkMenu));
    QAction *disconnect = link->addAction("&Desconectar");
    disconnect->setObjectName("mniDesconectar");
    disconnect->setEnabled(false);

    auto *tabs = new QTabWidget;
    tabs->setObjectName("pgcParametros");
    tabs->addTab(identityPage(), "Identidade");
    tabs->addTab(linkPage(), u("Interface de comunicação"));
    tabs->addTab(channelsPage(), "Canais de entrada");
    tabs->addTab(memoryPage(), u("Alocação de memória"));
    tabs->addTab(schedulePage(), "Agenda de tarefas");
    tabs->addTab(otherPage(), u("Demais parâmetros"));
    auto *functions = new FunctionList;
    tabs->addTab(functionsPage(functions), u("Funções"));
    tabs->addTab(eventsPage(), "Eventos on-line");
    tabs->setCurrentIndex(0);
    finish(tabs, functions, tabs->findChild<QSpinBox *>(n(kCollector)));
    m_online = new OnlineLink(*this, dialogs, programFolder);
    resize(1000, 660);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_online->closeLinks();
    EditorWindow::closeEvent(event);
}
