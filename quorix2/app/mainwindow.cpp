#include "mainwindow.h"

#include "collectdialogs.h"
#include "dialogs.h"
#include "settingswindow.h"

#include "vantacomm/operations.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vop = vantacomm::op;

// The dispatcher's questions and dialogs, answered through the Dialogs and
// the two collection dialogs.
class MainWindow::Prompts final : public quorix2::Prompts {
public:
    explicit Prompts(MainWindow &w) : m_w(w) {}
    void message(quorix2::Icon icon, const std::string &text) override
    {
        m_w.m_dialogs.message(&m_w, icon, qs(text));
    }
    bool ask(quorix2::Icon icon, const std::string &text) override
    {
        return m_w.m_dialogs.ask(&m_w, icon, qs(text));
    }
    std::optional<std::string> saveFile(const quorix2::DialogStart &s) override
    {
        QString path = m_w.m_dialogs.saveFile(&m_w, {qs(s.title), qs(s.folder), qs(s.name), qs(s.filter)});
        return path.isEmpty() ? std::nullopt : std::optional(ss(path));
    }
    std::optional<std::string> chooseDate() override
    {
        if (m_w.m_dateDialog->exec() != QDialog::Accepted)
            return std::nullopt;
        return ss(m_w.m_dateDialog->date().toString("dd/MM/yy"));
    }
    std::optional<std::string> chooseCard() override
    {
        if (m_w.m_cardDialog->exec() != QDialog::Accepted)
            return std::nullopt;
        return ss(m_w.m_cardDialog->number());
    }

private:
    MainWindow &m_w;
};

QString MainWindow::caption()
{
    return QString::fromUtf8("Quorix2 -  2.4.2.2 - Programa para Configuração e Coleta Manual");
}

MainWindow::MainWindow(const QString &programFolder, suite::Files &files, Dialogs &dialogs,
                       quorix2::Launcher &launcher, QWidget *parent)
    : QMainWindow(parent),
      m_folder(programFolder),
      m_files(files),
      m_dialogs(dialogs),
      m_launcher(launcher),
      m_registry(files, ss(programFolder))
{
    setObjectName("frmPrincipal");
    setWindowTitle(caption());
    m_prompts = std::make_unique<Prompts>(*this);
    m_dispatcher = std::make_unique<quorix2::Dispatcher>(m_registry, m_files, *m_prompts, m_launcher);

    auto *central = new QWidget(this);
    central->setObjectName("pnlPrincipal");
    auto *row = new QHBoxLayout(central);
    auto *label = new QLabel("Coletor atualmente selecionado:", central);
    label->setObjectName("lblNumcol");
    m_collector = new QSpinBox(central);
    m_collector->setObjectName("spnedtNumcol");
    m_collector->setRange(1, quorix2::kMaxCollector);
    m_collector->setValue(1);
    label->setBuddy(m_collector);
    row->addStretch();
    row->addWidget(label);
    row->addWidget(m_collector);
    row->addStretch();
    setCentralWidget(central);
    connect(m_collector, &QSpinBox::valueChanged, this, [this](int n) {
        std::string error;
        if (m_started && !m_registry.collectorChanged(n, &error))
            m_dialogs.message(this, quorix2::Icon::Error, qs(error));
    });

    m_statusPanel = new QLabel(this);
    m_statusPanel->setObjectName("pnlCodigoretorno");
    m_statusPanel->setMinimumWidth(200);
    statusBar()->setObjectName("StatusBar1");
    statusBar()->addWidget(m_statusPanel);
    m_timer = new QTimer(this);
    m_timer->setObjectName("Timer1");
    m_timer->setInterval(5000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, m_statusPanel, &QLabel::clear);
    m_outcome = new QLabel(this);
    m_outcome->setObjectName("pnlResultado");
    m_outcome->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A long outcome (a path) must not widen the window; the tip holds it whole.
    m_outcome->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(m_outcome, 1);

    m_settings = new SettingsWindow(m_registry, m_dialogs, [this] { return collector(); }, this);
    m_dateDialog = new DateDialog(this);
    m_cardDialog = new CardDialog(this);
    for (auto kind : {EditorKind::Parameters, EditorKind::Cards, EditorKind::Schedules, EditorKind::Messages,
                      EditorKind::Bells, EditorKind::Collection})
        m_editors[kind] = new TableEditor(kind, m_registry, m_dialogs, this);

    buildMenus();
    buildToolBar();

    m_identity = quorix2::readIdentity(m_files, m_registry.programFolder());
    m_help->menuAction()->setVisible(m_identity.has_value());
    resize(1120, 220);
}

