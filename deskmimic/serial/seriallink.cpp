#include "seriallink.h"

#include "deskmimic/commands.h"
#include "suite/comport.h"

#include <QFileInfo>

namespace deskmimic {

SerialLink::SerialLink(QObject *parent) : QObject(parent)
{
    m_clock.start();
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &SerialLink::timerFired);
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readAvailable);
    m_link.setTrace([this](TraceKind kind, const std::string &text) {
        emit traced(static_cast<int>(kind), QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    });
}

SerialLink::~SerialLink()
{
    close();
}

bool SerialLink::open(int comNumber, char speedCode, const QString &programFolder, QString *error)
{
    close();
    auto baud = baudForSpeedCode(speedCode);
    auto fail = [&](const QString &why) {
        if (m_port.isOpen())
            m_port.close();
        if (error)
            *error = why;
        return false;
    };
    if (!baud)
        return fail(QStringLiteral("speed code %1 unknown").arg(QChar::fromLatin1(speedCode)));
    std::string device = suite::serialDevicePath(programFolder.toStdString(), comNumber);
    // A symbolic link (dosdevices/com<n>) is opened through its target.
    QFileInfo info(QString::fromStdString(device));
    m_port.setPortName(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
    if (!m_port.open(QIODevice::ReadWrite))
        return fail(QStringLiteral("%1: %2").arg(QString::fromStdString(device), m_port.errorString()));
    if (!m_port.setBaudRate(*baud) || !m_port.setDataBits(QSerialPort::Data8) || !m_port.setParity(QSerialPort::NoParity)
        || !m_port.setStopBits(QSerialPort::OneStop) || !m_port.setFlowControl(QSerialPort::NoFlowControl))
        return fail(QStringLiteral("%1: %2").arg(QString::fromStdString(device), m_port.errorString()));
    // RTS is held off; a pseudo-terminal has no such line, which is no failure.
    m_port.setRequestToSend(false);
    m_port.clearError();
    m_port.clear();
    m_link.reset();
    return true;
}

void SerialLink::close()
{
    m_timer.stop();
    m_link.reset();
    if (m_port.isOpen()) {
        m_port.clear();
        m_port.close();
    }
}

bool SerialLink::send(std::string_view body)
{
    bool sent = m_link.send(body);
    rearm();
    return sent;
}

void SerialLink::sendAfter(Micros delay, std::string body)
{
    m_link.sendAfter(now(), delay, std::move(body));
    rearm();
}

void SerialLink::rearm()
{
    auto deadline = m_link.nextDeadline();
    if (!deadline) {
        m_timer.stop();
        return;
    }
    Micros wait = *deadline - now();
    m_timer.start(static_cast<int>(wait <= 0 ? 0 : (wait + 999) / 1000));
}

void SerialLink::write(const std::string &frame)
{
    if (!m_port.isOpen())
        return;
    qint64 written = m_port.write(frame.data(), static_cast<qint64>(frame.size()));
    if (written != static_cast<qint64>(frame.size())) {
        emit traced(static_cast<int>(TraceKind::Dropped), QStringLiteral("write failed: %1").arg(m_port.errorString()));
        m_port.clearError();
    }
}

void SerialLink::replyReceived(const Reply &reply, Micros)
{
    emit replied(reply);
}

void SerialLink::readAvailable()
{
    QByteArray bytes = m_port.readAll();
    m_link.received(now(), std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    rearm();
}

void SerialLink::timerFired()
{
    m_link.handleTimers(now());
    rearm();
}

} // namespace deskmimic
