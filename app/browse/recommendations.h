#pragma once

#include "catalogue/series_grouping.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvala {

class Preferences;

// Like and dislike marks: title (the grouping's title key) to "like" or
// "dislike". A title without a mark has no entry.
using VodRatings = QMap<QString, QString>;

inline constexpr auto kLike = "like";
inline constexpr auto kDislike = "dislike";
// At most this many recommended titles.
inline constexpr int kMaxRecommendations = 20;

// The marks in their stored form ("vod_ratings"): a JSON object whose members
// are taken as text. Nothing when the text is not JSON or not an object.
std::optional<VodRatings> parseVodRatings(const QByteArray& json);
// The stored marks; absent or unreadable counts as none.
VodRatings readVodRatings(const Preferences& prefs);
void writeVodRatings(Preferences& prefs, const VodRatings& ratings);
// The same mark again removes it; the other one replaces it.
VodRatings toggledVodRating(VodRatings ratings, const QString& title, const QString& value);

// What the scoring worker receives: the grouping (shared and never changed,
// so sharing it is as good as a copy) and a copy of the marks.
struct RecommendationMessage {
    GroupedChannelsPtr groupedChannels;
    VodRatings ratings;
};

// The 38 words that never match.
const QSet<QString>& _reStopWords();
// The title's words for matching: lower-cased, split at every run of
// characters outside a-z, 0-9 and ç ğ ı ö ş ü, pieces of at least 3
// characters that are not stop words. Repeats stay.
QStringList _titleKeywords(const QString& title);
// The worker's entry: up to 20 titles of the grouping, best first, that share
// a category or words with the liked titles; neither liked nor disliked
// titles are recommended. Equal scores keep the grouping's order of first
// appearance, so the same input always gives the same answer.
QStringList _computeVodRecommendations(const RecommendationMessage& message);

} // namespace korvala
