#pragma once

#include "catalogue/channel_entry.h"
#include "guide/epg_program.h"
#include "guide/guide_names.h"
#include "guide/xmltv_parser.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace korvala {

class Clock;
class HttpClientFactory;
class Localisation;

// The addresses of a guide list as a playlist header or the user writes it:
// separated by commas, semicolons or line breaks, each trimmed, blanks
// skipped, each address once, in the order given.
QStringList splitGuideAddresses(const QString& text);

// Why an address is refused as a guide source (a text key), or nothing: only
// web addresses (http, https) with a host; a guide never reads the local disk.
std::optional<QString> guideAddressProblem(const QString& address);

// A playlist's tvg-shift ("2", "+1.5", "-3,5"): hours to add to the guide's
// times, in milliseconds; nothing when the text is no number in -24..+24.
std::optional<qint64> parseTvgShiftMs(const QString& text);

// The corrections of a catalogue's guide: every channel the header's shift
// (headerShift, tvg-shift of #EXTM3U), a channel named by an entry's tvg-id
// that entry's own tvg-shift (the field "tvgShift") instead, and the user's
// offsetMs on top of either. The first entry of an id decides its shift.
// Past programmes are kept as far back as the longest archive of the
// channels reaches (at most kGuideArchiveMaxDays).
XmlTvShift guideShiftFor(const QList<ChannelEntry>& entries, const QString& headerShift, qint64 offsetMs);

// The programme guide of the current catalogue, one per process. Loads one
// or several XMLTV documents in parallel, parses them on workers, merges them
// and answers which programme runs now, next and today on a channel.
//
// Merging: a channel's programmes come from the first source, in list order,
// that has programmes for it in the kept window; a channel is never made of
// two sources. A source that fails is named in sourceErrors() and the others
// are used; only when every source fails is the guide not loaded (error()).
//
// Entries find their channel through channelFor(): by `tvgId` when the guide
// knows it, else by name (see guide_names.h). The name match is made on a
// worker once per catalogue and guide; channelsMatched() tells when it is in.
class EpgService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoaded READ isLoaded NOTIFY isLoadedChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(qint64 updatedMs READ updatedMs NOTIFY updatedChanged)

