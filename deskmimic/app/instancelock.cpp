#include "instancelock.h"

#include <QDir>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace deskmimic {

InstanceLock::InstanceLock(const QString &name)
{
    QString file = name.trimmed();
    file.replace(QRegularExpression("[^A-Za-z0-9.-]+"), "_");
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        m_path = QDir::temp().filePath(QString("%1-%2.lock").arg(file).arg(::getuid()));
    else
        m_path = QDir(folder).filePath(file + ".lock");
}

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);   // releases the lock; the file stays for the next start
}

InstanceLock::Result InstanceLock::acquire()
{
    if (m_fd >= 0)
        return Result::Acquired;
    const QByteArray path = QFile::encodeName(m_path);
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::CannotCreate;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::AlreadyRunning : Result::CannotCreate;
    }
    m_fd = fd;
    return Result::Acquired;
}

} // namespace deskmimic
