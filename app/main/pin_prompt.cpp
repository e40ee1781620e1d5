/*
 * Keypad state for a PIN sheet. Digits are collected up to kPinLength. The last digit starts a
 * single-shot timer, and completed is emitted with the digits after kCloseDelayMs.
 * _showPinPromptSheet opens the sheet with this state and closes it with the PIN when completed
 * fires.
 */
#include "main/pin_prompt.h"

#include "main/app_context.h"
#include "main/dialog_host.h"

namespace korvala {

PinPrompt::PinPrompt(QString title, QObject* parent) : QObject(parent), m_title(std::move(title)) {
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kCloseDelayMs);
    // Runs once, after the delay that follows the final digit.
    connect(&m_closeTimer, &QTimer::timeout, this, [this] { emit completed(m_digits); });
}

void PinPrompt::addDigit(const QString& digit) {
    // Ignores input past the length, text of more than one character and non-digits.
    if (m_digits.size() >= kPinLength || digit.size() != 1 || !digit.at(0).isDigit())
        return;
    m_digits += digit;
    emit digitsChanged();
    if (m_digits.size() == kPinLength)
        m_closeTimer.start();
}

void PinPrompt::removeDigit() {
    // Once complete, the keypad is about to close: the digits stay.
    if (m_digits.isEmpty() || m_closeTimer.isActive())
        return;
    m_digits.chop(1);
    emit digitsChanged();
}

QCoro::Task<std::optional<QString>> _showPinPromptSheet(AppContext* context, QString title) {
    DialogHost* dialogs = context->dialogs();
    // No parent here: open reparents it to the host, which deletes it when the sheet closes.
    auto* state = new PinPrompt(title);
    QObject::connect(state, &PinPrompt::completed, dialogs,
                     [dialogs, state](const QString& pin) { dialogs->closeFor(state, QVariant(pin)); });
    const auto result = co_await dialogs->open(QStringLiteral("main/PinPromptDialog.qml"), {}, state);
    if (!result || !result->isValid())
        co_return std::nullopt;
    const QString pin = result->toString();
    // An empty PIN is reported the same way as a dismissed sheet.
    if (pin.isEmpty())
        co_return std::nullopt;
    co_return pin;
}

} // namespace korvala
