#include "platform/clock.h"

#include <algorithm>

namespace korvala {

ClockTimer::ClockTimer(const Clock* clock, QObject* parent)
    : QObject(parent), m_clock(clock), m_driven(clock->drivesTimers()) {
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_singleShot)
            m_active = false;
        emit timeout();
    });
}

ClockTimer::~ClockTimer() {
    if (m_active && m_driven)
        m_clock->disarm(this);
}

void ClockTimer::start(int ms) {
    m_interval = ms;
    start();
}

void ClockTimer::start() {
    m_active = true;
    m_dueMs = m_clock->nowMs() + m_interval;
    if (m_driven) {
        m_clock->arm(this);
    } else {
        m_timer.setSingleShot(m_singleShot);
        m_timer.start(m_interval);
    }
}

void ClockTimer::stop() {
    if (!m_active)
        return;
    m_active = false;
    if (m_driven)
        m_clock->disarm(this);
    else
        m_timer.stop();
}

void ClockTimer::fire() {
    if (m_singleShot) {
        m_active = false;
        m_clock->disarm(this);
    } else {
        m_dueMs += std::max(m_interval, 1);
    }
    emit timeout();
}

void FixedClock::arm(ClockTimer* timer) const {
    if (!m_timers.contains(timer))
        m_timers.append(timer);
}

void FixedClock::disarm(ClockTimer* timer) const {
    m_timers.removeAll(timer);
}

void FixedClock::advanceMs(qint64 ms) {
    const qint64 target = nowMs() + ms;
    for (;;) {
        // The earliest timer due by the target; ties in the order they were armed.
        ClockTimer* next = nullptr;
        for (ClockTimer* timer : std::as_const(m_timers)) {
            if (timer->dueMs() <= target && (!next || timer->dueMs() < next->dueMs()))
                next = timer;
        }
        if (!next)
            break;
        if (next->dueMs() > nowMs())
            m_at = m_at.addMSecs(next->dueMs() - nowMs());
        next->fire();
    }
    m_at = m_at.addMSecs(target - nowMs());
}

} // namespace korvala
