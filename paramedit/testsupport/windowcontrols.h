// Working an editor window's named controls in the window tests, as a user
// would: a missing control stops the test at once with its name.
#pragma once

#include "radiogroup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QWidget>

namespace controls {

template <typename T>
T *child(QWidget &w, const char *name)
{
    T *c = w.findChild<T *>(name);
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Clicks choice `index` of a radio group.
inline void pick(QWidget &w, const char *group, int index)
{
    child<RadioGroup>(w, group)->button(index)->click();
}

inline void choose(QWidget &w, const char *combo, int index)
{
    child<QComboBox>(w, combo)->setCurrentIndex(index);
}

// Empties the field and types `text` into it key by key.
inline void type(QWidget &w, const char *edit, const QString &text)
{
    auto *e = child<QLineEdit>(w, edit);
    e->selectAll();
    QTest::keyClick(e, Qt::Key_Delete);
    e->setCursorPosition(0);
    QTest::keyClicks(e, text);
}

} // namespace controls
