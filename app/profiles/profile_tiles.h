#pragma once

#include "profiles/profile_store.h"

#include <QAbstractListModel>
#include <QColor>
#include <QQmlEngine>

namespace korvala {

// The chooser's tiles: one row per stored profile, in stored order, with its
// name, colour, icon glyph, whether it is the active profile and whether it
// asks for a PIN.
class ProfileTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the start-up decider")
public:
    enum Role { NameRole = Qt::UserRole + 1, ColorRole, GlyphRole, IsCurrentRole, HasPinRole };
    Q_ENUM(Role)

    explicit ProfileTileModel(QObject* parent = nullptr);

    // Replaces every row.
    void reset(const QList<ProfileRecord>& profiles, const QString& currentUrl);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    struct Tile {
        QString name;
        QColor color;
        QString glyph;
        bool isCurrent = false;
        bool hasPin = false;
    };
    QList<Tile> m_tiles;
};

} // namespace korvala
