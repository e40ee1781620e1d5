#pragma once

#include "ui/screen.h"

#include <QAbstractListModel>
#include <QList>

#include <qcoro/qcorotask.h>

namespace korvala {

// The hub's tiles, in their fixed order: icon, title and description
// (texts in the interface language).
class SettingTileModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the settings hub")
public:
    enum Role { IconRole = Qt::UserRole + 1, TitleRole, DescriptionRole };
    Q_ENUM(Role)

    struct Tile {
        QString icon; // Material Icons glyph name
        QString title;
        QString description;
    };

    explicit SettingTileModel(QList<Tile> tiles, QObject* parent = nullptr);

    const QList<Tile>& tiles() const { return m_tiles; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<Tile> m_tiles;
};

// The settings hub: account, player settings, guide settings and language,
// each opened on top of it, and the backup written to a file or restored from
// one; the program's version under the tiles. Below 500 pixels of height the
// tiles are compact and show no descriptions.
class SettingsScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::SettingTileModel* tiles READ tiles CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)
    Q_PROPERTY(
        double availableHeight READ availableHeight WRITE setAvailableHeight NOTIFY availableHeightChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY compactChanged)
public:
    // The tiles' order.
    enum Tile { AccountTile, PlayerTile, EpgTile, LanguageTile, ExportTile, ImportTile };
    Q_ENUM(Tile)

    static constexpr double kCompactBelow = 500;

    explicit SettingsScreen(AppContext* context);

    QUrl view() const override { return moduleUrl("settings/SettingsView.qml"); }

    SettingTileModel* tiles() const { return m_tiles; }
    static QString versionText() { return QStringLiteral("Korvala IPTV Player v1.0.47"); }
    double availableHeight() const { return m_height; }
    void setAvailableHeight(double height);
    bool compact() const { return m_height > 0 && m_height < kCompactBelow; }

    // A tile activated (a tap or Enter): opens its screen on top of the hub,
    // or starts the export or the import.
    Q_INVOKABLE void openTile(int row);

    // Asks for a file and writes the backup to it.
    Q_INVOKABLE void exportBackup();
    // Asks for a file, shows what it holds and applies it as the user
    // chooses; then the program starts over with what was restored.
    Q_INVOKABLE void importBackup();

signals:
    void availableHeightChanged();
    void compactChanged();

private:
    QCoro::Task<> _exportBackup();
    QCoro::Task<> _importBackup();
    // The chosen file's path; empty when dismissed or failed (said so).
    QCoro::Task<QString> _pickBackupFile(bool save);

    SettingTileModel* m_tiles;
    double m_height = 0;
};

} // namespace korvala
