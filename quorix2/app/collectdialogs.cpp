#include "collectdialogs.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QHBoxLayout *buttons(QDialog *d)
{
    auto *row = new QHBoxLayout;
    auto *go = new QPushButton("Continuar", d);
    go->setObjectName("btbtnContinuar");
    go->setDefault(true);
    auto *close = new QPushButton("Fechar", d);
    close->setObjectName("btbtnFechar");
    QObject::connect(go, &QPushButton::clicked, d, &QDialog::accept);
    QObject::connect(close, &QPushButton::clicked, d, &QDialog::reject);
    row->addStretch();
    row->addWidget(go);
    row->addWidget(close);
    return row;
}

} // namespace

DateDialog::DateDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmColetadata");
    setWindowTitle("Data desejada");
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName("MonthCalendar1");
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_calendar);
    box->addLayout(buttons(this));
}

int DateDialog::exec()
{
    m_calendar->setSelectedDate(QDate::currentDate());
    return QDialog::exec();
}

QDate DateDialog::date() const
{
    return m_calendar->selectedDate();
}

CardDialog::CardDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName("frmColetacartao");
    setWindowTitle(QString::fromUtf8("Cartão desejado"));
    m_number = new QLineEdit(this);
    m_number->setObjectName("mskedtNumcartao");
    m_number->setInputMask("0000000000000000;_");
    auto *group = new QGroupBox(this);
    auto *row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QString::fromUtf8("Número do cartão:"), group));
    row->addWidget(m_number);
    auto *box = new QVBoxLayout(this);
    box->addWidget(group);
    box->addLayout(buttons(this));
}

QString CardDialog::number() const
{
    return m_number->text();
}
