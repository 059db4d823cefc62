// "Log Data": reads the module's event log by type and offers to save what
// came as a ".log" text file; deletes the log. Modeless; the engine's log
// family does the exchange, this window asks the user and writes the file.
#pragma once

#include <QDialog>

class Controller;
class Dialogs;
class QLineEdit;
class QPushButton;
class QRadioButton;

class LogDialog final : public QDialog {
    Q_OBJECT
public:
    LogDialog(QWidget *parent, Controller &controller, Dialogs &dialogs);

private:
    void updateRead();
    void read();
    void deleteAll();
    void logArrived();
    int type() const;

    Controller &m_controller;
    Dialogs &m_dialogs;
    QRadioButton *m_types[5] = {};
    QLineEdit *m_n = nullptr;
    QPushButton *m_read = nullptr;
    int m_seen = 0;
    bool m_asking = false;
};
