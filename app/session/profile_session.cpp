#include "session/profile_session.h"

#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/snapshot_file.h"

#include <QtConcurrent>

namespace korvala {

int catalogueRefreshHours(const Preferences& preferences) {
    const qint64 hours = preferences.intOr(QLatin1String(keys::kRefreshHours), 12);
    return hours == 0 || hours == 6 || hours == 12 || hours == 24 ? int(hours) : 12;
}

ProfileSession::ProfileSession(HttpClientFactory* http, Preferences* preferences, const Clock* clock,
                               QObject* parent)
    : QObject(parent), m_preferences(preferences), m_guide(new EpgService(http, clock, this)) {}

ProfileSession::~ProfileSession() = default;

void ProfileSession::begin(const QString& url) {
    if (url == m_profileUrl)
        return;
    close();
    m_profileUrl = url;
    const QString folder = snapshotFolder();
    m_guide->setSnapshot(folder.isEmpty() ? QString() : snapshotPath(folder, url, SnapshotKind::Guide), url);
    emit profileChanged();
}

QString ProfileSession::snapshotFolder() const {
    return m_preferences ? korvala::snapshotFolder(m_preferences->dataDir()) : QString();
}

QString ProfileSession::catalogueSnapshotPath(const QString& url) const {
    const QString folder = snapshotFolder();
    return folder.isEmpty() ? QString() : snapshotPath(folder, url, SnapshotKind::Catalogue);
}

void ProfileSession::removeSnapshots(const QString& url) const {
    const QString folder = snapshotFolder();
    if (!folder.isEmpty())
        korvala::removeSnapshots(folder, url);
}

void ProfileSession::close() {
    m_guide->reset();
    m_guide->setSnapshot({}, {});
    m_guide->setCatalogue({});
    m_catalogue = Catalogue();
    m_announcedGuide.clear();
    m_nameIndex = {};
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
    const bool replaced = !m_catalogue.channels.isEmpty();
    m_catalogue = catalogue;
    m_announcedGuide = announcedGuide;
    m_nameIndex = {};
    // Entries without a guide id find their channel by name once both are in.
    m_guide->setCatalogue(catalogue.channels);
    if (replaced)
        emit catalogueReplaced();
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

namespace {

NameIndexPtr buildNameIndex(const QList<ChannelEntry>& entries) {
    return std::make_shared<const NameIndex>(NameIndex::build(entries));
}

} // namespace

QFuture<NameIndexPtr> ProfileSession::nameIndex(const QList<ChannelEntry>& entries) {
    // The same list data: the session holds it, so the address cannot have
    // been reused by another list.
    const bool own = !entries.isEmpty() && entries.constData() == m_catalogue.channels.constData() &&
                     entries.size() == m_catalogue.channels.size();
    if (own && m_nameIndex.isValid())
        return m_nameIndex;
    QFuture<NameIndexPtr> future = QtConcurrent::run(buildNameIndex, entries);
    if (own)
        m_nameIndex = future;
    return future;
}

} // namespace korvala
