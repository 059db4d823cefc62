#include "ptyport.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace simshell {

namespace {

// The kernel's own terminal settings, which carry any speed as a number
// (14400, 250000 ...), not only the named ones; its header cannot be
// included next to <termios.h>.
struct KernelTermios {
    tcflag_t c_iflag, c_oflag, c_cflag, c_lflag;
    cc_t c_line;
    cc_t c_cc[19];
    speed_t c_ispeed, c_ospeed;
};
const unsigned long kGetKernelTermios = _IOR('T', 0x2A, KernelTermios);

} // namespace

PtyPort::PtyPort(QObject *parent) : QObject(parent) {}

PtyPort::~PtyPort()
{
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
}

bool PtyPort::open(const QString &linkPath, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal: %1").arg(std::strerror(errno)));
    m_path = QString::fromLocal8Bit(ptsname(m_master));
    m_slave = ::open(ptsname(m_master), O_RDWR | O_NOCTTY);
    termios t{};
    if (m_slave >= 0 && tcgetattr(m_slave, &t) == 0) {
        cfmakeraw(&t);
        tcsetattr(m_slave, TCSANOW, &t);
    }
    fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK);
    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(m_path, linkPath))
            return fail(QStringLiteral("cannot link %1").arg(linkPath));
        m_link = linkPath;
    }
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyPort::readAvailable);
    return true;
}

void PtyPort::readAvailable()
{
    char buf[4096];
    ssize_t n;
    while ((n = ::read(m_master, buf, sizeof buf)) > 0)
        emit received(QByteArray(buf, static_cast<qsizetype>(n)));
}

void PtyPort::write(const QByteArray &bytes)
{
    const char *p = bytes.constData();
    qsizetype left = bytes.size();
    // A full terminal buffer gets a moment to drain; bytes that still find
    // no room are lost, as on a line whose far end is not listening.
    int waits = 0;
    while (left > 0 && m_master >= 0) {
        ssize_t n = ::write(m_master, p, static_cast<std::size_t>(left));
        if (n > 0) {
            p += n;
            left -= n;
            waits = 0;
        } else if (n < 0 && errno == EAGAIN && waits < 200) {
            ++waits;
            usleep(1000);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

int PtyPort::baudRate() const
{
    termios t{};
    if (m_slave < 0 || tcgetattr(m_slave, &t) != 0)
        return 0;
    switch (cfgetospeed(&t)) {
    case B1200: return 1200;
    case B2400: return 2400;
    case B4800: return 4800;
    case B9600: return 9600;
    case B19200: return 19200;
    case B38400: return 38400;
    case B57600: return 57600;
    case B115200: return 115200;
    case B230400: return 230400;
    case B460800: return 460800;
    case B921600: return 921600;
    default: {
        KernelTermios k{};
        if (ioctl(m_slave, kGetKernelTermios, &k) == 0 && k.c_ospeed > 0 && k.c_ospeed <= 4000000)
            return static_cast<int>(k.c_ospeed);
        return 0;
    }
    }
}

} // namespace simshell
