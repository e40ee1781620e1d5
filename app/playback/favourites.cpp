/*
 * Keeps the favourites list in one preferences string as compact JSON. parse reads the stored
 * value and marks it damaged when it is not text, not a JSON array, or holds non-object items,
 * keeping whatever objects it could read. Every changing call parses the stored value afresh,
 * edits that list and writes the whole list through writeFavourites, which first sets a damaged
 * text aside.
 */
#include "playback/favourites.h"

#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <algorithm>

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
        // A null document means the text did not parse; otherwise it parsed to something other
        // than an array.
        out.problem = doc.isNull() ? error.errorString() : QStringLiteral("JSON dizisi değil");
        return out;
    }
    const QJsonArray array = doc.array();
    out.favourites.entries.reserve(array.size());
    for (const QJsonValue& value : array) {
        if (!value.isObject()) {
            out.favourites.damaged = true;
            out.problem = QStringLiteral("dizide nesne olmayan öğe var");
            // The bad item is skipped and the remaining objects are still read.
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
    // Parsed again here rather than taken from the caller, so a damaged value is set aside even if
    // it was stored after the caller read.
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
    // Starts from the list as stored now, not from one the caller holds, so a change made
    // elsewhere in between is kept.
    QList<ChannelEntry> favourites = parse(prefs).favourites.entries;
    const QString url = entry.url();
    if (isFavourite(favourites, url))
        favourites.removeIf([&url](const ChannelEntry& f) { return f.url() == url; });
    else
        favourites.append(entry.standalone());
    writeFavourites(prefs, favourites);
    return favourites;
}

QList<ChannelEntry> addFavourites(Preferences& prefs, const QList<ChannelEntry>& entries) {
    QList<ChannelEntry> favourites = parse(prefs).favourites.entries;
    QSet<QString> known;
    for (const ChannelEntry& f : std::as_const(favourites))
        known.insert(f.url());
    for (const ChannelEntry& entry : entries) {
        const QString url = entry.url();
        // known grows as entries are added, so an address repeated within entries is added only
        // once.
        if (known.contains(url))
            continue;
        known.insert(url);
        favourites.append(entry.standalone());
    }
    writeFavourites(prefs, favourites);
    return favourites;
}

QList<ChannelEntry> orderedFavourites(const QList<ChannelEntry>& favourites, const QStringList& urls) {
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < urls.size(); ++i)
        rank.insert(urls[i], i);
    QList<ChannelEntry> result = favourites;
    // Stable: favourites of one address, and those the order does not name, keep their order.
    std::stable_sort(result.begin(), result.end(), [&rank](const ChannelEntry& a, const ChannelEntry& b) {
        // An address not in urls gets rank.size(); e.g. urls [b, a] on favourites [a, c, b] ranks
        // b 0, a 1, c 2 and gives [b, a, c].
        return rank.value(a.url(), rank.size()) < rank.value(b.url(), rank.size());
    });
    return result;
}

QList<ChannelEntry> storeFavouriteOrder(Preferences& prefs, const QStringList& urls) {
    const QList<ChannelEntry> favourites = orderedFavourites(parse(prefs).favourites.entries, urls);
    writeFavourites(prefs, favourites);
    return favourites;
}

bool isFavourite(const QList<ChannelEntry>& favourites, const QString& url) {
    return std::any_of(favourites.cbegin(), favourites.cend(),
                       [&url](const ChannelEntry& f) { return f.url() == url; });
}

} // namespace korvala
