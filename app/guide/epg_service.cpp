/*
 * Fetches one or several XMLTV guide addresses, parses and merges them on worker threads, and
 * keeps the result for lookups from the interface thread. load() drives the path: it refuses
 * non-web addresses, trusts the remaining hosts, shows a kept snapshot, starts every fetchSource()
 * at once, merges the parsed sources with mergeSources(), swaps the result in and writes it back
 * as a snapshot. m_generation and m_matchGeneration are compared after each wait, so a result from
 * before reset() or from an older match is dropped. matchNames() matches the catalogue by name
 * after each guide or catalogue change, and channelFor() combines manual, id and name matches.
 */
#include "guide/epg_service.h"
#include "catalogue/catchup.h"
#include "guide/guide_snapshot.h"
#include "guide/xmltv_parser.h"
#include "i18n/localisation.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace korvala {

namespace {

using Programs = QHash<QString, QList<EpgProgram>>;

// Everything a worker builds for one guide, moved member by member into the service's fields on
// the interface thread.
struct ParsedGuide {
    Programs programs;
    EpgService::Reaches reaches;
    GuideNameIndexPtr names;
    QHash<QString, QStringList> displayNames;
    qint64 createdMs = 0; // of a kept guide
};

// The index is built from the display names together with every channel id that is a key of
// programs.
GuideNameIndexPtr nameIndexOf(const Programs& programs, const QHash<QString, QStringList>& displayNames) {
    QSet<QString> ids;
    ids.reserve(programs.size());
    for (auto it = programs.begin(); it != programs.end(); ++it)
        ids.insert(it.key());
    return std::make_shared<const GuideNameIndex>(GuideNameIndex::build(displayNames, ids));
}

// On a worker: each channel's first start and last end. A local time's
// conversion to an instant is dear enough that a grid of thousands of
// channels must not make it on the interface thread.
EpgService::Reaches reachesOf(const Programs& programs) {
    EpgService::Reaches reaches;
    reaches.reserve(programs.size());
    for (auto it = programs.begin(); it != programs.end(); ++it) {
        // A channel with no programmes gets no reach, so reachOf() answers nothing for it.
        if (it->isEmpty())
            continue;
        // The first programme gives the earliest start because lists are sorted by start, but ends
        // are not ordered, so the latest end is searched: with 10:00–12:00 then 11:00–11:30 the
        // reach ends at 12:00.
        qint64 last = 0;
        for (const EpgProgram& p : *it)
            last = std::max(last, p.end.toMSecsSinceEpoch());
        reaches.insert(it.key(), {it->first().start.toMSecsSinceEpoch(), last});
    }
    return reaches;
}

// On a worker: the kept guide and its name index, ready to be swapped in.
std::optional<ParsedGuide> readSnapshot(const QString& path, const QString& profileUrl,
                                        const QString& address) {
    std::optional<GuideSnapshot> snapshot = readGuideSnapshot(path, profileUrl, address);
    // No snapshot, or one without programmes, means nothing is shown ahead of the download.
    if (!snapshot || snapshot->programs.isEmpty())
        return std::nullopt;
    ParsedGuide guide;
    // Index and reaches are built before the programmes are moved out of the snapshot, since both
    // read them.
    guide.names = nameIndexOf(snapshot->programs, snapshot->displayNames);
    guide.reaches = reachesOf(snapshot->programs);
    guide.programs = std::move(snapshot->programs);
    guide.displayNames = std::move(snapshot->displayNames);
    guide.createdMs = snapshot->createdMs;
    return guide;
}

// Runs on a worker: the parse of one source.
XmlTvGuide parseSource(const QList<QByteArray>& body, const QDateTime& now, const XmlTvShift& shift) {
    return _parseXmlTv(body, now, shift);
}

// Runs on a worker: the sources merged (a channel from the first source that
// has it) and converted to the shape the queries read, so the interface
// thread only swaps the result in.
ParsedGuide mergeSources(const QList<XmlTvGuide>& sources) {
    const XmlTvGuide parsed = XmlTvGuide::merged(sources);
    ParsedGuide guide;
    Programs& programs = guide.programs;
    programs.reserve(parsed.size());
    for (auto it = parsed.channels().begin(); it != parsed.channels().end(); ++it) {
        QList<EpgProgram> list;
        list.reserve(it->size());
        for (const XmlTvProgramme& p : *it) {
            // Titles and texts arrive as UTF-8 bytes and times as ms since the epoch; the fields
            // follow EpgProgram's member order, with catchupId last.
            list.append(EpgProgram{QString::fromUtf8(p.title), QDateTime::fromMSecsSinceEpoch(p.startMs),
                                   QDateTime::fromMSecsSinceEpoch(p.endMs), QString::fromUtf8(p.desc),
                                   QString::fromUtf8(p.catchupId)});
        }
        programs.insert(it.key(), std::move(list));
    }
    guide.displayNames = parsed.displayNames();
    guide.names = nameIndexOf(programs, guide.displayNames);
    guide.reaches = reachesOf(programs);
    return guide;
}

// Only the two reasons tested below get their own text key; NotXmlTv and None share the general
// parse failure text.
QString emptyReasonKey(XmlTvEmptyReason reason) {
    switch (reason) {
    case XmlTvEmptyReason::NoStopTimes:
        return QStringLiteral("epg_no_stop_times");
    case XmlTvEmptyReason::OutsideWindow:
        return QStringLiteral("epg_outside_window");
    case XmlTvEmptyReason::NotXmlTv:
    case XmlTvEmptyReason::None:
        break;
    }
    return QStringLiteral("epg_parse_failed");
}

// A kept guide of several sources is kept under all their addresses.
QString snapshotAddress(const QStringList& urls) {
    // The list keeps its order, so ["a", "b"] becomes "a\nb", and the same addresses in another
    // order give another address.
    return urls.join(QLatin1Char('\n'));
}

void writeSnapshot(const QString& path, const QString& profileUrl, const GuideSnapshot& snapshot) {
    writeGuideSnapshot(path, profileUrl, snapshot);
}

// Runs on a worker against the shared const index; names must be non-null, which matchNames()
// checks before starting it.
GuideNameMatch matchOnWorker(const QList<ChannelEntry>& entries, const GuideNameIndexPtr& names) {
    return matchGuideNames(entries, *names);
}

} // namespace

