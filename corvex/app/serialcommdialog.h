// "Serial Communication": the port and the speed, each set with its own
// button while the dialog stays open.
#pragma once

#include <QDialog>

#include <functional>

class QComboBox;

class SerialCommDialog : public QDialog {
    Q_OBJECT
public:
    // The lists start at the stored port and speed; the callbacks get the
    // chosen list index.
    SerialCommDialog(QWidget *parent, int comPort, int baud, std::function<void(int)> setBaudRate,
                     std::function<void(int)> setComPort);

private:
    QComboBox *m_baud;
    QComboBox *m_port;
};
