#include "progresswindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>

namespace {

QLabel *picture(const QString &name, QStyle::StandardPixmap which, QWidget *parent)
{
    auto *l = new QLabel;
    l->setObjectName(name);
    l->setPixmap(parent->style()->standardIcon(which).pixmap(32, 32));
    l->hide();
    return l;
}

QLabel *label(const QString &name)
{
    auto *l = new QLabel;
    l->setObjectName(name);
    l->setWordWrap(true);
    return l;
}

} // namespace

ProgressWindow::ProgressWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmAguarde");
    setWindowTitle("Aguarde...");
    setModal(false);
    auto *grid = new QGridLayout(this);
    m_bar = new QProgressBar;
    m_bar->setObjectName("pgbAguarde");
    m_bar->setTextVisible(false);
    grid->addWidget(m_bar, 0, 0, 1, 2);
    m_successPicture = picture("imgSucesso", QStyle::SP_DialogApplyButton, this);
    m_successText = label("lblSucesso");
    m_errorPicture = picture("imgErro", QStyle::SP_MessageBoxCritical, this);
    m_errorText = label("lblErro");
    grid->addWidget(m_successPicture, 1, 0);
    grid->addWidget(m_successText, 1, 1);
    grid->addWidget(m_errorPicture, 2, 0);
    grid->addWidget(m_errorText, 2, 1);
    m_close = new QPushButton("Fechar");
    m_close->setObjectName("btnFecharAguarde");
    m_close->hide();
    grid->addWidget(m_close, 3, 0, 1, 2, Qt::AlignCenter);
    grid->setColumnStretch(1, 1);
    connect(m_close, &QPushButton::clicked, this, [this] {
        if (onClose)
            onClose();
    });
    setFixedSize(360, 150);
}

void ProgressWindow::show(const vantaconfig2::Progress &p)
{
    using Outcome = vantaconfig2::Progress::Outcome;
    if (!p.shown) {
        m_successText->clear();
        m_errorText->clear();
        m_successPicture->hide();
        m_errorPicture->hide();
        m_bar->setValue(0);
        m_close->hide();
        hide();
        return;
    }
    m_bar->setMaximum(p.maximum);
    m_bar->setValue(p.value);
    m_successText->setText(QString::fromStdString(p.successText));
    m_errorText->setText(QString::fromStdString(p.errorText));
    m_successPicture->setVisible(p.outcome == Outcome::Success);
    m_errorPicture->setVisible(p.outcome == Outcome::Error);
    m_close->setVisible(p.closeShown);
    m_close->setEnabled(p.closeShown);
    if (!isVisible())
        QDialog::show();
    if (p.closeShown)
        m_close->setFocus();
}
