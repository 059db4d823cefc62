// The window of Vantaconfig2: the tabs of a Vanta Q II collector's
// parameters. The file side and the rules live in the shared editor core;
// every tab carries its send button for the on-line exchange, which
// OnlineLink runs.
#pragma once

#include "editorwindow.h"

class OnlineLink;

class MainWindow final : public EditorWindow {
    Q_OBJECT
public:
    MainWindow(const QString &programFolder, suite::Files &files, EditorDialogs &dialogs, QWidget *parent = nullptr);

    OnlineLink &online() const { return *m_online; }

protected:
    // Closing the window closes the link the model uses.
    void closeEvent(QCloseEvent *event) override;

private:
    OnlineLink *m_online = nullptr;
};
