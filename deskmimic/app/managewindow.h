// The Manage window: registers, updates and deletes users on the module
// through its capture cycle, or enrols on the PC with the desktop sensor.
#pragma once

#include "appcontext.h"
#include "deskmimic/biometrics.h"
#include "deskmimic/manage.h"
#include "deskmimic/pcenrol.h"

#include <QDialog>
#include <QTimer>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace deskmimic {

class Picture;

class ManageWindow : public QDialog {
    Q_OBJECT
public:
    ManageWindow(AppContext &ctx, QWidget *parent = nullptr);
    ~ManageWindow() override;

private:
    // The ID box's text when it is four characters; else "Invalid User ID".
    std::optional<std::string> checkedId();
    void setButtonsEnabled(bool on);
    void showStatus(const std::string &text);
    void reloadIds();
    void registerUser();
    void pcEnrol(const std::string &id);
    void pcTick();
    void onReply(const Reply &reply);
    void showCapture(int capture, const ModuleImage &image);
    void showFrame(int capture, const std::uint8_t *frame);

    AppContext &m_ctx;
    ManageFlow m_flow;
    PelorinSensor m_sensor;
    std::unique_ptr<PcEnrolment> m_enrol;
    QTimer m_enrolTimer;

    QComboBox *m_id = nullptr;
    QCheckBox *m_master = nullptr;
    std::array<Picture *, 3> m_pictures{};
    QLineEdit *m_status = nullptr;
    QList<QPushButton *> m_buttons;
    QList<QPushButton *> m_moduleOnly;   // disabled while enrolling on the PC
};

} // namespace deskmimic
