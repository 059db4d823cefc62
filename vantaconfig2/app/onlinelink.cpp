#include "onlinelink.h"

#include "controlbinding.h"
#include "editordialogs.h"
#include "editorwindow.h"
#include "progresswindow.h"
#include "seriallink.h"
#include "tcplink.h"

#include "paramedit/ipaddress.h"
#include "paramedit/q2form.h"
#include "suite/comport.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace vantaconfig2;
namespace q2 = paramedit::q2;

namespace {

template <typename T>
T *named(QObject &root, const char *name)
{
    return root.findChild<T *>(name);
}

// The page of each tab that reads when shown.
std::optional<Operation> pageOperation(const QWidget *page)
{
    if (!page)
        return std::nullopt;
    const QString name = page->objectName();
    if (name == "tbsCanal1") return Operation::Channel1;
    if (name == "tbsCanal2") return Operation::Channel2;
    if (name == "tbsCanal3") return Operation::Channel3;
    if (name == "tbsTeclado") return Operation::Keypad;
    if (name == "tbsMemoria") return Operation::Memory;
    if (name == "tbsAgenda") return Operation::Schedule;
    if (name == "tbsDemais") return Operation::Other;
    if (name == "tbsFuncoes") return Operation::Functions;
    if (name == "tbsEventos") return Operation::Events;
    return std::nullopt;
}

} // namespace

OnlineLink::OnlineLink(EditorWindow &window, EditorDialogs &dialogs, const QString &programFolder)
    : QObject(&window)
    , m_window(window)
    , m_dialogs(dialogs)
    , m_folder(programFolder)
    , m_exchange(*this, Link::Tcp)
    , m_progress(new ProgressWindow(&window))
    , m_log(named<QPlainTextEdit>(window, "memLog"))
    , m_tabs(named<QTabWidget>(window, "pgcParametros"))
    , m_channels(named<QTabWidget>(window, "pgcCanais"))
    , m_open(named<QPushButton>(window, "btnAbrir"))
    , m_close(named<QPushButton>(window, "btnFecharPorta"))
    , m_connect(named<QPushButton>(window, "btnConectar"))
    , m_disconnect(named<QPushButton>(window, "btnDesconectar"))
    , m_menuDisconnect(named<QAction>(window, "mniDesconectar"))
    , m_serial(new SerialLink(this))
{
    m_timer.start();
    m_timer.onExpired = [this] {
        m_exchange.handleTimers(now());
        rearm();
    };
    m_progress->onClose = [this] { m_exchange.closeProgress(); };
    m_serial->onBytes = [this](std::string_view bytes) {
        m_exchange.received(now(), bytes);
        rearm();
    };

    connect(m_open, &QPushButton::clicked, this, &OnlineLink::openSerial);
    connect(m_close, &QPushButton::clicked, this, &OnlineLink::closeSerial);
    connect(m_connect, &QPushButton::clicked, this, &OnlineLink::connectTcp);
    connect(m_disconnect, &QPushButton::clicked, this, &OnlineLink::disconnectTcp);
    connect(m_menuDisconnect, &QAction::triggered, this, [this] {
        if (currentLink() == Link::Tcp)
            disconnectTcp();
        else
            closeSerial();
    });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { tabShown(false); });
    connect(m_channels, &QTabWidget::currentChanged, this, [this] { tabShown(true); });

    const Operation sends[] = {Operation::Channel1, Operation::Channel2, Operation::Channel3,
                               Operation::Keypad,   Operation::Memory,   Operation::Schedule,
                               Operation::Other,    Operation::Functions, Operation::Events};
    for (std::size_t i = 0; i < q2::kSendButtons.size(); ++i) {
        auto *b = named<QPushButton>(window, std::string(q2::kSendButtons[i]).c_str());
        b->setEnabled(true);
        Operation op = sends[i];
        connect(b, &QPushButton::clicked, this, [this, op] {
            m_exchange.setLink(currentLink());
            m_exchange.write(now(), op);
            rearm();
        });
    }
    updateButtons();
}

OnlineLink::~OnlineLink()
{
    m_timer.stop();
    m_serial->onBytes = nullptr;
    m_serial->close();
    if (m_tcp)
        m_tcp->close();
}

void OnlineLink::closeLinks()
{
    if (m_serial->isOpen())
        closeSerial();
    if (m_tcp)
        disconnectTcp();
}

Micros OnlineLink::now() const
{
    return m_timer.now();
}

void OnlineLink::rearm()
{
    m_timer.arm(m_exchange.nextDeadline());
}

Link OnlineLink::currentLink() const
{
    return form().controls.number(q2::kModel) == q2::kSerialModel ? Link::Serial : Link::Tcp;
}

// ---------------------------------------------------------------- link

