#include "runcontroller.h"

#include "suite/comport.h"
#include "suite/cp1252.h"
#include "seriallink.h"
#include "tcplink.h"

#include <QDateTime>

using namespace vantacomm;

RunController::RunController(const QStringList &arguments, const QString &programFolder, QObject *parent)
    : QObject(parent)
    , m_folder(programFolder)
    , m_cmd([&] {
        std::vector<std::string> args;
        for (const QString &a : arguments)
            args.push_back(a.toStdString());
        return vantacomm::CommandLine(std::move(args));
    }())
{
    m_timer.onExpired = [this] { onTimer(); };
}

RunController::~RunController()
{
    closeTransport();
}

void RunController::begin()
{
    m_timer.start();
    SessionHost &host = *this;
    m_session = std::make_unique<Session>(m_cmd, m_folder.toStdString(), host, m_files, now());
    rearm();
}

Micros RunController::now() const
{
    return m_timer.now();
}

void RunController::rearm()
{
    if (!m_session || m_finished)
        return;
    // Most events leave the earliest deadline where it was (the elapsed-time
    // tick): the timer then goes on waiting for it.
    m_timer.arm(m_session->nextDeadline());
}

void RunController::onTimer()
{
    m_session->handleTimers(now());
    rearm();
}

// ---------------------------------------------------------------- transport

void RunController::openTransport(const TransportSpec &spec)
{
    if (spec.tcp) {
        m_tcp = new TcpLink(this);
        m_tcp->onConnected = [this] {
            m_session->transportOpened(now());
            rearm();
        };
        m_tcp->onBytes = [this](std::string_view bytes) {
            m_session->received(now(), bytes);
            rearm();
        };
        m_tcp->onFailed = [this] {
            m_session->socketError(now());
            rearm();
        };
        m_tcp->connectTo(spec.address, spec.tcpPort);
        return;
    }
    m_serialDevice = QString::fromStdString(suite::serialDevicePath(m_folder.toStdString(), spec.comNumber));
    m_serial = new SerialLink(this);
    QString reason;
    if (!m_serial->open(m_serialDevice, spec.baud, &reason)) {
        QString error = QString::fromUtf8("Não foi possível abrir a porta serial COM%1 (\"%2\"): %3.")
                            .arg(spec.comNumber)
                            .arg(m_serialDevice, reason);
        delete m_serial;
        m_serial = nullptr;
        // Reported from the event loop, as an event of the port would be.
        QMetaObject::invokeMethod(this, [this, error] {
            m_session->transportFailed(now(), error.toStdString());
            rearm();
        }, Qt::QueuedConnection);
        return;
    }
    m_serial->onBytes = [this](std::string_view bytes) {
        m_session->received(now(), bytes);
        rearm();
    };
    QMetaObject::invokeMethod(this, [this] {
        m_session->transportOpened(now());
        rearm();
    }, Qt::QueuedConnection);
}

bool RunController::transportIsOpen() const
{
    if (m_serial)
        return m_serial->isOpen();
    return m_tcp && m_tcp->isOpen();
}

void RunController::send(std::string_view bytes)
{
    // Written at once, as one write, rather than on the next loop turn.
    if (m_serial) {
        m_serial->send(bytes);
    } else if (m_tcp) {
        m_tcp->send(bytes);
    }
}

void RunController::closeTransport()
{
    if (m_serial)
        m_serial->close();
    if (m_tcp)
        m_tcp->close();
}

// ---------------------------------------------------------------- view

void RunController::monitor(std::string_view line)
{
    // With nothing shown no monitor can ever be opened.
    if (m_cmd.mode() == RunMode::Silent)
        return;
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r')
        text.remove_suffix(1);
    emit monitorLine(QString::fromStdString(suite::cp1252::toUtf8(text)));
}

void RunController::viewChanged(const View &view)
{
    emit viewUpdated(view);
}

void RunController::beep(bool error)
{
    emit beepRequested(error);
}

void RunController::ask(const Question &question)
{
    emit questionAsked(question);
}

void RunController::answer(int question, bool yes)
{
    m_session->answer(now(), question, yes);
    rearm();
}

void RunController::closeClicked()
{
    m_session->closeClicked(now());
    rearm();
}

void RunController::windowClosed()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    m_session->windowClosed();
    closeTransport();
    emit finished();
}

void RunController::endRun()
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    closeTransport();
    emit finished();
}

CivilTime RunController::localTime() const
{
    QDateTime t = QDateTime::currentDateTime();
    return {t.date().year(), t.date().month(), t.date().day(), t.time().hour(), t.time().minute(), t.time().second()};
}
