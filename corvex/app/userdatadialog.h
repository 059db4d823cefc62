// "User Data": reads and writes the module's free user-data area and erases
// it. The read "Data:" shows the bytes as characters; the write "Size:"
// follows the write "Data:" as it is typed.
#pragma once

#include <QDialog>

class Controller;
class QLineEdit;

class UserDataDialog final : public QDialog {
    Q_OBJECT
public:
    UserDataDialog(QWidget *parent, Controller &controller);

private:
    void readClicked();
    void writeClicked();
    void eraseClicked();
    void dataArrived();
    // A numeric box as the dialog validates it: empty or above 8191 is 0.
    static int field(QLineEdit *edit, bool reset);

    Controller &m_controller;
    QLineEdit *m_readAddress, *m_readSize, *m_readData;
    QLineEdit *m_writeAddress, *m_writeSize, *m_writeData;
    int m_seen = 0;
};
