/*
 * Feeds the player's neighbour bar and side panels to QML. PlayerEntryModel holds rows that
 * setRows replaces all at once. PlayerCategoryModel reads a category map it only points to, and
 * adds which category is highlighted. Views learn of changes through a model reset or through
 * dataChanged on the highlight role.
 */
#include "playback/player_models.h"

#include "platform/address_rule.h"

namespace korvala {

void PlayerEntryModel::setRows(QList<Row> rows) {
    // A full reset, because the new list may differ in length and order from the old one.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

QVariant PlayerEntryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row& row = m_rows.at(index.row());
    switch (role) {
    case NameRole:
        return row.entry.name();
    case LogoRole:
        // The view gets the logo as pictureAddress turns it out, not the entry's raw value.
        return pictureAddress(row.entry.logo());
    case EntryIndexRole:
        return row.index;
    case AfterRole:
        return row.after;
    case CurrentRole:
        return row.current;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayerEntryModel::roleNames() const {
    return {{NameRole, "name"},
            {LogoRole, "logo"},
            {EntryIndexRole, "entryIndex"},
            {AfterRole, "after"},
            {CurrentRole, "current"}};
}

void PlayerCategoryModel::setHighlighted(const QString& name) {
    // The same name again sends no signal, so repeated calls with one category cost nothing.
    if (name == m_highlighted)
        return;
    m_highlighted = name;
    // Any row's highlight may flip, so the whole range is signalled. With an empty map the last
    // index would be -1, hence the check.
    if (!m_categories->isEmpty())
        emit dataChanged(index(0), index(int(m_categories->size()) - 1), {HighlightedRole});
}

int PlayerCategoryModel::highlightedRow() const {
    for (int i = 0; i < m_categories->size(); ++i) {
        if (m_categories->at(i).name == m_highlighted)
            return i;
    }
    // With no match, including no highlight at all, row 0 comes back, so a view positions at the
    // top.
    return 0;
}

QVariant PlayerCategoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const CategoryEntries& category = m_categories->at(index.row());
    switch (role) {
    case NameRole:
        return category.name;
    case CountRole:
        return int(category.entries.size());
    case HighlightedRole:
        return category.name == m_highlighted;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayerCategoryModel::roleNames() const {
    return {{NameRole, "name"}, {CountRole, "count"}, {HighlightedRole, "isHighlighted"}};
}

} // namespace korvala
