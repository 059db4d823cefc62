// frmConfiguracoes: the settings of the collector last loaded, with browse
// buttons beside each path and tool buttons to load or save another file.
#pragma once

#include "quorix2/settings.h"

#include <QDialog>

#include <functional>

class Dialogs;
class QComboBox;
class QLineEdit;

class SettingsWindow final : public QDialog {
    Q_OBJECT
public:
    SettingsWindow(quorix2::Registry &registry, Dialogs &dialogs, std::function<int()> collector,
                   QWidget *parent = nullptr);

    // The controls show the registry's current settings.
    void refresh();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void browse(quorix2::SettingsField field);
    void openFile();
    void saveFile();
    void store();

    quorix2::Registry &m_registry;
    Dialogs &m_dialogs;
    std::function<int()> m_collector;
    QComboBox *m_model = nullptr;
    QComboBox *m_layout = nullptr;
    QLineEdit *m_edits[8] = {};
    bool m_refreshing = false;
};
