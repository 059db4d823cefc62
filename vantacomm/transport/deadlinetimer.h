// The one timer a protocol core asks for: a monotonic clock in microseconds
// since start() to stamp the core's events with, and a single-shot timer for
// the core's earliest deadline on that clock. Arming it again for the
// deadline it already waits for leaves it running, so the many events that
// do not move the deadline cost no timer restart.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

class DeadlineTimer final : public QObject {
public:
    using Micros = std::int64_t;

    explicit DeadlineTimer(QObject *parent = nullptr);

    // Called when the armed deadline has come; the timer is idle by then.
    std::function<void()> onExpired;

    // Starts (or restarts) the clock at zero.
    void start();
    Micros now() const;
    // Waits for `deadline` (a time on this clock, rounded up to the next
    // millisecond; one already past fires from the event loop at once);
    // nothing to wait for stops the timer.
    void arm(std::optional<Micros> deadline);
    void stop();
    bool isActive() const { return m_timer.isActive(); }

private:
    QElapsedTimer m_clock;
    QTimer m_timer;
    std::optional<Micros> m_armedFor;   // the deadline m_timer waits for
};
