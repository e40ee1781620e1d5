/*
 * Drives the multi-view's channel picker: the panel holds three category maps, picks one by type,
 * filters it by the folded query into m_filtered, and feeds the category names to a PickerTabModel
 * and the current tab's entries to a PlayerEntryModel. Every change of type, query or tab goes
 * through refilter or fillEntries, which rebuild the models and emit the signals the view binds
 * to; choose stores the entry and finishes the dialog.
 */
#include "playback/channel_picker.h"

#include "catalogue/content_type.h"
#include "catalogue/search_fold.h"

#include <algorithm>

namespace korvala {

void PickerTabModel::setNames(QStringList names) {
    // Equal lists skip the reset, so the view keeps its tab delegates when filtering leaves the
    // names unchanged.
    if (names == m_names)
        return;
    beginResetModel();
    m_names = std::move(names);
    endResetModel();
}

QVariant PickerTabModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return role == NameRole ? QVariant(m_names.at(index.row())) : QVariant();
}

CategoryMap filterPickerCategories(const CategoryMap& source, const QString& query) {
    // With no query every entry stays; only empty categories are dropped.
    if (query.isEmpty()) {
        CategoryMap all;
        for (const CategoryEntries& category : source) {
            if (!category.entries.isEmpty())
                all.append(category);
        }
        return all;
    }
    const QString q = foldForSearch(query);
    CategoryMap kept;
    for (const CategoryEntries& category : source) {
        CategoryEntries matches{category.name, {}};
        for (const ChannelEntry& entry : category.entries) {
            if (foldForSearch(entry.name()).contains(q))
                matches.entries.append(entry);
        }
        if (!matches.entries.isEmpty())
            kept.append(std::move(matches));
    }
    return kept;
}

// The {slot} in headerTemplate becomes the one-based slot, e.g. slot 0 shows 1; refilter then
// fills both models before the view binds them.
ChannelPickerPanel::ChannelPickerPanel(int slot, CategoryMap live, CategoryMap movies, CategoryMap series,
                                       QString headerTemplate)
    : m_slot(slot), m_live(std::move(live)), m_movies(std::move(movies)), m_series(std::move(series)),
      m_headerText(headerTemplate.replace(QStringLiteral("{slot}"), QString::number(slot + 1))),
      m_pickerType(typeLive()), m_tabs(new PickerTabModel(this)), m_entries(new PlayerEntryModel(this)) {
    refilter(false);
}

double ChannelPickerPanel::panelWidth(double screenWidth) {
    // E.g. 1000 gives 380, 600 is raised to 320, and 1920 is lowered to 480.
    return std::clamp(0.38 * screenWidth, 320.0, 480.0);
}

const CategoryMap& ChannelPickerPanel::source() const {
    if (m_pickerType == typeLive())
        return m_live;
    if (m_pickerType == typeMovie())
        return m_movies;
    return m_series;
}

void ChannelPickerPanel::setPickerType(const QString& type) {
    if (type == m_pickerType)
        return;
    m_pickerType = type;
    // A new type shows other categories, so the tab goes back to the first one.
    refilter(false);
}

void ChannelPickerPanel::setPickerQuery(const QString& query) {
    if (query == m_pickerQuery)
        return;
    m_pickerQuery = query;
    refilter(true);
}

QString ChannelPickerPanel::currentCategory() const {
    return m_currentTab >= 0 && m_currentTab < m_filtered.size() ? m_filtered.at(m_currentTab).name
                                                                 : QString();
}

void ChannelPickerPanel::refilter(bool keepCategory) {
    // Read before m_filtered is replaced, because it indexes the old list.
    const QString before = currentCategory();
    m_filtered = filterPickerCategories(source(), m_pickerQuery);
    QStringList names;
    names.reserve(m_filtered.size());
    for (const CategoryEntries& category : m_filtered)
        names.append(category.name);
    m_tabs->setNames(names);
    const qsizetype kept = keepCategory ? names.indexOf(before) : -1;
    // A category gone from the filtered list, or a type change, falls back to tab 0, even when
    // nothing is left to show.
    m_currentTab = kept >= 0 ? int(kept) : 0;
    fillEntries();
    emit filterChanged();
    emit tabChanged();
}

void ChannelPickerPanel::selectTab(int index) {
    if (index < 0 || index >= m_filtered.size() || index == m_currentTab)
        return;
    m_currentTab = index;
    fillEntries();
    emit tabChanged();
}

void ChannelPickerPanel::fillEntries() {
    QList<PlayerEntryModel::Row> rows;
    // False when the filter left no categories and the tab is 0, which gives an empty list.
    if (m_currentTab < m_filtered.size()) {
        const QList<ChannelEntry>& entries = m_filtered.at(m_currentTab).entries;
        rows.reserve(entries.size());
        for (int i = 0; i < entries.size(); ++i)
            rows.append({entries.at(i), i, false, false});
    }
    m_entries->setRows(std::move(rows));
}

void ChannelPickerPanel::choose(int row) {
    if (isFinished() || m_currentTab >= m_filtered.size())
        return;
    const QList<ChannelEntry>& entries = m_filtered.at(m_currentTab).entries;
    if (row < 0 || row >= entries.size())
        return;
    // The result is set before finish so it is in place when the dialog closes.
    m_result = entries.at(row);
    finish();
}

} // namespace korvala
