// What the panel's operation buttons do: ask the user what an operation
// needs (through Dialogs), hand it to the operation's family, and answer the
// questions the families put in the middle of a chain of replies (queued, so
// a dialog never opens while received bytes are being parsed).
#pragma once

#include "controller.h"
#include "dialogs.h"

#include <QObject>

#include <map>

class QPushButton;
class QWidget;

class PanelActions : public QObject {
    Q_OBJECT
public:
    PanelActions(QWidget *window, Controller &controller, Dialogs &dialogs);

    // Connects the buttons the panel names (btnVerify, btnEnroll ...).
    void connectButtons(const std::map<QString, QPushButton *> &buttons);
    void devicePassword();

private:
    template <class F, class A>
    void act(A &&action);
    corvex::Line line() const;
    bool vexa10() const;
    // The cipher style of the Vexa10 line (0 on the Vexa01 line); empty when cancelled.
    std::optional<std::uint32_t> cipher();
    // A template file chosen and read; empty (with the message shown) otherwise.
    std::optional<std::string> templateFile();
    std::optional<QString> fingerprintId();
    void showFailure(const std::string &text);

    void verify();
    void identify();
    void instantMatching();
    void getTemplate();
    void instantVerify();
    void instantIdentify();
    void enterMaster();
    void enroll();
    void deleteUser();
    void change(int templateMode);
    void changeClicked();
    void cancel();
    void status();
    void answer(const corvex::Prompt &prompt);
    void masterCredential(bool firstProtocol);

    QWidget *m_window;
    Controller &m_controller;
    Dialogs &m_dialogs;
};
