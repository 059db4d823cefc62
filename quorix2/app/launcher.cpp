#include "launcher.h"

#include "quorix2/winargs.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

ProcessLauncher::ProcessLauncher(QString programFolder)
    : m_folder(std::move(programFolder))
{
}

std::optional<QString> ProcessLauncher::locate(const std::string &name) const
{
    QString n = QString::fromStdString(name);
    if (n.isEmpty())
        return std::nullopt;
    QString path = n.contains('/') || n.contains('\\') ? n : QDir(m_folder).filePath(n);
    QStringList candidates{path};
    if (path.endsWith(".exe", Qt::CaseInsensitive))
        candidates << path.chopped(4);
    for (const QString &c : candidates)
        if (QFileInfo(c).isFile())
            return c;
    return std::nullopt;
}

int ProcessLauncher::start(const std::string &commandLine)
{
    auto split = quorix2::splitCommandLine(commandLine, [this](const std::string &n) { return locate(n).has_value(); });
    auto path = locate(split.program);
    if (!path) {
        QString n = QString::fromStdString(split.program);
        bool hasFolder = n.contains('/') || n.contains('\\');
        return hasFolder && !QFileInfo(QFileInfo(n).path()).isDir() ? 3 : 2;
    }
    if (!QFileInfo(*path).isExecutable())
        return 11;
    QStringList args;
    for (const auto &a : split.arguments)
        args << QString::fromStdString(a);
    qint64 pid = 0;
    if (!QProcess::startDetached(*path, args, QString(), &pid))
        return 11;
    m_lastPid = pid;
    return 33;
}
