// Starts a command line without waiting for the program, the way Windows
// does: the line is split by the Windows rules, and a program named without
// a folder is looked for in the program's folder ("vantacomm.exe" is the
// program "vantacomm" there).
#pragma once

#include "quorix2/dispatch.h"

#include <QObject>
#include <QString>

#include <optional>

// A followed program is started the same way, detached, so that ending the
// front end never ends a collection half-way; its standard output goes to a
// file of its own, read once the program is seen to have ended.
class ProcessLauncher final : public QObject, public quorix2::Launcher {
    Q_OBJECT
public:
    explicit ProcessLauncher(QString programFolder, QObject *parent = nullptr);
    ~ProcessLauncher() override;
    // 33 when the program started; 2 when it is not found, 3 when its folder
    // is not found, 11 when it cannot run.
    int start(const std::string &commandLine) override;
    int startFollowed(const std::string &commandLine, Ended ended) override;

    qint64 lastProcessId() const { return m_lastPid; }
    // The program file a name stands for, when there is one.
    std::optional<QString> locate(const std::string &name) const;

private:
    int launch(const std::string &commandLine, const QString &outputFile);

    QString m_folder;
    qint64 m_lastPid = 0;
    int m_followed = 0;
    QStringList m_outputFiles;   // of runs still followed, removed at the end
};
