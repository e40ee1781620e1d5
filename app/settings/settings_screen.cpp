#include "settings/settings_screen.h"

#include "ui/app_context.h"
#include "ui/routes.h"

namespace korvala {

SettingTileModel::SettingTileModel(QList<Tile> tiles, QObject* parent)
    : QAbstractListModel(parent), m_tiles(std::move(tiles)) {}

int SettingTileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant SettingTileModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tile& tile = m_tiles.at(index.row());
    switch (role) {
    case IconRole:
        return tile.icon;
    case Qt::DisplayRole:
    case TitleRole:
        return tile.title;
    case DescriptionRole:
        return tile.description;
    default:
        return {};
    }
}

QHash<int, QByteArray> SettingTileModel::roleNames() const {
    return {{IconRole, "iconName"}, {TitleRole, "title"}, {DescriptionRole, "description"}};
}

SettingsScreen::SettingsScreen(AppContext* context) : Screen(context) {
    const auto tile = [context](const char* icon, const char* title, const char* description) {
        return SettingTileModel::Tile{QLatin1String(icon), context->t(QLatin1String(title)),
                                      context->t(QLatin1String(description))};
    };
    // In the order of the Tile enum.
    m_tiles = new SettingTileModel({tile("account_circle", "account_management", "account_desc"),
                                    tile("play_circle", "player_settings", "player_desc"),
                                    tile("calendar_today", "epg_settings", "epg_desc"),
                                    tile("language", "language_options", "language_desc")},
                                   this);
}

void SettingsScreen::setAvailableHeight(double height) {
    if (qFuzzyCompare(height + 1, m_height + 1))
        return;
    const bool wasCompact = compact();
    m_height = height;
    emit availableHeightChanged();
    if (compact() != wasCompact)
        emit compactChanged();
}

void SettingsScreen::openTile(int row) {
    Routes& routes = context()->routes();
    switch (row) {
    case AccountTile:
        routes.openAccount(Routes::Placement::Push);
        break;
    case PlayerTile:
        routes.openPlayerSettings();
        break;
    case EpgTile:
        routes.openEpgSettings();
        break;
    case LanguageTile:
        routes.openLanguage();
        break;
    default:
        break;
    }
}

} // namespace korvala
