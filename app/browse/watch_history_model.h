#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>

namespace korvala {

// The dashboard's recently watched row: the history records in stored order,
// each shown with its name, logo and type.
class WatchHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the dashboard")
public:
    enum Role { NameRole = Qt::UserRole + 1, LogoRole, TypeRole };
    Q_ENUM(Role)

    explicit WatchHistoryModel(QObject* parent = nullptr);

    const QList<QJsonObject>& records() const { return m_records; }
    // Replaces every row.
    void setRecords(QList<QJsonObject> records);
    // Removes every row.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<QJsonObject> m_records;
};

} // namespace korvala
