#include "waitingdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int kFrames = 12;
constexpr int kArt = 64;   // the animation's square
} // namespace

WaitingDialog::WaitingDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName("dlgWaiting");
    setWindowTitle("Waiting");
    auto *text = new QLabel("Put your fingertip on the reader...", this);
    text->setObjectName("lblPrompt");
    auto *ok = new QPushButton("OK", this);
    ok->setObjectName("btnOk");
    ok->setDefault(true);
    auto *cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("btnCancel");
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addSpacing(kArt + 16);
    top->addWidget(text, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);
    setMinimumHeight(kArt + 70);

    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_frame = (m_frame + 1) % kFrames;
        update(QRect(8, 8, kArt, kArt));
    });
    m_timer.start(120);
}

void WaitingDialog::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect art(8, 8, kArt, kArt);
    // The sensor window.
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.setBrush(QColor(40, 70, 110));
    p.drawRoundedRect(art.x() + 8, art.bottom() - 14, kArt - 16, 10, 3, 3);
    // The fingertip comes down, rests, and lifts again.
    const int half = kFrames / 2;
    const int step = m_frame < half ? m_frame : kFrames - 1 - m_frame;
    const int y = art.y() + step * 5;
    p.setBrush(QColor(230, 190, 160));
    p.setPen(QPen(QColor(150, 110, 90), 1.5));
    p.drawRoundedRect(art.x() + 20, y, 24, 34, 11, 11);
    p.setPen(QPen(QColor(170, 130, 110), 1));
    for (int i = 0; i < 3; ++i)
        p.drawArc(art.x() + 24 + i * 2, y + 16 + i * 3, 16 - i * 4, 12 - i * 2, 0, 180 * 16);
}
