// The browser's organisation menu: hiding, showing and moving categories and
// live channels. The choices belong to the open profile and this mode; they
// are stored at once and the grouping applies them.
#include "browse/main_content_screen.h"

#include "platform/preferences.h"
#include "playback/favourites.h"
#include "ui/app_context.h"

namespace korvala {

namespace {

// Builds the organise menus for a category or a title row and carries out the action the view
// sends back. Category hiding and moving edit the current mode's entry in m_organisation through
// setCategoryHidden and moveCategory. In the live view, a channel row's hiding edits that entry
// for each of the row's entries. When an edit reports a change, organisationEdited stores it under
// the profile hash and regroups. Favourites are reordered by storing a new favourite order
// instead, and the show-hidden switch only flips a flag and regroups without storing anything.
bool isCategoryKey(const QString& key) {
    return key != QLatin1String(MainContentScreen::kContinueKey) &&
           key != QLatin1String(MainContentScreen::kForYouKey);
}

} // namespace

// The view gets the action back as an int, together with a translated label, and passes that int
// to applyCategoryAction or applyTitleAction.
QVariantMap MainContentScreen::menuItem(OrganiseAction action, const char* textKey) const {
    return {{QStringLiteral("action"), int(action)},
            {QStringLiteral("label"), context()->t(QString::fromLatin1(textKey))}};
}

QVariantList MainContentScreen::categoryMenu(const QString& key) const {
    const GroupedCategory* category = groupedChannels().category(key);
    // Categories cannot be organised in the favourites view, and neither can the continue-watching
    // and "For You" rows. A key missing from the current grouping also gets no menu.
    if (m_mode == BrowseMode::Favourites || !isCategoryKey(key) || !category)
        return {};
    QVariantList items;
    if (category->hidden) {
        items << menuItem(Show, "org_show_category");
    } else {
        const QList<GroupedCategory>& all = groupedChannels().categories();
        // Moves pass over hidden categories: the first and last shown ones
        // cannot go further.
        qsizetype first = -1, last = -1, at = -1;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (all[i].hidden)
                continue;
            if (first < 0)
                first = i;
            last = i;
            if (all[i].name == key)
                at = i;
        }
        // Example: the categories are A, B (hidden) and C. For C, first is 0, last is 2 and at is
        // 2, so C offers Top and Up but not Down.
        if (at != first) {
            items << menuItem(MoveToTop, "org_move_top");
            items << menuItem(MoveUp, "org_move_up");
        }
        if (at != last)
            items << menuItem(MoveDown, "org_move_down");
        items << menuItem(AddToFavourites, "org_add_favourites");
        items << menuItem(Hide, "org_hide_category");
    }
    // The label names what choosing the item will do, so it flips with the current m_showHidden.
    items << menuItem(ToggleShowHidden, m_showHidden ? "org_leave_hidden" : "org_show_hidden");
    return items;
}

void MainContentScreen::applyCategoryAction(const QString& key, OrganiseAction action) {
    if (m_mode == BrowseMode::Favourites)
        return;
    // This branch needs no valid key, which lets applyTitleAction call it with an empty one.
    if (action == ToggleShowHidden) {
        m_showHidden = !m_showHidden;
        emit organisationChanged();
        _groupAndFilterChannels();
        return;
    }
    const GroupedCategory* category = isCategoryKey(key) ? groupedChannels().category(key) : nullptr;
    if (!category)
        return;
    if (action == AddToFavourites) {
        // In the category's order, as shown.
        QList<ChannelEntry> entries;
        for (const GroupedTitle& title : category->titles) {
            for (const ChannelEntry& entry : title.entries)
                entries.append(withPoster(entry));
        }
        // addFavourites hands back the stored list, which becomes m_favorites. The signal updates
        // the selected entry's favourite mark.
        m_favorites = addFavourites(context()->preferences(), entries);
        emit selectedEntryChanged();
        return;
    }
    ModeOrganisation& mine = m_organisation.mode(m_mode);
    bool changed = false;
    switch (action) {
    case Hide:
    case Show:
        changed = setCategoryHidden(mine, key, action == Hide);
        break;
    case MoveUp:
    case MoveDown:
    case MoveToTop: {
        // The catalogue's own order of the mode's categories, hidden ones
        // included, so the stored order covers them all.
        QStringList provider;
        QSet<QString> seen;
        const QString type = browseModeText(m_mode);
        // The order is built from each category's first appearance among entries of this mode's
        // type. Repeated and blank names are skipped.
        for (const ChannelEntry& e : m_catalogue.channels) {
            if (e.type() != type)
                continue;
            const QString name = e.category();
            if (!name.trimmed().isEmpty() && !seen.contains(name)) {
                seen.insert(name);
                provider.append(name);
            }
        }
        const CategoryMove move = action == MoveUp     ? CategoryMove::Up
                                  : action == MoveDown ? CategoryMove::Down
                                                       : CategoryMove::Top;
        changed = moveCategory(mine, provider, key, move);
        break;
    }
    // These two cases return earlier. They are listed here so that the switch names every action.
    case ToggleShowHidden:
    case AddToFavourites:
        break;
    }
    // An action that changes nothing causes no save and no regrouping.
    if (changed)
        organisationEdited();
}

