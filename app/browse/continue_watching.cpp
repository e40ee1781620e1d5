/*
 * Turns stored watch history into ContinueItem values with plain addresses and their saved
 * positions and durations, and clears that history again. readWatchedItems reads every record of
 * the active profile. readContinueWatching narrows those to one view's type, to started items and
 * to a size limit. markSharedShows runs once each list is final, so an item names its episode only
 * when another item in that same list shares its show title.
 */
#include "browse/continue_watching.h"

#include "catalogue/header_options.h"
#include "platform/address_scrambler.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"

#include <QJsonValue>
#include <QRegularExpression>

#include <algorithm>

namespace korvala {

QString ContinueItem::field(const QString& name) const {
    const QJsonValue v = record.value(name);
    // Strings, numbers and booleans become text; null, arrays, objects and missing fields give an
    // empty string.
    return v.isString() || v.isDouble() || v.isBool() ? v.toVariant().toString() : QString();
}

QString ContinueItem::label() const {
    const QString show = field(QStringLiteral("showTitle"));
    if (show.isEmpty())
        return field(QStringLiteral("name"));
    return namesEpisode && !episodeCode().isEmpty() ? show + u' ' + episodeCode() : show;
}

QString ContinueItem::episodeCode() const {
    // Matches a code such as "s2 e5" in any case, with optional space between the parts; both
    // numbers are padded to at least two digits, giving "S02E05", while "S123E1234" stays as it
    // is. episodeInfo is tried before name.
    static const QRegularExpression code(QStringLiteral("\\bS(\\d{1,3})\\s*E(\\d{1,4})\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (const QString& text : {field(QStringLiteral("episodeInfo")), field(QStringLiteral("name"))}) {
        const QRegularExpressionMatch m = code.match(text);
        if (m.hasMatch())
            return QStringLiteral("S%1E%2")
                .arg(m.captured(1).toInt(), 2, 10, QLatin1Char('0'))
                .arg(m.captured(2).toInt(), 2, 10, QLatin1Char('0'));
    }
    return {};
}

double ContinueItem::progress() const {
    // Needs a duration of at least one second: pos 1800 and dur 3600 give 0.5, and a position past
    // the duration is clamped to 1.
    return dur >= 1 ? std::clamp(double(pos) / double(dur), 0.0, 1.0) : 0.0;
}

QString ContinueItem::hash() const {
    const QString stored = field(QStringLiteral("urlHash"));
    if (!stored.isEmpty())
        return stored;
    return url.isEmpty() ? QString() : urlHash(url);
}

ChannelEntry ContinueItem::toEntry() const {
    using F = ChannelEntry::Field;
    ChannelEntry entry{{F::Url, url},
                       {F::Name, field(QStringLiteral("name"))},
                       {F::ShowTitle, field(QStringLiteral("showTitle"))},
                       {F::EpisodeInfo, field(QStringLiteral("episodeInfo"))},
                       {F::Logo, field(QStringLiteral("logo"))},
                       {F::Type, field(QStringLiteral("type"))},
                       {F::TvgName, field(QStringLiteral("tvgName"))},
                       {F::Category, field(QStringLiteral("category"))}};
    // Header fields are copied only when the record has them, so an absent header stays unset on
    // the entry rather than being set to an empty value.
    for (const char* key : {kUserAgentField, kReferrerField, kHttpHeadersField}) {
        const QString name = QString::fromLatin1(key);
        if (record.contains(name))
            entry.setValue(name, field(name));
    }
    return entry;
}

namespace {

// Two items of one series say which episode each is.
void markSharedShows(QList<ContinueItem>& items) {
    QHash<QString, int> shows;
    for (const ContinueItem& item : std::as_const(items))
        ++shows[item.field(QStringLiteral("showTitle"))];
    for (ContinueItem& item : items) {
        const QString show = item.field(QStringLiteral("showTitle"));
        // An empty show title never counts, however many items lack one; two items titled "Dark"
        // both get the flag.
        item.namesEpisode = !show.isEmpty() && shows.value(show) > 1;
    }
}

} // namespace

QList<ContinueItem> readWatchedItems(const Preferences& prefs, const AddressScrambler& scrambler) {
    const QString profile = activeProfileHash(prefs, scrambler);
    QList<ContinueItem> out;
    for (const QJsonObject& record : readWatchHistory(prefs)) {
        if (!recordOfProfile(record, profile))
            continue;
        ContinueItem item{withPlainHeaders(record, scrambler), {}, 0, 0};
        // The record's url is stored scrambled; records whose decoded address is empty are
        // dropped.
        item.url = scrambler._decodeStreamUrl(item.field(QStringLiteral("url")));
        if (item.url.isEmpty())
            continue;
        const QString hash = item.hash();
        item.pos = prefs.intOr(positionKey(hash), 0);
        item.dur = prefs.intOr(durationKey(hash), 0);
        out.append(std::move(item));
    }
    markSharedShows(out);
    return out;
}

QList<ContinueItem> readContinueWatching(const Preferences& prefs, const AddressScrambler& scrambler,
                                         BrowseMode mode) {
    const QString wanted = mode == BrowseMode::Series ? typeSeries() : typeMovie();
    QList<ContinueItem> out;
    for (ContinueItem& item : readWatchedItems(prefs, scrambler)) {
        // Keeps items of the view's type that were watched for at least kMinResumeSeconds,
        // stopping at kContinueWatchingLimit items in history order.
        if (item.field(QStringLiteral("type")) != wanted || item.pos < kMinResumeSeconds)
            continue;
        out.append(std::move(item));
        if (out.size() == kContinueWatchingLimit)
            break;
    }
    // Marked again because the filter may have left only one item of a show that had two.
    markSharedShows(out);
    return out;
}

void clearContinueWatching(Preferences& prefs, const QList<ContinueItem>& listed) {
    for (const ContinueItem& item : listed) {
        const QString hash = item.hash();
        // An item without a hash has no resume keys to remove.
        if (hash.isEmpty())
            continue;
        prefs.remove(positionKey(hash));
        prefs.remove(durationKey(hash));
    }
    clearWatchHistory(prefs);
}

} // namespace korvala