QStringList splitGuideAddresses(const QString& text) {
    QStringList out;
    // Example: "a.xml; b.xml\n,a.xml" gives ["a.xml", "b.xml"]: empty pieces between separators
    // are dropped and the repeated address keeps its first place.
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[,;\\r\\n]")))) {
        const QString address = part.trimmed();
        if (!address.isEmpty() && !out.contains(address))
            out.append(address);
    }
    return out;
}

std::optional<QString> guideAddressProblem(const QString& address) {
    const QUrl url(address);
    // An address without a scheme, such as "example.com/guide.xml", is refused here as invalid.
    if (!url.isValid() || url.scheme().isEmpty())
        return QStringLiteral("epg_invalid_url");
    // The network layer would also open file:, qrc: and data: addresses; a
    // guide address never reads the local disk.
    const QString scheme = url.scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url.host().isEmpty())
        return QStringLiteral("epg_bad_scheme");
    return std::nullopt;
}

std::optional<qint64> parseTvgShiftMs(const QString& text) {
    QString number = text.trimmed();
    // A decimal comma is accepted, so "-3,5" becomes "-3.5"; a leading "+" is stripped before the
    // number is read.
    number.replace(QLatin1Char(','), QLatin1Char('.'));
    if (number.startsWith(QLatin1Char('+')))
        number.remove(0, 1);
    bool ok = false;
    const double hours = number.toDouble(&ok);
    // Empty or non-numeric text fails the conversion; the range is inclusive, so 24 passes and
    // 24.5 does not.
    if (!ok || hours < -24 || hours > 24)
        return std::nullopt;
    // Hours become milliseconds, rounded to the nearest: "+1.5" gives 5400000 and "-3,5" gives
    // -12600000.
    return qint64(std::llround(hours * 3600.0 * 1000.0));
}