QVariantList MainContentScreen::titleMenu(int row) const {
    if (row < 0 || row >= m_titleModel->rowCount())
        return {};
    if (m_mode == BrowseMode::Favourites) {
        // Moves only over the whole list: a filtered list's neighbours are not the stored ones.
        if (!m_searchQuery.isEmpty())
            return {};
        QVariantList items;
        if (row > 0)
            items << menuItem(MoveToTop, "org_move_top") << menuItem(MoveUp, "org_move_up");
        if (row + 1 < m_titleModel->rowCount())
            items << menuItem(MoveDown, "org_move_down");
        return items;
    }
    // Film and series rows have no organise menu.
    if (m_mode != BrowseMode::Live)
        return {};
    const QModelIndex index = m_titleModel->index(row);
    QVariantList items;
    // A hidden row shows up only while hidden items are shown, so only then does it offer Show.
    items << (index.data(TitleListModel::HiddenRole).toBool() ? menuItem(Show, "org_show_channel")
                                                              : menuItem(Hide, "org_hide_channel"));
    items << menuItem(ToggleShowHidden, m_showHidden ? "org_leave_hidden" : "org_show_hidden");
    return items;
}

void MainContentScreen::applyTitleAction(int row, OrganiseAction action) {
    if (m_mode == BrowseMode::Favourites) {
        switch (action) {
        case MoveUp:
            moveFavouriteTitle(row, row - 1);
            break;
        case MoveDown:
            moveFavouriteTitle(row, row + 1);
            break;
        case MoveToTop:
            moveFavouriteTitle(row, 0);
            break;
        default:
            break;
        }
        return;
    }
    if (m_mode != BrowseMode::Live)
        return;
    if (action == ToggleShowHidden) {
        applyCategoryAction({}, action);
        return;
    }
    if (action != Hide && action != Show)
        return;
    // The row's entries are found by its title, looking in the selected category first.
    const QList<ChannelEntry> entries = _getEpisodesForTitle(m_titleModel->titleAt(row));
    bool changed = false;
    // A channel's row may hold several entries of one name: all go together.
    for (const ChannelEntry& entry : entries)
        changed = setChannelHidden(m_organisation.mode(m_mode), entry, action == Hide) || changed;
    if (changed)
        organisationEdited();
}

void MainContentScreen::moveFavouriteTitle(int from, int to) {
    const int count = m_titleModel->rowCount();
    // The move is refused during a search, because the row numbers then refer to a filtered list
    // rather than the stored one.
    if (m_mode != BrowseMode::Favourites || !m_searchQuery.isEmpty() || from == to || from < 0 || to < 0 ||
        from >= count || to >= count)
        return;
    // Example: with 4 rows and a move from 3 to 0, the order becomes 3, 0, 1, 2. The URLs are then
    // collected in that order.
    QList<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    order.move(from, to);
    // Each title's favourites go together (a series' episodes).
    QStringList urls;
    for (int i : order) {
        for (const ChannelEntry& entry : _getEpisodesForTitle(m_titleModel->titleAt(i)))
            urls << entry.url();
    }
    // The stored list is adopted as is, then the view is regrouped to show the new order.
    m_favorites = storeFavouriteOrder(context()->preferences(), urls);
    _groupAndFilterChannels();
}

// The organisation is stored before the signal and the regrouping. As a result, the grouping runs
// only after the edit has been stored.
void MainContentScreen::organisationEdited() {
    saveOrganisation(context()->preferences(), m_profileHash, m_organisation);
    emit organisationChanged();
    _groupAndFilterChannels();
}

} // namespace korvala
