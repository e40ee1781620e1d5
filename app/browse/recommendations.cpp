/*
 * Stores like and dislike marks as a JSON object in the preferences and scores catalogue titles
 * against the liked ones. The parse, read and write functions move marks between text and a map,
 * and toggledVodRating returns a changed copy for the caller to write. _computeVodRecommendations
 * builds a profile from the liked titles, counting how many fall in each category and how often
 * each of their keywords occurs, then scores every unmarked title of the grouping from that
 * profile. _titleKeywords and the stop words split titles into the words both sides compare.
 */
#include "browse/recommendations.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace korvala {

std::optional<VodRatings> parseVodRatings(const QByteArray& json) {
    const QJsonDocument doc = QJsonDocument::fromJson(json);
    if (!doc.isObject())
        return std::nullopt;
    VodRatings out;
    const QJsonObject object = doc.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.insert(it.key(), it.value().toVariant().toString());
    return out;
}

VodRatings readVodRatings(const Preferences& prefs) {
    // A missing key reads as "{}", an empty object, and text that does not parse falls back to no
    // marks, so callers never see an error.
    const QString text = prefs.stringOr(QString::fromLatin1(keys::kVodRatings), QStringLiteral("{}"));
    return parseVodRatings(text.toUtf8()).value_or(VodRatings());
}

void writeVodRatings(Preferences& prefs, const VodRatings& ratings) {
    QJsonObject object;
    for (auto it = ratings.begin(); it != ratings.end(); ++it)
        object.insert(it.key(), it.value());
    prefs.setString(QString::fromLatin1(keys::kVodRatings),
                    QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)));
}

VodRatings toggledVodRating(VodRatings ratings, const QString& title, const QString& value) {
    // For example a title marked like and given like again loses its mark; given dislike instead,
    // its mark switches.
    if (ratings.value(title) == value)
        ratings.remove(title);
    else
        ratings.insert(title, value);
    return ratings;
}

const QSet<QString>& _reStopWords() {
    // Matched against whole lower-cased pieces, so "the" is dropped while "theory" is kept.
    static const QSet<QString> kWords = {
        QStringLiteral("ve"),     QStringLiteral("veya"),    QStringLiteral("ile"),   QStringLiteral("icin"),
        QStringLiteral("bir"),    QStringLiteral("bu"),      QStringLiteral("şu"),    QStringLiteral("o"),
        QStringLiteral("en"),     QStringLiteral("çok"),     QStringLiteral("gibi"),  QStringLiteral("ama"),
        QStringLiteral("ki"),     QStringLiteral("mi"),      QStringLiteral("mu"),    QStringLiteral("mı"),
        QStringLiteral("mü"),     QStringLiteral("de"),      QStringLiteral("da"),    QStringLiteral("the"),
        QStringLiteral("a"),      QStringLiteral("an"),      QStringLiteral("and"),   QStringLiteral("or"),
        QStringLiteral("of"),     QStringLiteral("in"),      QStringLiteral("on"),    QStringLiteral("at"),
        QStringLiteral("to"),     QStringLiteral("for"),     QStringLiteral("with"),  QStringLiteral("is"),
        QStringLiteral("part"),   QStringLiteral("vol"),     QStringLiteral("bölüm"), QStringLiteral("sezon"),
        QStringLiteral("season"), QStringLiteral("episode"),
    };
    return kWords;
}

namespace {

// The character class [a-z0-9çğıöşü], case-sensitive.
bool isWordChar(QChar c) {
    // Only these exact code units count: upper-case letters are not word characters, so callers
    // lower-case first, and letters such as é split words.
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'ç' || u == u'ğ' || u == u'ı' ||
           u == u'ö' || u == u'ş' || u == u'ü';
}

} // namespace

QStringList _titleKeywords(const QString& title) {
    const QString lower = title.toLower();
    const QSet<QString>& stop = _reStopWords();
    QStringList out;
    qsizetype start = -1;
    // The loop runs one past the end so a word reaching the end of the title is closed too. For
    // example "The Dark Knight 2" gives "dark" and "knight": "the" is a stop word and "2" is too
    // short.
    for (qsizetype i = 0; i <= lower.size(); ++i) {
        const bool word = i < lower.size() && isWordChar(lower.at(i));
        if (word && start < 0) {
            start = i;
        } else if (!word && start >= 0) {
            if (i - start >= 3) {
                QString piece = lower.mid(start, i - start);
                if (!stop.contains(piece))
                    out.append(std::move(piece));
            }
            start = -1;
        }
    }
    return out;
}

QStringList _computeVodRecommendations(const RecommendationMessage& message) {
    static const GroupedChannels kEmpty;
    // Without a grouping the scoring runs on an empty one and returns no titles.
    const GroupedChannels& grouped = message.groupedChannels ? *message.groupedChannels : kEmpty;

    // Title index: the first category of each title; first appearance is the
    // candidate order.
    QHash<QString, const QString*> categoryOf;
    QList<const QString*> candidates;
    // Pointers into the grouping stay valid because the message holds it through its shared
    // pointer for the whole call and nothing changes it.
    for (const GroupedCategory& category : grouped.categories()) {
        for (const GroupedTitle& t : category.titles) {
            if (!categoryOf.contains(t.title)) {
                categoryOf.insert(t.title, &category.name);
                candidates.append(&t.title);
            }
        }
    }

    QSet<QString> liked, disliked;
    for (auto it = message.ratings.begin(); it != message.ratings.end(); ++it) {
        if (it.value() == QLatin1String(kLike))
            liked.insert(it.key());
        else if (it.value() == QLatin1String(kDislike))
            disliked.insert(it.key());
    }
    // Without a liked title there is no profile, so nothing is recommended even when dislikes
    // exist.
    if (liked.isEmpty())
        return {};

    // The profile. Liked titles outside the grouping still lend their words.
    QHash<QString, int> categoryCount, wordCount;
    for (auto it = message.ratings.begin(); it != message.ratings.end(); ++it) {
        if (it.value() != QLatin1String(kLike))
            continue;
        // categoryOf.value gives a null pointer for a liked title missing from the grouping; such
        // a title counts only through its words.
        if (const QString* category = categoryOf.value(it.key()))
            ++categoryCount[*category];
        for (const QString& word : _titleKeywords(it.key()))
            ++wordCount[word];
    }

    struct Scored {
        const QString* title;
        qint64 score;
    };
    QList<Scored> kept;
    for (const QString* title : std::as_const(candidates)) {
        if (liked.contains(*title) || disliked.contains(*title))
            continue;
        qint64 words = 0;
        for (const QString& word : _titleKeywords(*title))
            words += wordCount.value(word);
        // Each liked title in the same category adds 3, and each keyword adds 5 for every use
        // among liked titles. For example with two liked titles in a category and one liked title
        // containing "dark", an unmarked title "Dark City" in that category scores 3*2 + 5*1 = 11.
        // Candidates come from categoryOf, so the pointer here is never null.
        const qint64 score = 3 * qint64(categoryCount.value(*categoryOf.value(*title))) + 5 * words;
        if (score > 0)
            kept.append({title, score});
    }
    // stable_sort keeps equal scores in first-appearance order, so the same input gives the same
    // list.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Scored& a, const Scored& b) { return a.score > b.score; });
    QStringList out;
    for (qsizetype i = 0; i < kept.size() && i < kMaxRecommendations; ++i)
        out.append(*kept[i].title);
    return out;
}

} // namespace korvala
