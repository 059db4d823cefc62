#include "tcplink.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

TcpLink::TcpLink(QObject *parent)
    : QObject(parent)
{
}

TcpLink::~TcpLink()
{
    close();
}

void TcpLink::connectTo(const std::string &address, int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0 || ::inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
        fail();
        return;
    }
    m_read = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    m_read->setEnabled(false);
    m_write = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
    m_write->setEnabled(false);
    connect(m_read, &QSocketNotifier::activated, this, &TcpLink::readable);
    connect(m_write, &QSocketNotifier::activated, this, &TcpLink::writable);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        fail();
        return;
    }
    // Done or under way: the socket turns writable when it is settled.
    m_write->setEnabled(true);
}

void TcpLink::writable()
{
    if (m_fd < 0)
        return;
    if (!m_connected) {
        int error = 0;
        socklen_t len = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0) {
            fail();
            return;
        }
        int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        m_connected = true;
        m_write->setEnabled(!m_pending.empty());
        m_read->setEnabled(true);
        if (onConnected)
            onConnected();
        return;
    }
    while (!m_pending.empty()) {
        ssize_t n = ::send(m_fd, m_pending.data(), m_pending.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                fail();
            return;
        }
        m_pending.erase(0, static_cast<std::size_t>(n));
    }
    m_write->setEnabled(false);
}

void TcpLink::readable()
{
    if (m_fd < 0)
        return;
    char buf[65536];
    ssize_t n = ::read(m_fd, buf, sizeof buf);
    if (n > 0) {
        if (onBytes)
            onBytes(std::string_view(buf, static_cast<std::size_t>(n)));
        return;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return;
    fail();  // closed by the collector, or broken
}

void TcpLink::send(std::string_view bytes)
{
    if (!isOpen())
        return;
    if (m_pending.empty()) {
        while (!bytes.empty()) {
            ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                fail();
                return;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
    }
    if (!bytes.empty()) {
        m_pending.append(bytes);
        m_write->setEnabled(true);
    }
}

void TcpLink::close()
{
    if (m_read)
        m_read->setEnabled(false);
    if (m_write)
        m_write->setEnabled(false);
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_connected = false;
    m_pending.clear();
}

void TcpLink::fail()
{
    close();
    if (m_failed)
        return;
    m_failed = true;
    // Always from the event loop, never from inside a call of the engine.
    QMetaObject::invokeMethod(this, [this] {
        if (onFailed)
            onFailed();
    }, Qt::QueuedConnection);
}
