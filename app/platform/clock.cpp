#include "platform/clock.h"

#include <qcoro/qcorosignal.h>

#include <limits>

namespace korvala {

FixedClock::~FixedClock() {
    for (ClockTimer* timer : std::as_const(m_timers))
        timer->detachFromClock();
}

void FixedClock::addTimer(ClockTimer* timer) const {
    if (!m_timers.contains(timer))
        m_timers.append(timer);
}

void FixedClock::removeTimer(ClockTimer* timer) const {
    m_timers.removeOne(timer);
}

void FixedClock::set(const QDateTime& at) {
    const qint64 target = at.toMSecsSinceEpoch();
    // Timers may start, stop or delete one another while firing, so the
    // earliest due timer is looked up afresh each time.
    for (;;) {
        ClockTimer* next = nullptr;
        for (ClockTimer* timer : std::as_const(m_timers)) {
            if (timer->m_active && timer->m_dueMs <= target && (!next || timer->m_dueMs < next->m_dueMs))
                next = timer;
        }
        if (!next)
            break;
        if (next->m_dueMs > m_at.toMSecsSinceEpoch())
            m_at = m_at.addMSecs(next->m_dueMs - m_at.toMSecsSinceEpoch());
        next->fire();
    }
    m_at = at;
}

ClockTimer::ClockTimer(const Clock& clock, QObject* parent) : QObject(parent), m_clock(&clock) {
    m_qtimer.setSingleShot(true);
    connect(&m_qtimer, &QTimer::timeout, this, &ClockTimer::fire);
}

ClockTimer::~ClockTimer() {
    // Only a clock that runs timers knows this one; the system clock may be
    // gone already when a screen's deferred deletion comes after its context.
    if (m_clock && m_registered)
        m_clock->removeTimer(this);
}

void ClockTimer::start() {
    if (m_clock)
        arm(m_clock->nowMs() + m_interval);
}

void ClockTimer::start(qint64 ms) {
    setInterval(ms);
    start();
}

void ClockTimer::startAt(const QDateTime& due) {
    m_singleShot = true;
    if (m_clock)
        arm(std::max(due.toMSecsSinceEpoch(), m_clock->nowMs()));
}

void ClockTimer::detachFromClock() {
    stop();
    m_clock = nullptr;
}

void ClockTimer::stop() {
    m_active = false;
    m_qtimer.stop();
}

void ClockTimer::arm(qint64 dueMs) {
    if (!m_clock)
        return;
    m_dueMs = dueMs;
    m_active = true;
    if (m_clock->runsTimers()) {
        m_clock->addTimer(this);
        m_registered = true;
        return;
    }
    const qint64 wait = std::clamp<qint64>(dueMs - m_clock->nowMs(), 0, std::numeric_limits<int>::max());
    m_qtimer.start(int(wait));
}

void ClockTimer::fire() {
    if (!m_active)
        return;
    if (m_singleShot) {
        m_active = false;
    } else {
        // A repeating timer keeps its rhythm; an interval of 0 still moves on.
        arm(m_dueMs + std::max<qint64>(m_interval, 1));
    }
    emit timeout();
}

QCoro::Task<> sleepOnClock(const Clock& clock, qint64 ms, QObject* owner) {
    // On the heap and deleted later: the coroutine resumes inside the
    // timer's own signal.
    auto* timer = new ClockTimer(clock);
    timer->setSingleShot(true);
    const QMetaObject::Connection gone = QObject::connect(owner, &QObject::destroyed, timer, [timer] {
        timer->stop();
        QTimer::singleShot(0, timer, [timer] { emit timer->timeout(); });
    });
    timer->start(ms);
    co_await qCoro(timer, &ClockTimer::timeout);
    QObject::disconnect(gone);
    timer->deleteLater();
}

} // namespace korvala
