/*
 * Keeps poster answers in a cache that remembers insertion order, turns that cache to and from a
 * JSON object without losing the order, builds the search address for a title and reads one search
 * response into a PosterAnswer. PosterCache pairs a hash for look-up with a list of keys for
 * order, so insert is the one place where both change together. fromStored recovers the written
 * order by scanning the text itself, and toStored writes members by hand so the oldest come first
 * and only those within the stored limit survive. readPosterAnswer checks time-out, connection,
 * status, transfer and body, in that order.
 */
#include "browse/poster_lookup.h"

#include "platform/http.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace korvala {

QString PosterCache::key(bool series, const QString& title) {
    // For example a series titled Dark gives "tv|Dark"; the prefix keeps a film and a series with
    // the same title apart.
    return (series ? QStringLiteral("tv|") : QStringLiteral("movie|")) + title;
}

void PosterCache::insert(const QString& key, const QString& answer) {
    // Appending only on first sight keeps m_order free of duplicates, so a repeated key updates
    // its answer but keeps its place, and size() counts distinct keys.
    if (!m_answers.contains(key))
        m_order.append(key);
    m_answers.insert(key, answer);
}

namespace {

// One JSON string as compact text, quotes included.
QByteArray jsonString(const QString& text) {
    // Wrapping the text in a one-element array lets QJsonDocument do the escaping; the compact
    // output is the string inside brackets, and dropping the first and last byte leaves just the
    // quoted string.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// The keys of a JSON object's text in the order they are written (QJsonObject
// sorts them). The text is known to be a valid object.
QStringList keysInTextOrder(const QByteArray& text) {
    QStringList keys;
    int depth = 0;
    bool expectKey = false;
    // depth counts open braces and brackets, and expectKey is set on entering the outer object or
    // after a comma at depth 1, so the next string at depth 1 is a member name, never a value or a
    // nested string.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            const qsizetype start = i;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                // A backslash skips the next byte, so an escaped quote does not end the string.
                if (text[i] == '\\')
                    ++i;
            }
            if (depth == 1 && expectKey) {
                // The raw quoted name is parsed back through a one-element array so its escape
                // sequences decode exactly as QJsonObject decoded them, giving a key that
                // object.value finds.
                const QByteArray quoted = '[' + text.mid(start, i - start + 1) + ']';
                keys.append(QJsonDocument::fromJson(quoted).array().at(0).toString());
                expectKey = false;
            }
        } else if (c == '{' || c == '[') {
            ++depth;
            expectKey = depth == 1;
        } else if (c == '}' || c == ']') {
            --depth;
        } else if (c == ',' && depth == 1) {
            expectKey = true;
        }
    }
    return keys;
}

} // namespace

PosterCache PosterCache::fromStored(const QString& json) {
    PosterCache cache;
    const QByteArray text = json.toUtf8();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    if (!doc.isObject())
        return cache;
    const QJsonObject object = doc.object();
    // Keys come from the text so the cache keeps the stored order; a name written twice is scanned
    // twice, but insert keeps its first place.
    for (const QString& key : keysInTextOrder(text)) {
        const QJsonValue v = object.value(key);
        // Strings, numbers and booleans become text (the number 5 becomes "5"); null, arrays and
        // objects are cached as an empty answer.
        cache.insert(key, v.isString() || v.isDouble() || v.isBool() ? v.toVariant().toString() : QString());
    }
    return cache;
}

QString PosterCache::toStored() const {
    // Written by hand: QJsonObject would sort the members, and the stored
    // copy keeps the oldest ones in their order.
    QByteArray out = "{";
    // Only the first kPosterCacheStoredLimit keys in insertion order are written, so with 600
    // entries the 100 newest are left out of the stored copy.
    const qsizetype n = std::min<qsizetype>(m_order.size(), kPosterCacheStoredLimit);
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0)
            out += ',';
        out += jsonString(m_order[i]) + ':' + jsonString(m_answers.value(m_order[i]));
    }
    out += '}';
    return QString::fromUtf8(out);
}

QUrl tmdbSearchUrl(const QString& apiBase, bool series, const QString& title, const QString& key,
                   const QString& language) {
    const auto formEncode = [](const QString& text) {
        // toPercentEncoding leaves letters, digits and -._~ alone and writes a blank as %20;
        // turning that into + gives form encoding, so "Star Wars" becomes "Star+Wars". A literal +
        // is already %2B, so the two cannot be confused.
        return QUrl::toPercentEncoding(text).replace("%20", "+");
    };
    const QByteArray query = "api_key=" + formEncode(key) + "&query=" + formEncode(title) +
                             "&include_adult=false&language=" + formEncode(language);
    const QByteArray path = series ? "/3/search/tv" : "/3/search/movie";
    // The query is already encoded, so strict fromEncoded takes it as it stands instead of
    // encoding it again.
    return QUrl::fromEncoded(apiBase.toUtf8() + path + '?' + query, QUrl::StrictMode);
}

PosterAnswer readPosterAnswer(const HttpResult& result, const QString& imageBase) {
    PosterAnswer a;
    // A time-out or status 0 means no HTTP answer arrived, so these come before any status test.
    if (result.timedOut) {
        a.reason = QStringLiteral("zaman aşımı");
        return a;
    }
    if (result.status == 0) {
        a.reason = QStringLiteral("bağlantı hatası (%1)").arg(int(result.error));
        return a;
    }
    if (result.status == 401) {
        a.kind = PosterAnswer::Unauthorized;
        a.reason = QStringLiteral("HTTP 401");
        return a;
    }
    if (result.status == 429) {
        a.kind = PosterAnswer::RateLimited;
        bool ok = false;
        // Retry-After is read only as whole seconds: a missing or non-numeric header waits 1
        // second, a value above kPosterRetryAfterLimitS is cut to it, and a negative one becomes
        // 0.
        const int seconds = result.header("Retry-After").trimmed().toInt(&ok);
        a.retryAfterS = ok ? std::clamp(seconds, 0, kPosterRetryAfterLimitS) : 1;
        a.reason = QStringLiteral("HTTP 429");
        return a;
    }
    if (result.status != 200) {
        // Only a proper answer says that a title has no poster: anything
        // else is tried again by the next run.
        a.reason = QStringLiteral("HTTP %1").arg(result.status);
        return a;
    }
    // A 200 that HttpResult does not report as ok() is a failure, so only a completed transfer is
    // parsed.
    if (!result.ok()) {
        a.reason = QStringLiteral("aktarım hatası (%1)").arg(int(result.error));
        return a;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(result.body);
    if (!doc.isObject() || !doc.object().value(QStringLiteral("results")).isArray()) {
        // An HTML page with status 200 (a portal, a proxy) lands here too.
        a.reason = QStringLiteral("geçersiz yanıt");
        return a;
    }
    // From here the response is proper, so the kind is None unless a usable poster path is found.
    a.kind = PosterAnswer::None;
    const QJsonArray results = doc.object().value(QStringLiteral("results")).toArray();
    if (results.isEmpty())
        return a;
    // Only the first result counts; a missing, non-string, too short or not slash-led poster_path
    // also gives None.
    const QJsonValue path = results.first().toObject().value(QStringLiteral("poster_path"));
    const QString text = path.isString() ? path.toString() : QString();
    if (text.size() < 2 || !text.startsWith(QLatin1Char('/')))
        return a;
    a.kind = PosterAnswer::Found;
    // For example a poster_path of "/abc.jpg" gives imageBase followed by "/t/p/w500/abc.jpg".
    a.address = imageBase + QStringLiteral("/t/p/w500") + text;
    return a;
}

} // namespace korvala
