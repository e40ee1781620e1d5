#include "catalogue/series_grouping.h"

#include "catalogue/ecma_pattern.h"
#include "catalogue/m3u_parser.h"
#include "catalogue/search_fold.h"
#include "catalogue/text_clean.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace korvala {

using Field = ChannelEntry::Field;

// Each worker thread compiles its own copy at its first use, so threads never
// share a compiled pattern.
const QRegularExpression& _reQualityTag() {
    thread_local const QRegularExpression re =
        ecmaRegExp(uR"(\s+(4K|HD|FHD|UHD|HDR|SDR|SD|1080p|720p)\s*$)", true);
    return re;
}

const QRegularExpression& _reTrailingJunk() {
    thread_local const QRegularExpression re = ecmaRegExp(uR"([\s#@|~*_^&=<>/\\•·-]+$)");
    return re;
}

const QRegularExpression& _reYearTitle() {
    thread_local const QRegularExpression re = ecmaRegExp(uR"(^(.*?)\s*\((19\d{2}|20\d{2})\)\s*$)");
    return re;
}

const QRegularExpression& _reSeason1() {
    thread_local const QRegularExpression re = ecmaRegExp(uR"([Ss](\d+))", true);
    return re;
}

const QRegularExpression& _reSeason2() {
    thread_local const QRegularExpression re = ecmaRegExp(uR"(Sezon\s*(\d+))", true);
    return re;
}

const QRegularExpression& _reSeason3() {
    thread_local const QRegularExpression re = ecmaRegExp(uR"((\d+)x\d+)", true);
    return re;
}

namespace {

bool isAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool hasAsciiDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), isAsciiDigit);
}

// The season as decimal text: the digits without their leading zeros, exact at
// any length (a 25-digit season is kept as it is written, not wrapped).
QString seasonText(QStringView digits) {
    qsizetype start = 0;
    while (start + 1 < digits.size() && digits[start] == u'0')
        ++start;
    return digits.mid(start).toString();
}

QString findSeason(const QString& s) {
    // Every season pattern needs a digit.
    if (!hasAsciiDigit(s))
        return QStringLiteral("1");
    for (const QRegularExpression* re : {&_reSeason1(), &_reSeason2(), &_reSeason3()}) {
        const QRegularExpressionMatch m = re->match(s);
        if (m.hasMatch())
            return seasonText(m.capturedView(1));
    }
    return QStringLiteral("1");
}

// White space as ECMAScript's `\s` knows it.
bool isEcmaSpace(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

bool isJunk(char16_t c) {
    switch (c) {
    case u'#':
    case u'@':
    case u'|':
    case u'~':
    case u'*':
    case u'_':
    case u'^':
    case u'&':
    case u'=':
    case u'<':
    case u'>':
    case u'/':
    case u'\\':
    case u'•':
    case u'·':
    case u'-':
        return true;
    default:
        return isEcmaSpace(c);
    }
}

// What removing every match of _reTrailingJunk leaves: the text without its
// longest run of junk characters at the end. Done by hand, because the
// pattern's engine tries each start of a long run in turn (a name of a
// million hyphens would take minutes).
QString withoutTrailingJunk(const QString& t) {
    qsizetype end = t.size();
    while (end > 0 && isJunk(t[end - 1].unicode()))
        --end;
    return t.left(end);
}

// What removing every match of _reQualityTag leaves, by hand for the same
// reason: blanks, one of the tags (ASCII letters, case ignored), optional
// blanks, at the very end; the blanks before the tag go with it.
QString withoutQualityTag(const QString& t) {
    static constexpr QLatin1String kTags[] = {
        QLatin1String("4K"),  QLatin1String("HD"),    QLatin1String("FHD"),
        QLatin1String("UHD"), QLatin1String("HDR"),   QLatin1String("SDR"),
        QLatin1String("SD"),  QLatin1String("1080p"), QLatin1String("720p")};
    qsizetype end = t.size();
    while (end > 0 && isEcmaSpace(t[end - 1].unicode()))
        --end;
    for (QLatin1String tag : kTags) {
        const qsizetype tagStart = end - tag.size();
        if (tagStart < 1 || !isEcmaSpace(t[tagStart - 1].unicode()))
            continue;
        if (QStringView(t).mid(tagStart, tag.size()).compare(tag, Qt::CaseInsensitive) != 0)
            continue;
        // Only ASCII letters fold to the tags' letters under ECMAScript's rule.
        bool ascii = true;
        for (qsizetype i = tagStart; i < end; ++i)
            ascii = ascii && t[i].unicode() < 128;
        if (!ascii)
            continue;
        qsizetype start = tagStart - 1;
        while (start > 0 && isEcmaSpace(t[start - 1].unicode()))
            --start;
        return t.left(start);
    }
    return t;
}

// Names longer than this are read for their series information only up to
// here: no title is that long, and the patterns' cost grows with the square of
// some runs (of digits, blanks or "Sezon" marks) on hostile input.
constexpr qsizetype kLongestReadName = 1024;

QString readablePart(const QString& text) {
    if (text.size() <= kLongestReadName)
        return text;
    qsizetype n = kLongestReadName;
    if (text[n - 1].isHighSurrogate())
        --n;
    return text.left(n);
}

} // namespace

