/*
 * Runs the settings hub: a fixed list of six tiles built once in the interface language, and the
 * routing of a tile's row to a sub-screen or to a backup task. Export and import both start with
 * _pickBackupFile, a file dialog that yields a path or an empty string. Export writes the bytes
 * built from the preferences in one step; import reads and checks a file, asks how to apply it,
 * saves and restarts the program. The view reports its height so compact can switch the tiles'
 * layout.
 */
#include "settings/settings_screen.h"

#include "i18n/localisation.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "settings/backup.h"
#include "settings/backup_question.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/file_pick.h"
#include "ui/routes.h"

#include <QFile>
#include <QPointer>
#include <QSaveFile>

namespace korvala {

SettingTileModel::SettingTileModel(QList<Tile> tiles, QObject* parent)
    : QAbstractListModel(parent), m_tiles(std::move(tiles)) {}

// A flat list: any valid parent has no children.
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
    // Icon names pass through as given; titles and descriptions are translated once, here.
    const auto tile = [context](const char* icon, const char* title, const char* description) {
        return SettingTileModel::Tile{QLatin1String(icon), context->t(QLatin1String(title)),
                                      context->t(QLatin1String(description))};
    };
    // In the order of the Tile enum.
    m_tiles = new SettingTileModel({tile("account_circle", "account_management", "account_desc"),
                                    tile("play_circle", "player_settings", "player_desc"),
                                    tile("calendar_today", "epg_settings", "epg_desc"),
                                    tile("language", "language_options", "language_desc"),
                                    tile("save", "backup_export", "backup_export_desc"),
                                    tile("restore", "backup_import", "backup_import_desc")},
                                   this);
}

void SettingsScreen::setAvailableHeight(double height) {
    // Adding 1 to both sides keeps qFuzzyCompare usable when a height is 0, where it compares
    // poorly.
    if (qFuzzyCompare(height + 1, m_height + 1))
        return;
    const bool wasCompact = compact();
    m_height = height;
    emit availableHeightChanged();
    // compactChanged fires only on a crossing: from 0 to 480 the tiles turn compact, from 480 to
    // 490 only the height changes.
    if (compact() != wasCompact)
        emit compactChanged();
}

void SettingsScreen::openTile(int row) {
    Routes& routes = context()->routes();
    // Rows match the Tile enum and the model's order; any other row does nothing.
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
    case ExportTile:
        exportBackup();
        break;
    case ImportTile:
        importBackup();
        break;
    default:
        break;
    }
}

void SettingsScreen::exportBackup() {
    track(_exportBackup());
}

void SettingsScreen::importBackup() {
    track(_importBackup());
}

namespace {

// What a backup holds, one line per kind, for the question and the note after it.
QString contentsText(const AppContext* ctx, const BackupContents& contents) {
    // The six counts fill the translated template's placeholders in this order.
    return ctx->t(QStringLiteral("backup_counts"))
        .arg(contents.profiles)
        .arg(contents.favourites)
        .arg(contents.history)
        .arg(contents.positions)
        .arg(contents.organisations)
        .arg(contents.guideMatches);
}

} // namespace

QCoro::Task<QString> SettingsScreen::_pickBackupFile(bool save) {
    QPointer<SettingsScreen> self(this);
    AppContext* ctx = context();
    FilePickOptions options;
    options.title = ctx->t(QLatin1String(save ? "backup_save_title" : "backup_open_title"));
    options.nameFilters = {QStringLiteral("JSON (*.json)")};
    options.save = save;
    options.defaultSuffix = QStringLiteral("json");
    // The screen may be destroyed while the dialog is open, so self is checked before going on.
    const DialogResult<FilePickState::Pick> pick = co_await ctx->dialogs()->show(new FilePickState(options));
    if (!self)
        co_return QString();
    // An error comes either from the dialog failing or from the pick itself; a dismissed dialog
    // gives neither and returns an empty path without a message.
    const QString error = pick.failed() ? pick.error() : pick ? pick->error : QString();
    if (!error.isEmpty()) {
        logLine(QStringLiteral("[Backup]"), QStringLiteral("file dialog: ") + error);
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("file_pick_error")), true);
        co_return QString();
    }
    co_return pick ? pick->localPath : QString();
}

QCoro::Task<> SettingsScreen::_exportBackup() {
    QPointer<SettingsScreen> self(this);
    const QString path = co_await _pickBackupFile(true);
    if (!self || path.isEmpty())
        co_return;
    AppContext* ctx = context();
    // QSaveFile: a failed write leaves an earlier backup of that name whole.
    QSaveFile file(path);
    const QByteArray bytes = korvala::exportBackup(ctx->preferences());
    // A failed open, a short write or a failed commit all count as failure; only the commit puts
    // the file in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        logLine(QStringLiteral("[Backup]"), QStringLiteral("write failed: ") + file.errorString());
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("backup_write_failed")), true);
        co_return;
    }
    ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("backup_written")), false);
}

QCoro::Task<> SettingsScreen::_importBackup() {
    QPointer<SettingsScreen> self(this);
    const QString path = co_await _pickBackupFile(false);
    if (!self || path.isEmpty())
        co_return;
    AppContext* ctx = context();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logLine(QStringLiteral("[Backup]"), QStringLiteral("read failed: ") + file.errorString());
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("backup_read_failed")), true);
        co_return;
    }
    // One byte past the limit is enough for the refusal; a huge file is never
    // read whole.
    const QByteArray bytes = file.read(kBackupMaxBytes + 1);
    // Closed before parsing; only the bytes already read are needed.
    file.close();
    QString refusal;
    // readBackup either gives the contents or fills refusal with a text key, which is translated
    // for the message.
    const std::optional<BackupContents> contents = readBackup(bytes, &refusal);
    if (!contents) {
        ctx->dialogs()->showSnackBar(ctx->t(refusal), true);
        co_return;
    }
    // Made before the co_await: GCC 12 mishandles temporaries that live
    // across a suspension inside one full expression.
    auto* question =
        new BackupQuestionState({ctx->t(QStringLiteral("backup_question_title")),
                                 contentsText(ctx, *contents), ctx->t(QStringLiteral("backup_replace")),
                                 ctx->t(QStringLiteral("backup_merge")), ctx->t(QStringLiteral("cancel"))});
    const DialogResult<BackupImport> mode = co_await ctx->dialogs()->show(question);
    // No mode means the question was cancelled; nothing has been changed yet.
    if (!self || !mode)
        co_return;
    applyBackup(ctx->preferences(), ctx->scrambler(), *contents, *mode);
    // If the preferences cannot be saved, the language is not switched and the program does not
    // restart.
    if (!ctx->savePreferences())
        co_return;
    // The restored choices take effect as after a language change: the
    // texts switch and the program starts over from the start-up decider,
    // which opens the active profile's dashboard anew (its catalogue, guide
    // sources and organisation read again).
    ctx->localisation().setAppLanguage(
        ctx->preferences().stringOr(QLatin1String(keys::kLanguage), QStringLiteral("tr")));
    ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("backup_restored")), false);
    ctx->restart();
}

} // namespace korvala