public:
    static constexpr qint64 kMaxBytes = 50LL * 1048576;
    static constexpr int kDefaultTimeoutMs = 60000;

    EpgService(HttpClientFactory* factory, const Clock* clock, QObject* parent = nullptr);

    // Loads the guide at url (a list as splitGuideAddresses() reads it).
    // Returns at once, changing nothing, when url is empty, already loaded,
    // or a load is running. Never throws; a failure ends in error().
    QCoro::Task<> loadEpg(QString url);
    QCoro::Task<> loadEpg(QStringList urls);

    // Loads the guide's address again, keeping the guide shown until the new
    // one is in; a failure keeps it too (error() says why). Nothing without a
    // loaded guide or while a load runs.
    QCoro::Task<> refresh();

    // Where the guide of the open profile is kept between runs; empty: not
    // kept. A load first takes the kept guide of its address (shown at once)
    // and then asks the network, and each successful load rewrites it.
    void setSnapshot(const QString& path, const QString& profileUrl);
    // When the guide shown was loaded from the network (ms since the epoch);
    // 0 without a guide.
    qint64 updatedMs() const { return m_updatedMs; }

    // Forgets the guide (error keeps its text). A load still running is
    // abandoned: its result is dropped when it arrives.
    void reset();

    bool hasData(const QString& channelId) const;

    // The catalogue whose entries are matched by name; kept across reset()
    // (a new guide address matches the same catalogue).
    void setCatalogue(const QList<ChannelEntry>& entries);
    // The guide channel of an entry: its `tvgId` when the guide has it, else
    // the channel its name matched, else its `tvgId` (which has no data).
    // name is the entry's guide name (entryGuideName()).
    QString channelFor(const QString& tvgId, const QString& name) const;
    QString channelFor(const ChannelEntry& entry) const;
    QString channelFor(const QString& tvgId, const QString& name, const QString& key) const;
    // How many names the current match holds.
    qsizetype matchedNames() const { return m_byName.size(); }

    bool isLoaded() const { return m_isLoaded; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    // The addresses loaded, joined by ", " (one address as it is).
    QString loadedUrl() const { return m_loadedUrls.join(QLatin1String(", ")); }
    QStringList loadedUrls() const { return m_loadedUrls; }
    // One line for each source that failed in the last load, in list order
    // (its number, host and why), also when the others loaded.
    QStringList sourceErrors() const { return m_sourceErrors; }

    // The corrections applied to the guide's times as it is read (the next
    // load uses them: a change needs a reload).
    void setShift(const XmlTvShift& shift) { m_shift = shift; }
    const XmlTvShift& shift() const { return m_shift; }

    // Hand-made matches: an entry's key (matchKey()) -> guide channel id.
    // They win over the id and the name, and are kept across loads.
    void setManualMatches(const QHash<QString, QString>& matches);
    const QHash<QString, QString>& manualMatches() const { return m_manual; }
    // "id:" + tvg-id, else "name:" + category + "/" + name.
    static QString matchKey(const ChannelEntry& entry);
    static QString matchKey(const QString& tvgId, const QString& category, const QString& name);

    // The loaded guide's channels: id and first display name (the id when
    // it has none), sorted by that name.
    QList<std::pair<QString, QString>> channelList() const;

    // The programmes of a channel, sorted by start; null when it has none.
    // Valid until the guide changes (isLoadedChanged, updatedChanged).
    const QList<EpgProgram>* programmesOf(const QString& channelId) const { return listFor(channelId); }
    // A channel's first programme's start and last programme's end, ms
    // since the epoch; nothing for a channel without programmes.
    using Reaches = QHash<QString, std::pair<qint64, qint64>>;
    std::optional<std::pair<qint64, qint64>> reachOf(const QString& channelId) const;
    // Queries on the loaded guide at the clock's now.
    std::optional<EpgProgram> getCurrentProgram(const QString& channelId) const;
    std::optional<EpgProgram> getNextProgram(const QString& channelId) const;
    QList<EpgProgram> getTodayPrograms(const QString& channelId) const;
    // The programmes of a channel that overlap [from, to), by start. For
    // views that draw a span of time (a grid of channels).
    QList<EpgProgram> programsBetween(const QString& channelId, const QDateTime& from,
                                      const QDateTime& to) const;

    // Limit for the whole download; 60 s unless changed.
    void setRequestTimeoutMs(int ms) { m_timeoutMs = ms; }

    // The texts of error(), in the interface language; without them the
    // messages are Turkish, the default language.
    void setTexts(const Localisation* texts) { m_texts = texts; }

signals:
    void isLoadedChanged();
    void isLoadingChanged();
    void errorChanged();
    // A name match for the current catalogue and guide is in place.
    void channelsMatched();
    void updatedChanged();

private:
    void setLoaded(bool value);
    void setLoading(bool value);
    void setError(const QString& value);
    void fail(const QString& message);
    // The whole load; a refresh keeps the guide shown until the new one is in.
    QCoro::Task<> load(QStringList urls, bool refresh);
    struct SourceResult;
    QCoro::Task<SourceResult> fetchSource(QUrl address, QDateTime now, XmlTvShift shift);
    void setUpdated(qint64 ms);
    QCoro::Task<> matchNames();
    const QList<EpgProgram>* listFor(const QString& channelId) const;
    QString text(const QString& key) const;

    HttpClientFactory* m_factory;
    const Clock* m_clock;
    const Localisation* m_texts = nullptr;
    QNetworkAccessManager* m_nam;
    QHash<QString, QList<EpgProgram>> m_programs;
    Reaches m_reaches;                          // of m_programs, made with them on a worker
    GuideNameIndexPtr m_names;                  // of the loaded guide
    QHash<QString, QStringList> m_displayNames; // kept for the snapshot
    QString m_snapshotPath;
    QString m_snapshotProfile;
    qint64 m_updatedMs = 0;
    QList<ChannelEntry> m_catalogue;
    GuideNameMatch m_byName;       // of m_catalogue against m_names
    quint64 m_matchGeneration = 0; // bumped when either side changes
    QStringList m_loadedUrls;
    QStringList m_sourceErrors;
    XmlTvShift m_shift;
    QHash<QString, QString> m_manual;
    QString m_error;
    bool m_isLoaded = false;
    bool m_isLoading = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    quint64 m_generation = 0; // bumped by reset(); a load from an older one is dropped
};

} // namespace korvala
