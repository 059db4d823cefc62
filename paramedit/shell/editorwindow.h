// The frame both editor windows share: caption, the collector number above
// the tabs, the file buttons ("Abrir arquivo", "Salvar arquivo", "Salvar",
// "Fechar") and the menu "&Arquivo"; it lends the window's controls to the
// file side and runs the model rules when a control that drives them
// changes. Each editor builds its own tabs.
#pragma once

#include "editordialogs.h"

#include "paramedit/controlshost.h"
#include "paramedit/editorfiles.h"

#include <QMainWindow>

#include <memory>

class FunctionList;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTabWidget;

class EditorWindow : public QMainWindow, public paramedit::EditorHost {
    Q_OBJECT
public:
    EditorWindow(paramedit::Editor editor, const QString &programFolder, suite::Files &files,
                 EditorDialogs &dialogs, QWidget *parent = nullptr);
    ~EditorWindow() override;

    // The start-up with the program's arguments; false when the window is
    // to close at once.
    bool startUp(const QStringList &arguments);
    const paramedit::EditorFiles &editorFiles() const { return *m_files; }

    // EditorHost
    void message(paramedit::Icon icon, const std::string &text) override;
    bool buildLine(std::string &line, std::string &error) override;
    bool applyLine(const std::string &line, std::string &error) override;
    void setCollector(long number) override;
    long collector() override;
    std::array<std::string, 10> messages() override;
    void setMessages(const std::array<std::string, 10> &messages) override;

    // ApplyModelRules over the whole window.
    void applyRules();

protected:
    // Called by the editor's constructor once its tabs are built: puts
    // them in the frame, ties the rule-driving controls and applies the
    // rules once.
    void finish(QTabWidget *tabs, FunctionList *functions, QSpinBox *collector);
    // After the rules ran (the first-generation editor moves its keypad page
    // into the family's panel).
    virtual void afterRules() {}
    QMenu *fileMenu() const { return m_fileMenu; }

private:
    void bindTriggers();
    void estimateOnly();
    void openFile();
    void saveFileAs();
    void save();
    char decimalSeparator() const;

    paramedit::Editor m_editor;
    QString m_programFolder;
    EditorDialogs &m_dialogs;
    std::unique_ptr<paramedit::EditorFiles> m_files;
    FunctionList *m_functions = nullptr;
    QSpinBox *m_collector = nullptr;
    QLabel *m_collectorLabel = nullptr;
    QMenu *m_fileMenu = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_saveAs = nullptr;
    QPushButton *m_save = nullptr;
    bool m_applying = false;
};
