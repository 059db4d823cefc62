#include "controlbinding.h"

#include "radiogroup.h"

#include "suite/cp1252.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimeEdit>

namespace {

bool named(const QObject *o)
{
    const QString n = o->objectName();
    return !n.isEmpty() && !n.startsWith("qt_");
}

std::string key(const QObject *o)
{
    return o->objectName().toStdString();
}

const char *timeFormat = "HH:mm";
const char *dateFormat = "dd/MM";

} // namespace

std::string toFileText(const QString &text)
{
    return suite::cp1252::fromUtf8(text.toStdString());
}

QString fromFileText(const std::string &bytes)
{
    return QString::fromStdString(suite::cp1252::toUtf8(bytes));
}

paramedit::Controls readControls(const QWidget *root)
{
    paramedit::Controls c;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!named(w))
            continue;
        if (auto *g = qobject_cast<RadioGroup *>(w))
            c.set(key(g), g->index());
        else if (auto *b = qobject_cast<QComboBox *>(w))
            c.set(key(b), b->currentIndex());
        else if (auto *k = qobject_cast<QCheckBox *>(w))
            c.set(key(k), k->isChecked() ? 1 : 0);
        else if (auto *s = qobject_cast<QSpinBox *>(w))
            c.set(key(s), s->value());
        else if (auto *t = qobject_cast<QTimeEdit *>(w))
            c.setText(key(t), t->time().toString(timeFormat).toStdString());
        else if (auto *d = qobject_cast<QDateEdit *>(w))
            c.setText(key(d), d->date().toString(dateFormat).toStdString());
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            c.setText(key(e), toFileText(e->text()));
    }
    return c;
}

void writeControls(QWidget *root, const paramedit::Controls &c)
{
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!named(w))
            continue;
        std::string name = key(w);
        auto n = c.numbers.find(name);
        auto t = c.texts.find(name);
        if (n == c.numbers.end() && t == c.texts.end())
            continue;
        QSignalBlocker block(w);
        if (auto *g = qobject_cast<RadioGroup *>(w); g && n != c.numbers.end()) {
            g->setIndex(static_cast<int>(n->second));
        } else if (auto *b = qobject_cast<QComboBox *>(w); b && n != c.numbers.end()) {
            b->setCurrentIndex(static_cast<int>(n->second));
        } else if (auto *k = qobject_cast<QCheckBox *>(w); k && n != c.numbers.end()) {
            k->setChecked(n->second != 0);
        } else if (auto *s = qobject_cast<QSpinBox *>(w); s && n != c.numbers.end()) {
            s->setValue(static_cast<int>(n->second));
        } else if (auto *tm = qobject_cast<QTimeEdit *>(w); tm && t != c.texts.end()) {
            tm->setTime(QTime::fromString(QString::fromStdString(t->second), timeFormat));
        } else if (auto *d = qobject_cast<QDateEdit *>(w); d && t != c.texts.end()) {
            QDate date = QDate::fromString(QString::fromStdString(t->second) + "/2000", "dd/MM/yyyy");
            if (date.isValid())
                d->setDate(date);
        } else if (auto *e = qobject_cast<QLineEdit *>(w); e && t != c.texts.end()) {
            e->setText(fromFileText(t->second));
        }
    }
}

void applyEffects(QWidget *root, const paramedit::Effects &effects)
{
    QMultiHash<QWidget *, QLabel *> captions;
    for (QLabel *l : root->findChildren<QLabel *>())
        if (l->buddy())
            captions.insert(l->buddy(), l);

    for (const auto &e : effects.list()) {
        QString name = QString::fromStdString(e.control);
        QWidget *w = root->objectName() == name ? root : root->findChild<QWidget *>(name);
        if (!w)
            continue;
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            if (e.visible)
                menu->menuAction()->setVisible(*e.visible);
            if (e.enabled)
                menu->menuAction()->setEnabled(*e.enabled);
            continue;
        }
        if (e.item >= 0) {
            auto *g = qobject_cast<RadioGroup *>(w);
            w = g ? g->button(e.item) : nullptr;
            if (!w)
                continue;
        }
        QList<QWidget *> targets{w};
        for (QLabel *l : captions.values(w))
            targets << l;
        for (QWidget *t : targets) {
            if (e.visible)
                t->setVisible(*e.visible);
            if (e.enabled)
                t->setEnabled(*e.enabled);
        }
    }
}
