#include "formbuilder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTimeEdit>

namespace form {

QComboBox *combo(const QString &name, const QStringList &items, int index)
{
    auto *c = new QComboBox;
    c->setObjectName(name);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
}

QSpinBox *spin(const QString &name, int min, int max, int value)
{
    auto *s = new QSpinBox;
    s->setObjectName(name);
    s->setRange(min, max);
    s->setValue(value);
    return s;
}

QCheckBox *check(const QString &name, const QString &caption, bool checked)
{
    auto *c = new QCheckBox(caption);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
}

QLineEdit *edit(const QString &name, const QString &text, int maxLength)
{
    auto *e = new QLineEdit(text);
    e->setObjectName(name);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    return e;
}

QLineEdit *numberEdit(const QString &name, const QString &text, int maxLength)
{
    auto *e = edit(name, text);
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString("\\d{0,%1}").arg(maxLength)), e));
    return e;
}

QLineEdit *ipEdit(const QString &name, const QString &text)
{
    auto *e = edit(name);
    e->setInputMask("000.000.000.000; ");
    e->setText(text);
    e->setMaximumWidth(e->fontMetrics().horizontalAdvance("000.000.000.000") + 24);
    return e;
}

QTimeEdit *timeEdit(const QString &name, const QString &hhmm)
{
    auto *t = new QTimeEdit(QTime::fromString(hhmm, "HH:mm"));
    t->setObjectName(name);
    t->setDisplayFormat("HH:mm");
    return t;
}

QDateEdit *dayMonthEdit(const QString &name, const QString &ddmm)
{
    auto *d = new QDateEdit(QDate::fromString(ddmm + "/2000", "dd/MM/yyyy"));
    d->setObjectName(name);
    d->setDisplayFormat("dd/MM");
    return d;
}

QPushButton *button(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption);
    b->setObjectName(name);
    return b;
}

QWidget *page(const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    return w;
}

QGroupBox *group(const QString &name, const QString &title)
{
    auto *g = new QGroupBox(title);
    g->setObjectName(name);
    return g;
}

QLabel *row(QGridLayout *grid, int row, const QString &caption, QWidget *control, int col)
{
    auto *l = new QLabel(caption);
    l->setBuddy(control);
    grid->addWidget(l, row, col);
    grid->addWidget(control, row, col + 1);
    return l;
}

QStringList digits(int n)
{
    QStringList items{QString("1 a %1").arg(n)};
    for (int k = 1; k <= n; ++k)
        items << QString::number(k);
    return items;
}

QGroupBox *outputs(const QString &name, const QString &suffix)
{
    auto *g = group(name, QString::fromUtf8(" Saídas Acionadas "));
    auto *grid = new QGridLayout(g);
    const QStringList rows = {"Fluxo Entrada", QString::fromUtf8("Fluxo Saída"), "Fluxo Irrelevante"};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(new QLabel(QString::fromUtf8("Saída %1").arg(c + 1)), 0, c + 1);
    for (int r = 0; r < 3; ++r) {
        grid->addWidget(new QLabel(rows[r]), r + 1, 0);
        for (int c = 0; c < 4; ++c) {
            auto *b = check(QString("chkSaida%1_%2%3").arg(suffix).arg(r + 1).arg(c + 1), QString());
            grid->addWidget(b, r + 1, c + 1, Qt::AlignCenter);
        }
    }
    return g;
}

} // namespace form
