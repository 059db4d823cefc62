// Runs one collector operation: owns the engine, the serial port or TCP
// socket and the one timer, and hands the engine's view to whoever shows it.
// Needs only Qt Core, Network and SerialPort, so it also runs headless.
#pragma once

#include "deadlinetimer.h"
#include "suite/files.h"
#include "vantacomm/session.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class SerialLink;
class TcpLink;

class RunController final : public QObject, private vantacomm::SessionHost {
    Q_OBJECT
public:
    RunController(const QStringList &arguments, const QString &programFolder, QObject *parent = nullptr);
    ~RunController() override;

    // Starts the run's clock (the window is created now).
    void begin();
    const vantacomm::Session &session() const { return *m_session; }
    const vantacomm::CommandLine &commandLine() const { return m_cmd; }
    QString serialDevice() const { return m_serialDevice; }

public slots:
    void answer(int question, bool yes);
    void closeClicked();
    void windowClosed();

signals:
    void viewUpdated(const vantacomm::View &view);
    void monitorLine(const QString &line);
    void questionAsked(const vantacomm::Question &question);
    void beepRequested(bool error);
    void finished();

private:
    // SessionHost
    void openTransport(const vantacomm::TransportSpec &spec) override;
    bool transportIsOpen() const override;
    void send(std::string_view bytes) override;
    void monitor(std::string_view line) override;
    void viewChanged(const vantacomm::View &view) override;
    void beep(bool error) override;
    void ask(const vantacomm::Question &question) override;
    void endRun() override;
    vantacomm::CivilTime localTime() const override;

    vantacomm::Micros now() const;
    void rearm();
    void onTimer();
    void closeTransport();

    QString m_folder;
    suite::DiskFiles m_files{suite::DiskFiles::Wording::Portuguese};
    DeadlineTimer m_timer;
    SerialLink *m_serial = nullptr;
    TcpLink *m_tcp = nullptr;
    QString m_serialDevice;
    std::unique_ptr<vantacomm::Session> m_session;
    vantacomm::CommandLine m_cmd;
    bool m_finished = false;
};