MainWindow::~MainWindow() = default;

int MainWindow::collector() const
{
    return m_collector->value();
}

QAction *MainWindow::item(QMenu *menu, const char *name, const QString &text)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(name);
    return a;
}

void MainWindow::buildMenus()
{
    auto op = [this](QMenu *menu, const char *name, const char *text, int code, bool service = false) {
        QAction *a = item(menu, name, QString::fromUtf8(text));
        connect(a, &QAction::triggered, this, [this, code] { runOperation(code); });
        if (service) {
            a->setEnabled(false);
            m_serviceItems << a;
        }
        return a;
    };
    auto editorItem = [this](QMenu *menu, const char *name, const char *text, EditorKind kind) {
        connect(item(menu, name, QString::fromUtf8(text)), &QAction::triggered, this, [this, kind] { openEditor(kind); });
    };
    auto companion = [this](QMenu *menu, const char *name, const char *text, quorix2::Companion which) {
        connect(item(menu, name, QString::fromUtf8(text)), &QAction::triggered, this,
                [this, which] { runCompanion(which); });
    };
    QMenuBar *bar = menuBar();
    bar->setObjectName("MainMenu1");

    QMenu *file = bar->addMenu("&Arquivo");
    file->setObjectName("mnuArquivo");
    editorItem(file, "mniParametros", "&Parâmetros...", EditorKind::Parameters);
    editorItem(file, "mniCartoes", "&Cartões...", EditorKind::Cards);
    editorItem(file, "mniJornadas", "&Jornadas...", EditorKind::Schedules);
    editorItem(file, "mniMensagens", "&Mensagens...", EditorKind::Messages);
    editorItem(file, "mniToques", "&Toques sinaleiro...", EditorKind::Bells);
    editorItem(file, "mniColeta", "C&oleta...", EditorKind::Collection);
    file->addSeparator();
    connect(item(file, "mniSair", "&Sair"), &QAction::triggered, this, &QWidget::close);

    QMenu *config = bar->addMenu(QString::fromUtf8("Con&figurações"));
    config->setObjectName("mnuConfiguracoes");
    connect(item(config, "mniComputador", "do C&omputador..."), &QAction::triggered, this, &MainWindow::openSettings);
    connect(item(config, "mniColetores", "dos &Coletores..."), &QAction::triggered, this,
            [this] { showLaunch(m_dispatcher->parameterEditor(collector())); });

    QMenu *comm = bar->addMenu(QString::fromUtf8("C&omunicação"));
    comm->setObjectName("mnuComunicacao");
    m_monitor = item(comm, "mniExibirmonitor", "E&xibir monitor de comandos");
    m_monitor->setCheckable(true);
    m_monitor->setChecked(false);

    QMenu *collect = bar->addMenu("&Coletar dados");
    collect->setObjectName("mnuColetar");
    op(collect, "mniDisponiveis", "&Disponíveis...", vop::CollectNew);
    op(collect, "mniIndexadodata", "Indexado por d&ata...", vop::CollectByDate);
    op(collect, "mniIndexadocartao", "Indexado por &cartão...", vop::CollectByCard);
    op(collect, "mniTodamemoria", "&Toda a memória de dados...", vop::CollectAll);

    QMenu *send = bar->addMenu(QString::fromUtf8("&Enviar parâmetros ao coletor"));
    send->setObjectName("mnuEnviar");
    op(send, "mniEnvdatahora", "D&ata e hora...", vop::SetDateTime);
    op(send, "mniEnvtabpar", "&Tabela de parâmetros...", vop::SendParameters);
    op(send, "mniEnvtabfun", "Tabela de funções...", vop::SendFunctions);
    op(send, "mniEnvtabcar", "Tabela de &cartões...", vop::SendCards);
    op(send, "mniEnvtabjor", "Tabela de &jornadas...", vop::SendSchedules);
    op(send, "mniEnvtabmen", "Tabela de &mensagens...", vop::SendMessages);
    op(send, "mniEnvtabtoq", "Tabela de &toques do sinaleiro...", vop::SendBells);

    QMenu *receive = bar->addMenu(QString::fromUtf8("&Receber parâmetros do coletor"));
    receive->setObjectName("mnuReceber");
    op(receive, "mniRecdatahora", "D&ata e hora...", vop::ReadDateTime);
    op(receive, "mniRectabpar", "&Tabela de parâmetros...", vop::ReceiveParameters);
    op(receive, "mniRectabcar", "Tabela de &cartões...", vop::ReceiveCards);
    op(receive, "mniRectabjor", "Tabela de &jornadas...", vop::ReceiveSchedules);
    op(receive, "mniRectabmen", "Tabela de &mensagens...", vop::ReceiveMessages);
    op(receive, "mniRectabtoq", "Tabela de &toques do sinaleiro...", vop::ReceiveBells);

    QMenu *commands = bar->addMenu(QString::fromUtf8("Enviar co&mandos ao coletor"));
    commands->setObjectName("mnuComandos");
    op(commands, "mniVersaofirmware", "Obter &versão do firmware...", vop::ReadFirmware);
    op(commands, "mniAtualizarfirmware", "&Atualizar firmware...", quorix2::op::UpdateFirmware, true);
    commands->addSeparator();
    op(commands, "mniReinicializar", "&Reinicializar o coletor...", vop::PartialReset);
    op(commands, "mniRetornarfabrica", "Re&tornar parâmetros aos valores de fábrica...", vop::TotalReset, true);
    commands->addSeparator();
    op(commands, "mniPfcartoes", "Pré-formatar tabela de &cartões...", vop::PreformatCards, true);
    op(commands, "mniPfjornadas", "Pré-formatar tabela de &jornadas...", vop::PreformatSchedules, true);
    op(commands, "mniPfmensagens", "Pré-formatar tabela de &mensagens...", vop::PreformatMessages, true);
    op(commands, "mniPftoques", "Pré-formatar tabela de to&ques do sinaleiro...", vop::PreformatBells, true);
    op(commands, "mniPfdados", "Pré-formatar tabela de &dados...", vop::PreformatData, true);
    op(commands, "mniFormatarmemoria", "Formatar toda a memória... ", vop::FormatData, true);
    commands->addSeparator();
    op(commands, "mniEntrarmanutencao", "E&ntrar em estado de manutenção...", vop::EnterMaintenance, true);
    op(commands, "mniSairmanutencao", "&Sair do estado de manutenção...", vop::LeaveMaintenance, true);
    commands->addSeparator();
    op(commands, "mniDadosfabricacao", "Obter dados de &fabricação...", vop::ReadManufacturing);

    QMenu *apps = bar->addMenu("A&plicativos");
    apps->setObjectName("mnuAplicativos");
    companion(apps, "mniBioglean", "&Bio-Glean...", quorix2::Companion::BioGlean);
    QMenu *keeper = apps->addMenu("Bio-&Keeper");
    keeper->setObjectName("mnuBiokeeper");
    companion(keeper, "mniCopiacompleta", "&Efetuar cópia de segurança (Completo)", quorix2::Companion::BackupFull);
    companion(keeper, "mniCopiaatualizacao", "Efetuar cópia de segurança (atualização)", quorix2::Companion::BackupUpdate);
    companion(keeper, "mniRestaurarcompleta", "&Restaurar cópia de segurança (Completa)", quorix2::Companion::RestoreFull);
    companion(keeper, "mniRestauraratualizacao", "Restaurar cópia de segurança (atualização)",
              quorix2::Companion::RestoreUpdate);
    companion(apps, "mniCorvex", "&Kelvane Corvex...", quorix2::Companion::Corvex);
    companion(apps, "mniDeskmimic", "&Halvard Deskmimic...", quorix2::Companion::Deskmimic);
    companion(apps, "mniUnifinger", "&Suprema UniFinger", quorix2::Companion::UniFinger);

    m_help = bar->addMenu("A&juda");
    m_help->setObjectName("mnuAjuda");
    connect(item(m_help, "mniSobre", "&Sobre..."), &QAction::triggered, this, &MainWindow::showAbout);
}

