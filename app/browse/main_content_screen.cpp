#include "browse/main_content_screen.h"

#include "catalogue/catchup.h"

#include "catalogue/request_headers.h"
#include "catalogue/search_fold.h"
#include "guide/epg_service.h"
#include "platform/address_rule.h"
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/watch_history.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/routes.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <algorithm>

namespace korvala {

using Field = ChannelEntry::Field;

namespace {

// The season of an entry: missing or empty counts as "1".
QString seasonOf(const ChannelEntry& entry) {
    const QString season = entry.value(Field::Season);
    return season.isEmpty() ? QStringLiteral("1") : season;
}

// Seasons compare by their integer value, exactly at any length; text that
// is not a number counts as 0.
QStringView numericPart(const QString& season) {
    const bool digits = !season.isEmpty() && std::all_of(season.cbegin(), season.cend(), [](QChar c) {
        return c.unicode() >= u'0' && c.unicode() <= u'9';
    });
    if (!digits)
        return u"0";
    QStringView v(season);
    while (v.size() > 1 && v.front() == u'0')
        v = v.mid(1);
    return v;
}

bool seasonLess(const QString& a, const QString& b) {
    const QStringView x = numericPart(a), y = numericPart(b);
    if (x.size() != y.size())
        return x.size() < y.size();
    return x < y;
}

QStringList sortedSeasons(const QList<ChannelEntry>& entries) {
    QStringList seasons;
    for (const ChannelEntry& e : entries) {
        const QString s = seasonOf(e);
        if (!seasons.contains(s))
            seasons.append(s);
    }
    std::stable_sort(seasons.begin(), seasons.end(), seasonLess);
    return seasons;
}

// The entry that stands for a title: a series' first episode of its first
// season (the episode list's first row), else the first entry.
ChannelEntry firstEpisode(const QList<ChannelEntry>& entries) {
    const QStringList seasons = sortedSeasons(entries);
    if (!seasons.isEmpty()) {
        for (const ChannelEntry& e : entries) {
            if (seasonOf(e) == seasons.first())
                return e;
        }
    }
    return entries.first();
}

GroupedChannelsPtr groupShared(const GroupingMessage& message) {
    return std::make_shared<const GroupedChannels>(_groupChannels(message));
}

} // namespace

MainContentScreen::MainContentScreen(AppContext* context, Catalogue allChannels, BrowseMode mode)
    : Screen(context), m_catalogue(std::move(allChannels)), m_mode(mode),
      m_middleFraction(_defaultMidFraction(mode)), m_categoryModel(new CategoryListModel(this)),
      m_titleModel(new TitleListModel(this)), m_episodeModel(new EpisodeListModel(this)),
      m_seasonModel(new SeasonListModel(this)), m_continueModel(new ContinueWatchingModel(this)),
      m_selectedGuide(new NowNext(&context->epg(), context->clock(), this)) {
    m_preview = new StreamSession(context, StreamSession::previewConfig(*context), this);
    connect(m_preview, &StreamSession::stateChanged, this, &MainContentScreen::onPreviewState);
    connect(m_preview, &StreamSession::playerChanged, this, &MainContentScreen::previewChanged);
    const auto progressOf = [this](const ChannelEntry& e) {
        return storedProgress(this->context()->preferences(), e.url());
    };
    m_titleModel->setProgressSource(progressOf);
    m_episodeModel->setProgressSource(progressOf);
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(kSearchDelayMs);
    connect(&m_searchDebounce, &QTimer::timeout, this, &MainContentScreen::applySearch);

    // Whether the selected channel's guide can open follows the guide's loading.
    connect(&context->epg(), &EpgService::isLoadedChanged, this, &MainContentScreen::selectedGuideChanged);
    connect(&context->epg(), &EpgService::channelsMatched, this, &MainContentScreen::selectedGuideChanged);

    connect(this, &Screen::isCurrentChanged, this, &MainContentScreen::onCurrentChanged);
    connect(&context->session(), &ProfileSession::catalogueReplaced, this,
            &MainContentScreen::onCatalogueReplaced);

    m_scorer = _computeVodRecommendations;
    // The poster cache is read before any run can start (the store answers
    // at once), so a run never repeats look-ups the cache already holds.
    if (m_mode == BrowseMode::Movie || m_mode == BrowseMode::Series)
        _loadTmdbCache();
    // The favourites and the user's organisation first, then the grouping that needs them.
    _loadFavorites();
    m_profileHash = activeProfileHash(context->preferences(), context->scrambler());
    m_organisation = loadOrganisation(context->preferences(), m_profileHash);
    _groupAndFilterChannels();
    if (m_mode == BrowseMode::Movie || m_mode == BrowseMode::Series)
        _loadContinueWatching();
    if (m_mode != BrowseMode::Live)
        _loadVodRatings();
}

MainContentScreen::~MainContentScreen() {
    m_searchDebounce.stop();
    // A poster run ends with the browser: what it found so far is kept.
    if (m_posterRunning)
        _saveTmdbCache();
    ++m_previewGeneration;
    m_preview->disconnect(this);
    m_preview->release();
    // Half a million entries take a while to free: let a worker do it.
    m_titleModel->setRows({}, {});
    if (m_grouped && m_grouped->entryCount() > 10'000)
        (void)QtConcurrent::run([grouped = std::move(m_grouped)]() mutable { grouped.reset(); });
}

bool MainContentScreen::tvMode() const {
    return context()->isTvMode();
}

QString MainContentScreen::modeTitle() const {
    const QLocale locale(context()->appLanguage());
    switch (m_mode) {
    case BrowseMode::Live:
        return locale.toUpper(context()->t(QStringLiteral("live_channels")));
    case BrowseMode::Movie:
        return locale.toUpper(context()->t(QStringLiteral("movies")));
    case BrowseMode::Series:
        return locale.toUpper(context()->t(QStringLiteral("series")));
    case BrowseMode::Favourites:
        break;
    }
    return QStringLiteral("FAVS");
}

QString MainContentScreen::liveBadgeText() const {
    return QLocale(context()->appLanguage()).toUpper(context()->t(QStringLiteral("live_short")));
}

int MainContentScreen::emptyIcon() const {
    switch (m_mode) {
    case BrowseMode::Movie:
        return 0xe54d; // local_movies (film reel)
    case BrowseMode::Series:
        return 0xe04a; // video_library
    default:
        return 0xe639; // live_tv
    }
}

double MainContentScreen::_tvS(double x) const {
    return tvMode() ? x * 1.35 : x;
}

// --- layout -----------------------------------------------------------------

namespace {

// The panels: the category column's bounds (its widest is a share of the
// window, at most a fixed width), the two drag handles between the panels,
// and the share of the rest the middle panel may take.
constexpr double kCategoryMinWidth = 140;
constexpr double kCategoryMaxWidth = 400;
constexpr double kCategoryMaxShare = 0.35;
constexpr double kHandlesWidth = 12;
constexpr double kMiddleMinShare = 0.18;
constexpr double kMiddleMaxShare = 0.68;

// The poster grid: a poster's target width (larger on a television), the
// columns it may have, its margins (smaller in a narrow panel) and its shape.
constexpr double kPosterWidth = 180;
constexpr double kPosterWidthTv = 210;
constexpr int kMinColumns = 2;
constexpr int kMaxColumns = 8;
constexpr double kNarrowGrid = 320;
constexpr double kGridSpacing = 12;
constexpr double kNarrowGridSpacing = 8;
constexpr double kPosterAspect = 0.67; // width / height

} // namespace

PanelLayout MainContentScreen::panelLayout(double width, double categoryPanelWidth, double middleFraction) {
    PanelLayout l;
    l.categoryMin = kCategoryMinWidth;
    // In a narrow window the upper bound falls under the lower one; the lower
    // bound wins.
    l.categoryMax = std::max(l.categoryMin, std::min(kCategoryMaxWidth, kCategoryMaxShare * width));
    l.category = std::clamp(categoryPanelWidth, l.categoryMin, l.categoryMax);
    l.rest = std::max(0.0, width - l.category - kHandlesWidth);
    l.middle = std::clamp(middleFraction * l.rest, kMiddleMinShare * l.rest, kMiddleMaxShare * l.rest);
    l.info = l.rest - l.middle;
    return l;
}

GridMetrics MainContentScreen::_vodGridMetrics(double width) const {
    GridMetrics m;
    const bool narrow = width < kNarrowGrid;
    m.margin = m.spacing = narrow ? kNarrowGridSpacing : kGridSpacing;
    const double inner = std::max(width - 2 * m.margin, 1.0);
    const double target = tvMode() ? kPosterWidthTv : kPosterWidth;
    m.columns =
        std::clamp(int(std::round((inner + m.spacing) / (target + m.spacing))), kMinColumns, kMaxColumns);
    m.aspectRatio = kPosterAspect;
    m.cellWidth = (inner + m.spacing) / m.columns;
    m.cellHeight = (m.cellWidth - m.spacing) / m.aspectRatio + m.spacing;
    return m;
}

void MainContentScreen::setAvailableWidth(double width) {
    if (qFuzzyCompare(width + 1, m_width + 1))
        return;
    m_width = width;
    emit layoutChanged();
}

void MainContentScreen::dragCategoryHandle(double dx) {
    const PanelLayout l = currentLayout();
    m_categoryPanelWidth = std::clamp(m_categoryPanelWidth + dx, l.categoryMin, l.categoryMax);
    emit layoutChanged();
}

void MainContentScreen::dragMiddleHandle(double dx) {
    const PanelLayout l = currentLayout();
    if (l.rest <= 0)
        return;
    m_middleFraction = std::clamp((l.middle + dx) / l.rest, 0.18, 0.68);
    emit layoutChanged();
}

// --- favourites and grouping --------------------------------------------------

void MainContentScreen::_loadFavorites() {
    m_favorites = readFavourites(context()->preferences()).entries;
    emit selectedEntryChanged();
}

void MainContentScreen::_saveFavorites() {
    writeFavourites(context()->preferences(), m_favorites);
}

void MainContentScreen::_toggleFavorite(const ChannelEntry& entry) {
    // On the list as stored now: the player may have changed it meanwhile.
    m_favorites = toggleFavourite(context()->preferences(), withPoster(entry));
    if (m_mode == BrowseMode::Favourites)
        _groupAndFilterChannels();
    emit selectedEntryChanged();
}

void MainContentScreen::onCurrentChanged() {
    if (!isCurrent())
        return;
    if (!m_seenCurrent) {
        m_seenCurrent = true;
        return;
    }
    if (m_resumePreviewOnReturn && previewPlayer()) {
        m_resumePreviewOnReturn = false;
        previewPlayer()->play();
    }
    // Back on top: another screen (the player) may have changed the
    // favourites and the watch history.
    if (m_mode == BrowseMode::Movie || m_mode == BrowseMode::Series)
        _loadContinueWatching();
    const QList<ChannelEntry> before = m_favorites;
    _loadFavorites();
    if (m_mode == BrowseMode::Favourites && m_favorites != before)
        _groupAndFilterChannels();
}

void MainContentScreen::onCatalogueReplaced() {
    m_catalogue = context()->session().catalogue();
    _groupAndFilterChannels();
}

const GroupedChannels& MainContentScreen::groupedChannels() const {
    static const GroupedChannels kEmpty;
    return m_grouped ? *m_grouped : kEmpty;
}

void MainContentScreen::_groupAndFilterChannels() {
    track(groupAndFilter());
}

QCoro::Task<> MainContentScreen::groupAndFilter() {
    QPointer<MainContentScreen> self(this);
    const quint64 generation = ++m_groupGeneration;
    GroupingMessage message;
    message.allChannels = m_catalogue.channels;
    message.mode = m_mode;
    message.favorites = m_favorites;
    message.organisation = organisation();
    message.showHidden = m_showHidden;
    if (m_mode == BrowseMode::Live)
        message.numbering = channelNumberingFromText(
            context()->preferences().stringOr(QString::fromLatin1(keys::kChannelNumbers)));
    if (!m_grouping) {
        m_grouping = true;
        emit contentChanged();
    }
    // The future is made in a statement of its own: g++ 12 destroys a
    // temporary lambda inside a co_await expression twice.
    QFuture<GroupedChannelsPtr> future = QtConcurrent::run(groupShared, std::move(message));
    GroupedChannelsPtr grouped = co_await future;
    if (!self || generation != m_groupGeneration)
        co_return; // closed, or a newer grouping is on its way
    m_grouping = false;
    installGrouping(std::move(grouped));
}

void MainContentScreen::installGrouping(GroupedChannelsPtr grouped) {
    GroupedChannelsPtr previous = std::exchange(m_grouped, std::move(grouped));
    if (m_grouped->isEmpty())
        m_selectedCategory.clear();
    else if (m_grouped->indexOf(m_selectedCategory) < 0)
        m_selectedCategory = m_grouped->categories().first().name;
    // The opened title's entries come from the new result (the favourites
    // view regroups after each change).
    if (m_openedEntries && !m_openedTitle.isEmpty()) {
        const QList<ChannelEntry> entries = _getEpisodesForTitle(m_openedTitle);
        if (entries.isEmpty())
            m_openedEntries.reset();
        else
            m_openedEntries = entries;
    }
    rebuildCategories();
    refreshTitles();
    refreshEpisodes();
    // A replaced catalogue's grouping of half a million entries takes a while to free.
    if (previous && previous.use_count() == 1 && previous->entryCount() > 10'000)
        (void)QtConcurrent::run([old = std::move(previous)]() mutable { old.reset(); });
    emit contentChanged();
    emit selectionChanged();
    if (m_mode == BrowseMode::Movie || m_mode == BrowseMode::Series) {
        // A film catalogue runs to hundreds of thousands of entries: the
        // search for missing posters waits for a key and a free run.
        lookUpPostersOnScreen();
    }
    // "For You" scores what the view holds: in the favourites view that
    // changes with every favourite, and each change groups again.
    if (m_mode == BrowseMode::Movie || m_mode == BrowseMode::Series || m_mode == BrowseMode::Favourites)
        _refreshRecommendations();
}

void MainContentScreen::rebuildCategories() {
    QList<CategoryListModel::Row> rows;
    if (!continueWatching().isEmpty())
        rows.append({QString::fromLatin1(kContinueKey), context()->t(QStringLiteral("continue_watching")),
                     int(continueWatching().size()), CategoryListModel::ContinueWatching});
    if (!m_recommendations.isEmpty())
        rows.append({QString::fromLatin1(kForYouKey), context()->t(QStringLiteral("for_you")),
                     int(m_recommendations.size()), CategoryListModel::Recommendations});
    for (const GroupedCategory& c : groupedChannels().categories())
        rows.append({c.name, c.name, int(c.titles.size()), CategoryListModel::Category, c.hidden});
    m_categoryModel->setRows(std::move(rows), m_selectedCategory);
}

// --- the middle panel ----------------------------------------------------------

QList<const GroupedTitle*> MainContentScreen::filteredUnion() const {
    const GroupedChannels& g = groupedChannels();
    const bool sorted = m_mode == BrowseMode::Series && m_selectedCategory != QLatin1String(kForYouKey);
    const QString query = foldForSearch(m_searchQuery);
    QList<const GroupedTitle*> out;
    for (const GroupedChannels::TitleRef& ref : sorted ? g.sortedAllTitles() : g.allTitles()) {
        const GroupedTitle& t = g.title(ref);
        if (t.folded.contains(query))
            out.append(&t);
    }
    return out;
}

void MainContentScreen::refreshTitles() {
    QList<TitleListModel::Row> rows;
    if (!m_searchQuery.isEmpty()) {
        for (const GroupedTitle* t : filteredUnion())
            rows.append({t->title, &t->entries, t->hidden});
    } else if (m_selectedCategory == QLatin1String(kForYouKey)) {
        for (const QString& title : m_recommendations) {
            const GroupedCategory* home = nullptr;
            for (const GroupedCategory& c : groupedChannels().categories()) {
                if (c.find(title)) {
                    home = &c;
                    break;
                }
            }
            rows.append({title, home ? &home->find(title)->entries : nullptr});
        }
    } else if (const GroupedCategory* c = groupedChannels().category(m_selectedCategory)) {
        const bool sorted = m_mode == BrowseMode::Series;
        rows.reserve(c->titles.size());
        for (qsizetype i = 0; i < c->titles.size(); ++i) {
            const GroupedTitle& t = c->titles[sorted ? c->sortedTitles[i] : i];
            rows.append({t.title, &t.entries, t.hidden});
        }
    }
    m_titleModel->setOpenedTitle(m_openedTitle);
    m_titleModel->setRows(m_grouped, std::move(rows));
    emit titlesReset();
}

QStringList MainContentScreen::titleList() const {
    QStringList out;
    for (const TitleListModel::Row& row : m_titleModel->rows())
        out.append(row.title);
    return out;
}

QList<ChannelEntry> MainContentScreen::_getEpisodesForTitle(const QString& title) const {
    const GroupedChannels& g = groupedChannels();
    if (const GroupedCategory* c = g.category(m_selectedCategory)) {
        if (const GroupedTitle* t = c->find(title))
            return t->entries;
    }
    for (const GroupedCategory& c : g.categories()) {
        if (const GroupedTitle* t = c.find(title))
            return t->entries;
    }
    return {};
}

MainContentScreen::MiddleView MainContentScreen::middleView() const {
    if (m_selectedCategory == QLatin1String(kContinueKey))
        return ContinueGrid;
    if (m_openedEntries && !m_openedEntries->isEmpty() &&
        (m_openedEntries->first().type() == typeSeries() || m_openedEntries->size() >= 2))
        return EpisodeView;
    return isLive() ? LiveList : PosterGrid;
}

QStringList MainContentScreen::seasonsOfOpenedEntries() const {
    return m_openedEntries ? sortedSeasons(*m_openedEntries) : QStringList();
}

void MainContentScreen::refreshEpisodes() {
    const QStringList seasons = seasonsOfOpenedEntries();
    if (m_selectedSeason.isEmpty() || !seasons.contains(m_selectedSeason))
        m_selectedSeason = seasons.isEmpty() ? QStringLiteral("1") : seasons.first();
    QList<ChannelEntry> rows;
    if (m_openedEntries) {
        for (const ChannelEntry& e : *m_openedEntries) {
            if (seasonOf(e) == m_selectedSeason)
                rows.append(e);
        }
    }
    m_seasonModel->setRows(showSeasonChips() ? seasons : QStringList(),
                           context()->t(QStringLiteral("season")), m_selectedSeason);
    m_episodeModel->setRows(std::move(rows), context()->t(QStringLiteral("episode")),
                            m_selectedEntry ? m_selectedEntry->url() : QString());
}

QString MainContentScreen::openedLogo() const {
    return m_openedEntries && !m_openedEntries->isEmpty()
               ? pictureAddress(withPoster(m_openedEntries->first()).logo())
               : QString();
}

QString MainContentScreen::openedCountText() const {
    return QStringLiteral("%1 %2")
        .arg(m_openedEntries ? m_openedEntries->size() : 0)
        .arg(context()->t(QStringLiteral("episode")));
}

bool MainContentScreen::showSeasonChips() const {
    return m_openedEntries && !m_openedEntries->isEmpty() && m_openedEntries->first().type() == typeSeries();
}

// --- what the view calls ----------------------------------------------------------

void MainContentScreen::selectCategory(const QString& key) {
    m_selectedCategory = key;
    m_openedEntries.reset();
    m_searchDebounce.stop();
    m_searchQuery.clear();
    if (!m_searchText.isEmpty()) {
        m_searchText.clear();
        emit searchTextChanged();
    }
    m_categoryModel->setSelected(key);
    refreshTitles();
    refreshEpisodes();
    emit selectionChanged();
    // The titles the user now looks at get their posters first.
    lookUpPostersOnScreen();
}

void MainContentScreen::focusCategory(const QString& key) {
    if (tvMode() && key != m_selectedCategory)
        selectCategory(key);
}

void MainContentScreen::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    m_searchDebounce.start();
}

void MainContentScreen::applySearch() {
    if (m_searchQuery == m_searchText)
        return;
    m_searchQuery = m_searchText;
    refreshTitles();
    emit selectionChanged();
}

void MainContentScreen::selectTitle(const QString& title) {
    const QList<ChannelEntry> entries = _getEpisodesForTitle(title);
    m_openedTitle = title;
    m_openedEntries = entries;
    const QStringList seasons = sortedSeasons(entries);
    if (!seasons.isEmpty())
        m_selectedSeason = seasons.first();
    m_titleModel->setOpenedTitle(title);
    setSelectedEntry(entries.isEmpty() ? std::nullopt : std::optional<ChannelEntry>(firstEpisode(entries)));
    refreshEpisodes();
    emit selectionChanged();
    emit ratingsChanged(); // the buttons follow the opened title
}

void MainContentScreen::activateTitle(int row) {
    const QString title = m_titleModel->titleAt(row);
    if (row < 0 || row >= m_titleModel->rowCount())
        return;
    selectTitle(title);
    if (m_selectedEntry)
        _playPreview(*m_selectedEntry);
}

void MainContentScreen::focusTitle(int row) {
    if (row < 0 || row >= m_titleModel->rowCount())
        return;
    const QString title = m_titleModel->titleAt(row);
    // The opened title again (back from its episodes): nothing to select.
    if (title == m_openedTitle && middleView() != EpisodeView)
        return;
    // The focus selects: a live channel also starts its preview.
    if (isLive()) {
        activateTitle(row);
        return;
    }
    // On the television a poster opens as it is reached (a series shows its
    // episodes); the remote has no other key for it.
    if (tvMode()) {
        selectTitle(title);
        return;
    }
    // On the desktop the focus selects for the info panel and a film
    // previews; a series opens its episodes only by Enter or a click, so the
    // arrows can cross the grid.
    const QList<ChannelEntry> entries = _getEpisodesForTitle(title);
    if (entries.isEmpty())
        return;
    m_openedTitle = title;
    m_openedEntries.reset();
    m_titleModel->setOpenedTitle(title);
    setSelectedEntry(firstEpisode(entries));
    refreshEpisodes();
    emit selectionChanged();
    emit ratingsChanged();
    // A series is shown by its poster; without one, by its first episode.
    if (entries.first().type() == typeSeries() && !selectedPoster().isEmpty())
        showPoster();
    else
        startPreview(*m_selectedEntry);
}

void MainContentScreen::enterTitle(int row) {
    if (row < 0 || row >= m_titleModel->rowCount())
        return;
    const QString title = m_titleModel->titleAt(row);
    const QList<ChannelEntry> entries = _getEpisodesForTitle(title);
    if (entries.isEmpty())
        return;
    // A series opens its episode list as a click does (the first episode
    // previews): from the keyboard there would be no other way to its
    // episodes. A film or a channel plays.
    if (!isLive() && entries.first().type() == typeSeries()) {
        activateTitle(row);
        return;
    }
    _openFullscreen(entries.first());
}

void MainContentScreen::closeEpisodes() {
    if (!m_openedEntries)
        return;
    m_openedEntries.reset();
    setSelectedEntry(std::nullopt);
    refreshEpisodes();
    emit selectionChanged();
}

void MainContentScreen::selectSeason(const QString& season) {
    if (season == m_selectedSeason)
        return;
    m_selectedSeason = season;
    m_seasonModel->setSelected(season);
    refreshEpisodes();
    emit selectionChanged();
}

void MainContentScreen::focusSeason(const QString& season) {
    if (tvMode())
        selectSeason(season);
}

void MainContentScreen::activateEpisode(int row) {
    const QList<ChannelEntry>& rows = m_episodeModel->entries();
    if (row < 0 || row >= rows.size())
        return;
    setSelectedEntry(rows[row]);
    _playPreview(rows[row]);
}

void MainContentScreen::focusEpisode(int row) {
    activateEpisode(row);
}

void MainContentScreen::enterEpisode(int row) {
    const QList<ChannelEntry>& rows = m_episodeModel->entries();
    if (row >= 0 && row < rows.size())
        _openFullscreen(rows[row]);
}

void MainContentScreen::openSelectedFullscreen() {
    if (m_selectedEntry)
        _openFullscreen(*m_selectedEntry);
}

void MainContentScreen::toggleSelectedFavourite() {
    if (m_selectedEntry)
        _toggleFavorite(*m_selectedEntry);
}

void MainContentScreen::goBack() {
    if (middleView() == EpisodeView) {
        closeEpisodes();
        return;
    }
    Screen::goBack();
}

// --- selection, preview, full screen ---------------------------------------------

void MainContentScreen::setSelectedEntry(std::optional<ChannelEntry> entry) {
    m_selectedEntry = std::move(entry);
    m_episodeModel->setSelectedUrl(m_selectedEntry ? m_selectedEntry->url() : QString());
    m_selectedGuide->setChannelId(isLive() && m_selectedEntry ? m_selectedEntry->tvgId() : QString());
    m_selectedGuide->setChannelName(isLive() && m_selectedEntry ? entryGuideName(*m_selectedEntry)
                                                                : QString());
    emit selectedEntryChanged();
    emit selectedGuideChanged();
}

void MainContentScreen::_playPreview(const ChannelEntry& entry) {
    if (!m_selectedEntry || !m_selectedEntry->isSameEntry(entry))
        setSelectedEntry(entry);
    startPreview(entry);
}

Player* MainContentScreen::previewPlayer() const {
    return m_preview->player();
}

bool MainContentScreen::previewLoading() const {
    return m_preview->player() && !m_previewError && m_preview->loading();
}

bool MainContentScreen::previewShown() const {
    return m_preview->player() && m_preview->state() != StreamSession::State::Idle;
}

QString MainContentScreen::selectedPoster() const {
    return m_selectedEntry ? pictureAddress(withPoster(*m_selectedEntry).logo()) : QString();
}

void MainContentScreen::showPoster() {
    // No stream: a waiting preview of the selection before is dropped too.
    ++m_previewGeneration;
    releasePreview();
    m_previewError = false;
    m_resumePreviewOnReturn = false;
    emit previewChanged();
}

void MainContentScreen::releasePreview() {
    // The stream stops at once; the player stays for the next selection.
    m_preview->stop();
}

void MainContentScreen::startPreview(const ChannelEntry& entry) {
    // The latest selection wins: only its stream plays.
    const quint64 g = ++m_previewGeneration;
    releasePreview();
    m_previewError = false;
    m_resumePreviewOnReturn = false;
    emit previewChanged();
    track(previewTask(entry, g));
}

QCoro::Task<> MainContentScreen::previewTask(ChannelEntry entry, quint64 g) {
    QPointer<MainContentScreen> self(this);
    // A moment's grace: moving the focus across a list on the television
    // selects every row on the way, and only where it stops deserves a player.
    co_await sleepOnClock(context()->clock(), kPreviewDelayMs, this);
    if (!self || g != m_previewGeneration)
        co_return;
    m_preview->open(entry);
    if (!self || g != m_previewGeneration)
        co_return;
    if (Player* player = previewPlayer(); player && !isCurrent()) {
        // The full screen opened meanwhile: wait for the return.
        player->pause();
        m_resumePreviewOnReturn = true;
    }
    emit previewChanged();
}

void MainContentScreen::onPreviewState() {
    // A preview that stops by itself lost its stream (or a film ended): no black picture.
    const StreamSession::State state = m_preview->state();
    const bool error = state == StreamSession::State::Failed || state == StreamSession::State::Ended;
    if (error && !m_previewError)
        m_preview->stop();
    m_previewError = m_previewError || error;
    emit previewChanged();
}

void MainContentScreen::_openFullscreen(const ChannelEntry& entry, const EpgProgram* programme) {
    QList<ChannelEntry> playList;
    if (m_openedEntries && !m_openedEntries->isEmpty() && m_openedEntries->first().type() == typeSeries()) {
        playList = *m_openedEntries;
    } else if (!m_searchQuery.isEmpty()) {
        for (const GroupedTitle* t : filteredUnion())
            playList.append(_getEpisodesForTitle(t->title));
    } else if (const GroupedCategory* c = groupedChannels().category(m_selectedCategory)) {
        // The selected category is where _getEpisodesForTitle looks first:
        // its own lists, without a look-up per title.
        for (const GroupedTitle& t : c->titles)
            playList.append(t.entries);
    }
    // By position, not by an equal entry: playlists often hold the same line twice.
    qsizetype index = -1;
    for (qsizetype i = 0; i < playList.size() && index < 0; ++i) {
        if (playList[i].isSameEntry(entry))
            index = i;
    }
    if (index < 0) {
        playList = {entry};
        index = 0;
    }
    // Posters found here travel with the entries (the history keeps them).
    if (!m_posters.isEmpty()) {
        for (ChannelEntry& e : playList)
            e = withPoster(std::move(e));
    }
    CategoryMap categories;
    for (const GroupedCategory& c : groupedChannels().categories()) {
        CategoryEntries all{c.name, {}};
        for (const GroupedTitle& t : c.titles)
            all.entries.append(t.entries);
        categories.append(std::move(all));
    }
    if (previewPlayer()) {
        previewPlayer()->pause();
        m_resumePreviewOnReturn = true;
    }
    if (programme)
        context()->routes().openCatchup(playList, int(index), *programme);
    else
        context()->routes().openPlayer(playList, int(index), 0, categories);
}

// --- info panel ---------------------------------------------------------------------

QString MainContentScreen::selectedName() const {
    return m_selectedEntry ? m_selectedEntry->name() : QString();
}

QString MainContentScreen::selectedEntryCategory() const {
    return m_selectedEntry ? m_selectedEntry->category() : QString();
}

bool MainContentScreen::selectedIsFavourite() const {
    return m_selectedEntry && isFavourite(m_favorites, m_selectedEntry->url());
}

bool MainContentScreen::canOpenGuide() const {
    // Also for a channel the guide does not find: its guide screen is where
    // the user chooses its guide channel by hand.
    return isLive() && m_selectedEntry && context()->epg().isLoaded();
}

void MainContentScreen::openSelectedGuide() {
    if (canOpenGuide())
        context()->routes().openEntryGuide(*m_selectedEntry);
}

bool MainContentScreen::selectedHasCatchup() const {
    return isLive() && m_selectedEntry && catchupOf(*m_selectedEntry).isValid();
}

void MainContentScreen::watchSelectedFromStart() {
    if (!selectedHasCatchup())
        return;
    const EpgService& guide = context()->epg();
    const std::optional<EpgProgram> now = guide.getCurrentProgram(guide.channelFor(*m_selectedEntry));
    if (!now) {
        context()->dialogs()->showSnackBar(context()->t(QStringLiteral("no_epg_data")), false);
        return;
    }
    const CatchupAddress address =
        catchupAddress(*m_selectedEntry, now->start, now->end, context()->clock().now(), now->catchupId);
    if (address.refusal != CatchupRefusal::None) {
        context()->dialogs()->showSnackBar(context()->t(catchupRefusalKey(address.refusal)), false);
        return;
    }
    _openFullscreen(*m_selectedEntry, &*now);
}

bool MainContentScreen::canDownload() const {
    // Not in the live view, nor for a live channel among the favourites.
    return !isLive() && m_selectedEntry.has_value() && m_selectedEntry->type() != typeLive();
}

void MainContentScreen::downloadSelected() {
    if (!canDownload())
        return;
    const QString name = m_selectedEntry->name();
    context()->routes().openDownload(name.isEmpty() ? QStringLiteral("video") : name, *m_selectedEntry);
}

void MainContentScreen::openGuideGrid() {
    if (previewPlayer()) {
        previewPlayer()->pause();
        m_resumePreviewOnReturn = true;
    }
    context()->routes().openGuideGrid(m_catalogue);
}

void MainContentScreen::openDownloads() {
    context()->routes().openDownloads();
}

} // namespace korvala
