// Running the front end in a test that lets it start real programs: its
// message boxes and file dialogs answered without a person, and what a
// started program was given.
#pragma once

#include "dialogs.h"
#include "process.h"

#include <QString>
#include <QStringList>

namespace suitetest {

// Every message and question is recorded in `shown`; questions are answered
// No and file dialogs cancelled.
class QuietDialogs final : public Dialogs {
public:
    void message(QWidget *, quorix2::Icon, const QString &text) override { shown << text; }
    bool ask(QWidget *, quorix2::Icon, const QString &text) override
    {
        shown << text;
        return false;
    }
    QString openFile(QWidget *, const FileRequest &) override { return {}; }
    QString saveFile(QWidget *, const FileRequest &) override { return {}; }
    QString chooseFolder(QWidget *, const QString &, const QString &) override { return {}; }
    QStringList shown;
};

// The arguments a running process was started with; empty once it has ended.
inline QStringList arguments(qint64 pid)
{
    QStringList out;
    for (const std::string &a : commandLineOf(static_cast<long>(pid)))
        out << QString::fromLocal8Bit(a.data(), static_cast<qsizetype>(a.size()));
    return out;
}

} // namespace suitetest
