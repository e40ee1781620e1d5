#pragma once

#include "catalogue/channel_entry.h"
#include "ui/routes.h"

#include <QAbstractListModel>
#include <QQmlEngine>

namespace korvala {

// Entries the player draws as rows or tiles (the channel panel, the
// neighbour bar): each with its index in the list it came from.
class PlayerEntryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player screen")
public:
    enum Role { NameRole = Qt::UserRole + 1, LogoRole, EntryIndexRole, AfterRole, CurrentRole };
    struct Row {
        ChannelEntry entry;
        int index = 0;
        bool after = false;   // after the open entry (neighbour bar)
        bool current = false; // the open entry's address (channel panel)
    };
    using QAbstractListModel::QAbstractListModel;
    void setRows(QList<Row> rows);
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    const QList<Row>& rows() const { return m_rows; }

private:
    QList<Row> m_rows;
};

// The categories of the category panel, with their entry counts.
class PlayerCategoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the player screen")
public:
    enum Role { NameRole = Qt::UserRole + 1, CountRole, HighlightedRole };
    PlayerCategoryModel(const CategoryMap* categories, QObject* parent)
        : QAbstractListModel(parent), m_categories(categories) {}
    void setHighlighted(const QString& name);
    Q_INVOKABLE int highlightedRow() const;
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_categories->size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const CategoryMap* m_categories;
    QString m_highlighted;
};

} // namespace korvala
