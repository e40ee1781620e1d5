#pragma once

#include <QElapsedTimer>
#include <QTimer>

// How long the thread that would draw the interface was kept busy: a timer
// that should tick every 10 ms records the longest stretch between two ticks
// (or between start and the first tick) while the event loop runs.
class BusyGauge {
public:
    BusyGauge();
    void start();
    void stop();
    // Milliseconds since start().
    qint64 elapsed() const { return m_clock.elapsed(); }
    qint64 longestGap() const { return m_longestGap; }

private:
    QElapsedTimer m_clock;
    QTimer m_ticker;
    qint64 m_lastTick = 0;
    qint64 m_longestGap = 0;
};
