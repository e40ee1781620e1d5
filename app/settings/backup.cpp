#include "settings/backup.h"

#include "platform/address_scrambler.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>

namespace korvala {

namespace {

constexpr auto kFormat = "korvala-backup";
// As many records as the watch history itself keeps.
constexpr qsizetype kHistoryLimit = 20;

// The user's own keys; the poster cache, search history and kept texts are
// the program's and come back by themselves.
const char* const kKeys[] = {
    keys::kProfiles,       keys::kActiveProfileUrl, keys::kLanguage,       keys::kWatchHistory,
    keys::kFavourites,     keys::kVodRatings,       keys::kEpgUrlOverride, keys::kHardwareAccel,
    keys::kAutoPlay,       keys::kPlayerVolume,     keys::kPlayerMuted,    keys::kRefreshHours,
    keys::kChannelNumbers,
};
const char* const kPrefixes[] = {keys::kPositionPrefix,   keys::kPictureModePrefix, keys::kAudioTrackPrefix,
                                 keys::kEpgMatchesPrefix, keys::kEpgOffsetPrefix,   "channel_organisation_"};

// The value of a key as the preferences hold it (text, list of texts, whole
// number, true or false).
std::optional<QJsonValue> storedValue(const Preferences& prefs, const QString& key) {
    if (const auto s = prefs.getString(key))
        return QJsonValue(*s);
    if (const auto b = prefs.getBool(key))
        return QJsonValue(*b);
    if (const auto i = prefs.getInt(key))
        return QJsonValue(*i);
    if (const auto l = prefs.getStringList(key))
        return QJsonValue(QJsonArray::fromStringList(*l));
    return std::nullopt;
}

bool storable(const QJsonValue& value) {
    if (value.isString() || value.isBool())
        return true;
    if (value.isDouble()) {
        const double d = value.toDouble();
        return d >= -9007199254740992.0 && d <= 9007199254740992.0 && d == std::floor(d);
    }
    if (value.isArray()) {
        const QJsonArray array = value.toArray();
        return std::all_of(array.begin(), array.end(), [](const QJsonValue& v) { return v.isString(); });
    }
    return false;
}

void store(Preferences& prefs, const QString& key, const QJsonValue& value) {
    if (value.isString())
        prefs.setString(key, value.toString());
    else if (value.isBool())
        prefs.setBool(key, value.toBool());
    else if (value.isDouble())
        prefs.setInt(key, qint64(value.toDouble()));
    else if (value.isArray())
        prefs.setStringList(key, value.toVariant().toStringList());
}

// A JSON array kept as text (profiles, favourites, history); not an array: empty.
QJsonArray arrayText(const QJsonValue& value) {
    return QJsonDocument::fromJson(value.toString().toUtf8()).array();
}

int arrayCount(const QJsonObject& values, const char* key) {
    return int(arrayText(values.value(QLatin1String(key))).size());
}

// The records of both, the local ones first; one of the backup joins when no
// local record has its identity.
QJsonArray mergedRecords(const QJsonArray& local, const QJsonArray& backup,
                         const std::function<QString(const QJsonObject&)>& identity) {
    QJsonArray result = local;
    QSet<QString> known;
    for (const QJsonValue& v : local)
        known.insert(identity(v.toObject()));
    for (const QJsonValue& v : backup) {
        const QString id = identity(v.toObject());
        if (!v.isObject() || known.contains(id))
            continue;
        known.insert(id);
        result.append(v);
    }
    return result;
}

// When a history record was watched; a record written before records carried
// the time has none and counts as older than any that has one.
double watchedAt(const QJsonValue& record) {
    const QJsonValue at = record.toObject().value(QStringLiteral("watchedAt"));
    return at.isDouble() ? at.toDouble() : -1;
}

// The history of both: per address the newer record (the local one when
// neither is newer: of two without a time, the one on this machine is the
// one the user has seen last), newest first, as many as the history keeps.
// Records without a time keep their order after the others.
QJsonArray newestRecords(const QJsonArray& local, const QJsonArray& backup,
                         const std::function<QString(const QJsonObject&)>& identity) {
    QList<QJsonValue> records;
    QHash<QString, qsizetype> at;
    for (const QJsonArray* side : {&local, &backup}) {
        for (const QJsonValue& v : *side) {
            if (!v.isObject())
                continue;
            const QString id = identity(v.toObject());
            const auto known = at.constFind(id);
            if (known == at.constEnd()) {
                at.insert(id, records.size());
                records.append(v);
            } else if (watchedAt(v) > watchedAt(records.at(*known))) {
                records[*known] = v;
            }
        }
    }
    std::stable_sort(records.begin(), records.end(),
                     [](const QJsonValue& a, const QJsonValue& b) { return watchedAt(a) > watchedAt(b); });
    QJsonArray result;
    for (qsizetype i = 0; i < records.size() && i < kHistoryLimit; ++i)
        result.append(records.at(i));
    return result;
}

QString compact(const QJsonArray& array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

// A profile's hand-made guide matches (entry key -> guide channel id) of both.
// Where both match the same channel the data folder's match wins: it is the
// one the user made last on this machine, and the backup was written before.
QString mergedMatches(const QString& local, const QJsonValue& backup) {
    QJsonObject merged = QJsonDocument::fromJson(local.toUtf8()).object();
    const QJsonObject theirs = QJsonDocument::fromJson(backup.toString().toUtf8()).object();
    for (auto it = theirs.begin(); it != theirs.end(); ++it) {
        if (!merged.contains(it.key()))
            merged.insert(it.key(), it.value());
    }
    return QString::fromUtf8(QJsonDocument(merged).toJson(QJsonDocument::Compact));
}

} // namespace

bool isBackupKey(const QString& key) {
    for (const char* k : kKeys) {
        if (key == QLatin1String(k))
            return true;
    }
    for (const char* p : kPrefixes) {
        if (key.startsWith(QLatin1String(p)) && key.size() > qsizetype(qstrlen(p)))
            return true;
    }
    return false;
}

QByteArray exportBackup(const Preferences& prefs) {
    QJsonObject values;
    for (const QString& key : prefs.keys()) {
        if (!isBackupKey(key))
            continue;
        if (const std::optional<QJsonValue> value = storedValue(prefs, key))
            values.insert(key, *value);
    }
    const QJsonObject root{{QStringLiteral("format"), QLatin1String(kFormat)},
                           {QStringLiteral("version"), kBackupVersion},
                           {QStringLiteral("preferences"), values}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<BackupContents> readBackup(const QByteArray& bytes, QString* errorKey) {
    const auto refuse = [errorKey](const char* key) {
        if (errorKey)
            *errorKey = QLatin1String(key);
        return std::nullopt;
    };
    if (bytes.size() > kBackupMaxBytes)
        return refuse("backup_too_large");
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return refuse("backup_damaged");
    if (!doc.isObject())
        return refuse("backup_not_ours");
    const QJsonObject root = doc.object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat))
        return refuse("backup_not_ours");
    const QJsonValue version = root.value(QStringLiteral("version"));
    if (!version.isDouble() || version.toDouble() != kBackupVersion)
        return refuse("backup_other_version");
    const QJsonValue values = root.value(QStringLiteral("preferences"));
    if (!values.isObject())
        return refuse("backup_damaged");
    BackupContents contents;
    contents.values = values.toObject();
    for (auto it = contents.values.begin(); it != contents.values.end(); ++it) {
        if (!isBackupKey(it.key()) || !storable(it.value()))
            return refuse("backup_damaged");
        if (it.key().startsWith(QLatin1String(keys::kPositionPrefix)) && !it.key().endsWith(u"_dur"))
            ++contents.positions;
        else if (it.key().startsWith(u"channel_organisation_"))
            ++contents.organisations;
        else if (it.key().startsWith(QLatin1String(keys::kEpgMatchesPrefix)))
            contents.guideMatches +=
                int(QJsonDocument::fromJson(it.value().toString().toUtf8()).object().size());
    }
    contents.profiles = arrayCount(contents.values, keys::kProfiles);
    contents.favourites = arrayCount(contents.values, keys::kFavourites);
    contents.history = arrayCount(contents.values, keys::kWatchHistory);
    return contents;
}

void applyBackup(Preferences& prefs, const AddressScrambler& scrambler, const BackupContents& backup,
                 BackupImport mode) {
    const QJsonObject& values = backup.values;
    if (mode == BackupImport::Replace) {
        for (const QString& key : prefs.keys()) {
            if (isBackupKey(key) && !values.contains(key))
                prefs.remove(key);
        }
        for (auto it = values.begin(); it != values.end(); ++it)
            store(prefs, it.key(), it.value());
        return;
    }
    const QString profilesKey = QLatin1String(keys::kProfiles);
    const QString favouritesKey = QLatin1String(keys::kFavourites);
    const QString historyKey = QLatin1String(keys::kWatchHistory);
    const auto local = [&prefs](const QString& key) { return arrayText(prefs.stringOr(key)); };
    if (values.contains(profilesKey)) {
        const auto address = [&scrambler](const QJsonObject& p) {
            return scrambler.unscramble(p.value(QStringLiteral("url")).toString()).value_or(QString());
        };
        prefs.setString(profilesKey,
                        compact(mergedRecords(local(profilesKey), arrayText(values[profilesKey]), address)));
    }
    if (values.contains(favouritesKey)) {
        const auto address = [](const QJsonObject& f) { return f.value(QStringLiteral("url")).toString(); };
        prefs.setString(favouritesKey, compact(mergedRecords(local(favouritesKey),
                                                             arrayText(values[favouritesKey]), address)));
    }
    if (values.contains(historyKey)) {
        // A record is its address (older records name only its hash).
        const auto identity = [&scrambler](const QJsonObject& r) {
            const QString url = r.value(QStringLiteral("url")).toString();
            if (!url.isEmpty())
                return QStringLiteral("url:") + scrambler._decodeStreamUrl(url);
            return QStringLiteral("hash:") + r.value(QStringLiteral("urlHash")).toString();
        };
        prefs.setString(historyKey,
                        compact(newestRecords(local(historyKey), arrayText(values[historyKey]), identity)));
    }
    for (auto it = values.begin(); it != values.end(); ++it) {
        const QString& key = it.key();
        if (key == profilesKey || key == favouritesKey || key == historyKey)
            continue;
        if (key.startsWith(QLatin1String(keys::kEpgMatchesPrefix)) && prefs.contains(key))
            prefs.setString(key, mergedMatches(prefs.stringOr(key), it.value()));
        else if (!prefs.contains(key))
            store(prefs, key, it.value());
    }
}

} // namespace korvala
