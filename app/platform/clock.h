#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QTimer>

namespace korvala {

class ClockTimer;

// Time source of the program. Screens and services ask the context's clock, so
// tests can fix "now" and move it on.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const { return QDateTime::currentDateTime(); }
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }

protected:
    friend class ClockTimer;
    // A clock that drives its timers itself (a test's): the timers register
    // while they run and fire when the clock is moved on. The system clock
    // leaves them to Qt's timers.
    virtual bool drivesTimers() const { return false; }
    virtual void arm(ClockTimer*) const {}
    virtual void disarm(ClockTimer*) const {}
};

// A one-shot or repeating timer on a clock: Qt's timer on the system clock,
// fired by the clock itself on a test's clock.
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(const Clock* clock, QObject* parent = nullptr);
    ~ClockTimer() override;

    void setInterval(int ms) { m_interval = ms; }
    int interval() const { return m_interval; }
    void setSingleShot(bool singleShot) { m_singleShot = singleShot; }
    bool isSingleShot() const { return m_singleShot; }
    // (Re)starts the timer: the first timeout comes interval ms from now.
    void start();
    void start(int ms);
    void stop();
    bool isActive() const { return m_active; }
    // When the next timeout is due, in the clock's milliseconds.
    qint64 dueMs() const { return m_dueMs; }

signals:
    void timeout();

private:
    friend class FixedClock;
    // A driving clock has reached dueMs().
    void fire();

    const Clock* m_clock;
    // Fired by the clock; otherwise a Qt timer, and stopping it never asks
    // the clock (a screen may be deleted after the clock's owner).
    bool m_driven;
    QTimer m_timer;
    int m_interval = 0;
    bool m_singleShot = false;
    bool m_active = false;
    qint64 m_dueMs = 0;
};

// A clock that stands still until moved; for tests and tools (--now). Moving
// it on fires the timers that fall due on the way, in order, each at its time.
class FixedClock : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_at(std::move(at)) {}
    QDateTime now() const override { return m_at; }
    void set(const QDateTime& at) { m_at = at; }
    void advanceMs(qint64 ms);

protected:
    bool drivesTimers() const override { return true; }
    void arm(ClockTimer* timer) const override;
    void disarm(ClockTimer* timer) const override;

private:
    QDateTime m_at;
    mutable QList<ClockTimer*> m_timers;
};

} // namespace korvala