void OnlineLink::openSerial()
{
    m_exchange.setLink(Link::Serial);
    auto c = form().controls;
    int com = static_cast<int>(c.number(q2::kSerialPort)) + 1;
    long baud = c.number(q2::kBaud);
    int rate = static_cast<int>(baud >= 0 && baud < 5 ? q2::kBaudRates[static_cast<std::size_t>(baud)] : 9600);
    QString device = QString::fromStdString(suite::serialDevicePath(m_folder.toStdString(), com));
    QString reason;
    if (m_serial->open(device, rate, &reason))
        m_exchange.serialOpened();
    else
        m_exchange.serialOpenFailed();
    updateButtons();
    rearm();
}

void OnlineLink::closeSerial()
{
    m_serial->close();
    m_exchange.serialClosed();
    updateButtons();
}

void OnlineLink::connectTcp()
{
    m_exchange.setLink(Link::Tcp);
    auto c = form().controls;
    auto address = paramedit::normaliseIp(c.text(q2::kCollectorIp));
    m_address = QString::fromStdString(address.value_or(c.text(q2::kCollectorIp)));
    if (m_tcp)
        m_tcp->deleteLater();
    m_tcp = new TcpLink(this);
    TcpLink *tcp = m_tcp;
    tcp->onConnected = [this] {
        m_exchange.tcpConnected(m_address.toStdString());
        updateButtons();
        rearm();
    };
    tcp->onBytes = [this](std::string_view bytes) {
        m_exchange.received(now(), bytes);
        rearm();
    };
    tcp->onFailed = [this, tcp] {
        if (tcp != m_tcp)
            return;
        m_exchange.tcpFailed(now());
        m_tcp->deleteLater();
        m_tcp = nullptr;
        updateButtons();
        rearm();
    };
    m_exchange.tcpConnecting(now());
    tcp->connectTo(address.value_or(""), static_cast<int>(c.number(q2::kCollectorPort)));
    updateButtons();
    rearm();
}

void OnlineLink::disconnectTcp()
{
    if (!m_tcp)
        return;
    bool connected = m_tcp->isOpen();
    m_tcp->close();
    m_tcp->deleteLater();
    m_tcp = nullptr;
    // A connection never made is given up without a word of its own.
    if (connected)
        m_exchange.tcpClosed(m_address.toStdString());
    updateButtons();
    rearm();
}

void OnlineLink::closeLink()
{
    if (m_exchange.link() == Link::Tcp) {
        if (m_tcp)
            disconnectTcp();
        return;
    }
    if (m_serial->isOpen())
        closeSerial();
}

void OnlineLink::updateButtons()
{
    bool serialOpen = m_serial->isOpen();
    bool tcpOpen = m_tcp != nullptr;   // connected or connecting
    m_open->setEnabled(!serialOpen);
    m_close->setEnabled(serialOpen);
    m_connect->setEnabled(!tcpOpen);
    m_disconnect->setEnabled(tcpOpen);
    m_menuDisconnect->setEnabled(serialOpen || tcpOpen);
}

// ---------------------------------------------------------------- reading

void OnlineLink::tabShown(bool subTab)
{
    QWidget *page = m_tabs->currentWidget();
    if (page && page->objectName() == "tbsCanais")
        page = m_channels->currentWidget();
    else if (subTab)
        return;   // a channel sub-tab chosen while another tab is shown
    auto op = pageOperation(page);
    if (!op)
        return;
    m_exchange.setLink(currentLink());
    m_exchange.read(now(), *op, subTab ? Origin::SubTab : Origin::Tab);
    rearm();
}

// ---------------------------------------------------------------- host

void OnlineLink::send(std::string_view bytes)
{
    if (m_exchange.link() == Link::Tcp) {
        if (m_tcp)
            m_tcp->send(bytes);
    } else {
        m_serial->send(bytes);
    }
}

bool OnlineLink::linkOpen() const
{
    if (m_exchange.link() == Link::Tcp)
        return m_tcp && m_tcp->isOpen();
    return m_serial->isOpen();
}

Form OnlineLink::form() const
{
    return Form{readControls(&m_window), m_window.messages()};
}

void OnlineLink::apply(const FormChange &change)
{
    writeControls(&m_window, change.controls);
    if (!change.messages.empty()) {
        auto messages = m_window.messages();
        for (const auto &[row, text] : change.messages)
            if (row >= 0 && row < 10)
                messages[static_cast<std::size_t>(row)] = text;
        m_window.setMessages(messages);
    }
    m_window.applyRules();
}

void OnlineLink::progressChanged(const Progress &progress)
{
    m_progress->show(progress);
}

void OnlineLink::log(std::string_view text)
{
    m_log->appendPlainText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void OnlineLink::ask(const Question &question)
{
    // Asked from the event loop, never from inside the exchange's own call.
    QMetaObject::invokeMethod(this, [this, question] {
        bool yes = m_dialogs.ask(&m_window, QString::fromStdString(question.caption),
                                 QString::fromStdString(question.text));
        m_exchange.answer(now(), yes);
        rearm();
    }, Qt::QueuedConnection);
}
