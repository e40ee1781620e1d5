#pragma once

#include "platform/clock.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace korvala {

// The number a user types on the player with the number keys, as on a
// remote: each digit restarts a wait of 1.5 s on the context's clock; when it
// ends (or at Enter) the number is entered. At most five digits: a sixth
// starts the number again.
class ChannelNumberEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a player screen")
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString digits READ digits NOTIFY changed)
public:
    static constexpr int kWaitMs = 1500;
    static constexpr int kMaxDigits = 5;

    explicit ChannelNumberEntry(const Clock& clock, QObject* parent = nullptr);

    bool active() const { return !m_digits.isEmpty(); }
    QString digits() const { return m_digits; }

    // A key of the player: a digit key (0 to 9, keypad too) adds its digit,
    // Enter ends a number being typed; returns whether it took the key.
    bool handleKey(int key);
    void addDigit(int digit);
    // Enters the number typed so far now.
    void commit();
    void cancel();

signals:
    void changed();
    void entered(int number);

private:
    ClockTimer m_timer;
    QString m_digits;
};

} // namespace korvala