XmlTvShift guideShiftFor(const QList<ChannelEntry>& entries, const QString& headerShift, qint64 offsetMs) {
    XmlTvShift shift;
    // A missing or unreadable header shift counts as 0, and the user offset is always added:
    // header "2" with offsetMs 60000 gives 7260000.
    shift.defaultMs = parseTvgShiftMs(headerShift).value_or(0) + offsetMs;
    const QString field = QStringLiteral("tvgShift");
    int archiveDays = 0;
    for (const ChannelEntry& entry : entries) {
        // Entries without other fields are skipped before both the archive and the shift are
        // looked at.
        if (!entry.hasOtherFields())
            continue;
        if (const CatchupInfo archive = catchupOf(entry); archive.isValid())
            archiveDays = std::max(archiveDays, archive.days);
        // Archive days are gathered from every entry with fields, even from those without a shift
        // of their own.
        if (!entry.contains(field))
            continue;
        const std::optional<qint64> own = parseTvgShiftMs(entry.value(field));
        const QByteArray id = entry.tvgId().toUtf8();
        // A channel's own shift replaces the header shift instead of adding to it; only offsetMs
        // is added. The first entry of an id wins, and an entry without a tvg-id gives none.
        if (own && !id.isEmpty() && !shift.byChannelMs.contains(id))
            shift.byChannelMs.insert(id, *own + offsetMs);
    }
    // The archive is capped at kGuideArchiveMaxDays and never lowers the window below
    // kGuideKeepBeforeMs: a 7-day archive under the cap keeps 604800000 ms whenever that exceeds
    // the default.
    shift.keepBeforeMs =
        std::max(kGuideKeepBeforeMs, qint64(std::min(archiveDays, kGuideArchiveMaxDays)) * 24 * 3600 * 1000);
    return shift;
}

struct EpgService::SourceResult {
    std::optional<XmlTvGuide> guide; // nothing: failed
    QString error;                   // why, when it failed
};

// The client belongs to the factory, not to the service: a reply ends (and
// resumes its load) only while its client lives, and a service deleted
// mid-load aborts its download first.
EpgService::EpgService(HttpClientFactory* factory, const Clock* clock, QObject* parent)
    : QObject(parent), m_factory(factory), m_clock(clock), m_nam(factory->create(factory)) {}

QCoro::Task<> EpgService::loadEpg(QString url) {
    // The text is split first, so a text and the list it splits into count as the same load.
    co_await loadEpg(splitGuideAddresses(url));
}

QCoro::Task<> EpgService::loadEpg(QStringList urls) {
    // The comparison depends on order: the same addresses in another order are loaded again. A
    // call made while loading is dropped, not queued.
    if (urls.isEmpty() || urls == m_loadedUrls || m_isLoading)
        co_return;
    co_await load(std::move(urls), false);
}

QCoro::Task<> EpgService::refresh() {
    if (m_loadedUrls.isEmpty() || m_isLoading)
        co_return;
    // The stored list is passed by value, so load() keeps its own copy while m_loadedUrls changes
    // underneath it.
    co_await load(m_loadedUrls, true);
}

// The path and profile are copied by load() before its first wait, so a change made during a load
// applies to the next one.
void EpgService::setSnapshot(const QString& path, const QString& profileUrl) {
    m_snapshotPath = path;
    m_snapshotProfile = profileUrl;
}

void EpgService::setUpdated(qint64 ms) {
    // Emits only on a change, like the other setters.
    if (m_updatedMs == ms)
        return;
    m_updatedMs = ms;
    emit updatedChanged();
}

