// The module link on a serial port: QSerialPort's bytes go into the link
// core, the core's requests go out on the port, one single-shot timer follows
// the core's deadline. COM n is found as the other programs find it
// (dosdevices/com<n> in the program's folder, else /dev/ttyS<n-1>).
#pragma once

#include "deskmimic/link.h"

#include <QElapsedTimer>
#include <QObject>
#include <QSerialPort>
#include <QString>
#include <QTimer>

namespace deskmimic {

class SerialLink : public QObject, private LinkHost {
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    // Closes a port that is open, opens COM<comNumber> at the speed of the
    // speed code ('0'..'9'), 8 data bits, no parity, one stop bit, RTS off.
    // False with a reason when it cannot; the port stays closed then.
    bool open(int comNumber, char speedCode, const QString &programFolder, QString *error = nullptr);
    void close();
    bool isOpen() const { return m_port.isOpen(); }
    QString portPath() const { return m_port.portName(); }
    qint32 baudRate() const { return m_port.baudRate(); }

    Link &link() { return m_link; }
    // The link's clock in microseconds.
    Micros now() const { return m_clock.nsecsElapsed() / 1000; }
    bool send(std::string_view body);
    void sendAfter(Micros delay, std::string body);
    // Arms the timer for the link's deadline after a caller used link() directly.
    void rearm();

signals:
    void replied(const deskmimic::Reply &reply);
    void traced(int kind, const QString &text);  // kind: TraceKind

private:
    void write(const std::string &frame) override;
    void replyReceived(const Reply &reply, Micros now) override;
    void readAvailable();
    void timerFired();

    QSerialPort m_port;
    QTimer m_timer;
    QElapsedTimer m_clock;
    Link m_link{*this};
};

} // namespace deskmimic
