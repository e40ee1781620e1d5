#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace korvala {

class Preferences;
class HttpClientFactory;

// One stored playlist profile. Every value is a string; a missing field reads
// as empty. In memory `url` is unscrambled; it is scrambled only when stored.
struct ProfileRecord {
    QString name;
    QString url;
    QString iconCode;             // decimal code point of one of the profile icons
    QString color;                // RRGGBB, upper case, without "#"
    QString pin;                  // _hashPin of the PIN; empty when the profile has none
    QMap<QString, QString> extra; // fields this version does not know, kept as read

    bool hasPin() const { return !pin.isEmpty(); }
    bool operator==(const ProfileRecord&) const = default;
};

// Stored keys.
inline constexpr auto kProfilesKey = "iptv_profiles";
inline constexpr auto kActiveProfileKey = "active_profile_url";

// Reversible scrambling of profile and stream addresses ("enc://" + Base64 of
// the UTF-8 bytes XOR the installation's 8-byte key).
QString _encodeUrl(const QString& plain);
QString _decodeUrl(const QString& stored);        // logs "[Auth] URL decode hatası: " on failure
QString _encodeStreamUrl(const QString& address); // leaves "enc://" values alone
QString _decodeStreamUrl(const QString& stored);  // silent on failure

// SHA-256 of the PIN's UTF-8 bytes, 64 lower-case hex digits.
QString _hashPin(const QString& pin);

struct ProfileIcon {
    const char* name; // Material Icons glyph name
    int codePoint;
};
inline constexpr ProfileIcon kProfileIcons[8] = {
    {"tv", 0xe333},
    {"movie", 0xe02c},
    {"family_restroom", 0xf1a2},
    {"child_care", 0xeb41},
    {"sports_esports", 0xea28},
    {"music_note", 0xe405},
    {"public", 0xe80b},
    {"workspace_premium", 0xe7af},
};
// Opaque colours 0xRRGGBB; index 0 (amber) is the default.
inline constexpr unsigned kProfileColors[8] = {0xFFC107, 0xE53935, 0x43A047, 0x1E88E5,
                                               0xD500F9, 0xFF6F00, 0x00ACC1, 0xEC407A};

unsigned _profileColor(const ProfileRecord& profile); // 0xRRGGBB, amber when invalid
ProfileIcon _profileIcon(const ProfileRecord& profile);
int _profileColorIdx(const ProfileRecord& profile);
int _profileIconIdx(const ProfileRecord& profile);
// "RRGGBB" of a table colour, as the editor stores it.
QString profileColorText(int index);

// Converts a record to and from the stored JSON object (url left as given).
QByteArray profilesToJson(const QList<ProfileRecord>& profiles, bool scrambleUrls);

struct ProfileList {
    QList<ProfileRecord> profiles; // urls unscrambled
    bool unreadable = false;       // the stored text was not a JSON array
    QString keptAsidePath;         // where the unreadable text was kept
};

// Reads "iptv_profiles" for use. Text that is not a JSON array gives no
// profiles, is logged and is kept aside beside the preferences so a later
// save does not destroy it without a trace.
ProfileList readProfiles(Preferences& prefs);
// Stores the list with every url scrambled.
void writeProfiles(Preferences& prefs, const QList<ProfileRecord>& profiles);

// The unscrambled active address, or empty when missing or empty.
QString readActiveProfileUrl(const Preferences& prefs);
void writeActiveProfileUrl(Preferences& prefs, const QString& plainUrl);

// The host a profile address contributes to the trusted set: the playlist
// host, or for "xtream://" the host of the server inside it. Empty when none.
QString profileHost(const QString& plainUrl);

// Rebuilds the trusted set from the profiles' hosts.
void _syncAllowedHosts(HttpClientFactory& http, const QList<ProfileRecord>& profiles);

} // namespace korvala
