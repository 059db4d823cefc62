// The tool's one message window: modeless, caption "Corvex", an icon for
// the kind of message, the text and an OK button. A new message replaces the
// text and icon of the open window.
#pragma once

#include "corvex/context.h"

#include <QDialog>

class QLabel;
class QPushButton;

class MessageWindow : public QDialog {
    Q_OBJECT
public:
    explicit MessageWindow(QWidget *parent);
    void show(corvex::MessageKind kind, const QString &text);
    QString text() const;
    corvex::MessageKind kind() const { return m_kind; }

private:
    QLabel *m_icon;
    QLabel *m_text;
    QPushButton *m_ok;
    corvex::MessageKind m_kind = corvex::MessageKind::Information;
};
