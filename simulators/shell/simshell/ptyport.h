// A pseudo-terminal that a simulated device answers on, with an optional
// symbolic link (for example <program folder>/dosdevices/com3) so programs
// open it as a COM port.
#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace simshell {

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(QObject *parent = nullptr);
    ~PtyPort() override;

    // Opens the pseudo-terminal in raw mode; with a link path, (re)creates
    // that symbolic link to it. False with a reason on failure.
    bool open(const QString &linkPath, QString *error);
    QString path() const { return m_path; }
    void write(const QByteArray &bytes);
    // The line speed the program at the far end set (0 when unknown): a
    // device that listens at one speed only compares it with its own.
    int baudRate() const;

signals:
    void received(const QByteArray &bytes);

private:
    void readAvailable();

    int m_master = -1;
    int m_slave = -1;   // kept open so the master never sees a hang-up
    QString m_path;
    QString m_link;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace simshell
