// The module's serial port: COM n opened at a speed with eight data bits, no
// parity, one stop bit and no flow control, RTS asserted; received bytes
// arrive through `received` on the event loop.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QSerialPort;

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QString programFolder, QObject *parent = nullptr);
    ~SerialLink() override;

    bool open(int comNumber, int baud);
    void close();
    bool isOpen() const;
    void write(const QByteArray &bytes);
    bool setRts(bool on);
    // The device behind COM n (the link "dosdevices/com<n>", else /dev/ttyS<n-1>).
    QString devicePath(int comNumber) const;

signals:
    void received(const QByteArray &bytes);

private:
    QString m_folder;
    QSerialPort *m_port = nullptr;
};
