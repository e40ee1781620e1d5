// What the player's overlay shows: favourites, the resolution badge, the
// guide box, the side panels and the neighbour bar; and the film download.
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/player_menus.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"

#include <QPointer>

namespace korvala {

namespace {

// Two channels on each side of the current one. A positive offset marks a row that comes after it.
constexpr int kNeighbourOffsets[] = {-2, -1, 1, 2};

} // namespace

void FullscreenPlayerScreen::watchPlayer(Player* player) {
    // hasFrameChanged is wired to both stateChanged and resolutionChanged, because the resolution
    // label stays empty until the first frame.
    connect(player, &Player::hasFrameChanged, this, &FullscreenPlayerScreen::stateChanged);
    connect(player, &Player::videoHeightChanged, this, &FullscreenPlayerScreen::resolutionChanged);
    connect(player, &Player::hasFrameChanged, this, &FullscreenPlayerScreen::resolutionChanged);
    connect(player, &Player::tracksChanged, this, &FullscreenPlayerScreen::subtitleChanged);
}

void FullscreenPlayerScreen::_loadFavorites() {
    // Replaces the screen's copy with whatever the preferences hold right now.
    m_favoriteEntries = readFavourites(context()->preferences()).entries;
    emit favoritesChanged();
}

bool FullscreenPlayerScreen::_isFavorite() const {
    return isFavourite(m_favoriteEntries, currentEntry().url());
}

// Toggled on the list as stored now (the browser may have changed it), which
// the screen's copy then follows.
void FullscreenPlayerScreen::_toggleFavorite() {
    const ChannelEntry entry = currentEntry();
    // Favourites are looked up by url, so an entry without one is left unchanged and no signal is
    // sent.
    if (entry.url().isEmpty())
        return;
    m_favoriteEntries = toggleFavourite(context()->preferences(), entry);
    emit favoritesChanged();
}

// Thresholds on frame height. 2160 and above gives 4K, 1080 gives FHD and 720 gives HD. For
// example, 576 gives SD, and 0 or a negative height gives an empty label.
QString FullscreenPlayerScreen::resolutionLabelFor(int height) {
    if (height <= 0)
        return {};
    if (height >= 2160)
        return QStringLiteral("4K");
    if (height >= 1080)
        return QStringLiteral("FHD");
    if (height >= 720)
        return QStringLiteral("HD");
    return QStringLiteral("SD");
}

// Nothing before the first frame: a height mpv reports from the stream's
// header is not yet a picture.
QString FullscreenPlayerScreen::_getResolutionLabel() const {
    if (!player() || !player()->hasFrame())
        return {};
    return resolutionLabelFor(player()->videoHeight());
}

bool FullscreenPlayerScreen::guideVisible() const {
    // Shown for live entries only, and only when the guide has a now or a next title for them.
    return isLive() && (!guideNowTitle().isEmpty() || !guideNextTitle().isEmpty());
}

QString FullscreenPlayerScreen::guideNowTitle() const {
    const QString id = context()->epg().channelFor(currentEntry());
    // Empty when the entry has no guide channel or the guide is not loaded yet. Each guide getter
    // below repeats this check.
    if (id.isEmpty() || !context()->epg().isLoaded())
        return {};
    const std::optional<EpgProgram> now = context()->epg().getCurrentProgram(id);
    return now ? now->title : QString();
}

QString FullscreenPlayerScreen::guideNowRange() const {
    const QString id = context()->epg().channelFor(currentEntry());
    if (id.isEmpty() || !context()->epg().isLoaded())
        return {};
    const std::optional<EpgProgram> now = context()->epg().getCurrentProgram(id);
    return now ? now->timeRange() : QString();
}

double FullscreenPlayerScreen::guideNowProgress() const {
    const QString id = context()->epg().channelFor(currentEntry());
    if (id.isEmpty() || !context()->epg().isLoaded())
        return 0;
    const std::optional<EpgProgram> now = context()->epg().getCurrentProgram(id);
    // Progress is measured at the app context clock's now, and is 0 when no current programme is
    // known.
    return now ? now->progress(context()->clock().now()) : 0;
}

QString FullscreenPlayerScreen::guideNextTitle() const {
    const QString id = context()->epg().channelFor(currentEntry());
    if (id.isEmpty() || !context()->epg().isLoaded())
        return {};
    const std::optional<EpgProgram> next = context()->epg().getNextProgram(id);
    return next ? next->title : QString();
}

QString FullscreenPlayerScreen::guideNextStart() const {
    const QString id = context()->epg().channelFor(currentEntry());
    if (id.isEmpty() || !context()->epg().isLoaded())
        return {};
    const std::optional<EpgProgram> next = context()->epg().getNextProgram(id);
    // Keeps the text before the first " - " separator. For example, a range written as "A - B"
    // gives "A".
    return next ? next->timeRange().section(QStringLiteral(" - "), 0, 0) : QString();
}

void FullscreenPlayerScreen::rebuildNeighbours() {
    QList<PlayerEntryModel::Row> rows;
    if (isLive()) {
        for (int offset : kNeighbourOffsets) {
            // Example: current index 0 in a list of 5 gives rows 1 and 2 only, because indexes -2
            // and -1 fall outside and are skipped.
            const int i = m_currentIndex + offset;
            if (i >= 0 && i < m_channelList.size())
                rows.append({m_channelList.at(i), i, offset > 0, false});
        }
    }
    m_neighbourModel->setRows(rows);
}

// The highlighted category and the channel panel's rows.
void FullscreenPlayerScreen::rebuildPanels() {
    // With no panel category chosen, the highlight goes to the category of the play list's first
    // entry. An empty list highlights an empty name.
    const QString first = m_channelList.isEmpty() ? QString() : m_channelList.constFirst().category();
    m_categoryModel->setHighlighted(m_panelCategory.value_or(first));
    QList<PlayerEntryModel::Row> rows;
    // Channel rows are filled only once a panel category is set. Otherwise the channel panel is
    // emptied.
    if (m_panelCategory) {
        const QString url = currentEntry().url();
        for (const CategoryEntries& category : std::as_const(m_categories)) {
            if (category.name != *m_panelCategory)
                continue;
            for (int i = 0; i < category.entries.size(); ++i)
                rows.append({category.entries.at(i), i, false, category.entries.at(i).url() == url});
            break;
        }
    }
    m_channelModel->setRows(rows);
}

int FullscreenPlayerScreen::channelPanelCurrentRow() const {
    const QList<PlayerEntryModel::Row>& rows = m_channelModel->rows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).current)
            return i;
    }
    // Returns row 0 when no row is current, for example when the playing entry belongs to another
    // category.
    return 0;
}

void FullscreenPlayerScreen::openGuideGrid() {
    // The grid plays its own preview: the channel here stops meanwhile and
    // opens again, at its live edge, when the grid closes.
    m_session->stop();
    // The connection sits in a shared_ptr so the lambda can disconnect itself the first time the
    // screen becomes current again. That makes the retry run once.
    auto resume = std::make_shared<QMetaObject::Connection>();
    *resume = connect(this, &Screen::isCurrentChanged, this, [this, resume] {
        if (!isCurrent())
            return;
        disconnect(*resume);
        // Restarts the session that was stopped before the grid opened.
        m_session->retry();
    });
    context()->routes().openGuideGrid(context()->session().catalogue());
}

void FullscreenPlayerScreen::_downloadVodToDisk() {
    const ChannelEntry entry = currentEntry();
    // An entry without a name is downloaded under the name video.
    const QString name = entry.name().isEmpty() ? QStringLiteral("video") : entry.name();
    // The download lives with the shell, so it goes on when the player closes.
    context()->routes().openDownload(name, entry);
}

} // namespace korvala
