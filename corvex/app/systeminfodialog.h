// "System Information" (Vexa10 line: image option, security level, capture
// period, latent and log options, the model's defaults) and "Vexa01 System
// Information" (Vexa01 line: the numbered system options, each with its
// SET, the template mode, saving and defaults). Both read everything when
// they open and show the values the engine's options family hands over.
#pragma once

#include <QDialog>

#include <cstdint>
#include <map>

class Controller;
class Dialogs;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class Vexa10SystemDialog final : public QDialog {
    Q_OBJECT
public:
    Vexa10SystemDialog(QWidget *parent, Controller &controller);

private:
    void loaded();
    int value(const char *name) const;

    Controller &m_controller;
    std::map<QString, QLineEdit *> m_edits;
    QCheckBox *m_latent = nullptr;
    QCheckBox *m_log = nullptr;
    int m_seen = 0;
};

class Vexa01SystemDialog final : public QDialog {
    Q_OBJECT
public:
    Vexa01SystemDialog(QWidget *parent, Controller &controller, Dialogs &dialogs);

private:
    void loaded();
    void refreshButtons();
    void setOption(std::uint32_t number);

    Controller &m_controller;
    Dialogs &m_dialogs;
    std::map<std::uint32_t, QLineEdit *> m_edits;
    std::map<std::uint32_t, QCheckBox *> m_checks;
    std::map<std::uint32_t, QComboBox *> m_lists;
    QComboBox *m_templateMode = nullptr;
    QLabel *m_capacity = nullptr;
    QPushButton *m_get = nullptr;
    QPushButton *m_save = nullptr;
    int m_seen = 0;
};
