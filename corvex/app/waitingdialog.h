// The capture prompt "Waiting": "Put your fingertip on the reader...", a
// small animation of a finger coming down on the sensor, OK and Cancel.
#pragma once

#include <QDialog>
#include <QTimer>

class WaitingDialog : public QDialog {
    Q_OBJECT
public:
    explicit WaitingDialog(QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QTimer m_timer;
    int m_frame = 0;
};
