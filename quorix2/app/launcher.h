// Starts a command line without waiting for the program, the way Windows
// does: the line is split by the Windows rules, and a program named without
// a folder is looked for in the program's folder ("vantacomm.exe" is the
// program "vantacomm" there).
#pragma once

#include "quorix2/dispatch.h"

#include <QString>

#include <optional>

class ProcessLauncher final : public quorix2::Launcher {
public:
    explicit ProcessLauncher(QString programFolder);
    // 33 when the program started; 2 when it is not found, 3 when its folder
    // is not found, 11 when it cannot run.
    int start(const std::string &commandLine) override;

    qint64 lastProcessId() const { return m_lastPid; }
    // The program file a name stands for, when there is one.
    std::optional<QString> locate(const std::string &name) const;

private:
    QString m_folder;
    qint64 m_lastPid = 0;
};
