#include "messagewindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

MessageWindow::MessageWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName("CMessageDlg");
    setWindowTitle("Corvex");
    setModal(false);
    m_icon = new QLabel(this);
    m_icon->setObjectName("picIcon");
    m_text = new QLabel(this);
    m_text->setObjectName("lblMessage");
    m_ok = new QPushButton("OK", this);
    m_ok->setObjectName("btnOk");
    m_ok->setDefault(true);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::hide);
    auto *row = new QHBoxLayout;
    row->addWidget(m_icon);
    row->addWidget(m_text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

void MessageWindow::show(corvex::MessageKind kind, const QString &text)
{
    using corvex::MessageKind;
    m_kind = kind;
    QStyle::StandardPixmap icon = QStyle::SP_MessageBoxInformation;
    switch (kind) {
    case MessageKind::Failure: icon = QStyle::SP_MessageBoxCritical; break;
    case MessageKind::Warning: icon = QStyle::SP_MessageBoxWarning; break;
    case MessageKind::Information: icon = QStyle::SP_MessageBoxInformation; break;
    case MessageKind::Success: icon = QStyle::SP_DialogApplyButton; break;
    }
    m_icon->setPixmap(style()->standardIcon(icon).pixmap(32, 32));
    m_text->setText(text);
    setFixedWidth(7 * static_cast<int>(text.size()) + 80);
    adjustSize();
    if (parentWidget()) {
        const QRect owner = parentWidget()->frameGeometry();
        move(owner.center() - rect().center());
    }
    QDialog::show();
    raise();
}

QString MessageWindow::text() const { return m_text->text(); }
