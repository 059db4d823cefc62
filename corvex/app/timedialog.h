// "Vexa01 Date &Time Setting ...": the module's time next to the PC's (kept
// current every 500 ms), "Get Time", and "Set Time" with the PC's time or
// with a typed one.
#pragma once

#include <QDialog>

class Controller;
class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;

class TimeDialog final : public QDialog {
    Q_OBJECT
public:
    TimeDialog(QWidget *parent, Controller &controller);

private:
    void showPcTime();
    void fillFields();
    void setTime();
    void getTime();

    Controller &m_controller;
    QLabel *m_module = nullptr;
    QLabel *m_pc = nullptr;
    QCheckBox *m_typeIn = nullptr;
    QLineEdit *m_fields[6] = {};
    QTimer *m_tick = nullptr;
};
