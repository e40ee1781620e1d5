#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace korvala {

class AddressScrambler;
class Preferences;

// One file that holds what the user made of the program: the profiles (their
// addresses scrambled as stored), favourites, ratings, watch history and
// positions, hidden and ordered categories and channels, the channel-number
// choice, the guide sources, each profile's guide offset and hand-made guide
// matches, the refresh, language and switches:
// {"format": "korvala-backup", "version": 1, "preferences": {key: value}}
// with each value as the preferences keep it.
inline constexpr int kBackupVersion = 1;
// A backup of many profiles with long histories is a few MB; a larger file
// is refused before it is read.
inline constexpr qint64 kBackupMaxBytes = 16 << 20;

QByteArray exportBackup(const Preferences& prefs);

// What a backup holds, for the question before it is applied.
struct BackupContents {
    QJsonObject values;
    int profiles = 0;
    int favourites = 0;
    int history = 0;
    int positions = 0;
    int organisations = 0;
    int guideMatches = 0; // channels matched by hand, over every profile
};

// Nothing, with the key of the refusal's text in errorKey, when the file is
// too large ("backup_too_large"), not a backup of this program
// ("backup_not_ours"), of another version ("backup_other_version") or
// damaged ("backup_damaged": not JSON, a value of a form the preferences
// never hold, a key the program does not keep).
std::optional<BackupContents> readBackup(const QByteArray& bytes, QString* errorKey);

enum class BackupImport {
    Replace, // every kept key as in the backup; kept keys it lacks are removed
    Merge,   // profiles by address, favourites by address, history by address
             // (the newer record, by its `watchedAt`),
             // guide matches by channel (the data folder's where both have one);
             // anything else only where the data folder has none
};

// Applies a backup read by readBackup in one go (one write of the preferences).
void applyBackup(Preferences& prefs, const AddressScrambler& scrambler, const BackupContents& backup,
                 BackupImport mode);

// Whether the program keeps this key in a backup.
bool isBackupKey(const QString& key);

} // namespace korvala
