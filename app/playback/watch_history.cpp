/*
 * Keeps each stream's resume position and duration in preferences, under keys built from a 30-bit
 * hash of the plain address. It also keeps the watch history as one preference string holding a
 * JSON array of records, newest first. _savePosition writes the two keys, then rebuilds the array:
 * it drops every record matching the address, takes the first match to fill fields the entry
 * lacks, caps what is left and puts a fresh record in front. Records are written out by hand so
 * the known fields keep a fixed order, and removeFromWatchHistory rewrites the array the same way.
 * Addresses and headers are stored scrambled, but hashes are always taken over the plain address.
 */
#include "playback/watch_history.h"

#include "catalogue/channel_entry.h"
#include "catalogue/header_options.h"
#include "platform/address_scrambler.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>

namespace korvala {

namespace {

const QString kUrlHashField = QStringLiteral("urlHash");
const QString kUrlField = QStringLiteral("url");

// Whole seconds, cut towards zero; anything not finite counts as nothing.
qint64 wholeSeconds(double seconds) {
    // NaN and the infinities give 0, since casting them to qint64 would be undefined.
    if (!std::isfinite(seconds))
        return 0;
    // Far beyond any real stream; keeps the conversion defined.
    constexpr double kLimit = 1e15;
    // Clamping first keeps the value well inside qint64's range, so the cast is defined; trunc
    // cuts towards zero, so 95.9 gives 95 and -2.5 gives -2.
    return qint64(std::trunc(std::clamp(seconds, -kLimit, kLimit)));
}

QJsonArray storedArray(const Preferences& prefs) {
    // A missing key reads as "[]"; text that does not parse, or parses to an object, gives an
    // empty array rather than an error.
    const QString text = prefs.stringOr(QString::fromLatin1(keys::kWatchHistory), QStringLiteral("[]"));
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    return doc.isArray() ? doc.array() : QJsonArray();
}

// One JSON value as compact text.
QByteArray valueJson(const QJsonValue& value) {
    // QJsonDocument holds only an array or an object, so the value is wrapped in one; the compact
    // text of [v] then loses its first and last bracket, e.g. ["x"] becomes "x" in quotes.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

// A record with the known fields in their documented order, then any others.
// (QJsonObject alone would sort the keys.)
QByteArray recordJson(const QJsonObject& record) {
    // Keys listed here are written first, in this order.
    static const QString kOrder[] = {
        QStringLiteral("url"),       QStringLiteral("urlHash"),     QStringLiteral("name"),
        QStringLiteral("showTitle"), QStringLiteral("episodeInfo"), QStringLiteral("logo"),
        QStringLiteral("type"),      QStringLiteral("tvgName"),     QStringLiteral("category"),
        QStringLiteral("profile"),   QStringLiteral("watchedAt"),
    };
    QByteArray out = "{";
    QJsonObject rest = record;
    const auto add = [&out](const QString& key, const QJsonValue& value) {
        // out is just "{" until the first pair is added, so a longer out means a comma is due.
        if (out.size() > 1)
            out += ',';
        out += valueJson(key) + ':' + valueJson(value);
    };
    for (const QString& key : kOrder) {
        const auto it = rest.constFind(key);
        if (it != rest.constEnd()) {
            add(key, *it);
            // Removing the key leaves only unknown keys for the second loop, which writes them in
            // QJsonObject's sorted order.
            rest.remove(key);
        }
    }
    for (auto it = rest.constBegin(); it != rest.constEnd(); ++it)
        add(it.key(), it.value());
    return out + '}';
}

} // namespace

// Unsigned arithmetic wraps modulo 2^32, so the shifts and additions are defined for any length;
// the loop mixes in each UTF-16 unit, and the three steps after it spread the last bits.
quint32 urlHashValue(QStringView plainAddress) {
    quint32 h = 0;
    for (const QChar c : plainAddress) {
        h += c.unicode();
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    // The mask keeps the low 30 bits, and a result of 0 becomes 1.
    h &= 0x3FFFFFFFu;
    return h == 0 ? 1 : h;
}

QString urlHash(QStringView plainAddress) {
    return QString::number(urlHashValue(plainAddress));
}

QString positionKey(const QString& hash) {
    return QLatin1String(keys::kPositionPrefix) + hash;
}

QString durationKey(const QString& hash) {
    return QLatin1String(keys::kPositionPrefix) + hash + QStringLiteral("_dur");
}

QString recordHash(const QJsonObject& record, const AddressScrambler& scrambler) {
    // A stored hash wins; only older records without one need their address unscrambled.
    const QString stored = record.value(kUrlHashField).toString();
    if (!stored.isEmpty())
        return stored;
    return urlHash(scrambler._decodeStreamUrl(record.value(kUrlField).toString()));
}

QJsonObject withPlainHeaders(QJsonObject record, const AddressScrambler& scrambler) {
    for (const char* key : {kUserAgentField, kReferrerField, kHttpHeadersField}) {
        const QString name = QString::fromLatin1(key);
        // Only string values are decoded; other values stay as they are.
        if (const auto it = record.find(name); it != record.end() && it->isString())
            *it = scrambler._decodeStreamUrl(it->toString());
    }
    return record;
}

qint64 resumePosition(const Preferences& prefs, const QString& hash) {
    return prefs.intOr(positionKey(hash), 0);
}

QString activeProfileHash(const Preferences& prefs, const AddressScrambler& scrambler) {
    const QString stored = prefs.stringOr(QString::fromLatin1(keys::kActiveProfileUrl));
    return stored.isEmpty() ? QString() : urlHash(scrambler._decodeUrl(stored));
}

bool recordOfProfile(const QJsonObject& record, const QString& profileHash) {
    const QString named = record.value(QStringLiteral("profile")).toString();
    // A record shows when it names no profile, when no profile is active, or when the two hashes
    // match.
    return named.isEmpty() || profileHash.isEmpty() || named == profileHash;
}

double storedProgress(const Preferences& prefs, const QString& plainAddress) {
    const QString hash = urlHash(plainAddress);
    const qint64 duration = prefs.intOr(durationKey(hash), 0);
    // A missing duration, or one under a second, gives 0 and avoids dividing by zero.
    if (duration < 1)
        return 0;
    // The position can pass the stored duration: 130 s of a 120 s duration gives 1.0, not 1.08.
    return std::clamp(double(prefs.intOr(positionKey(hash), 0)) / double(duration), 0.0, 1.0);
}

QList<QJsonObject> readWatchHistory(const Preferences& prefs) {
    QList<QJsonObject> out;
    const QJsonArray array = storedArray(prefs);
    out.reserve(array.size());
    for (const QJsonValue& v : array) {
        if (v.isObject())
            out.append(v.toObject());
    }
    return out;
}

bool _savePosition(Preferences& prefs, const AddressScrambler& scrambler, const ChannelEntry& entry,
                   double positionSeconds, double durationSeconds, const QDateTime& watchedAt) {
    const QString type = entry.type();
    // Other types return false without touching the preferences.
    if (type != typeMovie() && type != typeSeries())
        return false;
    // Both values are taken before anything else, as the player reported them.
    const qint64 p = wholeSeconds(positionSeconds);
    const qint64 d = wholeSeconds(durationSeconds);
    // 29.9 s truncates to 29, which is under the minimum, so nothing is written.
    if (p < kMinResumeSeconds)
        return false;

    const QString address = entry.url();
    const QString hash = urlHash(address);
    prefs.setInt(positionKey(hash), p);
    // An unknown duration (0, or NaN read as 0) leaves any earlier stored duration in place.
    if (d >= 1)
        prefs.setInt(durationKey(hash), d);

    QJsonArray kept;
    QJsonObject before; // the address's record until now
    // Matching by unscrambled url as well as by hash also catches older records without urlHash;
    // every match is dropped.
    for (const QJsonValue& v : storedArray(prefs)) {
        if (v.isObject()) {
            const QJsonObject record = v.toObject();
            if (scrambler._decodeStreamUrl(record.value(kUrlField).toString()) == address ||
                record.value(kUrlHashField).toString() == hash) {
                // The array is newest first, so the first match is the latest record.
                if (before.isEmpty())
                    before = record;
                continue;
            }
        }
        kept.append(v);
        // Stopping at 19 kept elements leaves room for the new record, making 20; elements that
        // are not objects count towards this.
        if (kept.size() == kWatchHistoryLimit - 1)
            break;
    }

    QJsonObject record;
    record.insert(kUrlField, scrambler._encodeStreamUrl(address));
    record.insert(kUrlHashField, hash);
    // The entry's own value wins when it is not empty; otherwise the earlier record's field is
    // used, or empty when there was none.
    const auto orBefore = [&before](const QString& value, const char* field) {
        return value.isEmpty() ? before.value(QLatin1String(field)).toString() : value;
    };
    record.insert(QStringLiteral("name"), entry.name());
    record.insert(QStringLiteral("showTitle"),
                  orBefore(entry.value(ChannelEntry::Field::ShowTitle), "showTitle"));
    record.insert(QStringLiteral("episodeInfo"),
                  orBefore(entry.value(ChannelEntry::Field::EpisodeInfo), "episodeInfo"));
    record.insert(QStringLiteral("logo"), orBefore(entry.logo(), "logo"));
    record.insert(QStringLiteral("type"), type);
    record.insert(QStringLiteral("tvgName"), entry.tvgName());
    record.insert(QStringLiteral("category"), entry.category());
    // The field is left out entirely when no profile is active.
    if (const QString profile = activeProfileHash(prefs, scrambler); !profile.isEmpty())
        record.insert(QStringLiteral("profile"), profile);
    // Older readers skip a field they do not know; records written before it
    // have none and count as older than any that has one.
    if (watchedAt.isValid())
        record.insert(QStringLiteral("watchedAt"), watchedAt.toMSecsSinceEpoch());
    // The stream's request headers, so that the entry opened again from the
    // history is requested as before; scrambled, as they may carry a cookie
    // or a token.
    for (const char* key : {kUserAgentField, kReferrerField, kHttpHeadersField}) {
        const QString name = QString::fromLatin1(key);
        if (entry.contains(name))
            record.insert(name, scrambler._encodeUrl(entry.value(name)));
    }

    // The new record goes first, ahead of the kept ones.
    QByteArray json = "[" + recordJson(record);
    for (const QJsonValue& v : std::as_const(kept)) {
        json += ',';
        // Elements that are not objects are written back unchanged.
        json += v.isObject() ? recordJson(v.toObject()) : valueJson(v);
    }
    json += ']';
    prefs.setString(QString::fromLatin1(keys::kWatchHistory), QString::fromUtf8(json));
    return true;
}

void clearWatchHistory(Preferences& prefs) {
    // Only the list goes; the position and duration keys stay.
    prefs.remove(QString::fromLatin1(keys::kWatchHistory));
}

void removeFromWatchHistory(Preferences& prefs, const AddressScrambler& scrambler,
                            const QString& plainAddress) {
    const QString hash = urlHash(plainAddress);
    QByteArray json = "[";
    for (const QJsonValue& v : storedArray(prefs)) {
        if (v.isObject()) {
            const QJsonObject record = v.toObject();
            if (scrambler._decodeStreamUrl(record.value(kUrlField).toString()) == plainAddress ||
                record.value(kUrlHashField).toString() == hash)
                continue;
        }
        if (json.size() > 1)
            json += ',';
        // Every element that is kept is written back, objects in field order and anything else
        // unchanged.
        json += v.isObject() ? recordJson(v.toObject()) : valueJson(v);
    }
    json += ']';
    prefs.setString(QString::fromLatin1(keys::kWatchHistory), QString::fromUtf8(json));
    // Both resume keys go too, so the address starts from the beginning next time.
    prefs.remove(positionKey(hash));
    prefs.remove(durationKey(hash));
}

} // namespace korvala
