#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class QJsonArray;
class QJsonValue;

namespace korvala {

class AddressScrambler;
class HttpClientFactory;
class Preferences;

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

struct ProfileList {
    QList<ProfileRecord> profiles; // urls unscrambled
    bool unreadable = false;       // the stored text was not a JSON array
    QString keptAsidePath;         // where the unreadable text was kept
};

// Whether another profile than the one stored at `exceptUrl` already has
// this address (compared as stored, blanks around it ignored): two profiles
// of one address would both count as the active one.
bool profileAddressTaken(const QList<ProfileRecord>& profiles, const QString& url,
                         const QString& exceptUrl = {});

// The stored profiles ("iptv_profiles") and the active profile
// ("active_profile_url") in one user's preferences.
class ProfileStore {
public:
    ProfileStore(Preferences& preferences, const AddressScrambler& scrambler);

    // Reads the list for use. Text that is not a JSON array gives no
    // profiles, is logged and is kept aside beside the preferences so a
    // later save does not destroy it without a trace. Elements that are not
    // objects read as empty records and are written back as they were.
    ProfileList read() const;

    // Stores the list: records equal to a stored one are written back byte
    // for byte as stored (an address that did not unscramble is never
    // scrambled a second time); new and changed ones get the fields name,
    // url (scrambled), iconCode, color, pin in that order, then any others.
    // False when the preferences file could not be written.
    bool write(const QList<ProfileRecord>& profiles);

    // The unscrambled active address, or empty when missing or empty.
    QString activeUrl() const;
    bool setActiveUrl(const QString& plainUrl);

    // The stored JSON text of the list (scrambled addresses) as write() would
    // store it.
    QByteArray toJson(const QList<ProfileRecord>& profiles) const;

private:
    struct Stored {
        QByteArray text;
        ProfileRecord record;
    };
    // The records of a stored array text, with the text of each.
    QList<Stored> records(const QByteArray& text, const QJsonArray& array, bool logErrors) const;
    // The records as stored now, read silently.
    QList<Stored> storedRecords() const;
    ProfileRecord fromStored(const QJsonValue& value, bool logErrors) const;
    QByteArray recordJson(const ProfileRecord& record) const;

    Preferences& m_prefs;
    const AddressScrambler& m_scrambler;
};

// The host a profile address contributes to the trusted set: the playlist
// host, or for "xtream://" the host of the server inside it. Empty when none.
QString profileHost(const QString& plainUrl);

// Rebuilds the profiles' part of the trusted set from their hosts.
void _syncAllowedHosts(HttpClientFactory& http, const QList<ProfileRecord>& profiles);

} // namespace korvala
