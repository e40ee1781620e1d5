#pragma once

#include "ui/dialog_state.h"

#include <QObject>
#include <QQmlEngine>
#include <QTimer>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// State of the four-digit PIN keypad. The keypad closes by itself 150 ms
// after the fourth digit; there is no confirm key.
class PinPrompt : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened with _showPinPromptSheet")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int length READ length NOTIFY digitsChanged)
public:
    static constexpr int kPinLength = 4;
    static constexpr int kCloseDelayMs = 150;

    using Result = QString;
    explicit PinPrompt(QString title, QObject* parent = nullptr);

    QString view() const override { return QStringLiteral("ui/PinPromptDialog.qml"); }
    // The four digits once complete; nothing before.
    std::optional<QString> result() const;

    QString title() const { return m_title; }
    QString digits() const { return m_digits; }
    int length() const { return int(m_digits.size()); }

    Q_INVOKABLE void addDigit(const QString& digit);
    Q_INVOKABLE void removeDigit();

signals:
    void digitsChanged();
    // Four digits entered and the short pause is over.
    void completed(const QString& pin);

private:
    QString m_title;
    QString m_digits;
    QTimer m_closeTimer;
};

// Shows the PIN keypad; yields the four digits, or nothing when cancelled or
// dismissed. Callers compare _hashPin(result) with the stored digest.
QCoro::Task<std::optional<QString>> _showPinPromptSheet(AppContext* context, QString title);

} // namespace korvala
