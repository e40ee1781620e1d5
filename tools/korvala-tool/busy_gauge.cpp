/*
 * Measures how long the event loop stalls: a 10 ms QTimer's handler keeps the longest gap between
 * ticks, timed from the clock that start() resets.
 */
#include "busy_gauge.h"

#include <algorithm>

BusyGauge::BusyGauge() {
    m_clock.start();
    m_ticker.setInterval(10);
    QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] {
        const qint64 now = m_clock.elapsed();
        m_longestGap = std::max(m_longestGap, now - m_lastTick);
        m_lastTick = now;
    });
}

void BusyGauge::start() {
    m_clock.restart();
    m_lastTick = 0;
    m_longestGap = 0;
    m_ticker.start();
}

void BusyGauge::stop() {
    m_ticker.stop();
}
