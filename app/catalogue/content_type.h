#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace korvala {

// The kind of a catalogue entry, stored in its `type` field as "Live",
// "Movie" or "Series".
enum class ContentType { Live, Movie, Series };

QString contentTypeText(ContentType type);
// The type a `type` value names; any other value counts as a series, as the
// dashboard's counts and the grouping treat it.
ContentType contentTypeOf(QStringView text);

// What the content browser shows: one type, or the favourites of all types.
enum class BrowseMode { Live, Movie, Series, Favourites };

// "Live", "Movie", "Series" or "Favs".
QString browseModeText(BrowseMode mode);
std::optional<BrowseMode> browseModeFromText(QStringView text);
BrowseMode browseModeOf(ContentType type);

// The three type values as text.
inline QString typeLive() {
    return contentTypeText(ContentType::Live);
}
inline QString typeMovie() {
    return contentTypeText(ContentType::Movie);
}
inline QString typeSeries() {
    return contentTypeText(ContentType::Series);
}

} // namespace korvala
