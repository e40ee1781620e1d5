/*
 * Serves a player menu's items to QML by role and records which row the user picks.
 * PlayerMenuState::choose checks the row against the model's items before it stores the row and
 * finishes the dialog.
 */
#include "playback/player_menus.h"

namespace korvala {

QVariant PlayerMenuModel::data(const QModelIndex& index, int role) const {
    // Only valid top-level indexes get past this check, so m_items.at gets a row in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PlayerMenuItem& item = m_items.at(index.row());
    switch (role) {
    case TextRole:
        return item.text;
    case IconRole:
        return item.icon;
    case BadgeRole:
        return item.badge;
    case CheckedRole:
        return item.checked;
    case ShowsCheckRole:
        return item.showsCheck;
    case EnabledRole:
        return item.enabled;
    case WarningRole:
        return item.warning;
    default:
        return {};
    }
}

QHash<int, QByteArray> PlayerMenuModel::roleNames() const {
    // Not the names of a button's own properties (text, icon, checked, enabled).
    return {{TextRole, "label"},        {IconRole, "iconName"},         {BadgeRole, "badge"},
            {CheckedRole, "isChecked"}, {ShowsCheckRole, "showsCheck"}, {EnabledRole, "itemEnabled"},
            {WarningRole, "warning"}};
}

void PlayerMenuState::choose(int row) {
    const QList<PlayerMenuItem>& list = m_items->items();
    // Rows out of range and disabled items are ignored. An example of a disabled item is the
    // subtitle menu's lone placeholder. The dialog is then not finished and gets no result.
    if (row < 0 || row >= list.size() || !list.at(row).enabled)
        return;
    m_result = row;
    finish();
}

} // namespace korvala
