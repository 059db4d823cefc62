// "I/O Control ...": the sensor LED and the two relay channels of the
// Vexa01 line, each switched by its pair of buttons (enabled for the chosen
// line only).
#pragma once

#include <QDialog>

class Controller;
class QPushButton;
class QRadioButton;

class IoDialog final : public QDialog {
    Q_OBJECT
public:
    IoDialog(QWidget *parent, Controller &controller);

private:
    void choose();

    Controller &m_controller;
    QRadioButton *m_lines[3] = {};
    QPushButton *m_buttons[3][2] = {};
};
