#include "seriallink.h"

#include "suite/comport.h"

#include <QSerialPort>

SerialLink::SerialLink(QString programFolder, QObject *parent)
    : QObject(parent), m_folder(std::move(programFolder))
{
}

SerialLink::~SerialLink() { close(); }

QString SerialLink::devicePath(int comNumber) const
{
    return QString::fromStdString(suite::serialDevicePath(m_folder.toStdString(), comNumber));
}

bool SerialLink::open(int comNumber, int baud)
{
    close();
    m_port = new QSerialPort(this);
    m_port->setPortName(devicePath(comNumber));
    if (!m_port->open(QIODevice::ReadWrite) || !m_port->setBaudRate(baud) || !m_port->setDataBits(QSerialPort::Data8)
        || !m_port->setParity(QSerialPort::NoParity) || !m_port->setStopBits(QSerialPort::OneStop)
        || !m_port->setFlowControl(QSerialPort::NoFlowControl)) {
        close();
        return false;
    }
    // RTS powers the module. Lines without modem control (a pseudo-terminal)
    // refuse it; the port still works.
    m_port->setRequestToSend(true);
    m_port->clear();
    connect(m_port, &QSerialPort::readyRead, this, [this] {
        if (m_port)
            emit received(m_port->readAll());
    });
    return true;
}

void SerialLink::close()
{
    if (!m_port)
        return;
    m_port->disconnect(this);
    if (m_port->isOpen())
        m_port->close();
    m_port->deleteLater();
    m_port = nullptr;
}

bool SerialLink::isOpen() const { return m_port && m_port->isOpen(); }

void SerialLink::write(const QByteArray &bytes)
{
    if (isOpen()) {
        m_port->write(bytes);
        m_port->flush();
    }
}

bool SerialLink::setRts(bool on) { return isOpen() && m_port->setRequestToSend(on); }
