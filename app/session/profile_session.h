#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/name_index.h"

#include <QFuture>

#include <QObject>
#include <QString>

namespace korvala {

class Clock;
class EpgService;
class HttpClientFactory;
class Preferences;

// The hours between refreshes of the open profile's catalogue and guide as
// the settings say: 0 (off), 6, 12 or 24; anything else counts as 12.
int catalogueRefreshHours(const Preferences& preferences);

// The guide addresses the user stored ("epg_url_override"): a string list,
// or (as stored before lists) one string, read as a list.
QStringList guideAddressOverride(const Preferences& preferences);
void setGuideAddressOverride(Preferences& preferences, const QStringList& addresses);

// The user's time offset of the guide, in minutes: -12 h to +14 h in half
// hours; anything else stored counts as 0.
inline constexpr int kGuideOffsetMinMinutes = -12 * 60;
inline constexpr int kGuideOffsetMaxMinutes = 14 * 60;

// The open profile: its catalogue once loaded and its programme guide. One
// per application. Opening another profile forgets the previous one's guide
// and catalogue, so a profile without a guide never shows another's.
class ProfileSession : public QObject {
    Q_OBJECT
public:
    ProfileSession(HttpClientFactory* http, Preferences* preferences, const Clock* clock,
                   QObject* parent = nullptr);
    ~ProfileSession() override;

    EpgService& guide() const { return *m_guide; }
    QString profileUrl() const { return m_profileUrl; }
    const Catalogue& catalogue() const { return m_catalogue; }

    // A screen starts loading the profile at url. Another profile than the
    // open one resets the guide and drops the catalogue.
    void begin(const QString& url);
    // The load of url succeeded (or its snapshot was read): keeps the
    // catalogue and starts the guide without waiting for it. The user's
    // "epg_url_override" wins over the address the source announced; with
    // neither, the guide stays empty. A catalogue that replaces one of the
    // same profile (a refresh) emits catalogueReplaced().
    void loaded(const QString& url, const Catalogue& catalogue, const QString& announcedGuide);
    // Forgets the profile (its guide included), e.g. when it was deleted.
    void close();
    // The address the open profile's guide comes from now: the user's
    // "epg_url_override", else the one its source announced; empty: none.
    QStringList guideAddresses() const { return guideAddressesFor(m_announcedGuide); }

    // The open profile's guide time offset in minutes (0 without a profile).
    int guideOffsetMinutes() const;
    // Stores it (rounded to half hours, within the range) for the open
    // profile; the guide uses it from its next load.
    void setGuideOffsetMinutes(int minutes);
    // The corrections the next load of the guide uses: the playlist's
    // tvg-shift and the user's offset (see guideShiftFor()).
    void updateGuideShift();

    // The open profile's hand-made guide matches (entry match key -> guide
    // channel id); an empty channel id removes the entry's. Stored at once.
    void setGuideMatch(const QString& entryKey, const QString& channelId);

    // The folder of the snapshots (the data folder's cache folder); empty
    // without preferences, and then nothing is kept.
    QString snapshotFolder() const;
    // The snapshot file of a profile's catalogue (empty: none kept).
    QString catalogueSnapshotPath(const QString& url) const;
    // Deletes the snapshots of a profile (it was deleted).
    void removeSnapshots(const QString& url) const;

    // The lower-cased names of entries for the global search, made on a
    // worker. For the session's own catalogue it is made once and kept until
    // the catalogue changes; other entries get an index of their own.
    QFuture<NameIndexPtr> nameIndex(const QList<ChannelEntry>& entries);

signals:
    void profileChanged();
    // The open profile's catalogue was replaced by a newer load; screens that
    // show it read catalogue() again, keeping their place where they can.
    void catalogueReplaced();

private:
    // The guide address a load of this profile uses.
    QStringList guideAddressesFor(const QString& announced) const;
    QString profileKey() const;
    QHash<QString, QString> storedMatches() const;

    Preferences* m_preferences;
    EpgService* m_guide;
    QString m_profileUrl;
    QString m_announcedGuide; // by the open profile's source
    Catalogue m_catalogue;
    QFuture<NameIndexPtr> m_nameIndex; // of m_catalogue, once asked for
};

} // namespace korvala
