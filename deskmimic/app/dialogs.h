// Message boxes and the open-file dialog go through here, so that tests
// answer them without a person.
#pragma once

#include <QString>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(QWidget *parent, const QString &caption, const QString &text) = 0;
    // filter: "Description (*.EXT)|*.EXT||"; the chosen path, or "" when cancelled.
    virtual QString openFile(QWidget *parent, const QString &filter) = 0;
};

class WidgetDialogs final : public Dialogs {
public:
    void message(QWidget *parent, const QString &caption, const QString &text) override;
    QString openFile(QWidget *parent, const QString &filter) override;
};

// "Desc (*.x)|*.x|Desc 2 (*.y)|*.y||" as a file dialog's name filter.
QString qtFilter(const QString &filter);
