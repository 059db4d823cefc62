// The window's side of the conversation with the collector: the serial
// port or TCP connection of the link tab, the one timer the exchange asks
// for, the tabs that read when shown, the send buttons, the progress
// window and the information log.
#pragma once

#include "deadlinetimer.h"
#include "vantaconfig2/exchange.h"

#include <QObject>
#include <QString>

#include <optional>

class EditorDialogs;
class EditorWindow;
class ProgressWindow;
class QAction;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class SerialLink;
class TcpLink;

class OnlineLink final : public QObject, private vantaconfig2::ExchangeHost {
    Q_OBJECT
public:
    OnlineLink(EditorWindow &window, EditorDialogs &dialogs, const QString &programFolder);
    ~OnlineLink() override;

    const vantaconfig2::Exchange &exchange() const { return m_exchange; }
    ProgressWindow *progressWindow() const { return m_progress; }
    // Closes whichever link is open (the window closes).
    void closeLinks();

private:
    // ExchangeHost
    void send(std::string_view bytes) override;
    bool linkOpen() const override;
    vantaconfig2::Form form() const override;
    void apply(const vantaconfig2::FormChange &change) override;
    void progressChanged(const vantaconfig2::Progress &progress) override;
    void log(std::string_view text) override;
    void ask(const vantaconfig2::Question &question) override;
    void closeLink() override;

    vantaconfig2::Link currentLink() const;
    vantaconfig2::Micros now() const;
    void rearm();
    void openSerial();
    void closeSerial();
    void connectTcp();
    void disconnectTcp();
    void tabShown(bool subTab);
    void updateButtons();

    EditorWindow &m_window;
    EditorDialogs &m_dialogs;
    QString m_folder;
    vantaconfig2::Exchange m_exchange;
    ProgressWindow *m_progress;
    QPlainTextEdit *m_log;
    QTabWidget *m_tabs;
    QTabWidget *m_channels;
    QPushButton *m_open, *m_close, *m_connect, *m_disconnect;
    QAction *m_menuDisconnect;
    SerialLink *m_serial;
    TcpLink *m_tcp = nullptr;
    QString m_address;   // of the connection made or being made
    DeadlineTimer m_timer;
};