QCoro::Task<> EpgService::load(QStringList urls, bool refresh) {
    // Captured before the first wait; reset() bumps m_generation, and each later check against
    // this copy drops the load's result.
    const quint64 generation = m_generation;
    // The service may be deleted while the coroutine is suspended; self turns null then, and each
    // resume checks it before touching members.
    QPointer<EpgService> self(this);
    setLoading(true);
    setError(QString());
    if (!refresh) {
        // A fresh load forgets the previous guide before anything is fetched, so queries answer
        // nothing until a kept or new guide is swapped in; bumping m_matchGeneration makes a
        // running name match discard its result.
        setLoaded(false);
        m_programs.clear();
        m_reaches.clear();
        m_names.reset();
        m_displayNames.clear();
        m_byName.clear();
        ++m_matchGeneration;
        setUpdated(0);
        // The old guide is gone from here on; keeping its address would make a
        // later load of that address a silent no-op. Its host is no longer trusted.
        m_loadedUrls.clear();
        m_factory->updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {});
    }

    // Addresses that are no web address are refused before anything is asked.
    const bool several = urls.size() > 1;
    // errors and addresses run parallel to urls; a refused address stays an invalid QUrl, which
    // the later loops use to skip it.
    QStringList errors(urls.size());
    QList<QUrl> addresses(urls.size());
    QStringList hosts;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (const std::optional<QString> problem = guideAddressProblem(urls[i])) {
            logLine(QStringLiteral("[EpgService] Adres reddedildi: ") + sanitizeUrlForLog(urls[i]));
            errors[i] = text(*problem);
            continue;
        }
        addresses[i] = QUrl(urls[i]);
        hosts.append(addresses[i].host());
    }
    // With several sources, each line names its number and host, or the logged address cut to 60
    // characters when there is no usable host (a refused address); with one source the bare reason
    // is shown.
    auto sourceLine = [&](qsizetype i) {
        return several ? text(QStringLiteral("epg_source_failed"))
                             .arg(i + 1)
                             .arg(addresses[i].isValid() && !addresses[i].host().isEmpty()
                                      ? addresses[i].host()
                                      : sanitizeUrlForLog(urls[i]).left(60),
                                  errors[i])
                       : errors[i];
    };
    // Every address was refused, so nothing is fetched or trusted: a refresh keeps its guide, and
    // a fresh load ends without one.
    if (hosts.isEmpty()) {
        QStringList lines;
        for (qsizetype i = 0; i < urls.size(); ++i)
            lines.append(sourceLine(i));
        m_sourceErrors = lines;
        setError(lines.join(QLatin1Char('\n')));
        setLoading(false);
        co_return;
    }
    // The guide's own hosts are trusted (their certificate rule) only once
    // their addresses are web addresses, and only while this guide is the profile's.
    m_factory->updateAllowedHosts(HttpClientFactory::TrustSource::Guide, hosts);

    // Copied before the first wait, so a setSnapshot() call during the load does not move where
    // this load reads and writes.
    const QString snapshotPath = m_snapshotPath;
    const QString snapshotProfile = m_snapshotProfile;
    const QString keptAddress = snapshotAddress(urls);
    // A refresh already shows a guide, so it skips the snapshot.
    if (!refresh && !snapshotPath.isEmpty()) {
        // The kept guide is shown at once; the download below replaces it.
        std::optional<ParsedGuide> kept =
            co_await QtConcurrent::run(readSnapshot, snapshotPath, snapshotProfile, keptAddress);
        // A reset() during the read means the snapshot belongs to an abandoned load.
        if (!self || generation != m_generation)
            co_return;
        if (kept) {
            m_programs = std::move(kept->programs);
            m_reaches = std::move(kept->reaches);
            m_names = std::move(kept->names);
            m_displayNames = std::move(kept->displayNames);
            // m_loadedUrls is set with the kept guide, so a second loadEpg() of the same list
            // returns at once; updatedMs reports the snapshot's creation time.
            m_loadedUrls = urls;
            setUpdated(kept->createdMs);
            setLoaded(true);
            // Started without being awaited; the load goes on to the network with isLoading still
            // true.
            QCoro::Task<> match = matchNames();
            Q_UNUSED(match);
        }
    }

    // Every source starts at once (tasks run until their first wait); they
    // are collected in list order.
    const QDateTime now = m_clock->now();
    std::vector<std::optional<QCoro::Task<SourceResult>>> running(size_t(urls.size()));
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (addresses[i].isValid())
            running[size_t(i)].emplace(fetchSource(addresses[i], now, m_shift));
    }
    QList<XmlTvGuide> parsedSources;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!addresses[i].isValid())
            continue;
        // Results are awaited in list order: a later source that finishes first waits until the
        // earlier ones are in.
        SourceResult result = co_await *running[size_t(i)];
        // Only deletion is checked here; after a reset() all started fetches are still collected,
        // and the generation check below then drops them.
        if (!self)
            co_return;
        if (result.guide)
            parsedSources.append(std::move(*result.guide));
        else
            errors[i] = result.error;
    }
    if (generation != m_generation)
        co_return;

    QStringList lines;
    for (qsizetype i = 0; i < urls.size(); ++i) {
        if (!errors[i].isEmpty())
            lines.append(sourceLine(i));
    }
    m_sourceErrors = lines;
    // Every fetched source failed: the error is set, and any guide already shown (a refresh's or
    // the snapshot's) stays loaded.
    if (parsedSources.isEmpty()) {
        fail(lines.join(QLatin1Char('\n')));
        co_return;
    }

    // QtConcurrent::run copies parsedSources into the worker's call.
    QFuture<ParsedGuide> merging = QtConcurrent::run(mergeSources, parsedSources);
    ParsedGuide parsed = co_await merging;
    if (!self || generation != m_generation)
        co_return;
    m_programs = std::move(parsed.programs);
    m_reaches = std::move(parsed.reaches);
    m_names = std::move(parsed.names);
    m_displayNames = std::move(parsed.displayNames);
    m_loadedUrls = urls;
    // updatedMs is the time of this swap, read after the merge, and the same value goes into the
    // snapshot.
    const qint64 nowMs = m_clock->now().toMSecsSinceEpoch();
    setUpdated(nowMs);
    setLoaded(true);
    setLoading(false);
    // The guide shows, so no error; a source that failed is still named in
    // sourceErrors(), and watchers of the error hear of it.
    setError(QString());
    // setError() emits only on a change and m_error is already empty here, so partial failures
    // need this explicit signal.
    if (!lines.isEmpty())
        emit errorChanged();
    if (!snapshotPath.isEmpty() && lines.isEmpty()) {
        // Written behind: a failure is logged there and changes nothing here.
        // A guide with a failed source is not kept: the next start would show
        // it as whole.
        QFuture<void> written =
            QtConcurrent::run(writeSnapshot, snapshotPath, snapshotProfile,
                              GuideSnapshot{keptAddress, nowMs, m_programs, m_displayNames});
        Q_UNUSED(written);
    }
    // The new guide has a new name index, so the catalogue is matched again.
    QCoro::Task<> match = matchNames();
    Q_UNUSED(match);
}

