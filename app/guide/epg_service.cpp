#include "guide/epg_service.h"

#include "guide/guide_snapshot.h"
#include "guide/xmltv_parser.h"
#include "i18n/localisation.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

namespace korvala {

namespace {

using Programs = QHash<QString, QList<EpgProgram>>;

struct ParsedGuide {
    Programs programs;
    GuideNameIndexPtr names;
    QHash<QString, QStringList> displayNames;
    qint64 createdMs = 0; // of a kept guide
};

GuideNameIndexPtr nameIndexOf(const Programs& programs, const QHash<QString, QStringList>& displayNames) {
    QSet<QString> ids;
    ids.reserve(programs.size());
    for (auto it = programs.begin(); it != programs.end(); ++it)
        ids.insert(it.key());
    return std::make_shared<const GuideNameIndex>(GuideNameIndex::build(displayNames, ids));
}

// On a worker: the kept guide and its name index, ready to be swapped in.
std::optional<ParsedGuide> readSnapshot(const QString& path, const QString& profileUrl,
                                        const QString& address) {
    std::optional<GuideSnapshot> snapshot = readGuideSnapshot(path, profileUrl, address);
    if (!snapshot || snapshot->programs.isEmpty())
        return std::nullopt;
    ParsedGuide guide;
    guide.names = nameIndexOf(snapshot->programs, snapshot->displayNames);
    guide.programs = std::move(snapshot->programs);
    guide.displayNames = std::move(snapshot->displayNames);
    guide.createdMs = snapshot->createdMs;
    return guide;
}

// Runs on the worker: the parse and the conversion to the shape the queries
// read, so the interface thread only swaps the result in.
ParsedGuide parseGuide(const QList<QByteArray>& body, const QDateTime& now) {
    const XmlTvGuide parsed = _parseXmlTv(body, now);
    ParsedGuide guide;
    Programs& programs = guide.programs;
    programs.reserve(parsed.size());
    for (auto it = parsed.channels().begin(); it != parsed.channels().end(); ++it) {
        QList<EpgProgram> list;
        list.reserve(it->size());
        for (const XmlTvProgramme& p : *it) {
            list.append(EpgProgram{QString::fromUtf8(p.title), QDateTime::fromMSecsSinceEpoch(p.startMs),
                                   QDateTime::fromMSecsSinceEpoch(p.endMs), QString::fromUtf8(p.desc)});
        }
        programs.insert(it.key(), std::move(list));
    }
    guide.displayNames = parsed.displayNames();
    guide.names = nameIndexOf(programs, guide.displayNames);
    return guide;
}

void writeSnapshot(const QString& path, const QString& profileUrl, const GuideSnapshot& snapshot) {
    writeGuideSnapshot(path, profileUrl, snapshot);
}

GuideNameMatch matchOnWorker(const QList<ChannelEntry>& entries, const GuideNameIndexPtr& names) {
    return matchGuideNames(entries, *names);
}

} // namespace

// The client belongs to the factory, not to the service: a reply ends (and
// resumes its load) only while its client lives, and a service deleted
// mid-load aborts its download first.
EpgService::EpgService(HttpClientFactory* factory, const Clock* clock, QObject* parent)
    : QObject(parent), m_factory(factory), m_clock(clock), m_nam(factory->create(factory)) {}

QCoro::Task<> EpgService::loadEpg(QString url) {
    if (url.isEmpty() || url == m_loadedUrl || m_isLoading)
        co_return;
    co_await load(std::move(url), false);
}

QCoro::Task<> EpgService::refresh() {
    if (m_loadedUrl.isEmpty() || m_isLoading)
        co_return;
    co_await load(m_loadedUrl, true);
}

void EpgService::setSnapshot(const QString& path, const QString& profileUrl) {
    m_snapshotPath = path;
    m_snapshotProfile = profileUrl;
}

void EpgService::setUpdated(qint64 ms) {
    if (m_updatedMs == ms)
        return;
    m_updatedMs = ms;
    emit updatedChanged();
}

QCoro::Task<> EpgService::load(QString url, bool refresh) {
    const quint64 generation = m_generation;
    QPointer<EpgService> self(this);
    setLoading(true);
    setError(QString());
    if (!refresh) {
        setLoaded(false);
        m_programs.clear();
        m_names.reset();
        m_displayNames.clear();
        m_byName.clear();
        ++m_matchGeneration;
        setUpdated(0);
        // The old guide is gone from here on; keeping its address would make a
        // later load of that address a silent no-op. Its host is no longer trusted.
        m_loadedUrl.clear();
        m_factory->updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {});
    }

