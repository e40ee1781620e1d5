/*
 * Holds the open profile's state: its address, loaded catalogue, announced guide address and a
 * lazily built name index, and keeps the EpgService in step with them. begin switches profile and
 * points the guide at that profile's snapshot and manual matches, loaded installs a catalogue and
 * starts the guide load, and close clears both. Per-profile settings (guide offset, manual
 * matches) live in Preferences under a key derived from a hash of the address. The free functions
 * read the app-wide refresh period and guide override.
 */
#include "session/profile_session.h"

#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/snapshot_file.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

namespace korvala {

int catalogueRefreshHours(const Preferences& preferences) {
    const qint64 hours = preferences.intOr(QLatin1String(keys::kRefreshHours), 12);
    // Only 0, 6, 12 or 24 hours are accepted; any other stored value, e.g. 8, reads as 12.
    return hours == 0 || hours == 6 || hours == 12 || hours == 24 ? int(hours) : 12;
}

QStringList guideAddressOverride(const Preferences& preferences) {
    const QString key = QLatin1String(keys::kEpgUrlOverride);
    // The override may be stored as a list or as one string; each entry is split by
    // splitGuideAddresses and repeats are removed.
    if (const std::optional<QStringList> list = preferences.getStringList(key)) {
        QStringList out;
        for (const QString& address : *list)
            out.append(splitGuideAddresses(address));
        out.removeDuplicates();
        return out;
    }
    return splitGuideAddresses(preferences.stringOr(key));
}

void setGuideAddressOverride(Preferences& preferences, const QStringList& addresses) {
    QStringList clean;
    for (const QString& address : addresses)
        clean.append(splitGuideAddresses(address));
    clean.removeDuplicates();
    preferences.setStringList(QLatin1String(keys::kEpgUrlOverride), clean);
}

ProfileSession::ProfileSession(HttpClientFactory* http, Preferences* preferences, const Clock* clock,
                               QObject* parent)
    : QObject(parent), m_preferences(preferences), m_guide(new EpgService(http, clock, this)) {}

ProfileSession::~ProfileSession() = default;

void ProfileSession::begin(const QString& url) {
    // The same address keeps everything, so loaded() for the open profile does not clear its
    // catalogue or guide.
    if (url == m_profileUrl)
        return;
    // The previous profile is closed first, so none of its guide state carries over.
    close();
    m_profileUrl = url;
    const QString folder = snapshotFolder();
    // Without a data folder the guide gets no snapshot path.
    m_guide->setSnapshot(folder.isEmpty() ? QString() : snapshotPath(folder, url, SnapshotKind::Guide), url);
    m_guide->setManualMatches(storedMatches());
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
    m_guide->setShift({});
    m_guide->setManualMatches({});
    m_catalogue = Catalogue();
    m_announcedGuide.clear();
    m_nameIndex = {};
    // profileChanged fires only when a profile was actually open.
    if (!m_profileUrl.isEmpty()) {
        m_profileUrl.clear();
        emit profileChanged();
    }
}

QStringList ProfileSession::guideAddressesFor(const QString& announced) const {
    const QStringList override = m_preferences ? guideAddressOverride(*m_preferences) : QStringList();
    // A non-empty override replaces every source's announced guide.
    return override.isEmpty() ? splitGuideAddresses(announced) : override;
}

QString ProfileSession::profileKey() const {
    // The key is the first 16 hex characters (64 bits) of the address's SHA-256, so the same
    // address maps to the same settings across runs.
    return QString::fromLatin1(
        QCryptographicHash::hash(m_profileUrl.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

int ProfileSession::guideOffsetMinutes() const {
    if (!m_preferences || m_profileUrl.isEmpty())
        return 0;
    const qint64 minutes = m_preferences->intOr(QLatin1String(keys::kEpgOffsetPrefix) + profileKey(), 0);
    // A stored value outside the range or not a multiple of 30 reads as 0.
    return minutes >= kGuideOffsetMinMinutes && minutes <= kGuideOffsetMaxMinutes && minutes % 30 == 0
               ? int(minutes)
               : 0;
}

void ProfileSession::setGuideOffsetMinutes(int minutes) {
    if (!m_preferences || m_profileUrl.isEmpty())
        return;
    // Rounds to the nearest 30 minutes, with halves going away from zero: 44 → 59/30*30 = 30, 45 →
    // 60, -45 → -60; the result is then clamped to the range. Zero removes the key instead of
    // storing it.
    minutes = std::clamp((minutes >= 0 ? minutes + 15 : minutes - 15) / 30 * 30, kGuideOffsetMinMinutes,
                         kGuideOffsetMaxMinutes);
    const QString key = QLatin1String(keys::kEpgOffsetPrefix) + profileKey();
    if (minutes == 0)
        m_preferences->remove(key);
    else
        m_preferences->setInt(key, minutes);
    updateGuideShift();
}

void ProfileSession::updateGuideShift() {
    // The offset goes to the guide in milliseconds: 90 minutes → 5,400,000.
    m_guide->setShift(
        guideShiftFor(m_catalogue.channels, m_catalogue.epgShift, qint64(guideOffsetMinutes()) * 60 * 1000));
}

QHash<QString, QString> ProfileSession::storedMatches() const {
    QHash<QString, QString> matches;
    if (!m_preferences || m_profileUrl.isEmpty())
        return matches;
    const QJsonObject object =
        QJsonDocument::fromJson(
            m_preferences->stringOr(QLatin1String(keys::kEpgMatchesPrefix) + profileKey()).toUtf8())
            .object();
    // JSON that does not parse gives an empty object; non-string and empty values are dropped.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it->isString() && !it->toString().isEmpty())
            matches.insert(it.key(), it->toString());
    }
    return matches;
}

void ProfileSession::setGuideMatch(const QString& entryKey, const QString& channelId) {
    if (!m_preferences || m_profileUrl.isEmpty() || entryKey.isEmpty())
        return;
    QHash<QString, QString> matches = storedMatches();
    // An empty channelId clears the match for that entry.
    if (channelId.isEmpty())
        matches.remove(entryKey);
    else
        matches.insert(entryKey, channelId);
    QJsonObject object;
    for (auto it = matches.begin(); it != matches.end(); ++it)
        object.insert(it.key(), *it);
    const QString key = QLatin1String(keys::kEpgMatchesPrefix) + profileKey();
    // An empty map removes the key rather than storing an empty object.
    if (object.isEmpty())
        m_preferences->remove(key);
    else
        m_preferences->setString(key,
                                 QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
    m_guide->setManualMatches(matches);
}

void ProfileSession::loaded(const QString& url, const Catalogue& catalogue, const QString& announcedGuide) {
    begin(url);
    // catalogueReplaced fires only when the same profile already had channels; begin() for another
    // address has just cleared them through close().
    const bool replaced = !m_catalogue.channels.isEmpty();
    m_catalogue = catalogue;
    m_announcedGuide = announcedGuide;
    // The cached index belonged to the previous channel list.
    m_nameIndex = {};
    // Entries without a guide id find their channel by name once both are in.
    m_guide->setCatalogue(catalogue.channels);
    if (replaced)
        emit catalogueReplaced();
    updateGuideShift();
    const QStringList address = guideAddressesFor(announcedGuide);
    // An empty result means neither the override nor the source names a guide.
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
    // Only the session's own list is cached; any other list is built again on every call, and a
    // cached future may still be running when it is returned.
    if (own && m_nameIndex.isValid())
        return m_nameIndex;
    // Built on the global thread pool from a copy of the list.
    QFuture<NameIndexPtr> future = QtConcurrent::run(buildNameIndex, entries);
    if (own)
        m_nameIndex = future;
    return future;
}

} // namespace korvala
