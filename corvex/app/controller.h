// Runs the engine on the event loop: the serial link's bytes go to it, one
// single-shot timer follows its next deadline, the settings it saves go to
// "Corvex.ini" in the program's folder, and every change of its view is
// announced to the window.
#pragma once

#include "corvex/session.h"
#include "seriallink.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

class Controller : public QObject, public corvex::SessionHost {
    Q_OBJECT
public:
    explicit Controller(QString programFolder, QObject *parent = nullptr);
    ~Controller() override;

    corvex::Session &session() { return *m_session; }
    // The program's folder (settings, downloaded records).
    const QString &folder() const { return m_folder; }
    corvex::Micros now() const { return m_clock.nsecsElapsed() / 1000; }
    QString settingsPath() const;
    // After every user action on the session.
    void afterEvent();

signals:
    void changed();
    void messageShown(corvex::MessageKind kind, const QString &text);
    void traced(bool sent, const corvex::Packet &packet);
    // A question of an operation family (see corvex::Prompt).
    void asked(const corvex::Prompt &prompt);

private:
    // SessionHost
    bool openPort(int comNumber, int baud) override;
    void closePort() override;
    void write(std::string_view bytes) override;
    bool setRts(bool on) override;
    void message(corvex::MessageKind kind, const std::string &text) override;
    void ask(const corvex::Prompt &prompt) override { emit asked(prompt); }
    bool dialogOpen() const override;
    void saveSettings(const corvex::Settings &settings) override;
    void viewChanged() override;
    corvex::CivilTime localTime() const override;

    void armTimer();

    QString m_folder;
    SerialLink m_link;
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::unique_ptr<corvex::Session> m_session;
};
