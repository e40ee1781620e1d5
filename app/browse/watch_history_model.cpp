#include "browse/watch_history_model.h"

#include "platform/address_rule.h"

namespace korvala {

WatchHistoryModel::WatchHistoryModel(QObject* parent) : QAbstractListModel(parent) {}

void WatchHistoryModel::setRecords(QList<QJsonObject> records) {
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
}

void WatchHistoryModel::clear() {
    if (m_records.isEmpty())
        return;
    beginRemoveRows({}, 0, int(m_records.size()) - 1);
    m_records.clear();
    endRemoveRows();
}

int WatchHistoryModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_records.size());
}

QVariant WatchHistoryModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject& record = m_records.at(index.row());
    const auto text = [&record](const char* key) {
        return record.value(QLatin1String(key)).toVariant().toString();
    };
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return text("name");
    case LogoRole:
        return pictureAddress(text("logo"));
    case TypeRole:
        return text("type");
    default:
        return {};
    }
}

QHash<int, QByteArray> WatchHistoryModel::roleNames() const {
    // The names are the delegate's required properties (WatchHistoryItem.qml).
    return {{NameRole, "name"}, {LogoRole, "logo"}, {TypeRole, "type"}};
}

} // namespace korvala
