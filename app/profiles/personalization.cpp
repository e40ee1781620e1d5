#include "profiles/personalization.h"

#include "main/app_context.h"
#include "main/dialog_host.h"
#include "main/pin_prompt.h"
#include "profiles/profile_store.h"

#include <QPointer>

namespace korvala {

PersonalizationState::PersonalizationState(AppContext* context, PersonalizationResult values, QObject* parent)
    : QObject(parent), m_context(context), m_values(std::move(values)) {}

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
    emit closeRequested(true);
}

void PersonalizationState::cancel() {
    emit closeRequested(false);
}

QCoro::Task<std::optional<PersonalizationResult>> _showPersonalizationSheet(AppContext* context,
                                                                            PersonalizationResult values) {
    DialogHost* dialogs = context->dialogs();
    auto* state = new PersonalizationState(context, values);
    // The values travel back through the state, which lives until the dialog
    // has closed; keep a copy when save is pressed.
    auto saved = std::make_shared<std::optional<PersonalizationResult>>();
    QObject::connect(state, &PersonalizationState::closeRequested, dialogs, [dialogs, state, saved](bool ok) {
        if (ok)
            *saved = state->values();
        dialogs->closeFor(state, ok ? std::optional<QVariant>(true) : std::nullopt);
    });
    const auto result = co_await dialogs->open(QStringLiteral("profiles/PersonalizationSheet.qml"), {}, state);
    if (!result || !saved->has_value())
        co_return std::nullopt;
    co_return **saved;
}

} // namespace korvala
