// The editors' dialogs answered from queues, for the window tests.
#pragma once

#include "editordialogs.h"

#include <deque>
#include <vector>

class FakeEditorDialogs final : public EditorDialogs {
public:
    struct Shown {
        paramedit::Icon icon;
        QString text;
    };
    void message(QWidget *, paramedit::Icon icon, const QString &text) override { shown.push_back({icon, text}); }
    QString openFile(QWidget *, const FileRequest &r) override { return take(r); }
    QString saveFile(QWidget *, const FileRequest &r) override { return take(r); }
    // Questions are answered from `answers`, No when it is empty.
    bool ask(QWidget *, const QString &caption, const QString &text) override
    {
        asked.push_back({caption, text});
        if (answers.empty())
            return false;
        bool yes = answers.front();
        answers.pop_front();
        return yes;
    }

    QString take(const FileRequest &r)
    {
        requests.push_back(r);
        if (paths.empty())
            return {};
        QString p = paths.front();
        paths.pop_front();
        return p;
    }

    std::vector<Shown> shown;
    std::deque<QString> paths;
    std::vector<FileRequest> requests;
    std::vector<std::pair<QString, QString>> asked;   // caption, text
    std::deque<bool> answers;
};
