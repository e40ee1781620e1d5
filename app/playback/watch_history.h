#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringView>

namespace korvala {

class AddressScrambler;
class ChannelEntry;
class Preferences;

// The list keeps at most this many records.
inline constexpr int kWatchHistoryLimit = 20;
// Positions below this many seconds are not worth resuming and are not saved.
inline constexpr int kMinResumeSeconds = 30;

// The stream identity behind every resume key and history record: Bob
// Jenkins' one-at-a-time hash over the UTF-16 code units of the plain
// address, cut to 30 bits, never 0. The keys outlive the process, so this
// must never change; UTF-16 units (not code points) are what every reader and
// writer feeds it.
quint32 urlHashValue(QStringView plainAddress);
// The hash as decimal text ("abc" -> "756227931", "" -> "1").
QString urlHash(QStringView plainAddress);

// "pos_" + hash: the resume position in whole seconds.
QString positionKey(const QString& hash);
// "pos_" + hash + "_dur": the duration in whole seconds.
QString durationKey(const QString& hash);

// The hash that names a record's resume keys: its `urlHash`, or (older
// records without one) the hash of its unscrambled `url`.
QString recordHash(const QJsonObject& record, const AddressScrambler& scrambler);

// The stored position of a hash in seconds; 0 when missing.
qint64 resumePosition(const Preferences& prefs, const QString& hash);
// The stored share watched of a plain address, 0 to 1: 0 when no position or
// no duration is stored.
double storedProgress(const Preferences& prefs, const QString& plainAddress);

// The open profile's name in history records ("profile"): the hash of its
// plain address (never the address), or empty when no profile is active.
QString activeProfileHash(const Preferences& prefs, const AddressScrambler& scrambler);
// Whether a record is shown with that profile: records stored before they
// named their profile show with every profile.
bool recordOfProfile(const QJsonObject& record, const QString& profileHash);

// The history records in stored order. Text that is not a JSON array reads as
// no history; elements that are not objects are skipped.
QList<QJsonObject> readWatchHistory(const Preferences& prefs);

// The record with its request headers (user agent, referrer, other headers)
// as plain text: they are stored scrambled like the address, since cookies
// and tokens travel in them; records written before that are plain and come
// back unchanged.
QJsonObject withPlainHeaders(QJsonObject record, const AddressScrambler& scrambler);

// What the player calls every few seconds and when it closes. Films and
// episodes only, and only from 30 seconds on: writes the position (and the
// duration when known) of the entry's address and moves its record to the
// front of the history, which keeps 20 records. The record names the active
// profile. What the entry lacks of the record before (a series' `showTitle`
// and `episodeInfo`, a poster found for it as `logo`) is kept: a film resumed
// from the catalogue's own entry has none of them. A valid watchedAt is
// stored as the record's `watchedAt` (milliseconds since the epoch, UTC), so
// a backup merged in later keeps the newer record of an address. Returns
// whether it wrote.
bool _savePosition(Preferences& prefs, const AddressScrambler& scrambler, const ChannelEntry& entry,
                   double positionSeconds, double durationSeconds, const QDateTime& watchedAt = {});

// Forgets the list; the positions stay and still resume.
void clearWatchHistory(Preferences& prefs);

// Removes the records of one plain address (by address or by its hash) and
// its two resume keys. A stored text that is not an array becomes "[]".
void removeFromWatchHistory(Preferences& prefs, const AddressScrambler& scrambler,
                            const QString& plainAddress);

} // namespace korvala
