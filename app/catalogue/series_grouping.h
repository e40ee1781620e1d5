#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/channel_numbers.h"
#include "catalogue/channel_organisation.h"
#include "catalogue/content_type.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QString>

#include <memory>
#include <optional>

namespace korvala {

// What the content browser hands its grouping worker: the whole catalogue, the
// browser's mode, the stored favourites (in their stored order) and the
// user's organisation of the mode's categories and channels.
struct GroupingMessage {
    QList<ChannelEntry> allChannels;
    BrowseMode mode = BrowseMode::Live;
    QList<ChannelEntry> favorites;
    ModeOrganisation organisation = {};
    // Hidden categories and channels are kept (marked) instead of left out,
    // so the user can bring them back.
    bool showHidden = false;
    // The live view's rows show channel numbers: numbered here, on the worker.
    std::optional<ChannelNumbering> numbering = std::nullopt;
};

// A film's or series' title, episode part and season, as read from its name.
struct SeriesInfo {
    QString showTitle;
    QString episodeInfo; // empty when the name has none
    QString season;      // decimal, no leading zeros; "1" when there is none
};

// The title a name gets when its title part is empty; such entries are left out.
inline constexpr QStringView kUntitledSeries = u"İsimsiz Dizi";
// The one category of the favourites view.
inline constexpr QStringView kAllFavourites = u"Tüm Favoriler";

// The grouping result: categories in the user's order (orderedCategories:
// those the user never ordered in the order they were first met), in each the
// titles in the order they were first met, under each title its entries in
// catalogue order. Entries are copies: changing them never changes the
// catalogue. Built on a worker, then only read.
struct GroupedTitle {
    QString title;
    QString folded; // foldForSearch(title), for the browser's filter
    QList<ChannelEntry> entries;
    bool hidden = false; // one of its entries is a hidden channel (shown only with showHidden)
};

struct GroupedCategory {
    QString name;
    QList<GroupedTitle> titles;
    QHash<QString, qint32> titleIndex;
    // In the series view: the titles' indexes ordered by their Turkish-folded
    // form (code units); empty in the other views.
    QList<qint32> sortedTitles;
    bool hidden = false; // hidden by the user (present only with showHidden)

    const GroupedTitle* find(const QString& title) const;
};

class GroupedChannels {
public:
    struct TitleRef {
        qint32 category = 0;
        qint32 title = 0;
    };

    const QList<GroupedCategory>& categories() const { return m_categories; }
    bool isEmpty() const { return m_categories.isEmpty(); }
    qsizetype size() const { return m_categories.size(); }
    // -1 when there is no such category.
    qsizetype indexOf(const QString& category) const;
    const GroupedCategory* category(const QString& name) const;
    const GroupedTitle& title(TitleRef ref) const { return m_categories[ref.category].titles[ref.title]; }
    // Every distinct title of every category, first occurrence kept, in
    // category order (sortedAllTitles: in the series view's order, else empty).
    const QList<TitleRef>& allTitles() const { return m_allTitles; }
    const QList<TitleRef>& sortedAllTitles() const { return m_sortedAllTitles; }
    qsizetype entryCount() const { return m_entryCount; }
    // The catalogue's channel numbers when the message asked for them.
    const ChannelNumbers& numbers() const { return m_numbers; }

private:
    friend GroupedChannels _groupChannels(const GroupingMessage& message);
    QList<GroupedCategory> m_categories;
    QHash<QString, qint32> m_categoryIndex;
    QList<TitleRef> m_allTitles;
    QList<TitleRef> m_sortedAllTitles;
    qsizetype m_entryCount = 0;
    ChannelNumbers m_numbers;
};

using GroupedChannelsPtr = std::shared_ptr<const GroupedChannels>;

// The grouping worker's entry: a pure function of its message.
GroupedChannels _groupChannels(const GroupingMessage& message);

// Show title, episode part and season of a film or series entry, read from its
// guide name when that is strictly longer than its name, else from its name.
SeriesInfo _extractSeriesInfo(const QString& tvgName, const QString& name);

// The text without trailing separators and quality tags ("Film - HD" gives
// "Film"); the trimmed text itself when nothing would remain.
QString _stripTitleJunk(const QString& text);

// The patterns, compiled once per thread at their first use.
const QRegularExpression& _reQualityTag();
const QRegularExpression& _reTrailingJunk();
const QRegularExpression& _reYearTitle();
const QRegularExpression& _reSeason1();
const QRegularExpression& _reSeason2();
const QRegularExpression& _reSeason3();

} // namespace korvala
