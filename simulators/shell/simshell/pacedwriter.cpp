#include "pacedwriter.h"

#include <QTimer>

namespace simshell {

PacedWriter::PacedWriter(Write write, int paceBaud, QObject *parent, std::function<void()> drop)
    : QObject(parent), m_write(std::move(write)), m_drop(std::move(drop)), m_paceBaud(paceBaud)
{
}

void PacedWriter::send(const QByteArray &bytes, std::int64_t delayMicros)
{
    m_queue.push_back({delayMicros, bytes, false});
    start();
}

void PacedWriter::start()
{
    if (!m_busy)
        next();
}

void PacedWriter::next()
{
    if (m_queue.empty()) {
        m_busy = false;
        return;
    }
    m_busy = true;
    Item e = std::move(m_queue.front());
    m_queue.pop_front();
    if (e.drop) {
        m_queue.clear();
        m_busy = false;
        if (m_drop)
            m_drop();
        return;
    }
    const std::int64_t lineTime =
        m_paceBaud > 0 ? static_cast<std::int64_t>(e.bytes.size()) * 10 * 1000000 / m_paceBaud : 0;
    const int wait = static_cast<int>((e.delay + lineTime) / 1000);
    auto send = [this, bytes = std::move(e.bytes)] {
        m_write(bytes);
        next();
    };
    if (wait <= 0)
        send();
    else
        QTimer::singleShot(wait, Qt::PreciseTimer, this, send);
}

} // namespace simshell
