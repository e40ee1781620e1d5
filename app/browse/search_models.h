#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/channel_organisation.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QQmlEngine>
#include <QStringList>

namespace korvala {

// The colour of a type in the search: "Live" blue, "Movie" pink, "Series"
// orange, anything else (and "All") amber.
QColor searchTypeColor(const QString& type);

// The search's results: positions into the catalogue, rows made only when the
// list asks for them, so half a million matches cost one list of numbers.
class SearchResultModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the search screen")
public:
    // HiddenRole: the user hid the entry's category or channel; the search
    // still finds it and says so.
    enum Role {
        NameRole = Qt::UserRole + 1,
        LogoRole,
        TypeRole,
        CategoryRole,
        TypeColorRole,
        TypeIconRole,
        HiddenRole
    };
    Q_ENUM(Role)

    SearchResultModel(QList<ChannelEntry> catalogue, QObject* parent = nullptr);

    const QList<ChannelEntry>& catalogue() const { return m_catalogue; }
    const QList<qint32>& positions() const { return m_positions; }
    // Replaces every row (the rows both lists have change in place).
    void setPositions(QList<qint32> positions);
    ChannelEntry entryAt(int row) const;
    // The rows as entries, for the player (copies share their data).
    QList<ChannelEntry> entries() const;
    void setOrganisation(ChannelOrganisation organisation) { m_organisation = std::move(organisation); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ChannelEntry> m_catalogue;
    QList<qint32> m_positions;
    ChannelOrganisation m_organisation;
};

// The recent searches, newest first.
class SearchHistoryModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the search screen")
public:
    enum Role { TextRole = Qt::UserRole + 1 };
    Q_ENUM(Role)

    explicit SearchHistoryModel(QObject* parent = nullptr);

    const QStringList& items() const { return m_items; }
    void setItems(const QStringList& items);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QStringList m_items;
};

} // namespace korvala
