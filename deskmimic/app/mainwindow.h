// The main window: compares fingers and opens the four other windows, which
// take the link while they are open.
#pragma once

#include "appcontext.h"
#include "deskmimic/compare.h"
#include "deskmimic/pcident.h"

#include <QDialog>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace deskmimic {

class Picture;

inline constexpr const char *kMainTitle = " PC Emulator for Sensa Module 4.1 - Demo";

class MainWindow : public QDialog {
    Q_OBJECT
public:
    MainWindow(SerialLink &serial, Dialogs &dialogs, QString workFolder, QString programFolder,
               QWidget *parent = nullptr);
    ~MainWindow() override;

    AppState &state() { return m_state; }
    // The window that holds the link besides this one, or nullptr.
    QDialog *openWindow() const { return m_child; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void openLink();
    void reloadIds();
    void setCommandsEnabled(bool on);
    void showStatus(const std::string &text);
    void compare();
    void templateMatching();
    void showInformation();
    void onReply(const Reply &reply);
    void showImage(const ModuleImage &image);
    void openChild(QDialog *child, bool reloadAfter);
    void masterToggled(bool on);

    AppState m_state;
    AppContext m_ctx;
    CompareFlow m_compare;
    TemplateCache m_cache;
    PelorinMatcher m_matcher;

    QComboBox *m_id = nullptr;
    QLineEdit *m_status = nullptr;
    Picture *m_picture = nullptr;
    QCheckBox *m_master = nullptr;
    QCheckBox *m_network = nullptr;
    QCheckBox *m_expand = nullptr;
    QCheckBox *m_pcEnrol = nullptr;
    QList<QPushButton *> m_commands;
    QPointer<QDialog> m_child;
};

} // namespace deskmimic
