// Boxes answered by the tests: each is recorded with its caption, and a
// test may act while one is "open".
#pragma once

#include "dialogs.h"

#include <QString>

#include <functional>
#include <vector>

struct ShownBox {
    vbc::Box box;
    QString caption;
    QString text;
};

class FakeDialogs final : public Dialogs {
public:
    void message(QWidget *, vbc::Box box, const QString &text) override
    {
        shown.push_back({box, boxCaption(box), text});
        if (onMessage)
            onMessage(text);
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &s : shown)
            out << s.text;
        return out;
    }
    std::vector<ShownBox> shown;
    std::function<void(const QString &)> onMessage;
};
