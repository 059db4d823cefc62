#include "firmwarewindow.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

FirmwareWindow::FirmwareWindow(QWidget *parent, std::function<bool()> closeRequest)
    : QDialog(parent), m_closeRequest(std::move(closeRequest))
{
    setObjectName("CUpgradeDlg");
    setWindowTitle("Upgrading...");
    setModal(false);
    m_text = new QLabel(this);
    m_text->setObjectName("lblWarning");
    m_text->setAlignment(Qt::AlignCenter);
    QFont bold = m_text->font();
    bold.setBold(true);
    m_text->setFont(bold);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName("prgUpgrade");
    m_bar->setAlignment(Qt::AlignCenter);
    m_bar->setTextVisible(true);
    m_bar->setMinimumWidth(320);
    QPalette palette = m_bar->palette();
    palette.setColor(QPalette::Highlight, QColor(0, 0, 160));
    m_bar->setPalette(palette);
    m_cancel = new QPushButton("CANCEL", this);
    m_cancel->setObjectName("btnCancel");
    connect(m_cancel, &QPushButton::clicked, this, &FirmwareWindow::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addWidget(m_bar);
    layout->addWidget(m_cancel, 0, Qt::AlignCenter);
}

void FirmwareWindow::show(const corvex::FirmwareFamily::Progress &p)
{
    m_text->setText(QString::fromLatin1(p.text.c_str()));
    m_bar->setRange(0, p.range);
    m_bar->setValue(p.position);
    // The text is the engine's "%.0f%%"; it holds none of the bar's own
    // placeholders.
    m_bar->setFormat(QString::fromLatin1(p.percent().c_str()));
    m_cancel->setEnabled(p.cancelEnabled);
    if (!isVisible())
        QDialog::show();
}

void FirmwareWindow::reject()
{
    if (m_closeRequest())
        hide();
}
