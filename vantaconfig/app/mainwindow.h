// The window of Vantaconfig: the whole parameter table of the fourteen
// earlier Vanta models, kept in a file. The channel tab shows the panel of
// the model's family; the keypad page moves into the panel shown.
#pragma once

#include "editorwindow.h"

class QTabWidget;
class QWidget;

class MainWindow final : public EditorWindow {
    Q_OBJECT
public:
    MainWindow(const QString &programFolder, suite::Files &files, EditorDialogs &dialogs, QWidget *parent = nullptr);

protected:
    void afterRules() override;

private:
    QTabWidget *m_panels[4] = {};
    QWidget *m_keypad = nullptr;
};
