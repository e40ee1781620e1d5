#include "session/profile_session.h"

#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

namespace korvala {

ProfileSession::ProfileSession(HttpClientFactory* http, Preferences* preferences, const Clock* clock,
                               QObject* parent)
    : QObject(parent), m_preferences(preferences), m_guide(new EpgService(http, clock, this)) {}

ProfileSession::~ProfileSession() = default;

void ProfileSession::begin(const QString& url) {
    if (url == m_profileUrl)
        return;
    close();
    m_profileUrl = url;
    emit profileChanged();
}

void ProfileSession::close() {
    m_guide->reset();
    m_catalogue = Catalogue();
    if (!m_profileUrl.isEmpty()) {
        m_profileUrl.clear();
        emit profileChanged();
    }
}

QString ProfileSession::guideAddressFor(const QString& announced) const {
    const QString override =
        m_preferences ? m_preferences->stringOr(QLatin1String(keys::kEpgUrlOverride)) : QString();
    return override.isEmpty() ? announced : override;
}

void ProfileSession::loaded(const QString& url, const Catalogue& catalogue, const QString& announcedGuide) {
    begin(url);
    m_catalogue = catalogue;
    const QString address = guideAddressFor(announcedGuide);
    if (address.isEmpty()) {
        // A source without a guide: whatever was loaded before does not
        // belong to it.
        m_guide->reset();
        return;
    }
    // Not awaited: the guide reports through its own state, and a guide
    // failure never turns a loaded catalogue into a failed one.
    QCoro::Task<> load = m_guide->loadEpg(address);
    Q_UNUSED(load);
}

} // namespace korvala