QCoro::Task<EpgService::SourceResult> EpgService::fetchSource(QUrl address, QDateTime now, XmlTvShift shift) {
    QPointer<EpgService> self(this);
    HttpGetOptions options;
    // m_timeoutMs is read when the fetch starts; the limit covers the whole download.
    options.timeoutMs = m_timeoutMs;
    options.maxBytes = kMaxBytes;
    options.owner = this;
    // A guide of tens of megabytes goes to the worker as it arrived.
    options.keepPieces = true;
    HttpResult result = co_await httpGet(m_nam, address, options);
    if (!self)
        co_return SourceResult{};

    // Checks run in this order: timeout, then any status other than 200 (404 gives the status text
    // with 404), then size, then other network failures, where a status of 0 also counts.
    if (result.timedOut) {
        logLine(QStringLiteral("[EpgService] Yükleme hatası: istek %1 ms içinde bitmedi").arg(m_timeoutMs));
        co_return SourceResult{std::nullopt, text(QStringLiteral("epg_load_failed"))};
    }
    if (result.status != 0 && result.status != 200)
        co_return SourceResult{std::nullopt, text(QStringLiteral("epg_server_status")).arg(result.status)};
    if (result.tooLarge || result.receivedBytes > kMaxBytes) {
        // The declared length tells the real size when the transfer was cut
        // short; without one, what had arrived by then.
        const qint64 size = std::max(result.declaredBytes, result.receivedBytes);
        co_return SourceResult{std::nullopt, text(QStringLiteral("epg_too_large")).arg(size / 1048576)};
    }
    if (result.error != QNetworkReply::NoError || result.status == 0) {
        logLine(QStringLiteral("[EpgService] Yükleme hatası: ") + sanitizeUrlForLog(result.errorString));
        co_return SourceResult{std::nullopt, text(QStringLiteral("epg_load_failed"))};
    }

    XmlTvGuide parsed;
    try {
        QFuture<XmlTvGuide> parsing = QtConcurrent::run(parseSource, std::move(result.pieces), now, shift);
        parsed = co_await parsing;
    } catch (const std::exception& e) {
        if (!self)
            co_return SourceResult{};
        logLine(QStringLiteral("[EpgService] Yükleme hatası: ") +
                sanitizeUrlForLog(QString::fromUtf8(e.what())));
        co_return SourceResult{std::nullopt, text(QStringLiteral("epg_load_failed"))};
    }
    if (!self)
        co_return SourceResult{};
    // An empty parse reports its reason: no stop times, outside the kept window, or a general
    // parse failure.
    if (parsed.isEmpty())
        co_return SourceResult{std::nullopt, text(emptyReasonKey(parsed.emptyReason()))};
    co_return SourceResult{std::move(parsed), {}};
}