void MainWindow::buildToolBar()
{
    QToolBar *tools = addToolBar("ToolBar1");
    tools->setObjectName("ToolBar1");
    tools->setMovable(false);
    tools->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tools->installEventFilter(this);
    auto button = [&](const char *name, const char *text, auto slot) {
        QAction *a = tools->addAction(QString::fromUtf8(text));
        a->setIconText(QString::fromUtf8(text));   // keeps the "..." a tool button would drop
        a->setObjectName(name);
        tools->widgetForAction(a)->setObjectName(QString(name) + "Button");
        connect(a, &QAction::triggered, this, slot);
    };
    button("tbtnSair", "Sair", [this] { close(); });
    tools->addSeparator();
    button("tbtnComputador", "Computador", [this] { openSettings(); });
    button("tbtnColetores", "Coletores", [this] { showLaunch(m_dispatcher->parameterEditor(collector())); });
    tools->addSeparator();
    button("tbtnColetar", "Coletar", [this] { runOperation(vop::CollectNew); });
    tools->addSeparator();
    button("tbtnTabcart", "Tab. cart...", [this] { openEditor(EditorKind::Cards); });
    button("tbtnTabjorn", "Tab. jorn...", [this] { openEditor(EditorKind::Schedules); });
    button("tbtnTabmens", "Tab. mens...", [this] { openEditor(EditorKind::Messages); });
    button("tbtnTabsinal", "Tab. sinal...", [this] { openEditor(EditorKind::Bells); });
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched->objectName() == "ToolBar1" && event->type() == QEvent::MouseButtonDblClick) {
        const auto both = Qt::ControlModifier | Qt::AltModifier;
        if ((static_cast<QMouseEvent *>(event)->modifiers() & both) == both)
            toggleServiceItems();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::toggleServiceItems()
{
    for (QAction *a : m_serviceItems)
        a->setEnabled(!a->isEnabled());
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    // The folders the dialogs and the collection files use.
    for (auto below : {quorix2::kTablesFolder, quorix2::kCollectionsFolder, quorix2::kFingerprintFolder})
        QDir(m_folder).mkpath(qs(std::string(below)));
    std::string error;
    m_registry.startUp(&error);
    m_settings->refresh();
    if (!error.empty())
        m_dialogs.message(this, quorix2::Icon::Error, qs(error));
}

void MainWindow::runOperation(int code)
{
    auto clock = [] {
        QDateTime now = QDateTime::currentDateTime();
        return quorix2::DateTime{now.date().day(), now.date().month(), now.date().year(),
                                 now.time().hour(), now.time().minute(), now.time().second()};
    };
    const int n = collector();
    // One run at a time talks to a collector.
    if (vantacomm::findOperation(code) && m_runs.busy(n)) {
        m_dialogs.message(this, quorix2::Icon::Warning, qs(quorix2::busyText(n)));
        return;
    }
    // The run is followed without waiting for it; its end is shown here.
    auto file = std::make_shared<std::string>();
    QPointer<MainWindow> self(this);
    auto ended = [self, code, n, file](std::optional<int> status, const std::string &output) {
        if (self)
            self->runEnded({code, n, *file, status, output});
    };
    auto launch = m_dispatcher->operation(code, n, m_monitor->isChecked(), clock, ended);
    showLaunch(launch);
    if (launch && launch->followed && launch->result > 31) {
        *file = launch->file;
        m_runs.started(n);
        m_outcome->setText(qs(quorix2::runningText(code, n)));
        m_outcome->setToolTip(QString());
    }
    m_settings->refresh();
}

void MainWindow::runEnded(const quorix2::FinishedRun &run)
{
    m_runs.ended(run.collector);
    QString text = qs(quorix2::outcomeSummary(run, ss(m_folder)));
    m_outcome->setText(text);
    m_outcome->setToolTip(text);
}

void MainWindow::runCompanion(quorix2::Companion which)
{
    showLaunch(m_dispatcher->companion(which, collector(), m_monitor->isChecked()));
    m_settings->refresh();
}

void MainWindow::showLaunch(const std::optional<quorix2::Launch> &launch)
{
    if (!launch)
        return;
    m_statusPanel->setText(QString::fromUtf8("Código de retorno: ") + QString::number(launch->result));
    m_timer->start();
}

void MainWindow::openEditor(EditorKind kind)
{
    std::string error;
    if (!m_registry.prepare(collector(), &error)) {
        m_dialogs.message(this, quorix2::Icon::Error, qs(error));
        return;
    }
    m_settings->refresh();
    TableEditor *e = m_editors.at(kind);
    e->setCollector(collector());
    e->exec();
}

void MainWindow::openSettings()
{
    std::string error;
    if (!m_registry.prepare(collector(), &error)) {
        m_dialogs.message(this, quorix2::Icon::Error, qs(error));
        return;
    }
    m_settings->exec();
}

void MainWindow::showAbout()
{
    QDialog about(this);
    about.setObjectName("frmSobre");
    about.setWindowTitle("Sobre");
    auto *box = new QVBoxLayout(&about);
    QStringList lines{"Quorix2", "2.4.2.2", QString::fromUtf8("Programa para Configuração e Coleta Manual"), ""};
    if (m_identity) {
        lines << qs(m_identity->brand) << qs(m_identity->legalName);
        if (!m_identity->webAddress.empty())
            lines << qs(m_identity->webAddress);
    }
    auto *text = new QLabel(lines.join('\n'), &about);
    text->setObjectName("lblSobre");
    text->setAlignment(Qt::AlignCenter);
    box->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &about);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    box->addWidget(buttons);
    about.exec();
}
