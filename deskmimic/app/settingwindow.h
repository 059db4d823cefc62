// The Setting window: the PC's port and speed, images after captures, the
// template size, and the module's settings.
#pragma once

#include "appcontext.h"
#include "deskmimic/setting.h"

#include <QDialog>
#include <QMap>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace deskmimic {

class SettingWindow : public QDialog {
    Q_OBJECT
public:
    SettingWindow(AppContext &ctx, QWidget *parent = nullptr);

private:
    HwValues values() const;
    void setButtonsEnabled(bool on);
    void showStatus(const std::string &text);
    void send(HwItem item);
    void onReply(const Reply &reply);

    AppContext &m_ctx;
    SettingFlow m_flow;

    QComboBox *m_port = nullptr;
    QComboBox *m_swSpeed = nullptr;
    QComboBox *m_fpsize = nullptr;
    QCheckBox *m_viewImage = nullptr;
    QMap<QString, QLineEdit *> m_edits;
    QMap<QString, QComboBox *> m_combos;
    QLineEdit *m_status = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace deskmimic
