#include "profiles/personalization.h"

#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/pin_prompt.h"
#include "profiles/profile_store.h"

#include <QPointer>

namespace korvala {

PersonalizationState::PersonalizationState(AppContext* context, PersonalizationResult values, QObject* parent)
    : DialogState(parent), m_context(context), m_values(std::move(values)) {}

QColor PersonalizationState::color() const {
    return QColor::fromRgb(QRgb(0xFF000000u | kProfileColors[qBound(0, m_values.colorIndex, 7)]));
}

QVariantList PersonalizationState::icons() const {
    QVariantList out;
    for (const ProfileIcon& icon : kProfileIcons)
        out << QString(QChar(icon.codePoint));
    return out;
}

QVariantList PersonalizationState::colors() const {
    QVariantList out;
    for (unsigned rgb : kProfileColors)
        out << QColor::fromRgb(QRgb(0xFF000000u | rgb));
    return out;
}

void PersonalizationState::selectIcon(int index) {
    if (index < 0 || index > 7 || index == m_values.iconIndex)
        return;
    m_values.iconIndex = index;
    emit changed();
}

void PersonalizationState::selectColor(int index) {
    if (index < 0 || index > 7 || index == m_values.colorIndex)
        return;
    m_values.colorIndex = index;
    emit changed();
}

void PersonalizationState::removePin() {
    m_values.pin.clear();
    m_values.pinIsDigest = false;
    emit changed();
}

void PersonalizationState::changePin() {
    _changePin();
}

QCoro::Task<> PersonalizationState::_changePin() {
    QPointer<PersonalizationState> self(this);
    AppContext* ctx = m_context;
    const QString title = ctx->t(hasPin() ? QStringLiteral("pin_change") : QStringLiteral("pin_set_title"));
    const auto digits = co_await _showPinPromptSheet(ctx, title);
    if (!self || !digits || digits->size() != 4)
        co_return;
    self->m_values.pin = *digits;
    self->m_values.pinIsDigest = false;
    emit self->changed();
}

void PersonalizationState::save() {
    m_result = m_values;
    finish();
}

void PersonalizationState::cancel() {
    dismiss();
}

QCoro::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(AppContext* context,
                                                                            PersonalizationResult values) {
    const DialogResult<PersonalizationResult> result =
        co_await context->dialogs()->show(new PersonalizationState(context, values));
    co_return std::optional<PersonalizationResult>(result);
}

} // namespace korvala
