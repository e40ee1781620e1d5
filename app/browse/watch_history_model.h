#pragma once

#include "browse/continue_watching.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QQmlEngine>

namespace korvala {

// The dashboard's recently watched row: the history records in stored order,
// each shown with its label (a series' title; with the episode when two are
// of one series), logo, type and how far it was watched.
class WatchHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the dashboard")
public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        LogoRole,
        TypeRole,
        ProgressRole, // 0 to 1; 0 without a stored duration
        WatchedRole,  // watched past kWatchedFraction
    };
    Q_ENUM(Role)

    explicit WatchHistoryModel(QObject* parent = nullptr);

    const QList<QJsonObject>& records() const { return m_records; }
    // Replaces every row.
    void setItems(QList<ContinueItem> items);
    // Removes every row.
    void clear();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ContinueItem> m_items;
    QList<QJsonObject> m_records; // the items' records as stored
};

} // namespace korvala
