// Test doubles of the shell: dialogs answered from queues, and a launcher
// that records the command lines instead of starting programs.
#pragma once

#include "dialogs.h"

#include <QApplication>
#include <QMenuBar>
#include <QMainWindow>
#include <QTimer>
#include <QtTest>

#include <deque>
#include <functional>

class FakeDialogs final : public Dialogs {
public:
    struct Shown {
        quorix2::Icon icon;
        QString text;
        bool question;
    };
    void message(QWidget *, quorix2::Icon icon, const QString &text) override { shown.push_back({icon, text, false}); }
    bool ask(QWidget *, quorix2::Icon icon, const QString &text) override
    {
        shown.push_back({icon, text, true});
        if (answers.empty())
            return true;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QString openFile(QWidget *, const FileRequest &r) override { return take(r, false); }
    QString saveFile(QWidget *, const FileRequest &r) override { return take(r, true); }
    QString chooseFolder(QWidget *, const QString &title, const QString &start) override
    {
        requests.push_back({title, start, {}, {}});
        return next();
    }

    QString take(const FileRequest &r, bool save)
    {
        requests.push_back(r);
        saves.push_back(save);
        return next();
    }
    QString next()
    {
        if (paths.empty())
            return {};
        QString p = paths.front();
        paths.pop_front();
        return p;
    }

    std::vector<Shown> shown;
    std::deque<bool> answers;
    std::deque<QString> paths;
    std::vector<FileRequest> requests;
    std::vector<bool> saves;
};

class RecordingLauncher final : public quorix2::Launcher {
public:
    int start(const std::string &line) override
    {
        lines << QString::fromStdString(line);
        return 33;
    }
    // A followed run ends when the test says so, through endRun().
    int startFollowed(const std::string &line, Ended ended) override
    {
        endings.push_back(std::move(ended));
        return start(line);
    }
    void endRun(int index, int status, const std::string &output) { endings.at(static_cast<std::size_t>(index))(status, output); }
    // Every followed run still going ends well.
    void endAll()
    {
        for (std::size_t i = ended; i < endings.size(); ++i)
            endings[i](0, "OK: \n");
        ended = endings.size();
    }
    std::size_t ended = 0;
    QStringList lines;
    std::vector<Ended> endings;
};

// The action at the end of a path of menu captions ("&Coletar dados",
// "&Disponíveis...").
inline QAction *menuItem(QMainWindow &w, const QStringList &path)
{
    QList<QAction *> actions = w.menuBar()->actions();
    QAction *found = nullptr;
    for (const QString &caption : path) {
        found = nullptr;
        for (QAction *a : actions)
            if (a->text() == caption) {
                found = a;
                break;
            }
        if (!found)
            return nullptr;
        if (found->menu())
            actions = found->menu()->actions();
    }
    return found;
}

// Runs `act` on the next modal window to open, once it is up; the window is
// closed afterwards if `act` left it open (a failed check returns early).
inline void whenModal(std::function<void(QWidget *)> act)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
            if (w->isVisible())
                w->close();
        }
    });
    timer->start();
}