void EpgService::setCatalogue(const QList<ChannelEntry>& entries) {
    // An identity check on the shared list data, not a content comparison: a copy of the same list
    // returns early, while an equal list built anew is matched again.
    if (entries.constData() == m_catalogue.constData() && entries.size() == m_catalogue.size())
        return;
    m_catalogue = entries;
    m_byName.clear();
    ++m_matchGeneration;
    // Without a loaded guide there is nothing to match against; load() starts the match once its
    // guide is in.
    if (m_isLoaded) {
        QCoro::Task<> match = matchNames();
        Q_UNUSED(match);
    }
}

QCoro::Task<> EpgService::matchNames() {
    // Each run takes a new generation, so an earlier run still on a worker drops its result.
    const quint64 generation = ++m_matchGeneration;
    m_byName.clear();
    // Without an index or a catalogue the match stays empty and channelsMatched() is not emitted.
    if (!m_names || m_catalogue.isEmpty())
        co_return;
    QPointer<EpgService> self(this);
    // QtConcurrent::run copies the catalogue list and the index pointer, so a later setCatalogue()
    // or load does not change what the worker reads.
    QFuture<GuideNameMatch> future = QtConcurrent::run(matchOnWorker, m_catalogue, m_names);
    GuideNameMatch match = co_await future;
    if (!self || generation != m_matchGeneration)
        co_return;
    m_byName = std::move(match);
    emit channelsMatched();
}

QString EpgService::channelFor(const QString& tvgId, const QString& name) const {
    // A key is made only from the id here; with an empty tvgId none is made, so manual matches by
    // name need the three-argument form.
    return channelFor(tvgId, name, tvgId.isEmpty() ? QString() : matchKey(tvgId, {}, {}));
}

QString EpgService::channelFor(const QString& tvgId, const QString& name, const QString& key) const {
    // Manual matches win, then the id when the guide has programmes for it, then the name match;
    // failing all three, tvgId is returned even though the guide lacks it.
    if (!m_manual.isEmpty() && !key.isEmpty()) {
        const auto chosen = m_manual.constFind(key);
        if (chosen != m_manual.constEnd())
            return *chosen;
    }
    if (!tvgId.isEmpty() && m_programs.contains(tvgId))
        return tvgId;
    const auto it = m_byName.constFind(name);
    return it == m_byName.constEnd() ? tvgId : *it;
}

