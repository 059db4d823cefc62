#include "timedialog.h"

#include "controller.h"

#include "corvex/operations/clock.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace corvex;

namespace {

CivilTime pcTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().year(), now.date().month(), now.date().day(),
            now.time().hour(), now.time().minute(), now.time().second()};
}

QString q(const std::string &s) { return QString::fromStdString(s); }

} // namespace

TimeDialog::TimeDialog(QWidget *parent, Controller &controller) : QDialog(parent), m_controller(controller)
{
    setObjectName("CSetTimeDlg");
    setWindowTitle("Vexa01 Date &Time Setting ...");
    auto *grid = new QGridLayout(this);
    grid->addWidget(new QLabel("The date && time set on the Vexa01 is", this), 0, 0, 1, 4);
    m_module = new QLabel("2000-01-01 00:00:00", this);
    m_module->setObjectName("lblModuleTime");
    grid->addWidget(m_module, 0, 4, 1, 4);
    grid->addWidget(new QLabel("The date && time set on your system (PC) is", this), 1, 0, 1, 4);
    m_pc = new QLabel("2000-01-01 00:00:00", this);
    m_pc->setObjectName("lblPcTime");
    grid->addWidget(m_pc, 1, 4, 1, 4);
    m_typeIn = new QCheckBox("I'll type in the date && time.", this);
    m_typeIn->setObjectName("chkTypeIn");
    grid->addWidget(m_typeIn, 2, 0, 1, 8);
    const char *names[6] = {"edtYear", "edtMonth", "edtDay", "edtHour", "edtMin", "edtSec"};
    const char *labels[6] = {"Year", "Month", "Day", "Hour", "Min", "Sec"};
    for (int i = 0; i < 6; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setObjectName(names[i]);
        m_fields[i]->setMaxLength(i == 0 ? 4 : 2);
        m_fields[i]->setMaximumWidth(i == 0 ? 60 : 40);
        m_fields[i]->setEnabled(false);
        grid->addWidget(new QLabel(labels[i], this), 3, i);
        grid->addWidget(m_fields[i], 4, i);
    }
    auto *get = new QPushButton("Get Time", this);
    get->setObjectName("btnGetTime");
    auto *set = new QPushButton("Set Time", this);
    set->setObjectName("btnSetTime");
    auto *close = new QPushButton("Close", this);
    close->setObjectName("btnClose");
    grid->addWidget(get, 5, 0, 1, 2);
    grid->addWidget(set, 5, 2, 1, 2);
    grid->addWidget(close, 5, 4, 1, 2);
    connect(get, &QPushButton::clicked, this, &TimeDialog::getTime);
    connect(set, &QPushButton::clicked, this, &TimeDialog::setTime);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_typeIn, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            fillFields();
        for (QLineEdit *e : m_fields)
            e->setEnabled(on);
    });
    connect(&m_controller, &Controller::changed, this,
            [this] { m_module->setText(q(m_controller.session().family<ClockFamily>()->moduleTime())); });

    m_tick = new QTimer(this);
    m_tick->setInterval(500);
    connect(m_tick, &QTimer::timeout, this, &TimeDialog::showPcTime);
    m_tick->start();
    showPcTime();
    fillFields();
    getTime();
}

void TimeDialog::showPcTime() { m_pc->setText(q(formatTime(pcTime()))); }

void TimeDialog::fillFields()
{
    const CivilTime t = pcTime();
    const int values[6] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    for (int i = 0; i < 6; ++i)
        m_fields[i]->setText(QString::number(values[i]));
}

void TimeDialog::getTime()
{
    m_controller.session().act<ClockFamily>(m_controller.now(), [](ClockFamily &k, Context &c) { k.getTime(c); });
    m_controller.afterEvent();
}

void TimeDialog::setTime()
{
    CivilTime t = pcTime();
    std::string error;
    if (m_typeIn->isChecked()) {
        auto text = [this](int i) { return m_fields[i]->text().trimmed().toStdString(); };
        const TypedTimeCheck check = checkTypedTime({text(0), text(1), text(2), text(3), text(4), text(5)});
        if (!check.time)
            error = check.error;
        else
            t = *check.time;
    }
    m_controller.session().act<ClockFamily>(m_controller.now(), [&](ClockFamily &k, Context &c) {
        if (!error.empty())
            c.message(MessageKind::Failure, error);
        else
            k.setTime(c, t);
    });
    m_controller.afterEvent();
}
