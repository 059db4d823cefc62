// The State window: reads the module's state item by item.
#pragma once

#include "appcontext.h"

#include <QDialog>
#include <QMap>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace deskmimic {

class StateWindow : public QDialog {
    Q_OBJECT
public:
    StateWindow(AppContext &ctx, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setButtonsEnabled(bool on);
    void onReply(const Reply &reply);

    AppContext &m_ctx;
    QMap<QString, QLineEdit *> m_fields;
    QComboBox *m_gpioPort = nullptr;
    QLineEdit *m_status = nullptr;
    QList<QPushButton *> m_buttons;
};

} // namespace deskmimic
