/*
 * Turns stored profile records into rows of a flat QML list model. reset() rebuilds every tile
 * from the records: name, opaque colour, icon glyph, whether its url equals currentUrl, and
 * whether it has a PIN. data() hands these out by role under the names roleNames() gives.
 */
#include "profiles/profile_tiles.h"

namespace korvala {

ProfileTileModel::ProfileTileModel(QObject* parent) : QAbstractListModel(parent) {}

void ProfileTileModel::reset(const QList<ProfileRecord>& profiles, const QString& currentUrl) {
    beginResetModel();
    m_tiles.clear();
    m_tiles.reserve(profiles.size());
    for (const ProfileRecord& p : profiles) {
        // The colour table holds 0xRRGGBB with no alpha, so 0xFF000000 is ORed in to make it
        // opaque, e.g. 0xFFC107 becomes 0xFFFFC107. isCurrent is an exact string comparison.
        m_tiles.append(Tile{p.name, QColor::fromRgb(QRgb(0xFF000000u | _profileColor(p))),
                            QString(QChar(_profileIcon(p).codePoint)), p.url == currentUrl, p.hasPin()});
    }
    endResetModel();
}

int ProfileTileModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_tiles.size());
}

QVariant ProfileTileModel::data(const QModelIndex& index, int role) const {
    // Rejects indexes of other models, rows out of range and child indexes, so m_tiles.at() below
    // stays within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Tile& tile = m_tiles.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case NameRole:
        return tile.name;
    case ColorRole:
        return tile.color;
    case GlyphRole:
        return tile.glyph;
    case IsCurrentRole:
        return tile.isCurrent;
    case HasPinRole:
        return tile.hasPin;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileTileModel::roleNames() const {
    // The names are the delegate's required properties (ProfileTile.qml).
    return {{NameRole, "name"},
            {ColorRole, "profileColor"},
            {GlyphRole, "glyph"},
            {IsCurrentRole, "isCurrent"},
            {HasPinRole, "hasPin"}};
}

} // namespace korvala
