// The Backup window: users from the module into "Data" and back, the logs
// into "deskmim.log" and its viewer, the list of the module's users.
#pragma once

#include "appcontext.h"
#include "deskmimic/korvin.h"
#include "deskmimic/logfile.h"
#include "deskmimic/transfers.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace deskmimic {

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    BackupWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~BackupWindow() override;

private:
    FlowEvents events();
    void setButtonsEnabled(bool on);
    void showStatus(const std::string &text);
    // Makes `flow` the one the replies go to and starts it; false when it
    // did not start (its message says why).
    bool run(std::unique_ptr<FlowBase> flow, const std::function<bool(FlowBase &)> &start);
    void backupUsers(bool compatible);
    void restore();
    void backupLogs();
    void viewLog();
    void onReply(const Reply &reply);

    AppContext &m_ctx;
    std::unique_ptr<FlowBase> m_flow;
    std::unique_ptr<KorvinLibrary> m_korvin;

    QRadioButton *m_oneUser = nullptr;
    QRadioButton *m_latestLog = nullptr;
    QLineEdit *m_userId = nullptr;
    QComboBox *m_result = nullptr;
    QLineEdit *m_status = nullptr;
    QList<QPushButton *> m_buttons;
};

// The log viewer: one row per listed line of "deskmim.log".
class LogViewer : public QDialog {
    Q_OBJECT
public:
    LogViewer(const std::vector<LogRow> &rows, QWidget *parent = nullptr);
};

} // namespace deskmimic
