// A serial port for the collector line: 8 data bits, no parity, one stop
// bit, no flow control and neither handshake line driven; what arrives is
// handed on as it comes, what is sent is written at once as one write.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string_view>

class QSerialPort;

class SerialLink final : public QObject {
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    std::function<void(std::string_view)> onBytes;

    // False with the reason, in the program's language, when the port does
    // not open.
    bool open(const QString &device, int baud, QString *reason);
    bool isOpen() const;
    void send(std::string_view bytes);
    void close();

private:
    QSerialPort *m_port = nullptr;
};
