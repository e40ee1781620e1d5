#pragma once

#include "catalogue/channel_entry.h"
#include "guide/epg_program.h"
#include "guide/guide_names.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QNetworkAccessManager;

namespace korvala {

class Clock;
class HttpClientFactory;
class Localisation;

// The programme guide of the current catalogue, one per process. Loads an
// XMLTV document, parses it on a worker and answers which programme runs
// now, next and today on a channel.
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

    // Loads the guide at url. Returns at once, changing nothing, when url is
    // empty, already loaded, or a load is running. Never throws; a failure
    // ends in error().
    QCoro::Task<> loadEpg(QString url);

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
    // How many names the current match holds.
    qsizetype matchedNames() const { return m_byName.size(); }

    bool isLoaded() const { return m_isLoaded; }
    bool isLoading() const { return m_isLoading; }
    QString error() const { return m_error; }
    QString loadedUrl() const { return m_loadedUrl; }

    // The programmes of a channel, sorted by start; null when it has none.
    // Valid until the guide changes (isLoadedChanged, updatedChanged).
    const QList<EpgProgram>* programmesOf(const QString& channelId) const { return listFor(channelId); }
    // Queries on the loaded guide at the clock's now.
    std::optional<EpgProgram> getCurrentProgram(const QString& channelId) const;
    std::optional<EpgProgram> getNextProgram(const QString& channelId) const;
    QList<EpgProgram> getTodayPrograms(const QString& channelId) const;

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
    QCoro::Task<> load(QString url, bool refresh);
    void setUpdated(qint64 ms);
    QCoro::Task<> matchNames();
    const QList<EpgProgram>* listFor(const QString& channelId) const;
    QString text(const QString& key) const;

    HttpClientFactory* m_factory;
    const Clock* m_clock;
    const Localisation* m_texts = nullptr;
    QNetworkAccessManager* m_nam;
    QHash<QString, QList<EpgProgram>> m_programs;
    GuideNameIndexPtr m_names;                  // of the loaded guide
    QHash<QString, QStringList> m_displayNames; // kept for the snapshot
    QString m_snapshotPath;
    QString m_snapshotProfile;
    qint64 m_updatedMs = 0;
    QList<ChannelEntry> m_catalogue;
    GuideNameMatch m_byName;       // of m_catalogue against m_names
    quint64 m_matchGeneration = 0; // bumped when either side changes
    QString m_loadedUrl;
    QString m_error;
    bool m_isLoaded = false;
    bool m_isLoading = false;
    int m_timeoutMs = kDefaultTimeoutMs;
    quint64 m_generation = 0; // bumped by reset(); a load from an older one is dropped
};

} // namespace korvala
