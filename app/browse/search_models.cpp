/*
 * Gives the search screen two list models and the colour of each result type. SearchResultModel
 * keeps the catalogue once and a list of positions into it, so a search hands over only numbers,
 * and each row's name, logo, type, category, colour, icon and hidden state are read from the
 * catalogue when the view asks. setPositions changes the rows with remove, insert and change
 * signals instead of a reset. SearchHistoryModel holds the recent queries and resets only when
 * they really change.
 */
#include "browse/search_models.h"

#include "platform/address_rule.h"

#include <algorithm>

namespace korvala {

QColor searchTypeColor(const QString& type) {
    if (type == QLatin1String("Live"))
        return QColor(0x21, 0x96, 0xF3);
    if (type == QLatin1String("Movie"))
        return QColor(0xE9, 0x1E, 0x63);
    if (type == QLatin1String("Series"))
        return QColor(0xFF, 0x98, 0x00);
    return QColor(0xFF, 0xC1, 0x07);
}

SearchResultModel::SearchResultModel(QList<ChannelEntry> catalogue, QObject* parent)
    : QAbstractListModel(parent), m_catalogue(std::move(catalogue)) {}

void SearchResultModel::setPositions(QList<qint32> positions) {
    // Not a reset: the rows both answers have keep their delegates and only
    // change what they show, and the rest come or go. Making a screenful of
    // new rows costs the interface thread several times as much.
    const int before = int(m_positions.size());
    const int after = int(positions.size());
    const int common = std::min(before, after);
    // Shrinking: going from 10 rows to 4 removes rows 4 to 9 first, then the code below replaces
    // the list and reports rows 0 to 3 changed.
    if (after < before) {
        beginRemoveRows({}, after, before - 1);
        m_positions.resize(after);
        endRemoveRows();
    }
    if (after > before) {
        // Growing: the shared rows are copied and reported while the row count is still the old
        // one, then the rest are inserted, so each signal sees a list that matches it; from 4 to
        // 10 rows, rows 0 to 3 change, then 4 to 9 are inserted.
        std::copy(positions.cbegin(), positions.cbegin() + common, m_positions.begin());
        if (common > 0)
            emit dataChanged(index(0), index(common - 1));
        beginInsertRows({}, before, after - 1);
        m_positions = std::move(positions);
        endInsertRows();
        return;
    }
    // Same size, or shrunk above: every remaining row only changes.
    m_positions = std::move(positions);
    if (common > 0)
        emit dataChanged(index(0), index(common - 1));
}

ChannelEntry SearchResultModel::entryAt(int row) const {
    // An out-of-range row gives an empty entry; each stored position must be a valid index into
    // the catalogue.
    if (row < 0 || row >= m_positions.size())
        return {};
    return m_catalogue.at(m_positions.at(row));
}

QList<ChannelEntry> SearchResultModel::entries() const {
    QList<ChannelEntry> out;
    out.reserve(m_positions.size());
    for (const qint32 position : m_positions)
        out.append(m_catalogue.at(position));
    return out;
}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_positions.size());
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
    // checkIndex rejects child indexes and rows outside this model, so the at() calls below see a
    // valid row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ChannelEntry& entry = m_catalogue.at(m_positions.at(index.row()));
    switch (role) {
    // Both roles give the name so plain views and QML delegates show the same text.
    case Qt::DisplayRole:
    case NameRole:
        return entry.name();
    case LogoRole:
        return pictureAddress(entry.logo());
    case TypeRole:
        return entry.type();
    case CategoryRole:
        return entry.category();
    case TypeColorRole:
        return searchTypeColor(entry.type());
    case TypeIconRole: {
        const QString type = entry.type();
        if (type == QLatin1String("Movie"))
            return QStringLiteral("movie");
        if (type == QLatin1String("Series"))
            return QStringLiteral("video_library");
        return QStringLiteral("live_tv");
    }
    case HiddenRole: {
        // A type that is no browse mode is never hidden; otherwise the entry is hidden when its
        // category is hidden in that mode or the mode hides the entry itself.
        const std::optional<BrowseMode> mode = browseModeFromText(entry.type());
        if (!mode)
            return false;
        const ModeOrganisation& o = m_organisation.mode(*mode);
        return o.hiddenCategories.contains(entry.category()) || o.isHidden(entry);
    }
    }
    return {};
}

QHash<int, QByteArray> SearchResultModel::roleNames() const {
    // These are the names QML delegates read, such as model.typeColor.
    return {{NameRole, "name"},         {LogoRole, "logo"},           {TypeRole, "type"},
            {CategoryRole, "category"}, {TypeColorRole, "typeColor"}, {TypeIconRole, "typeIcon"},
            {HiddenRole, "hidden"}};
}

SearchHistoryModel::SearchHistoryModel(QObject* parent) : QAbstractListModel(parent) {}

void SearchHistoryModel::setItems(const QStringList& items) {
    // An unchanged list skips the reset so the view keeps its delegates and scroll position.
    if (items == m_items)
        return;
    beginResetModel();
    m_items = items;
    endResetModel();
}

int SearchHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant SearchHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role == TextRole || role == Qt::DisplayRole)
        return m_items.at(index.row());
    return {};
}

QHash<int, QByteArray> SearchHistoryModel::roleNames() const {
    return {{TextRole, "query"}};
}

} // namespace korvala