    const QUrl address(url);
    if (!address.isValid() || address.scheme().isEmpty()) {
        setError(text(QStringLiteral("epg_invalid_url")));
        setLoading(false);
        co_return;
    }
    // The network layer would also open file:, qrc: and data: addresses; a
    // guide address never reads the local disk.
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        logLine(QStringLiteral("[EpgService] Yükleme hatası: desteklenmeyen adres şeması ") + scheme);
        setError(text(QStringLiteral("epg_load_failed")));
        setLoading(false);
        co_return;
    }
    // The guide's own host is trusted (its certificate rule) only once its
    // address is a web address, and only while this guide is the profile's.
    m_factory->updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {address.host()});

    const QString snapshotPath = m_snapshotPath;
    const QString snapshotProfile = m_snapshotProfile;
    if (!refresh && !snapshotPath.isEmpty()) {
        // The kept guide is shown at once; the download below replaces it.
        std::optional<ParsedGuide> kept =
            co_await QtConcurrent::run(readSnapshot, snapshotPath, snapshotProfile, url);
        if (!self || generation != m_generation)
            co_return;
        if (kept) {
            m_programs = std::move(kept->programs);
            m_names = std::move(kept->names);
            m_displayNames = std::move(kept->displayNames);
            m_loadedUrl = url;
            setUpdated(kept->createdMs);
            setLoaded(true);
            QCoro::Task<> match = matchNames();
            Q_UNUSED(match);
        }
    }

    HttpGetOptions options;
    options.timeoutMs = m_timeoutMs;
    options.maxBytes = kMaxBytes;
    options.owner = this;
    // A guide of tens of megabytes goes to the worker as it arrived.
    options.keepPieces = true;
    HttpResult result = co_await httpGet(m_nam, address, options);
    if (!self || generation != m_generation)
        co_return;

    if (result.timedOut) {
        logLine(QStringLiteral("[EpgService] Yükleme hatası: istek %1 ms içinde bitmedi").arg(m_timeoutMs));
        fail(text(QStringLiteral("epg_load_failed")));
        co_return;
    }
    if (result.status != 0 && result.status != 200) {
        fail(text(QStringLiteral("epg_server_status")).arg(result.status));
        co_return;
    }
    if (result.tooLarge || result.receivedBytes > kMaxBytes) {
        // The declared length tells the real size when the transfer was cut
        // short; without one, what had arrived by then.
        const qint64 size = std::max(result.declaredBytes, result.receivedBytes);
        fail(text(QStringLiteral("epg_too_large")).arg(size / 1048576));
        co_return;
    }
    if (result.error != QNetworkReply::NoError || result.status == 0) {
        logLine(QStringLiteral("[EpgService] Yükleme hatası: ") + sanitizeUrlForLog(result.errorString));
        fail(text(QStringLiteral("epg_load_failed")));
        co_return;
    }

    ParsedGuide parsed;
    try {
        parsed = co_await QtConcurrent::run(parseGuide, std::move(result.pieces), m_clock->now());
    } catch (const std::exception& e) {
        if (!self || generation != m_generation)
            co_return;
        logLine(QStringLiteral("[EpgService] Yükleme hatası: ") +
                sanitizeUrlForLog(QString::fromUtf8(e.what())));
        fail(text(QStringLiteral("epg_load_failed")));
        co_return;
    }
    if (!self || generation != m_generation)
        co_return;

    if (parsed.programs.isEmpty()) {
        fail(text(QStringLiteral("epg_parse_failed")));
        co_return;
    }
    m_programs = std::move(parsed.programs);
    m_names = std::move(parsed.names);
    m_displayNames = std::move(parsed.displayNames);
    m_loadedUrl = url;
    const qint64 now = m_clock->now().toMSecsSinceEpoch();
    setUpdated(now);
    setLoaded(true);
    setLoading(false);
    if (!snapshotPath.isEmpty()) {
        // Written behind: a failure is logged there and changes nothing here.
        QFuture<void> written = QtConcurrent::run(writeSnapshot, snapshotPath, snapshotProfile,
                                                  GuideSnapshot{url, now, m_programs, m_displayNames});
        Q_UNUSED(written);
    }
    QCoro::Task<> match = matchNames();
    Q_UNUSED(match);
}

