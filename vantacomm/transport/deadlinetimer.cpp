#include "deadlinetimer.h"

DeadlineTimer::DeadlineTimer(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_armedFor.reset();
        if (onExpired)
            onExpired();
    });
}

void DeadlineTimer::start()
{
    m_clock.start();
}

DeadlineTimer::Micros DeadlineTimer::now() const
{
    return m_clock.nsecsElapsed() / 1000;
}

void DeadlineTimer::arm(std::optional<Micros> deadline)
{
    if (!deadline) {
        stop();
        return;
    }
    if (m_timer.isActive() && m_armedFor == deadline)
        return;
    m_armedFor = deadline;
    Micros wait = *deadline - now();
    m_timer.start(wait <= 0 ? 0 : static_cast<int>((wait + 999) / 1000));
}

void DeadlineTimer::stop()
{
    m_timer.stop();
    m_armedFor.reset();
}
