// Sends a device's replies in order, each after its delay and at the pace of
// a serial line (ten bit times a byte) when a speed is set.
#pragma once

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace simshell {

class PacedWriter : public QObject {
public:
    using Write = std::function<void(const QByteArray &)>;
    // `drop` is called where an emission asks for the link to go down.
    PacedWriter(Write write, int paceBaud, QObject *parent, std::function<void()> drop = {});

    // 0: as fast as the transport takes them.
    void setPace(int baud) { m_paceBaud = baud; }
    int pace() const { return m_paceBaud; }

    // Emissions of a device core: anything with `delay` (microseconds after
    // what caused it), `bytes` (a std::string) and `drop`.
    template <class Emission>
    void push(const std::vector<Emission> &emissions)
    {
        for (const auto &e : emissions)
            m_queue.push_back({e.delay, QByteArray(e.bytes.data(), static_cast<qsizetype>(e.bytes.size())), e.drop});
        start();
    }
    void send(const QByteArray &bytes, std::int64_t delayMicros = 0);
    // Forgets what has not gone out yet.
    void clear() { m_queue.clear(); }
    bool idle() const { return !m_busy && m_queue.empty(); }

private:
    struct Item {
        std::int64_t delay;
        QByteArray bytes;
        bool drop;
    };
    void start();
    void next();

    Write m_write;
    std::function<void()> m_drop;
    int m_paceBaud;
    std::deque<Item> m_queue;
    bool m_busy = false;
};

} // namespace simshell
