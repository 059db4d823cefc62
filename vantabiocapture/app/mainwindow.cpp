#include "mainwindow.h"

#include "dialogs.h"
#include "imagepanel.h"

#include <QActionGroup>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStatusBar>
#include <QVBoxLayout>

namespace {

QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// The sensor's image at three quarters of its size.
constexpr int kPanelWidth = 264;
constexpr int kPanelHeight = 216;

} // namespace

QString MainWindow::caption()
{
    return QStringLiteral("Vantabiocapture 2.4.0.9");
}

MainWindow::MainWindow(vbc::Arguments arguments, Dialogs &dialogs, suite::Files &files, vbc::LocalClock &clock,
                       const ReaderSource &readers, QWidget *parent)
    : QMainWindow(parent),
      m_dialogs(dialogs)
{
    setObjectName("frmPrincipal");
    setWindowTitle(caption());

    auto *central = new QWidget(this);
    central->setObjectName("pnlPrincipal");
    auto *layout = new QVBoxLayout(central);
    auto *imageLabel = new QLabel(QString::fromUtf8("Imagem da impressão digital:"), central);
    imageLabel->setObjectName("lblImagem");
    m_panel = new ImagePanel(central);
    m_panel->setFixedSize(kPanelWidth + 2 * m_panel->frameWidth(), kPanelHeight + 2 * m_panel->frameWidth());
    imageLabel->setBuddy(m_panel);
    layout->addWidget(imageLabel);
    layout->addWidget(m_panel, 0, Qt::AlignHCenter);

    auto *idLabel = new QLabel(QString::fromUtf8("Número identificador (ID):"), central);
    idLabel->setObjectName("lblId");
    m_id = new QLineEdit(central);
    m_id->setObjectName("medtId");
    m_id->setToolTip(QString::fromUtf8(vbc::text::kIdHint));
    idLabel->setBuddy(m_id);
    auto *idRow = new QHBoxLayout;
    idRow->addWidget(idLabel);
    idRow->addWidget(m_id, 1);
    layout->addLayout(idRow);

    m_capture = new QPushButton(QString::fromUtf8("&Capturar impressão digital"), central);
    m_capture->setObjectName("btnCapturar");
    m_capture->setToolTip(QString::fromUtf8(vbc::text::kCaptureHint));
    layout->addWidget(m_capture);
    setCentralWidget(central);

    m_status = new QLabel(this);
    m_status->setObjectName("pnlStatus");
    statusBar()->setObjectName("stbStatus");
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(m_status, 1);

    buildMenus();

    if (readers.kelvane)
        m_kelvane = readers.kelvane(m_panel->readerWindow());
    if (readers.suprema)
        m_suprema = readers.suprema(m_panel->readerWindow(), [this] { return panelRect(); });
    m_session = std::make_unique<vbc::Session>(std::move(arguments), static_cast<vbc::Host &>(*this), files, clock, m_kelvane.get(),
                                               m_suprema.get());

    // Typing only: the text the session sets must not come back to it.
    connect(m_id, &QLineEdit::textEdited, this, [this](const QString &t) { m_session->setIdText(t.toStdString()); });
    connect(m_id, &QLineEdit::returnPressed, m_capture, &QPushButton::click);
    connect(m_capture, &QPushButton::clicked, this, &MainWindow::capture);
    changed();

    adjustSize();
    setFixedSize(sizeHint());
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

MainWindow::~MainWindow()
{
    // The session refers to the readers; it goes first.
    m_session.reset();
}

void MainWindow::buildMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName("mnuPrincipal");
    QMenu *file = bar->addMenu("&Arquivo");
    file->setObjectName("mnuArquivo");
    QAction *captureItem = file->addAction("&Capturar");
    captureItem->setObjectName("mniCapturar");
    connect(captureItem, &QAction::triggered, this, &MainWindow::capture);
    file->addSeparator();
    QAction *quit = file->addAction("&Sair");
    quit->setObjectName("mniSair");
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu *exportMenu = bar->addMenu(QString::fromUtf8("&Exportação"));
    exportMenu->setObjectName("mnuExportacao");
    auto *group = new QActionGroup(this);
    group->setExclusive(true);
    const struct {
        vbc::Target target;
        const char *name;
        const char *text;
    } items[] = {
        {vbc::Target::Vexa10, "mniVexa10", "p/ Vexa10/Vexa&30xx (Kelvane)"},
        {vbc::Target::Vexa01, "mniVexa01", "p/ Vexa01/Vexa&20xx (Kelvane)"},
        {vbc::Target::Suprema, "mniSuprema", "p/ SFM3xxx (Suprema)"},
    };
    for (const auto &item : items) {
        QAction *a = exportMenu->addAction(QString::fromUtf8(item.text));
        a->setObjectName(item.name);
        a->setCheckable(true);
        group->addAction(a);
        m_targets[item.target] = a;
        const vbc::Target target = item.target;
        connect(a, &QAction::triggered, this, [this, target] {
            if (!m_busy)
                m_session->chooseTarget(target);
            changed();
        });
    }
}

void MainWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    m_session->start();
}

void MainWindow::capture()
{
    // A capture holds the window until the reader returns; a second click
    // delivered meanwhile is not a second capture.
    if (m_busy)
        return;
    m_busy = true;
    m_session->capture();
    m_busy = false;
}

vbc::PanelRect MainWindow::panelRect() const
{
    QPoint at = m_panel->mapTo(this, QPoint(0, 0));
    return {at.x(), at.y(), m_panel->width(), m_panel->height()};
}

void MainWindow::message(vbc::Box box, const std::string &text)
{
    m_dialogs.message(this, box, qs(text));
}

void MainWindow::focusId()
{
    m_id->setFocus();
}

void MainWindow::changed()
{
    const vbc::Session &s = *m_session;
    for (auto &[target, action] : m_targets)
        action->setChecked(target == s.target());
    const QString id = qs(s.idText());
    if (m_id->text() != id)
        m_id->setText(id);
    const int digits = s.idDigits();
    if (m_id->maxLength() != digits) {
        m_id->setValidator(new QRegularExpressionValidator(
            QRegularExpression(QStringLiteral("\\d{0,%1}").arg(digits)), m_id));
        m_id->setMaxLength(digits);
    }
    m_id->setEnabled(s.idEnabled());
    m_status->setText(qs(s.status()));
}
