#include "mainwindow.h"

#include "monitorwindow.h"
#include "runcontroller.h"

#include "suite/cp1252.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

using vantacomm::View;

namespace {

QLabel *icon(QWidget *parent, const char *name, QStyle::StandardPixmap pixmap)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    label->setGeometry(12, 10, 32, 32);
    label->setPixmap(parent->style()->standardIcon(pixmap).pixmap(32, 32));
    label->hide();
    return label;
}

constexpr int kWidth = 312, kHeight = 166;
constexpr int kMessageWidth = 257, kMessageHeight = 40;

// A CR in a text from the collector or the texts' own line breaks.
QString displayText(const std::string &utf8)
{
    QString text = QString::fromStdString(utf8);
    text.replace("\r\n", "\n");
    text.replace('\r', '\n');
    return text;
}

// Word wrap breaks only at blanks: a path or any long run without one gets
// break opportunities (zero-width spaces) after its separators and every 24
// characters, so that it wraps instead of being cut.
QString wrappable(const QString &text)
{
    const QChar zwsp(0x200B);
    QString out;
    out.reserve(text.size() + text.size() / 8);
    int run = 0;
    for (QChar c : text) {
        out += c;
        if (c.isSpace()) {
            run = 0;
            continue;
        }
        if (c == '/' || c == '\\' || ++run >= 24) {
            out += zwsp;
            run = 0;
        }
    }
    return out;
}

} // namespace

MainWindow::MainWindow(RunController &controller, Prompter &prompter, QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_controller(controller)
    , m_prompter(prompter)
{
    setObjectName("frmPrincipal");
    setWindowTitle("Vantacomm 2.5.0.4");
    setFixedSize(kWidth, kHeight);

    m_imgError = icon(this, "imgError", QStyle::SP_MessageBoxCritical);
    m_imgInfo = icon(this, "imgInfo", QStyle::SP_MessageBoxInformation);
    m_imgSuccessInfo = icon(this, "imgSuccessInfo", QStyle::SP_DialogApplyButton);

    m_lblMessage = new QLabel(this);
    m_lblMessage->setObjectName("lblMessage");
    m_lblMessage->setGeometry(50, 6, kMessageWidth, kMessageHeight);
    m_lblMessage->setAlignment(Qt::AlignCenter);
    m_lblMessage->setWordWrap(true);

    m_lblInformation = new QLabel(QString::fromUtf8("Em progresso, por favor aguarde..."), this);
    m_lblInformation->setObjectName("lblInformation");
    m_lblInformation->setGeometry(12, 52, 288, 18);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName("ProgressBar1");
    m_progress->setGeometry(12, 74, 288, 18);
    m_progress->setRange(0, 25);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);

    m_lblElapsetime = new QLabel(this);
    m_lblElapsetime->setObjectName("lblElapsetime");
    m_lblElapsetime->setGeometry(12, 98, 288, 18);

    m_btnFechar = new QPushButton(QString::fromUtf8("&Fechar"), this);
    m_btnFechar->setObjectName("btbtnFechar");
    m_btnFechar->setGeometry(116, 126, 80, 28);
    m_btnFechar->setEnabled(false);

    // The working list of table records; never on screen.
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName("Memo1");
    m_memo->setGeometry(400, 400, 10, 10);
    m_memo->hide();

    m_monitor = new MonitorWindow(this);

    const auto &cmd = controller.commandLine();
    if (cmd.mode() == vantacomm::RunMode::Automatic)
        m_btnFechar->hide();

    connect(m_btnFechar, &QPushButton::clicked, &controller, &RunController::closeClicked);
    connect(&controller, &RunController::viewUpdated, this, &MainWindow::render);
    connect(&controller, &RunController::monitorLine, m_monitor, &MonitorWindow::append);
    connect(&controller, &RunController::questionAsked, this, &MainWindow::askQuestion, Qt::QueuedConnection);
    connect(&controller, &RunController::beepRequested, this, [] { QApplication::beep(); });
    connect(&controller, &RunController::finished, this, &QWidget::close);

    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    if (cmd.monitorOn())
        showMonitor();
}

MainWindow::~MainWindow() = default;

void MainWindow::showMonitor()
{
    m_monitor->show();
    m_monitor->raise();
}

void MainWindow::render(const View &view)
{
    m_imgError->setVisible(view.icon == View::Icon::Error);
    m_imgInfo->setVisible(view.icon == View::Icon::Info);
    m_imgSuccessInfo->setVisible(view.icon == View::Icon::Success);
    QString message = wrappable(displayText(view.message));
    if (message != m_lblMessage->text()) {
        m_lblMessage->setText(message);
        fitMessage();
    }
    m_lblInformation->setText(displayText(view.information));
    m_lblElapsetime->setText(QString::fromStdString(view.elapsed));
    m_progress->setRange(0, std::max(1, view.progressMax));
    m_progress->setValue(std::min(view.progress, view.progressMax));
    if (view.closeEnabled && !m_btnFechar->isEnabled()) {
        m_btnFechar->setEnabled(true);
        m_btnFechar->setFocus();
    }
    if (view.icon != m_icon) {
        m_icon = view.icon;
        QStringList lines;
        for (const auto &l : m_controller.session().lines())
            lines << QString::fromStdString(suite::cp1252::toUtf8(l));
        m_memo->setPlainText(lines.join('\n'));
    }
}

// The window grows downwards by what the outcome text needs beyond its two
// lines (up to most of the screen), and keeps its centre.
void MainWindow::fitMessage()
{
    int need = m_lblMessage->heightForWidth(kMessageWidth);
    int extra = std::max(0, need - kMessageHeight);
    if (QScreen *screen = this->screen())
        extra = std::min(extra, std::max(0, screen->availableGeometry().height() * 3 / 4 - kHeight));
    if (extra == m_extra)
        return;
    int shift = extra - m_extra;
    m_extra = extra;
    m_lblMessage->setGeometry(50, 6, kMessageWidth, kMessageHeight + extra);
    for (QWidget *w : {static_cast<QWidget *>(m_lblInformation), static_cast<QWidget *>(m_progress),
                       static_cast<QWidget *>(m_lblElapsetime), static_cast<QWidget *>(m_btnFechar)})
        w->move(w->x(), w->y() + shift);
    setFixedSize(kWidth, kHeight + extra);
    move(x(), y() - shift / 2);
}

void MainWindow::askQuestion(const vantacomm::Question &question)
{
    bool yes = m_prompter.askYesNo(this, question);
    m_controller.answer(question.id, yes);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    m_monitor->close();
    m_controller.windowClosed();
    event->accept();
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent *event)
{
    if ((event->modifiers() & Qt::ControlModifier) && (event->modifiers() & Qt::AltModifier))
        showMonitor();
    QWidget::mouseDoubleClickEvent(event);
}
