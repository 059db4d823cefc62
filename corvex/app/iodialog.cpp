#include "iodialog.h"

#include "controller.h"

#include "corvex/operations/clock.h"

#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>

using namespace corvex;

IoDialog::IoDialog(QWidget *parent, Controller &controller) : QDialog(parent), m_controller(controller)
{
    setObjectName("CIoControlDlg");
    setWindowTitle("I/O Control ...");
    struct Line {
        const char *option, *caption, *on, *onCaption, *off, *offCaption;
        std::uint32_t what;
    };
    const Line lines[3] = {
        {"optSensorLed", "Sensor LED", "btnLedOn", "ON", "btnLedOff", "OFF", 1},
        {"optRelay0", "Relay Channel 0", "btnRelay0High", "HIGH", "btnRelay0Low", "LOW", 64},
        {"optRelay1", "Relay Channel 1", "btnRelay1High", "HIGH", "btnRelay1Low", "LOW", 65},
    };
    auto *grid = new QGridLayout(this);
    for (int i = 0; i < 3; ++i) {
        const Line &l = lines[i];
        m_lines[i] = new QRadioButton(l.caption, this);
        m_lines[i]->setObjectName(l.option);
        grid->addWidget(m_lines[i], i, 0);
        connect(m_lines[i], &QRadioButton::toggled, this, &IoDialog::choose);
        for (int b = 0; b < 2; ++b) {
            auto *button = new QPushButton(b == 0 ? l.onCaption : l.offCaption, this);
            button->setObjectName(b == 0 ? l.on : l.off);
            m_buttons[i][b] = button;
            grid->addWidget(button, i, 1 + b);
            const std::uint32_t what = l.what;
            const bool on = b == 0;
            connect(button, &QPushButton::clicked, this, [this, what, on] {
                m_controller.session().act<ClockFamily>(m_controller.now(),
                                                        [&](ClockFamily &k, Context &c) { k.io(c, what, on); });
                m_controller.afterEvent();
            });
        }
    }
    auto *close = new QPushButton("CLOSE", this);
    close->setObjectName("btnClose");
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    grid->addWidget(close, 3, 0, 1, 3);
    m_lines[0]->setChecked(true);
    choose();
}

void IoDialog::choose()
{
    for (int i = 0; i < 3; ++i)
        for (QPushButton *b : m_buttons[i])
            b->setEnabled(m_lines[i]->isChecked());
}
