// The content browser's continue-watching row and category: half-watched
// films and episodes from the watch history, resumed, removed or cleared.
#include "browse/main_content_screen.h"

#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/routes.h"

#include <QPointer>

namespace korvala {

// Reads the saved history for the current mode into the continue-watching model, then refreshes
// progress on the title and episode models, rebuilds the categories and notifies the view.
void MainContentScreen::_loadContinueWatching() {
    m_continueModel->setItems(readContinueWatching(context()->preferences(), context()->scrambler(), m_mode));
    // Posters and episode rows show how far each was watched.
    m_titleModel->progressChanged();
    m_episodeModel->progressChanged();
    rebuildCategories();
    emit continueWatchingChanged();
}

void MainContentScreen::_openContinueWatching(const ContinueItem& item) {
    std::optional<ChannelEntry> entry;
    // Prefers the catalogue's own entry with the same address; only when none matches is an entry
    // built from the history item, so the player gets the catalogue's data where it exists.
    for (const ChannelEntry& e : m_catalogue.channels) {
        if (e.url() == item.url) {
            entry = e;
            break;
        }
    }
    if (!entry)
        entry = item.toEntry();
    // Pauses the preview and marks it to resume, so it does not keep playing behind the player.
    if (previewPlayer()) {
        previewPlayer()->pause();
        m_resumePreviewOnReturn = true;
    }
    // Back on top, onCurrentChanged resumes the preview and reloads the row.
    context()->routes().openPlayer({*entry}, 0, double(item.pos), {});
}

void MainContentScreen::_showRemoveCwDialog(const QString& label, const QString& url) {
    track(removeCwTask(label, url));
}

QCoro::Task<> MainContentScreen::removeCwTask(QString label, QString url) {
    // The pointer turns null if the screen is destroyed while the dialog waits; then, as after a
    // No, nothing is removed.
    QPointer<MainContentScreen> self(this);
    const bool yes = co_await askYesNo(context(), label, context()->t(QStringLiteral("remove_from_history")));
    if (!self || !yes)
        co_return;
    _removeFromContinueWatching(url);
}

void MainContentScreen::_removeFromContinueWatching(const QString& url) {
    removeFromWatchHistory(context()->preferences(), context()->scrambler(), url);
    // "__continue__" stays selected, with an empty grid after the last item.
    _loadContinueWatching();
}

void MainContentScreen::askClearContinueWatching() {
    track(clearCwTask());
}

QCoro::Task<> MainContentScreen::clearCwTask() {
    QPointer<MainContentScreen> self(this);
    // Same guard as in removeCwTask: a destroyed screen or a No leaves the history untouched.
    const bool yes = co_await askYesNo(context(), context()->t(QStringLiteral("clear_history")),
                                       context()->t(QStringLiteral("clear_history_confirm")));
    if (!self || !yes)
        co_return;
    _clearAllContinueWatching();
}

void MainContentScreen::_clearAllContinueWatching() {
    // Clears the stored history, then empties the model directly instead of reading the history
    // back.
    clearContinueWatching(context()->preferences(), continueWatching());
    m_continueModel->setItems({});
    // When the continue category was selected, selection moves to the first channel category, or
    // to an empty name when there are no grouped channels.
    if (m_selectedCategory == QLatin1String(kContinueKey)) {
        const QString first =
            groupedChannels().isEmpty() ? QString() : groupedChannels().categories().first().name;
        selectCategory(first);
    }
    rebuildCategories();
    emit continueWatchingChanged();
}

void MainContentScreen::openContinueItem(int row) {
    // Out-of-range rows are ignored: with three items (rows 0 to 2), row 3 or -1 does nothing.
    if (row >= 0 && row < continueWatching().size())
        _openContinueWatching(continueWatching().at(row));
}

void MainContentScreen::askRemoveContinueItem(int row) {
    if (row >= 0 && row < continueWatching().size())
        _showRemoveCwDialog(continueWatching().at(row).label(), continueWatching().at(row).url);
}

} // namespace korvala
