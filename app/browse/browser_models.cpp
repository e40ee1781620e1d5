/*
 * Qt list models that feed the browser views: categories, titles, continue-watching items,
 * episodes and seasons. Each model is replaced whole by its setRows or setItems call inside a
 * reset. Selection, opened-title, poster and progress changes emit dataChanged only for the roles
 * they touch, so views keep their place. data() derives every role from the stored rows on
 * request, and roleNames exposes them under the names QML reads. The title and episode models ask
 * an injected progress function for the share watched, and their progressChanged makes every row
 * read it again.
 */
#include "browse/browser_models.h"
#include "catalogue/catchup.h"
#include "guide/guide_names.h"
#include "platform/address_rule.h"

namespace korvala {

namespace {

// Accepts only a valid index of this model with no parent and a row in range, so data() can index
// its row list without further bounds checks.
bool validRow(const QAbstractListModel& model, const QModelIndex& index) {
    return model.checkIndex(index, QAbstractItemModel::CheckIndexOption::IndexIsValid |
                                       QAbstractItemModel::CheckIndexOption::ParentIsInvalid);
}

} // namespace

// --- categories -------------------------------------------------------------

void CategoryListModel::setRows(QList<Row> rows, const QString& selected) {
    // The whole list is swapped inside a reset so views drop every row and read the stored
    // selection afresh; the selected key need not be among the rows.
    beginResetModel();
    m_rows = std::move(rows);
    m_selected = selected;
    endResetModel();
}

void CategoryListModel::setSelected(const QString& key) {
    if (key == m_selected)
        return;
    // Only the rows that lost and gained the selection are refreshed; a key absent from the rows
    // gives -1 and is skipped, so selecting an unknown key only clears the old row.
    const int before = indexOf(m_selected);
    m_selected = key;
    const int after = indexOf(key);
    for (int row : {before, after}) {
        if (row >= 0)
            emit dataChanged(index(row), index(row), {SelectedRole});
    }
}

// Linear search by key; when keys repeat the first match wins, and -1 means none.
int CategoryListModel::indexOf(const QString& key) const {
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].key == key)
            return i;
    }
    return -1;
}

int CategoryListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant CategoryListModel::data(const QModelIndex& index, int role) const {
    if (!validRow(*this, index))
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case KeyRole:
        return row.key;
    case Qt::DisplayRole:
    case LabelRole:
        return row.label;
    case CountRole:
        return row.count;
    case KindRole:
        return int(row.kind);
    case SelectedRole:
        return row.key == m_selected;
    case HiddenRole:
        return row.hidden;
    default:
        return {};
    }
}

QHash<int, QByteArray> CategoryListModel::roleNames() const {
    return {{KeyRole, "key"},   {LabelRole, "label"},       {CountRole, "count"},
            {KindRole, "kind"}, {SelectedRole, "selected"}, {HiddenRole, "hidden"}};
}

// --- titles -----------------------------------------------------------------

void TitleListModel::setRows(GroupedChannelsPtr grouped, QList<Row> rows) {
    beginResetModel();
    // The grouping result is stored together with the rows because each row's entries pointer
    // points into it; dropping it would leave the rows dangling.
    m_grouped = std::move(grouped);
    m_rows = std::move(rows);
    endResetModel();
}

void TitleListModel::setOpenedTitle(const QString& title) {
    if (title == m_opened)
        return;
    const QString before = m_opened;
    m_opened = title;
    // Every row whose title equals the old or the new opened title is refreshed, since several
    // rows can share one title.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].title == before || m_rows[i].title == title)
            emit dataChanged(index(i), index(i), {OpenedRole});
    }
}

void TitleListModel::setPoster(const QString& title, const QString& address) {
    // Repeating the same address changes nothing; value() yields an empty string for an unknown
    // title, so an empty address for a title without a poster is ignored too.
    if (m_posters.value(title) == address)
        return;
    m_posters.insert(title, address);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].title == title)
            emit dataChanged(index(i), index(i), {LogoRole});
    }
}

QString TitleListModel::titleAt(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].title : QString();
}

int TitleListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const {
    if (!validRow(*this, index))
        return {};
    const Row& row = m_rows[index.row()];
    // A row with no entries, or with an empty list, reads its roles from a default ChannelEntry.
    const ChannelEntry first = row.entries && !row.entries->isEmpty() ? row.entries->first() : ChannelEntry();
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        return row.title;
    case LogoRole: {
        // A stored poster wins over the entry's own logo, but only for rows that have entries.
        if (const auto poster = m_posters.constFind(row.title); poster != m_posters.cend() && row.entries)
            return *poster;
        return pictureAddress(first.logo());
    }
    case OpenedRole:
        // An empty opened title never marks a row, not even a row whose title is empty.
        return !m_opened.isEmpty() && row.title == m_opened;
    case TvgIdRole:
        return first.tvgId();
    case GuideNameRole:
        return entryGuideName(first);
    case ProgressRole:
    case WatchedRole: {
        // Only film entries ask the progress source; other types, and a model without a source,
        // give 0. Watched needs more than kWatchedFraction: 0.95 is watched, exactly 0.9 is not.
        const double share = m_progress && first.type() == typeMovie() ? m_progress(first) : 0.0;
        return role == ProgressRole ? QVariant(share) : QVariant(share > kWatchedFraction);
    }
    case HiddenRole:
        return row.hidden;
    case NumberRole:
        // The number comes from the grouping result's numbering and needs both the grouping and
        // the entries; otherwise 0.
        return m_grouped && row.entries ? m_grouped->numbers().numberOf(first) : 0;
    case CatchupRole:
        // True only for a live entry whose catchupOf result is valid.
        return row.entries && first.type() == typeLive() && catchupOf(first).isValid();
    default:
        break;
    }
    return {};
}

