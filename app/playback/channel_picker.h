#pragma once

#include "catalogue/channel_entry.h"
#include "playback/player_models.h"
#include "ui/dialog_state.h"
#include "ui/routes.h"

#include <QAbstractListModel>
#include <QStringList>

#include <optional>

namespace korvala {

// The category names shown as the picker's tabs.
class PickerTabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the channel picker")
public:
    enum Role { NameRole = Qt::UserRole + 1 };
    using QAbstractListModel::QAbstractListModel;
    void setNames(QStringList names);
    const QStringList& names() const { return m_names; }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(m_names.size());
    }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return {{NameRole, "name"}}; }

private:
    QStringList m_names;
};

// Keeps the entries whose name contains the query (both `foldForSearch`ed), category by
// category in map order; categories left empty are dropped.
CategoryMap filterPickerCategories(const CategoryMap& source, const QString& query);

// The side panel in which the multi-view chooses what a slot shows: a type
// (live channels, films, series), a name filter and the categories as tabs.
// Every decision lives here; the view draws it and forwards input. The
// result is the chosen entry.
class ChannelPickerPanel : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(int slot READ slot CONSTANT)
    Q_PROPERTY(QString headerText READ headerText CONSTANT)
    Q_PROPERTY(QString pickerType READ pickerType WRITE setPickerType NOTIFY filterChanged)
    Q_PROPERTY(QString pickerQuery READ pickerQuery WRITE setPickerQuery NOTIFY filterChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY filterChanged)
    Q_PROPERTY(int currentTab READ currentTab WRITE selectTab NOTIFY tabChanged)
    Q_PROPERTY(korvala::PickerTabModel* tabs READ tabs CONSTANT)
    Q_PROPERTY(korvala::PlayerEntryModel* entries READ entries CONSTANT)
public:
    using Result = ChannelEntry;

    ChannelPickerPanel(int slot, CategoryMap live, CategoryMap movies, CategoryMap series,
                       QString headerTemplate);

    QString view() const override { return QStringLiteral("playback/ChannelPickerDialog.qml"); }

    // The panel's width on a screen this wide: 0.38 of it, within 320 to 480.
    Q_INVOKABLE static double panelWidth(double screenWidth);

    int slot() const { return m_slot; }
    QString headerText() const { return m_headerText; }
    QString pickerType() const { return m_pickerType; }
    QString pickerQuery() const { return m_pickerQuery; }
    // "Live", "Movie" or "Series" (anything else shows the series).
    void setPickerType(const QString& type);
    void setPickerQuery(const QString& query);
    bool isEmpty() const { return m_filtered.isEmpty(); }
    int currentTab() const { return m_currentTab; }
    void selectTab(int index);
    PickerTabModel* tabs() const { return m_tabs; }
    PlayerEntryModel* entries() const { return m_entries; }
    const CategoryMap& filtered() const { return m_filtered; }
    QString currentCategory() const;

    // Chooses the entry at row of the current tab's list and closes.
    Q_INVOKABLE void choose(int row);
    std::optional<ChannelEntry> result() const { return m_result; }

signals:
    void filterChanged();
    void tabChanged();

private:
    const CategoryMap& source() const;
    // Filters again; keepCategory: the tab stays on its category if it is still shown.
    void refilter(bool keepCategory);
    void fillEntries();

    int m_slot;
    CategoryMap m_live, m_movies, m_series;
    QString m_headerText;
    QString m_pickerType;
    QString m_pickerQuery;
    CategoryMap m_filtered;
    int m_currentTab = 0;
    PickerTabModel* m_tabs;
    PlayerEntryModel* m_entries;
    std::optional<ChannelEntry> m_result;
};

} // namespace korvala
