#include "playback/favourites.h"

#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace korvala {

namespace {

QString key() {
    return QString::fromLatin1(keys::kFavourites);
}

// The stored text and whether it is a JSON array of objects.
struct Parsed {
    QByteArray text;
    StoredFavourites favourites;
    QString problem;
};

Parsed parse(const Preferences& prefs) {
    Parsed out;
    const std::optional<QString> stored = prefs.getString(key());
    if (!stored) {
        // Another type under the key (a hand-edited file) counts as damaged.
        if (prefs.contains(key())) {
            out.favourites.damaged = true;
            out.problem = QStringLiteral("metin değil");
        }
        return out;
    }
    out.text = stored->toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(out.text, &error);
    if (!doc.isArray()) {
        out.favourites.damaged = true;
        out.problem = doc.isNull() ? error.errorString() : QStringLiteral("JSON dizisi değil");
        return out;
    }
    const QJsonArray array = doc.array();
    out.favourites.entries.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isObject()) {
            out.favourites.damaged = true;
            out.problem = QStringLiteral("dizide nesne olmayan öğe var");
            continue;
        }
        out.favourites.entries.append(ChannelEntry::fromJsonObject(value.toObject()));
    }
    return out;
}

} // namespace

StoredFavourites readFavourites(const Preferences& prefs) {
    Parsed parsed = parse(prefs);
    if (parsed.favourites.damaged) {
        logLine(QStringLiteral("[Favorites]"),
                QStringLiteral("iptv_favorites okunamadı (%1); okunabilen %2 favori gösteriliyor")
                    .arg(parsed.problem)
                    .arg(parsed.favourites.entries.size()));
    }
    return std::move(parsed.favourites);
}

void writeFavourites(Preferences& prefs, const QList<ChannelEntry>& favourites) {
    const Parsed stored = parse(prefs);
    if (stored.favourites.damaged) {
        const QString path = prefs.keepAside(key(), stored.text);
        logLine(QStringLiteral("[Favorites]"),
                QStringLiteral("bozuk iptv_favorites metni yazmadan önce saklandı: %1").arg(path));
    }
    QJsonArray array;
    for (const ChannelEntry& entry : favourites)
        array.append(entry.toJsonObject());
    prefs.setString(key(), QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact)));
}

QList<ChannelEntry> toggleFavourite(Preferences& prefs, const ChannelEntry& entry) {
    QList<ChannelEntry> favourites = parse(prefs).favourites.entries;
    const QString url = entry.url();
    if (isFavourite(favourites, url))
        favourites.removeIf([&url](const ChannelEntry& f) { return f.url() == url; });
    else
        favourites.append(entry.standalone());
    writeFavourites(prefs, favourites);
    return favourites;
}

bool isFavourite(const QList<ChannelEntry>& favourites, const QString& url) {
    return std::any_of(favourites.cbegin(), favourites.cend(),
                       [&url](const ChannelEntry& f) { return f.url() == url; });
}

} // namespace korvala