void EpgService::setCatalogue(const QList<ChannelEntry>& entries) {
    if (entries.constData() == m_catalogue.constData() && entries.size() == m_catalogue.size())
        return;
    m_catalogue = entries;
    m_byName.clear();
    ++m_matchGeneration;
    if (m_isLoaded) {
        QCoro::Task<> match = matchNames();
        Q_UNUSED(match);
    }
}

QCoro::Task<> EpgService::matchNames() {
    const quint64 generation = ++m_matchGeneration;
    m_byName.clear();
    if (!m_names || m_catalogue.isEmpty())
        co_return;
    QPointer<EpgService> self(this);
    QFuture<GuideNameMatch> future = QtConcurrent::run(matchOnWorker, m_catalogue, m_names);
    GuideNameMatch match = co_await future;
    if (!self || generation != m_matchGeneration)
        co_return;
    m_byName = std::move(match);
    emit channelsMatched();
}

QString EpgService::channelFor(const QString& tvgId, const QString& name) const {
    if (!tvgId.isEmpty() && m_programs.contains(tvgId))
        return tvgId;
    const auto it = m_byName.constFind(name);
    return it == m_byName.constEnd() ? tvgId : *it;
}

QString EpgService::channelFor(const ChannelEntry& entry) const {
    if (m_byName.isEmpty())
        return entry.tvgId();
    return channelFor(entry.tvgId(), entryGuideName(entry));
}

void EpgService::reset() {
    m_factory->updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {});
    ++m_generation;
    ++m_matchGeneration;
    m_programs.clear();
    m_names.reset();
    m_displayNames.clear();
    m_byName.clear();
    m_loadedUrl.clear();
    setUpdated(0);
    setLoaded(false);
    setLoading(false);
    // The failure of an address that no longer counts goes with it.
    setError(QString());
}

bool EpgService::hasData(const QString& channelId) const {
    return m_isLoaded && m_programs.contains(channelId);
}

const QList<EpgProgram>* EpgService::listFor(const QString& channelId) const {
    if (channelId.isEmpty() || !m_isLoaded)
        return nullptr;
    const auto it = m_programs.constFind(channelId);
    return it == m_programs.constEnd() ? nullptr : &*it;
}

std::optional<EpgProgram> EpgService::getCurrentProgram(const QString& channelId) const {
    const QList<EpgProgram>* list = listFor(channelId);
    if (!list)
        return std::nullopt;
    const QDateTime now = m_clock->now();
    for (const EpgProgram& p : *list) {
        if (p.start < now && now < p.end)
            return p;
    }
    return std::nullopt;
}

std::optional<EpgProgram> EpgService::getNextProgram(const QString& channelId) const {
    const QList<EpgProgram>* list = listFor(channelId);
    if (!list)
        return std::nullopt;
    const QDateTime now = m_clock->now();
    for (const EpgProgram& p : *list) {
        if (p.start > now)
            return p;
    }
    return std::nullopt;
}

QList<EpgProgram> EpgService::getTodayPrograms(const QString& channelId) const {
    QList<EpgProgram> today;
    const QList<EpgProgram>* list = listFor(channelId);
    if (!list)
        return today;
    const QDate date = m_clock->now().toLocalTime().date();
    const QDateTime midnight(date, QTime(0, 0));
    // Not 24 hours on: a day with a clock change has 23 or 25.
    const QDateTime dayEnd(date.addDays(1), QTime(0, 0));
    for (const EpgProgram& p : *list) {
        if (p.end > midnight && p.start < dayEnd)
            today.append(p);
    }
    return today;
}

QString EpgService::text(const QString& key) const {
    return m_texts ? m_texts->t(key) : Localisation::lookup(QStringLiteral("tr"), key);
}

void EpgService::setLoaded(bool value) {
    if (m_isLoaded == value)
        return;
    m_isLoaded = value;
    emit isLoadedChanged();
}

void EpgService::setLoading(bool value) {
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void EpgService::setError(const QString& value) {
    if (m_error == value)
        return;
    m_error = value;
    emit errorChanged();
}

void EpgService::fail(const QString& message) {
    setError(message);
    setLoading(false);
}

} // namespace korvala
