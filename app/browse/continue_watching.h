#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/content_type.h"

#include <QJsonObject>
#include <QList>
#include <QString>

namespace korvala {

class AddressScrambler;
class Preferences;

// At most this many items, each watched for at least kMinResumeSeconds.
inline constexpr int kContinueWatchingLimit = 10;
// Past this share of its duration a film or episode counts as watched.
inline constexpr double kWatchedFraction = 0.9;

// One half-watched film or episode: a copy of its history record with the
// plain address and the stored position and duration.
struct ContinueItem {
    QJsonObject record;        // as stored (its `url` scrambled)
    QString url;               // plain
    qint64 pos = 0;            // seconds
    qint64 dur = 0;            // seconds; 0 when none is stored
    bool namesEpisode = false; // another item of the list is of the same series

    // A field of the record as text (numbers as their text; missing: empty).
    QString field(const QString& name) const;
    // showTitle when non-empty (with the episode's code when another item is
    // of the same series: "Dark S02E05"), else name.
    QString label() const;
    // "S02E05" from episodeInfo or the name; empty when neither has one.
    QString episodeCode() const;
    // pos / dur in [0, 1]; 0 without a duration.
    double progress() const;
    bool watched() const { return progress() > kWatchedFraction; }
    // The hash naming the resume keys: the record's urlHash, else the hash of
    // the plain address; empty when there is neither.
    QString hash() const;
    // The entry the player gets when the catalogue no longer has the address.
    ChannelEntry toEntry() const;
};

// Every history record of the open profile (and those that name none), newest
// first, with its stored position and duration (0 when none).
QList<ContinueItem> readWatchedItems(const Preferences& prefs, const AddressScrambler& scrambler);

// The items of one view (films or series), newest first, from the stored
// history and positions, of the open profile (and records that name none).
// A history that cannot be read counts as empty.
QList<ContinueItem> readContinueWatching(const Preferences& prefs, const AddressScrambler& scrambler,
                                         BrowseMode mode);

// Forgets the whole history, and the resume keys of the listed items only.
void clearContinueWatching(Preferences& prefs, const QList<ContinueItem>& listed);

} // namespace korvala
