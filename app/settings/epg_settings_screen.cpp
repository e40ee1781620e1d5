/*
 * Backs the guide settings view by holding the address field's text and the offset being edited,
 * reading the guide service for the status card and starting loads. Save and reload both end in
 * loadFrom, which resets the guide, loads the addresses and writes the status text only if no
 * newer load began meanwhile. The guide's loading, loaded and error signals are relayed as
 * statusChanged, so status and statusLine are read again on each change.
 */
#include "settings/epg_settings_screen.h"

#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "session/profile_session.h"
#include "ui/app_context.h"

#include <QPointer>

#include <algorithm>

namespace korvala {

EpgSettingsScreen::EpgSettingsScreen(AppContext* context) : Screen(context) {
    // The stored addresses are shown joined by a comma and a space; saving splits the text again.
    m_urlText = guideAddressOverride(context->preferences()).join(QLatin1String(", "));
    m_offsetMinutes = context->session().guideOffsetMinutes();
    const EpgService& guide = context->epg();
    // Seeds the status text used by the Info case; when the guide is neither loaded nor loading it
    // stays empty.
    if (guide.isLoaded())
        m_statusText = context->t(QStringLiteral("epg_loaded"));
    else if (guide.isLoading())
        m_statusText = context->t(QStringLiteral("epg_loading"));
    connect(&guide, &EpgService::isLoadedChanged, this, &EpgSettingsScreen::statusChanged);
    connect(&guide, &EpgService::isLoadingChanged, this, &EpgSettingsScreen::statusChanged);
    connect(&guide, &EpgService::errorChanged, this, &EpgSettingsScreen::statusChanged);
}

void EpgSettingsScreen::setUrlText(const QString& text) {
    if (text == m_urlText)
        return;
    m_urlText = text;
    emit urlTextChanged();
}

void EpgSettingsScreen::setStatusText(const QString& text) {
    if (text == m_statusText)
        return;
    m_statusText = text;
    emit statusChanged();
}

EpgSettingsScreen::Status EpgSettingsScreen::status() const {
    const EpgService& guide = context()->epg();
    // Checked in this order: a guide that is loading again while an earlier one is still loaded
    // shows as Loading, and an error counts only when nothing is loaded.
    if (guide.isLoading())
        return Loading;
    if (guide.isLoaded())
        return Loaded;
    if (!guide.error().isEmpty())
        return Failed;
    return Info;
}

QString EpgSettingsScreen::statusLine() const {
    switch (status()) {
    case Loading:
        return context()->t(QStringLiteral("epg_loading"));
    case Loaded: {
        // A source that failed is named under the loaded ones.
        QStringList lines{context()->t(QStringLiteral("epg_loaded"))};
        lines.append(context()->epg().sourceErrors());
        return lines.join(QLatin1Char('\n'));
    }
    case Failed:
        return context()->epg().error();
    case Info:
        break;
    }
    // Info shows the last status text, or the no-data text when there is none, as after a load
    // from an empty address list.
    return m_statusText.isEmpty() ? context()->t(QStringLiteral("no_epg_data")) : m_statusText;
}

QCoro::Task<> EpgSettingsScreen::_save() {
    const QStringList urls = splitGuideAddresses(m_urlText);
    setGuideAddressOverride(context()->preferences(), urls);
    context()->session().setGuideOffsetMinutes(m_offsetMinutes);
    context()->savePreferences();
    // A cleared address brings the playlist's own guide back at once.
    co_await loadFrom(context()->session().guideAddresses());
}

QCoro::Task<> EpgSettingsScreen::_reload() {
    co_await loadFrom(context()->session().guideAddresses());
}

QString EpgSettingsScreen::offsetText() const {
    const int m = m_offsetMinutes;
    QString hours = QString::number(std::abs(m) / 60);
    if (std::abs(m) % 60 != 0)
        hours +=
            context()->appLanguage() == QLatin1String("en") ? QStringLiteral(".5") : QStringLiteral(",5");
    // For -150 minutes: 150 / 60 gives "2", the remainder 30 adds ",5" (".5" in English) and the
    // sign is "−", so "−2,5" fills the translated template.
    const QString sign = m > 0 ? QStringLiteral("+") : m < 0 ? QStringLiteral("−") : QString();
    return context()->t(QStringLiteral("epg_offset_value")).arg(sign + hours);
}

void EpgSettingsScreen::stepOffset(int steps) {
    const int minutes =
        std::clamp(m_offsetMinutes + steps * 30, kGuideOffsetMinMinutes, kGuideOffsetMaxMinutes);
    if (minutes == m_offsetMinutes)
        return;
    m_offsetMinutes = minutes;
    emit offsetChanged();
}

QCoro::Task<> EpgSettingsScreen::loadFrom(QStringList urls) {
    QPointer<EpgSettingsScreen> self(this);
    AppContext* ctx = context();
    // Each call takes a new generation: if a save (1) is overtaken by a reload (2), the save
    // ending last sees 1 != 2 and leaves the status to the reload.
    const quint64 generation = ++m_loadGeneration;
    EpgService& guide = ctx->epg();
    if (urls.isEmpty()) {
        // Neither the user nor the playlist names a guide: none, and no
        // error of an address that is gone.
        guide.reset();
        setStatusText({});
        co_return;
    }
    setStatusText(ctx->t(QStringLiteral("epg_loading")));
    // Reset first: the address of the guide already loaded loads again.
    guide.reset();
    co_await guide.loadEpg(urls);
    // The screen may be gone after the suspension, so it is reached only after the QPointer check;
    // ctx and guide were taken before it.
    if (!self || generation != self->m_loadGeneration)
        co_return;
    if (guide.isLoaded())
        setStatusText(ctx->t(QStringLiteral("epg_loaded")));
    else if (!guide.error().isEmpty())
        setStatusText(guide.error());
    else
        setStatusText(ctx->t(QStringLiteral("epg_load_error")));
}

int EpgSettingsScreen::refreshHours() const {
    return catalogueRefreshHours(context()->preferences());
}

void EpgSettingsScreen::setRefreshHours(int hours) {
    if (hours == refreshHours() || (hours != 0 && hours != 6 && hours != 12 && hours != 24))
        return;
    context()->preferences().setInt(QLatin1String(keys::kRefreshHours), hours);
    context()->savePreferences();
    emit refreshHoursChanged();
}

} // namespace korvala