QString _stripTitleJunk(const QString& text) {
    QString t = text.trimmed();
    for (int pass = 0; pass < 3; ++pass) {
        const QString n = withoutQualityTag(withoutTrailingJunk(t)).trimmed();
        if (n == t)
            break;
        t = n;
    }
    return t.isEmpty() ? text.trimmed() : t;
}

SeriesInfo _extractSeriesInfo(const QString& tvgName, const QString& name) {
    const QString& source = tvgName.size() > name.size() ? tvgName : name;
    QString s = _stripTitleJunk(readablePart(_cleanText(source)));
    const QString season = findSeason(s);
    // Every episode form holds a digit.
    const QRegularExpressionMatch episode =
        hasAsciiDigit(s) ? _reEpisodePattern().match(s) : QRegularExpressionMatch();
    if (!episode.hasMatch()) {
        if (!s.isEmpty() && (s.back() == u')' || isEcmaSpace(s.back().unicode()))) {
            const QRegularExpressionMatch year = _reYearTitle().match(s);
            if (year.hasMatch())
                s = _stripTitleJunk(year.captured(1));
        }
        return {s, QString(), QStringLiteral("1")};
    }
    const qsizetype p = episode.capturedStart(0);
    const QString title = _stripTitleJunk(s.left(p));
    QString info = s.mid(p).trimmed();
    if (info.startsWith(u'-'))
        info = info.mid(1).trimmed();
    return {title.isEmpty() ? kUntitledSeries.toString() : title, info, season};
}

const GroupedTitle* GroupedCategory::find(const QString& title) const {
    const auto it = titleIndex.constFind(title);
    return it == titleIndex.cend() ? nullptr : &titles[*it];
}

qsizetype GroupedChannels::indexOf(const QString& category) const {
    const auto it = m_categoryIndex.constFind(category);
    return it == m_categoryIndex.cend() ? -1 : *it;
}

const GroupedCategory* GroupedChannels::category(const QString& name) const {
    const qsizetype i = indexOf(name);
    return i < 0 ? nullptr : &m_categories[i];
}

namespace {

class CategoryFinder {
public:
    GroupedCategory& category(const QString& name, QList<GroupedCategory>& categories,
                              QHash<QString, qint32>& index) {
        // Entries of one playlist group share their category text: most look-ups
        // end at the pointer comparison.
        if (m_last >= 0 && name.constData() == m_lastName.constData() && name.size() == m_lastName.size())
            return categories[m_last];
        auto it = index.constFind(name);
        if (it == index.cend()) {
            it = index.insert(name, qint32(categories.size()));
            categories.append(GroupedCategory{name, {}, {}, {}});
        }
        m_last = *it;
        m_lastName = name;
        return categories[m_last];
    }

private:
    qint32 m_last = -1;
    QString m_lastName;
};

void addEntry(GroupedCategory& category, const QString& title, ChannelEntry&& copy, bool hidden = false) {
    auto it = category.titleIndex.constFind(title);
    if (it == category.titleIndex.cend()) {
        it = category.titleIndex.insert(title, qint32(category.titles.size()));
        category.titles.append(GroupedTitle{title, foldForSearch(title), {}});
    }
    GroupedTitle& grouped = category.titles[*it];
    grouped.entries.append(std::move(copy));
    grouped.hidden = grouped.hidden || hidden;
}

bool isFilmOrSeries(const ChannelEntry& entry) {
    const ChannelEntry::Utf8Text type = entry.utf8(Field::Type);
    return type.equals("Movie") || type.equals("Series");
}

// Adds the series fields to the copy; false when the entry has no usable title.
bool withSeriesInfo(const ChannelEntry& entry, ChannelEntry& copy, QString& title) {
    SeriesInfo info = _extractSeriesInfo(entry.tvgName(), entry.name());
    if (info.showTitle == kUntitledSeries || info.showTitle.trimmed().isEmpty())
        return false;
    title = info.showTitle;
    copy.setValues({{Field::ShowTitle, info.showTitle},
                    {Field::EpisodeInfo, info.episodeInfo},
                    {Field::Season, info.season}});
    return true;
}

QList<qint32> sortedByFold(qsizetype count, const std::function<const QString&(qint32)>& titleAt) {
    QList<QString> keys;
    keys.reserve(count);
    for (qint32 i = 0; i < count; ++i)
        keys.append(_normalizeTurkish(titleAt(i)));
    QList<qint32> order(count);
    for (qint32 i = 0; i < count; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&keys](qint32 a, qint32 b) { return keys[a] < keys[b]; });
    return order;
}

