#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

namespace korvala {

class ClockTimer;

// Time source of the program. Screens and services ask the context's clock,
// and time their waits with ClockTimer, so tests can fix "now" and move it on.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

protected:
    friend class ClockTimer;
    // A clock that is moved by hand runs its timers itself; the system clock
    // leaves them to Qt's event loop.
    virtual bool runsTimers() const { return false; }
    virtual void addTimer(ClockTimer*) const {}
    virtual void removeTimer(ClockTimer*) const {}
};

// A clock that stands still until moved; for tests and tools (--now). Moving
// it forward fires the timers that fall due on the way, in order, each with
// "now" at its due time.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    ~FixedClock() override;
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at);
    void advanceMs(qint64 ms) { set(m_at.addMSecs(ms)); }

protected:
    bool runsTimers() const override { return true; }
    void addTimer(ClockTimer* timer) const override;
    void removeTimer(ClockTimer* timer) const override;

private:
    QDateTime m_at;
    mutable QList<ClockTimer*> m_timers;
};

// A timer measured on a Clock: on the system clock a QTimer, on a FixedClock
// it fires when the clock is moved past its due time.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(const Clock& clock, QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(qint64 ms) { m_interval = std::max<qint64>(ms, 0); }
    qint64 interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    bool isActive() const { return m_active; }
    // When it fires next, on the clock; invalid when stopped.
    QDateTime dueTime() const { return m_active ? QDateTime::fromMSecsSinceEpoch(m_dueMs) : QDateTime(); }

    void start();
    void start(qint64 ms);
    // Fires once at a moment of the clock (at once when it has passed).
    void startAt(const QDateTime& due);
    void stop();

signals:
    void timeout();

private:
    friend class FixedClock;
    void arm(qint64 dueMs);
    void fire();
    void detachFromClock(); // the clock went first: the timer stays stopped

    const Clock* m_clock;
    QTimer m_qtimer;
    qint64 m_interval = 0;
    qint64 m_dueMs = 0;
    bool m_singleShot = false;
    bool m_active = false;
    bool m_registered = false; // known to a clock that runs its timers
};

// Waits ms on the clock. Resumes early, on a later turn of the event loop,
// when owner is deleted, so a coroutine never stays suspended for an object
// that is gone (it checks its QPointer after the wait, as after any other).
QCoro::Task<> sleepOnClock(const Clock& clock, qint64 ms, QObject* owner);

} // namespace korvala
