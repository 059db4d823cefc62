// frmPrincipal: the collector selected, every operation in the menus and on
// the tool bar, the launch result of the program started, and how the last
// collector-program run ended.
#pragma once

#include "quorix2/dispatch.h"
#include "quorix2/runs.h"
#include "quorix2/settings.h"
#include "tableeditor.h"

#include <QMainWindow>

#include <map>
#include <memory>

class CardDialog;
class DateDialog;
class Dialogs;
class QLabel;
class QSpinBox;
class QTimer;
class SettingsWindow;

class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(const QString &programFolder, suite::Files &files, Dialogs &dialogs, quorix2::Launcher &launcher,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    static QString caption();
    int collector() const;
    quorix2::Registry &registry() { return m_registry; }
    SettingsWindow *settingsWindow() const { return m_settings; }
    TableEditor *editor(EditorKind kind) const { return m_editors.at(kind); }
    // The operation dispatcher (its questions reach the Dialogs given).
    quorix2::Dispatcher &dispatcher() { return *m_dispatcher; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class Prompts;
    QAction *item(QMenu *menu, const char *name, const QString &text);
    void buildMenus();
    void buildToolBar();
    void runOperation(int code);
    void runCompanion(quorix2::Companion which);
    void openEditor(EditorKind kind);
    void openSettings();
    void showLaunch(const std::optional<quorix2::Launch> &launch);
    void runEnded(const quorix2::FinishedRun &run);
    void showAbout();
    void toggleServiceItems();

    QString m_folder;
    suite::Files &m_files;
    Dialogs &m_dialogs;
    quorix2::Launcher &m_launcher;
    quorix2::Registry m_registry;
    std::unique_ptr<Prompts> m_prompts;
    std::unique_ptr<quorix2::Dispatcher> m_dispatcher;
    std::optional<quorix2::Identity> m_identity;
    bool m_started = false;
    quorix2::RunBook m_runs;

    QSpinBox *m_collector = nullptr;
    QLabel *m_statusPanel = nullptr;
    QLabel *m_outcome = nullptr;   // the last run's outcome, until the next one
    QTimer *m_timer = nullptr;
    QAction *m_monitor = nullptr;
    QMenu *m_help = nullptr;
    QList<QAction *> m_serviceItems;
    SettingsWindow *m_settings = nullptr;
    DateDialog *m_dateDialog = nullptr;
    CardDialog *m_cardDialog = nullptr;
    std::map<EditorKind, TableEditor *> m_editors;
};
