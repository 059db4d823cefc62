#include "seriallink.h"

#include <QSerialPort>

namespace {

// Why a serial port did not open, in the program's language.
QString openErrorText(QSerialPort::SerialPortError error)
{
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return QString::fromUtf8("Porta não encontrada");
    case QSerialPort::PermissionError:
        return QString::fromUtf8("A porta está em uso por outro programa ou o acesso foi negado");
    case QSerialPort::UnsupportedOperationError:
        return QString::fromUtf8("Configuração não suportada pela porta");
    default:
        return QString::fromUtf8("Erro ao abrir a porta");
    }
}

} // namespace

SerialLink::SerialLink(QObject *parent)
    : QObject(parent)
{
}

SerialLink::~SerialLink()
{
    close();
}

bool SerialLink::open(const QString &device, int baud, QString *reason)
{
    close();
    m_port = new QSerialPort(this);
    m_port->setPortName(device);
    m_port->setBaudRate(baud);
    m_port->setDataBits(QSerialPort::Data8);
    m_port->setParity(QSerialPort::NoParity);
    m_port->setStopBits(QSerialPort::OneStop);
    m_port->setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port->open(QIODevice::ReadWrite)) {
        if (reason)
            *reason = openErrorText(m_port->error());
        delete m_port;
        m_port = nullptr;
        return false;
    }
    // Neither handshake line is driven (a pseudo-terminal has none).
    m_port->setDataTerminalReady(false);
    m_port->setRequestToSend(false);
    m_port->clearError();
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        QByteArray bytes = m_port->readAll();
        if (onBytes && !bytes.isEmpty())
            onBytes(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    });
    return true;
}

bool SerialLink::isOpen() const
{
    return m_port && m_port->isOpen();
}

void SerialLink::send(std::string_view bytes)
{
    // Written at once, as one write, rather than on the next loop turn.
    if (!isOpen())
        return;
    m_port->write(bytes.data(), static_cast<qint64>(bytes.size()));
    m_port->flush();
}

void SerialLink::close()
{
    if (!m_port)
        return;
    if (m_port->isOpen()) {
        m_port->flush();
        m_port->close();
    }
    m_port->deleteLater();
    m_port = nullptr;
}
