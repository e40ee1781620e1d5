/*
 * Collects digits typed on the player into a channel number: each digit restarts a single-shot
 * timer on the given clock, and its timeout, or Enter while digits are pending, commits the number
 * through entered.
 */
#include "playback/channel_number_entry.h"

namespace korvala {

ChannelNumberEntry::ChannelNumberEntry(const Clock& clock, QObject* parent)
    : QObject(parent), m_timer(clock) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(kWaitMs);
    connect(&m_timer, &ClockTimer::timeout, this, &ChannelNumberEntry::commit);
}

bool ChannelNumberEntry::handleKey(int key) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        addDigit(key - Qt::Key_0);
        return true;
    }
    if (active() && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select)) {
        commit();
        return true;
    }
    return false;
}

void ChannelNumberEntry::addDigit(int digit) {
    if (digit < 0 || digit > 9)
        return;
    // A sixth digit starts over: 12345 then 6 leaves 6.
    if (m_digits.size() >= kMaxDigits)
        m_digits.clear();
    m_digits += QChar(u'0' + digit);
    m_timer.start();
    emit changed();
}

void ChannelNumberEntry::commit() {
    m_timer.stop();
    if (m_digits.isEmpty())
        return;
    const int number = m_digits.toInt();
    m_digits.clear();
    // changed comes before entered, so the digits are already empty when a handler of entered
    // runs; "007" enters 7.
    emit changed();
    emit entered(number);
}

void ChannelNumberEntry::cancel() {
    m_timer.stop();
    if (m_digits.isEmpty())
        return;
    m_digits.clear();
    emit changed();
}

} // namespace korvala