QString EpgService::channelFor(const ChannelEntry& entry) const {
    // With no manual or name matches the full path would return the same tvgId, so the name and
    // key are not built.
    if (m_byName.isEmpty() && m_manual.isEmpty())
        return entry.tvgId();
    return channelFor(entry.tvgId(), entryGuideName(entry), matchKey(entry));
}

// Example: tvgId "ch1" gives "id:ch1"; with no id, category "News" and name "Ch 1" give
// "name:News/Ch 1".
QString EpgService::matchKey(const QString& tvgId, const QString& category, const QString& name) {
    if (!tvgId.isEmpty())
        return QStringLiteral("id:") + tvgId;
    return QStringLiteral("name:") + category + QLatin1Char('/') + name;
}

QString EpgService::matchKey(const ChannelEntry& entry) {
    return matchKey(entry.tvgId(), entry.category(), entry.name());
}

void EpgService::setManualMatches(const QHash<QString, QString>& matches) {
    // channelsMatched() is emitted although no name match ran, since channelFor() answers may
    // change with the new table.
    m_manual = matches;
    emit channelsMatched();
}

QList<std::pair<QString, QString>> EpgService::channelList() const {
    QList<std::pair<QString, QString>> out;
    out.reserve(m_programs.size());
    for (auto it = m_programs.begin(); it != m_programs.end(); ++it) {
        // A channel without display names is listed under its id.
        const QStringList names = m_displayNames.value(it.key());
        out.append({it.key(), names.isEmpty() ? it.key() : names.first()});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        // Ties in name fall back to the id, so two channels both called "News" keep a fixed order.
        const int byName = QString::localeAwareCompare(a.second, b.second);
        return byName != 0 ? byName < 0 : a.first < b.first;
    });
    return out;
}

QList<EpgProgram> EpgService::programsBetween(const QString& channelId, const QDateTime& from,
                                              const QDateTime& to) const {
    QList<EpgProgram> out;
    const QList<EpgProgram>* list = listFor(channelId);
    if (!list)
        return out;
    // Sorted by start; ends need not be (programmes may overlap).
    for (const EpgProgram& p : *list) {
        // The first start at or after to ends the search, but each earlier programme's end is
        // tested: with from 10:00 and to 12:00, 09:30–10:15 is included and one starting at 12:00
        // stops the loop.
        if (p.start >= to)
            break;
        if (p.end > from)
            out.append(p);
    }
    return out;
}

void EpgService::reset() {
    // The guide's hosts lose their trust with the guide; manual matches and the catalogue are
    // kept.
    m_factory->updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {});
    // A load still running sees the new generation at its next check and drops its result.
    ++m_generation;
    ++m_matchGeneration;
    m_programs.clear();
    m_reaches.clear();
    m_names.reset();
    m_displayNames.clear();
    m_byName.clear();
    m_loadedUrls.clear();
    m_sourceErrors.clear();
    setUpdated(0);
    setLoaded(false);
    setLoading(false);
    // The failure of an address that no longer counts goes with it.
    setError(QString());
}

bool EpgService::hasData(const QString& channelId) const {
    // Gated on m_isLoaded like listFor() and reachOf().
    return m_isLoaded && m_programs.contains(channelId);
}

std::optional<std::pair<qint64, qint64>> EpgService::reachOf(const QString& channelId) const {
    if (channelId.isEmpty() || !m_isLoaded)
        return std::nullopt;
    const auto it = m_reaches.constFind(channelId);
    return it == m_reaches.constEnd() ? std::nullopt : std::optional(*it);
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
        // Both bounds are strict: a programme ending exactly at now is no longer current, and one
        // starting exactly at now is not yet.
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
        // The first start after now in list order, which is the earliest one because lists are
        // sorted by start.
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
    // Both midnights are local: a programme from 23:30 to 00:30 overlaps both days and is listed
    // on each.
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
    // Without a Localisation, the Turkish table is read directly.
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

// The shown guide and isLoaded are left untouched; only the error and the loading flag change.
void EpgService::fail(const QString& message) {
    setError(message);
    setLoading(false);
}

} // namespace korvala
