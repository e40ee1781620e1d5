/*
 * Backs the account screen's edit dialog. It holds the name and address texts and the profile's
 * look, and opens the personalisation dialog on that look. On save it yields the trimmed texts
 * with the look. The stored PIN enters as a digest and stays one until the personalisation dialog
 * replaces or removes it.
 */
#include "profiles/profile_edit.h"

#include "profiles/profile_store.h"

#include <QPointer>

namespace korvala {

ProfileEditState::ProfileEditState(AppContext* context, const ProfileRecord& profile, QObject* parent)
    : DialogState(parent), m_context(context), m_name(profile.name), m_url(profile.url) {
    m_look.iconIndex = _profileIconIdx(profile);
    m_look.colorIndex = _profileColorIdx(profile);
    m_look.pin = profile.pin;
    // The stored pin is already a digest; the flag makes the account screen keep it without
    // hashing it again.
    m_look.pinIsDigest = true;
}

void ProfileEditState::setNameText(const QString& text) {
    if (text == m_name)
        return;
    m_name = text;
    emit textsChanged();
}

void ProfileEditState::setUrlText(const QString& text) {
    if (text == m_url)
        return;
    m_url = text;
    emit textsChanged();
}

bool ProfileEditState::canSave() const {
    // Texts made only of whitespace count as blank.
    return !m_name.trimmed().isEmpty() && !m_url.trimmed().isEmpty();
}

QColor ProfileEditState::profileColor() const {
    return QColor::fromRgb(QRgb(0xFF000000u | kProfileColors[qBound(0, m_look.colorIndex, 7)]));
}

QString ProfileEditState::profileGlyph() const {
    return QString(QChar(kProfileIcons[qBound(0, m_look.iconIndex, 7)].codePoint));
}

void ProfileEditState::personalize() {
    _personalize();
}

QCoro::Task<> ProfileEditState::_personalize() {
    QPointer<ProfileEditState> self(this);
    const auto chosen = co_await _showPersonalizationSheet(m_context, m_look);
    if (!self || !chosen)
        co_return;
    // The chosen look replaces the whole copy, PIN and digest flag included.
    self->m_look = *chosen;
    emit self->lookChanged();
}

void ProfileEditState::save() {
    // Does nothing while canSave() is false, so a blank text never reaches the result.
    if (!canSave())
        return;
    m_result = ProfileEditResult{m_name.trimmed(), m_url.trimmed(), m_look};
    finish();
}

} // namespace korvala
