// frmPrincipal: the small window that shows one run's progress and outcome.
#pragma once

#include "vantacomm/operation.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class MonitorWindow;
class RunController;

// Yes/No boxes go through here so that tests can answer them.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual bool askYesNo(QWidget *parent, const vantacomm::Question &question) = 0;
};

class MainWindow final : public QWidget {
    Q_OBJECT
public:
    MainWindow(RunController &controller, Prompter &prompter, QWidget *parent = nullptr);
    ~MainWindow() override;

    MonitorWindow *monitor() const { return m_monitor; }
    void showMonitor();

protected:
    void closeEvent(QCloseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void render(const vantacomm::View &view);
    void askQuestion(const vantacomm::Question &question);
    void fitMessage();

    RunController &m_controller;
    Prompter &m_prompter;
    MonitorWindow *m_monitor = nullptr;
    QLabel *m_imgError = nullptr;
    QLabel *m_imgInfo = nullptr;
    QLabel *m_imgSuccessInfo = nullptr;
    QLabel *m_lblMessage = nullptr;
    QLabel *m_lblInformation = nullptr;
    QProgressBar *m_progress = nullptr;
    QLabel *m_lblElapsetime = nullptr;
    QPushButton *m_btnFechar = nullptr;
    QPlainTextEdit *m_memo = nullptr;
    vantacomm::View::Icon m_icon = vantacomm::View::Icon::None;
    int m_extra = 0;   // height added for a long outcome text
};
