#include "statewindow.h"

#include "deskmimic/state.h"

#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace deskmimic {

StateWindow::StateWindow(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setObjectName("State");
    setWindowTitle("  State");
    auto *grid = new QGridLayout(this);
    int row = 0;
    for (const StateItem &item : stateItems()) {
        const QString name = item.name;
        grid->addWidget(new QLabel(name), row, 0);
        if (name == "GPIO Direction") {
            m_gpioPort = new QComboBox;
            m_gpioPort->setObjectName("Port");
            m_gpioPort->addItems({"0", "1"});
            grid->addWidget(new QLabel("Port"), row, 3);
            grid->addWidget(m_gpioPort, row, 4);
        }
        auto *field = new QLineEdit;
        field->setObjectName(name);
        field->setReadOnly(true);
        m_fields[name] = field;
        grid->addWidget(field, row, 1);
        auto *check = new QPushButton("Check");
        check->setObjectName("Check " + name);
        check->setAutoDefault(false);
        m_buttons << check;
        grid->addWidget(check, row, 2);
        const StateItem *it = &item;
        connect(check, &QPushButton::clicked, this, [this, it] {
            setButtonsEnabled(false);
            m_ctx.serial.send(stateRequest(*it, m_gpioPort ? m_gpioPort->currentIndex() : 0));
        });
        ++row;
    }
    m_status = new QLineEdit;
    m_status->setObjectName("status");
    m_status->setReadOnly(true);
    grid->addWidget(m_status, row, 0, 1, 5);
    connect(&ctx.serial, &SerialLink::replied, this, &StateWindow::onReply);
}

void StateWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void StateWindow::setButtonsEnabled(bool on)
{
    for (QPushButton *b : m_buttons)
        b->setEnabled(on);
}

void StateWindow::onReply(const Reply &reply)
{
    const StateItem *item = stateItemFor(reply);
    if (!item) {
        m_status->setText(reply.ok ? "Invalid Func.." : qs("No Good : Code " + reply.error));
    } else {
        StateAnswer a = stateAnswer(*item, reply);
        if (a.field)
            m_fields.value(item->name)->setText(qs(*a.field));
        m_status->setText(qs(a.status));
    }
    setButtonsEnabled(true);
}

} // namespace deskmimic
