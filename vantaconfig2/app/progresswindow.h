// "Aguarde...": the small fixed window of an exchange with the collector,
// its bar, the success and error pictures and labels, and "Fechar".
#pragma once

#include "vantaconfig2/exchange.h"

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

class ProgressWindow final : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    void show(const vantaconfig2::Progress &progress);
    // "Fechar" was pressed (the exchange forgets its outcome).
    std::function<void()> onClose;

private:
    QProgressBar *m_bar;
    QLabel *m_successPicture;
    QLabel *m_successText;
    QLabel *m_errorPicture;
    QLabel *m_errorText;
    QPushButton *m_close;
};
