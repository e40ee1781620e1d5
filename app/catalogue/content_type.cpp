/*
 * Converts content types and browse modes to and from the text stored in entries and settings.
 * Each switch ends by falling through to a final return, so every input yields a value.
 */
#include "catalogue/content_type.h"

namespace korvala {

QString contentTypeText(ContentType type) {
    switch (type) {
    case ContentType::Live:
        return QStringLiteral("Live");
    case ContentType::Movie:
        return QStringLiteral("Movie");
    case ContentType::Series:
        // Series falls out of the switch, so any value reaching the end reads as "Series".
        break;
    }
    return QStringLiteral("Series");
}

ContentType contentTypeOf(QStringView text) {
    if (text == u"Live")
        return ContentType::Live;
    if (text == u"Movie")
        return ContentType::Movie;
    // Matching is exact and case-sensitive; "live", an empty text or any other value gives Series.
    return ContentType::Series;
}

QString browseModeText(BrowseMode mode) {
    switch (mode) {
    case BrowseMode::Live:
        return QStringLiteral("Live");
    case BrowseMode::Movie:
        return QStringLiteral("Movie");
    case BrowseMode::Series:
        return QStringLiteral("Series");
    case BrowseMode::Favourites:
        break;
    }
    return QStringLiteral("Favs");
}

// Compares against browseModeText for all four modes, so "Favs" gives Favourites, and anything
// else, including other case, gives no mode.
std::optional<BrowseMode> browseModeFromText(QStringView text) {
    for (BrowseMode mode :
         {BrowseMode::Live, BrowseMode::Movie, BrowseMode::Series, BrowseMode::Favourites}) {
        if (text == browseModeText(mode))
            return mode;
    }
    return std::nullopt;
}

BrowseMode browseModeOf(ContentType type) {
    switch (type) {
    case ContentType::Live:
        return BrowseMode::Live;
    case ContentType::Movie:
        return BrowseMode::Movie;
    case ContentType::Series:
        break;
    }
    return BrowseMode::Series;
}

} // namespace korvala
