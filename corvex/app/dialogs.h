// The questions the panel's operations put to the user, behind one small
// interface so that tests answer them without a person. Every method
// returns nothing (or false) when the user cancels.
#pragma once

#include "corvex/commands.h"
#include "corvex/operations/enrolment.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class QWidget;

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
    // The capture prompt "Waiting": true on OK.
    virtual bool waitForFinger(QWidget *parent) = 0;
    // "&Open Image..." and "Save Image &As..." with the image filter.
    virtual QString openImage(QWidget *parent) = 0;
    virtual QString saveImage(QWidget *parent) = 0;
};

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
    bool waitForFinger(QWidget *parent) override;
    QString openImage(QWidget *parent) override;
    QString saveImage(QWidget *parent) override;
};
