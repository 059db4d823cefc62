// Dialogs answered by a test: files to open and save, Yes/No answers, and
// a record of what was asked. The panel's own questions are never answered.
#pragma once

#include "dialogs.h"

#include <QList>
#include <QStringList>

namespace {

// The panel's questions, cancelled: tests of other windows never meet them.
class PanelQuestionsCancelled : public Dialogs {
public:
    std::optional<int> choose(QWidget *, const QString &, const QString &, const QStringList &, int,
                              const std::vector<bool> &) override
    {
        return std::nullopt;
    }
    std::optional<QString> text(QWidget *, const QString &, const QString &, bool, int) override { return std::nullopt; }
    std::optional<std::pair<QString, QString>> idAndPassword(QWidget *, const QString &, const QString &, int,
                                                             int) override
    {
        return std::nullopt;
    }
    bool confirm(QWidget *, const QString &, bool) override { return false; }
    std::optional<corvex::EnrolRequest> enrol(QWidget *, corvex::Line) override { return std::nullopt; }
    std::optional<DevicePasswordAnswer> devicePassword(QWidget *) override { return std::nullopt; }
    QString openTemplate(QWidget *) override { return {}; }
    QString saveTemplate(QWidget *) override { return {}; }
};

class FakeDialogs final : public PanelQuestionsCancelled {
public:
    QString file;     // what the open dialog returns
    QString saveAs;   // what the save dialog returns
    bool quit = false;   // the answer to every Yes/No question (Yes: true)
    QStringList asked;
    QList<FileRequest> requests;

    bool ask(QWidget *, QMessageBox::Icon, const QString &text) override
    {
        asked << text;
        return quit;
    }
    QString openFile(QWidget *, const FileRequest &request) override
    {
        requests << request;
        return file;
    }
    QStringList openFiles(QWidget *, const FileRequest &request) override
    {
        requests << request;
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    QString saveFile(QWidget *, const FileRequest &request) override
    {
        requests << request;
        return saveAs;
    }
};

} // namespace
