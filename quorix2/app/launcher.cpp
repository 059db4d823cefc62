#include "launcher.h"

#include "quorix2/winargs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cerrno>
#include <csignal>

namespace {

constexpr int kWatchInterval = 200;   // ms between looks at a followed program

// Whether a process is still running. A detached program is not our child,
// so its end is seen from outside; an exited one not yet reaped counts as
// ended.
bool running(qint64 pid)
{
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    QByteArray line = stat.readAll();
    int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

} // namespace

ProcessLauncher::ProcessLauncher(QString programFolder, QObject *parent)
    : QObject(parent)
    , m_folder(std::move(programFolder))
{
}

ProcessLauncher::~ProcessLauncher()
{
    // Programs still running keep their output to the end; nobody reads it.
    for (const QString &f : m_outputFiles)
        QFile::remove(f);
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
    return launch(commandLine, {});
}

int ProcessLauncher::startFollowed(const std::string &commandLine, Ended ended)
{
    QString output = QDir(QDir::tempPath())
                         .filePath(QString("quorix2-%1-%2.out").arg(QCoreApplication::applicationPid()).arg(++m_followed));
    int result = launch(commandLine, output);
    if (result <= 31) {
        QFile::remove(output);
        return result;
    }
    m_outputFiles << output;
    qint64 pid = m_lastPid;
    auto *watch = new QTimer(this);
    watch->setInterval(kWatchInterval);
    connect(watch, &QTimer::timeout, this, [this, watch, pid, output, ended = std::move(ended)] {
        if (running(pid))
            return;
        watch->stop();
        watch->deleteLater();
        QFile f(output);
        std::string text;
        if (f.open(QIODevice::ReadOnly))
            text = f.readAll().toStdString();
        f.close();
        QFile::remove(output);
        m_outputFiles.removeAll(output);
        // The status of a program that is not our child cannot be known;
        // its outcome line tells.
        ended(std::nullopt, text);
    });
    watch->start();
    return result;
}

int ProcessLauncher::launch(const std::string &commandLine, const QString &outputFile)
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
    QProcess process;
    process.setProgram(*path);
    process.setArguments(args);
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    if (!process.startDetached(&pid))
        return 11;
    m_lastPid = pid;
    return 33;
}
