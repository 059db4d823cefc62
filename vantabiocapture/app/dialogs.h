// The boxes of the program go through here, so that tests answer them
// without a person.
#pragma once

#include "vantabiocapture/session.h"

#include <QString>

class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Shown modally; "\r" separates the lines of the text.
    virtual void message(QWidget *parent, vbc::Box box, const QString &text) = 0;
};

class WidgetDialogs final : public Dialogs {
public:
    void message(QWidget *parent, vbc::Box box, const QString &text) override;
};

// Caption of a box: "Vantabiocapture", or the application title for plain ones.
QString boxCaption(vbc::Box box);
