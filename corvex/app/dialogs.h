// The questions the panel's operations put to the user, behind one small
// interface so that tests answer them without a person. Every method
// returns nothing (or false) when the user cancels.
#pragma once

#include "corvex/commands.h"
#include "corvex/operations/enrolment.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

// A file to open or save: caption, "Desc(*.ext)|*.ext|All files|*.*|"
// filter, and the default name ("*.BIN" means none).
struct FileRequest {
    QString title;
    QString filter;
    QString defaultName;
};

struct DevicePasswordAnswer {
    enum class Action { Set, Delete } action = Action::Set;
    QString password;   // Set: the new password, both boxes equal
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // A group of radio buttons: the chosen index. `enabled` greys choices
    // (all enabled when empty).
    virtual std::optional<int> choose(QWidget *parent, const QString &title, const QString &group,
                                      const QStringList &choices, int preselected,
                                      const std::vector<bool> &enabled = {}) = 0;
    // One edit ("Fingerprint ID:", or hidden characters for a password).
    virtual std::optional<QString> text(QWidget *parent, const QString &title, const QString &label, bool hidden,
                                        int maxLength) = 0;
    // Two edits: "Fingerprint ID:" and a password.
    virtual std::optional<std::pair<QString, QString>> idAndPassword(QWidget *parent, const QString &title,
                                                                     const QString &passwordLabel, int idMax,
                                                                     int passwordMax) = 0;
    // A box with OK and, when `cancel`, Cancel: true on OK.
    virtual bool confirm(QWidget *parent, const QString &text, bool cancel) = 0;
    // "Register Fingerprint...".
    virtual std::optional<corvex::EnrolRequest> enrol(QWidget *parent, corvex::Line line) = 0;
    // "Device Password": the password to set (checked in the dialog) or the deletion.
    virtual std::optional<DevicePasswordAnswer> devicePassword(QWidget *parent) = 0;
    // File dialogs with the ".min" filter: a path, or empty when cancelled.
    virtual QString openTemplate(QWidget *parent) = 0;
    virtual QString saveTemplate(QWidget *parent) = 0;
    // A Yes/No box with caption "Corvex": true for Yes.
    virtual bool ask(QWidget *parent, QMessageBox::Icon icon, const QString &text);
    // File dialogs for the other files (firmware, logs, records): a path, or
    // empty when cancelled.
    virtual QString openFile(QWidget *parent, const FileRequest &request);
    virtual QString saveFile(QWidget *parent, const FileRequest &request);
    // The capture prompt "Waiting": true on OK.
    virtual bool waitForFinger(QWidget *parent);
    // "&Open Image..." and "Save Image &As..." with the image filter.
    virtual QString openImage(QWidget *parent);
    virtual QString saveImage(QWidget *parent);
    // An open dialog where several files may be chosen; none when cancelled.
    virtual QStringList openFiles(QWidget *parent, const FileRequest &request);
};

// "Desc(*.bin)|*.bin|All files|*.*|" as a file dialog's name filter.
QString qtFilter(const QString &filter);

// The real dialogs.
class WidgetDialogs final : public Dialogs {
public:
    std::optional<int> choose(QWidget *parent, const QString &title, const QString &group, const QStringList &choices,
                              int preselected, const std::vector<bool> &enabled) override;
    std::optional<QString> text(QWidget *parent, const QString &title, const QString &label, bool hidden,
                                int maxLength) override;
    std::optional<std::pair<QString, QString>> idAndPassword(QWidget *parent, const QString &title,
                                                             const QString &passwordLabel, int idMax,
                                                             int passwordMax) override;
    bool confirm(QWidget *parent, const QString &text, bool cancel) override;
    std::optional<corvex::EnrolRequest> enrol(QWidget *parent, corvex::Line line) override;
    std::optional<DevicePasswordAnswer> devicePassword(QWidget *parent) override;
    QString openTemplate(QWidget *parent) override;
    QString saveTemplate(QWidget *parent) override;
};
