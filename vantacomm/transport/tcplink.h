// The TCP client of a run: a non-blocking socket watched by the event loop,
// one read and one write per exchanged line and nothing in between (a
// collection is one request per record, so every system call counts).
// Connection failures, a peer that closes and write errors all arrive as one
// failure, once, from the event loop.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <string_view>

class QSocketNotifier;

class TcpLink final : public QObject {
public:
    explicit TcpLink(QObject *parent = nullptr);
    ~TcpLink() override;

    std::function<void()> onConnected;
    std::function<void(std::string_view)> onBytes;
    std::function<void()> onFailed;

    // address: dotted IPv4.
    void connectTo(const std::string &address, int port);
    bool isOpen() const { return m_fd >= 0 && m_connected; }
    // Written at once; what the socket does not take now goes when it can.
    void send(std::string_view bytes);
    void close();

private:
    void readable();
    void writable();
    void fail();

    int m_fd = -1;
    bool m_connected = false;
    bool m_failed = false;
    QSocketNotifier *m_read = nullptr;
    QSocketNotifier *m_write = nullptr;
    std::string m_pending;
};
