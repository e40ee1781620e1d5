/*
 * Serves a list of ContinueItem values to QML as rows and keeps their stored records in a second
 * list in the same order. setItems refills both lists inside one model reset, clear empties both
 * inside one row removal, and data answers each role from the item at the row.
 */
#include "browse/watch_history_model.h"

#include "platform/address_rule.h"

namespace korvala {

WatchHistoryModel::WatchHistoryModel(QObject* parent) : QAbstractListModel(parent) {}

void WatchHistoryModel::setItems(QList<ContinueItem> items) {
    beginResetModel();
    m_items = std::move(items);
    m_records.clear();
    for (const ContinueItem& item : std::as_const(m_items))
        m_records.append(item.record);
    endResetModel();
}

void WatchHistoryModel::clear() {
    if (m_records.isEmpty())
        return;
    // The early return above matters: on an empty model this would announce a removal of rows 0 to
    // -1.
    beginRemoveRows({}, 0, int(m_records.size()) - 1);
    m_records.clear();
    m_items.clear();
    endRemoveRows();
}

int WatchHistoryModel::rowCount(const QModelIndex& parent) const {
    // A flat list, so a valid parent has no rows. The count comes from m_records while data reads
    // m_items, which is why every change refills or clears both.
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant WatchHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ContinueItem& item = m_items.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return item.label();
    case LogoRole:
        return pictureAddress(item.field(QStringLiteral("logo")));
    case TypeRole:
        return item.field(QStringLiteral("type"));
    case ProgressRole:
        return item.progress();
    case WatchedRole:
        return item.watched();
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchHistoryModel::roleNames() const {
    // The names are the delegate's required properties (WatchHistoryItem.qml).
    return {{NameRole, "name"},
            {LogoRole, "logo"},
            {TypeRole, "type"},
            {ProgressRole, "progress"},
            {WatchedRole, "watched"}};
}

} // namespace korvala