void TitleListModel::progressChanged() {
    // One dataChanged over the whole range refreshes both progress roles in every row; an empty
    // model emits nothing, because index(-1) would not be a valid end.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1), {ProgressRole, WatchedRole});
}

QHash<int, QByteArray> TitleListModel::roleNames() const {
    return {{TitleRole, "title"},     {LogoRole, "logo"},           {OpenedRole, "opened"},
            {TvgIdRole, "tvgId"},     {GuideNameRole, "guideName"}, {ProgressRole, "progress"},
            {WatchedRole, "watched"}, {HiddenRole, "hidden"},       {NumberRole, "number"},
            {CatchupRole, "catchup"}};
}

// --- continue watching -------------------------------------------------------

void ContinueWatchingModel::setItems(QList<ContinueItem> items) {
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int ContinueWatchingModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ContinueWatchingModel::data(const QModelIndex& index, int role) const {
    if (!validRow(*this, index))
        return {};
    const ContinueItem& item = m_items[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole:
        return item.label();
    case LogoRole: {
        // The logo comes from the record's "logo" field, passed through pictureAddress.
        return pictureAddress(item.field(QStringLiteral("logo")));
    }
    case ProgressRole:
        return item.progress();
    case UrlRole:
        return item.url;
    default:
        return {};
    }
}

QHash<int, QByteArray> ContinueWatchingModel::roleNames() const {
    return {{LabelRole, "label"}, {LogoRole, "logo"}, {ProgressRole, "progress"}, {UrlRole, "url"}};
}

// --- episodes ---------------------------------------------------------------

void EpisodeListModel::setRows(QList<ChannelEntry> entries, const QString& episodeWord,
                               const QString& selectedUrl) {
    beginResetModel();
    m_entries = std::move(entries);
    m_episodeWord = episodeWord;
    m_selectedUrl = selectedUrl;
    endResetModel();
}

void EpisodeListModel::setSelectedUrl(const QString& url) {
    if (url == m_selectedUrl)
        return;
    m_selectedUrl = url;
    // The previously selected row is not tracked, so every row is refreshed.
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {SelectedRole});
}

int EpisodeListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant EpisodeListModel::data(const QModelIndex& index, int role) const {
    if (!validRow(*this, index))
        return {};
    const ChannelEntry& entry = m_entries[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case LabelRole: {
        const QString info = entry.value(ChannelEntry::Field::EpisodeInfo);
        // Entries without episode information get the word and their 1-based position: with the
        // word "Episode", row index 1 reads "Episode 2".
        return info.isEmpty() ? m_episodeWord + u' ' + QString::number(index.row() + 1) : info;
    }
    case SelectedRole:
        // A null selected address selects nothing.
        return !m_selectedUrl.isNull() && entry.url() == m_selectedUrl;
    case ProgressRole:
    case WatchedRole: {
        // Unlike the title model, every entry asks the progress source whatever its type.
        const double share = m_progress ? m_progress(entry) : 0.0;
        return role == ProgressRole ? QVariant(share) : QVariant(share > kWatchedFraction);
    }
    default:
        return {};
    }
}

void EpisodeListModel::progressChanged() {
    if (!m_entries.isEmpty())
        emit dataChanged(index(0), index(int(m_entries.size()) - 1), {ProgressRole, WatchedRole});
}

QHash<int, QByteArray> EpisodeListModel::roleNames() const {
    return {{LabelRole, "label"},
            {SelectedRole, "selected"},
            {ProgressRole, "progress"},
            {WatchedRole, "watched"}};
}

// --- seasons ----------------------------------------------------------------

void SeasonListModel::setRows(QStringList seasons, const QString& seasonWord, const QString& selected) {
    beginResetModel();
    m_seasons = std::move(seasons);
    m_word = seasonWord;
    m_selected = selected;
    endResetModel();
}

void SeasonListModel::setSelected(const QString& season) {
    if (season == m_selected)
        return;
    m_selected = season;
    // All rows are refreshed since the previous row is not looked up.
    if (!m_seasons.isEmpty())
        emit dataChanged(index(0), index(int(m_seasons.size()) - 1), {SelectedRole});
}

int SeasonListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_seasons.size());
}

QVariant SeasonListModel::data(const QModelIndex& index, int role) const {
    if (!validRow(*this, index))
        return {};
    const QString& season = m_seasons[index.row()];
    switch (role) {
    case SeasonRole:
        return season;
    case Qt::DisplayRole:
    case LabelRole:
        // The label joins the word and the season text with a space: "Season" and "2" give "Season
        // 2".
        return m_word + u' ' + season;
    case SelectedRole:
        return season == m_selected;
    default:
        return {};
    }
}

QHash<int, QByteArray> SeasonListModel::roleNames() const {
    return {{SeasonRole, "season"}, {LabelRole, "label"}, {SelectedRole, "selected"}};
}

} // namespace korvala
