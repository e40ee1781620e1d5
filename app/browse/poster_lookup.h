#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace korvala {

struct HttpResult;

// The answer cached for a title that has no poster.
inline constexpr auto kNoPoster = "__none__";
// One run looks at no more entries than this.
inline constexpr int kPosterRunLimit = 200;
// The stored cache keeps this many members (the oldest).
inline constexpr int kPosterCacheStoredLimit = 500;
// Pause after each request.
inline constexpr int kPosterSpacingMs = 250;
// A 429 answer's Retry-After is obeyed up to this many seconds.
inline constexpr int kPosterRetryAfterLimitS = 10;
// This many failed look-ups in a row end a run.
inline constexpr int kPosterFailuresInARow = 3;

// Cache key to answer (a poster address or "__none__"), in insertion order.
class PosterCache {
public:
    // "tv|" or "movie|" followed by the title.
    static QString key(bool series, const QString& title);

    bool contains(const QString& key) const { return m_answers.contains(key); }
    QString value(const QString& key) const { return m_answers.value(key); }
    // A new key goes to the end; an existing one keeps its place.
    void insert(const QString& key, const QString& answer);
    qsizetype size() const { return m_order.size(); }
    const QStringList& keys() const { return m_order; }

    // The stored form: a JSON object whose members are taken as text. An
    // empty cache when the text is empty, not JSON or not an object.
    static PosterCache fromStored(const QString& json);
    // The JSON object of the first kPosterCacheStoredLimit members.
    QString toStored() const;

private:
    QStringList m_order;
    QHash<QString, QString> m_answers;
};

// The search request: apiBase + "/3/search/tv" (or "/3/search/movie"), query
// "api_key", "query" (form-encoded: a blank is "+", everything but letters,
// digits and "-._~" percent-encoded from UTF-8), "include_adult=false",
// "language", in that order.
QUrl tmdbSearchUrl(const QString& apiBase, bool series, const QString& title, const QString& key,
                   const QString& language);

// What one search answer means for the run.
struct PosterAnswer {
    enum Kind {
        Found,        // a poster: `address`
        None,         // a proper answer without a usable poster: cached as "__none__"
        Failed,       // time-out, network, 5xx, malformed body: not cached, tried next run
        Unauthorized, // 401: the key is wrong, the run ends
        RateLimited,  // 429: wait `retryAfterS` and try once more
    };
    Kind kind = Failed;
    QString address;
    int retryAfterS = 0;
    QString reason; // for the log, without the address (which holds the key)
};
PosterAnswer readPosterAnswer(const HttpResult& result, const QString& imageBase);

} // namespace korvala
