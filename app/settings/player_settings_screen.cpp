/*
 * Mirrors four playback preferences as toggles. They are read once when the screen is built; each
 * setter ignores an unchanged value, updates its field and emits settingsChanged first, then
 * writes the preference and saves the file.
 */
#include "settings/player_settings_screen.h"

#include "catalogue/channel_numbers.h"
#include "platform/player_switches.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app_context.h"

namespace korvala {

PlayerSettingsScreen::PlayerSettingsScreen(AppContext* context) : Screen(context) {
    _loadSettings();
}

void PlayerSettingsScreen::_loadSettings() {
    const PlayerSwitches switches = PlayerSwitches::read(context()->preferences());
    m_hardwareAccel = switches.hardwareAccel;
    m_autoPlay = switches.autoPlay;
    m_guidePreview = context()->preferences().boolOr(QLatin1String(keys::kGuideGridPreview), true);
    // The toggle is on only when the stored numbering text parses to List.
    m_listNumbers =
        channelNumberingFromText(context()->preferences().stringOr(QLatin1String(keys::kChannelNumbers))) ==
        ChannelNumbering::List;
    emit settingsChanged();
}

void PlayerSettingsScreen::setHardwareAccel(bool on) {
    if (on == m_hardwareAccel)
        return;
    m_hardwareAccel = on;
    emit settingsChanged();
    _saveSettings(QLatin1String(keys::kHardwareAccel), on);
}

void PlayerSettingsScreen::setAutoPlay(bool on) {
    if (on == m_autoPlay)
        return;
    m_autoPlay = on;
    emit settingsChanged();
    _saveSettings(QLatin1String(keys::kAutoPlay), on);
}

void PlayerSettingsScreen::setGuidePreview(bool on) {
    if (on == m_guidePreview)
        return;
    m_guidePreview = on;
    emit settingsChanged();
    _saveSettings(QLatin1String(keys::kGuideGridPreview), on);
}

void PlayerSettingsScreen::setListNumbers(bool on) {
    if (on == m_listNumbers)
        return;
    m_listNumbers = on;
    emit settingsChanged();
    // Stored as numbering text rather than a bool, the form the loader parses.
    context()->preferences().setString(
        QLatin1String(keys::kChannelNumbers),
        channelNumberingText(on ? ChannelNumbering::List : ChannelNumbering::Order));
    context()->savePreferences();
}

// Sets the value, then saves the whole preferences file; the result is what savePreferences
// returns.
bool PlayerSettingsScreen::_saveSettings(const QString& key, bool value) {
    context()->preferences().setBool(key, value);
    return context()->savePreferences();
}

} // namespace korvala