// Puts the categories in the user's order and leaves out (or marks) the
// hidden ones.
void organise(QList<GroupedCategory>& categories, QHash<QString, qint32>& index, qsizetype& entryCount,
              const ModeOrganisation& organisation, bool showHidden) {
    if (organisation.categoryOrder.isEmpty() && organisation.hiddenCategories.isEmpty())
        return;
    QStringList provider;
    provider.reserve(categories.size());
    for (const GroupedCategory& category : categories)
        provider.append(category.name);
    QList<GroupedCategory> ordered;
    ordered.reserve(categories.size());
    const QHash<QString, qint32> providerIndex = std::exchange(index, {});
    for (const QString& name : orderedCategories(provider, organisation)) {
        GroupedCategory& category = categories[providerIndex.value(name)];
        category.hidden = organisation.hiddenCategories.contains(name);
        if (category.hidden && !showHidden) {
            for (const GroupedTitle& title : category.titles)
                entryCount -= title.entries.size();
            continue;
        }
        index.insert(name, qint32(ordered.size()));
        ordered.append(std::move(category));
    }
    categories = std::move(ordered);
}

} // namespace

GroupedChannels _groupChannels(const GroupingMessage& message) {
    GroupedChannels result;
    if (message.mode == BrowseMode::Favourites) {
        result.m_categoryIndex.insert(kAllFavourites.toString(), 0);
        result.m_categories.append(GroupedCategory{kAllFavourites.toString(), {}, {}, {}});
        GroupedCategory& all = result.m_categories.first();
        for (const ChannelEntry& entry : message.favorites) {
            ChannelEntry copy = entry;
            QString title = entry.name();
            if (isFilmOrSeries(entry) && !withSeriesInfo(entry, copy, title))
                continue;
            if (title == kUntitledSeries || title.trimmed().isEmpty())
                continue;
            addEntry(all, title, std::move(copy));
            ++result.m_entryCount;
        }
    } else {
        const QString modeType = browseModeText(message.mode);
        const QByteArray modeUtf8 = modeType.toUtf8();
        const bool seriesInfo = message.mode != BrowseMode::Live;
        const ModeOrganisation& organisation = message.organisation;
        const bool anyHiddenChannel = !organisation.hiddenChannels.isEmpty();
        CategoryFinder finder;
        for (const ChannelEntry& entry : message.allChannels) {
            if (!entry.utf8(Field::Type).equals(modeUtf8))
                continue;
            const QString categoryName = entry.category();
            if (categoryName.trimmed().isEmpty())
                continue;
            const bool hidden = anyHiddenChannel && organisation.isHidden(entry);
            if (hidden && !message.showHidden)
                continue;
            ChannelEntry copy = entry;
            QString title;
            if (seriesInfo) {
                if (!withSeriesInfo(entry, copy, title))
                    continue;
            } else {
                title = entry.name();
            }
            addEntry(finder.category(categoryName, result.m_categories, result.m_categoryIndex), title,
                     std::move(copy), hidden);
            ++result.m_entryCount;
        }
        organise(result.m_categories, result.m_categoryIndex, result.m_entryCount, organisation,
                 message.showHidden);
    }

    if (message.numbering)
        result.m_numbers = ChannelNumbers::assign(message.allChannels, *message.numbering);

    // What the browser would otherwise work out on every redraw: the union of
    // all titles for the filter, and the series view's order.
    QHash<QString, bool> seen;
    for (qint32 c = 0; c < result.m_categories.size(); ++c) {
        const GroupedCategory& category = result.m_categories[c];
        for (qint32 t = 0; t < category.titles.size(); ++t) {
            if (result.m_categories.size() > 1) {
                bool& known = seen[category.titles[t].title];
                if (known)
                    continue;
                known = true;
            }
            result.m_allTitles.append({c, t});
        }
    }
    if (message.mode == BrowseMode::Series) {
        for (GroupedCategory& category : result.m_categories) {
            category.sortedTitles =
                sortedByFold(category.titles.size(),
                             [&category](qint32 i) -> const QString& { return category.titles[i].title; });
        }
        const QList<GroupedChannels::TitleRef>& all = result.m_allTitles;
        const QList<qint32> order = sortedByFold(
            all.size(), [&result, &all](qint32 i) -> const QString& { return result.title(all[i]).title; });
        result.m_sortedAllTitles.reserve(order.size());
        for (qint32 i : order)
            result.m_sortedAllTitles.append(all[i]);
    }
    return result;
}

} // namespace korvala
