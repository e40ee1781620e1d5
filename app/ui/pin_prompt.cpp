/*
 * Keeps the PIN keypad's digits. addDigit takes single digit characters up to four, then starts a
 * one-shot timer whose timeout emits completed and finishes the dialog. removeDigit works only
 * until then, and result yields the digits only when all four are there.
 */
#include "ui/pin_prompt.h"

#include "ui/app_context.h"
#include "ui/dialog_host.h"

namespace korvala {

PinPrompt::PinPrompt(QString title, QObject* parent) : DialogState(parent), m_title(std::move(title)) {
    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kCloseDelayMs);
    connect(&m_closeTimer, &QTimer::timeout, this, [this] {
        emit completed(m_digits);
        finish();
    });
}

void PinPrompt::addDigit(const QString& digit) {
    // Anything but exactly one digit character is ignored, and so is a fifth digit, for example
    // one typed during the 150 ms before closing.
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

std::optional<QString> PinPrompt::result() const {
    if (m_digits.size() != kPinLength)
        return std::nullopt;
    return m_digits;
}

QCoro::Task<std::optional<QString>> _showPinPromptSheet(AppContext* context, QString title) {
    const DialogResult<QString> pin = co_await context->dialogs()->show(new PinPrompt(title));
    co_return std::optional<QString>(pin);
}

} // namespace korvala
