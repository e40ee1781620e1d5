#pragma once

#include "browse/browser_models.h"
#include "browse/continue_watching.h"
#include "browse/poster_lookup.h"
#include "browse/recommendations.h"
#include "catalogue/channel_entry.h"
#include "catalogue/channel_organisation.h"
#include "catalogue/series_grouping.h"
#include "guide/epg_program.h"
#include "playback/stream_session.h"
#include "ui/now_next.h"
#include "ui/player.h"
#include "ui/screen.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace korvala {

// The poster grid's shape for a panel width.
struct GridMetrics {
    Q_GADGET
    Q_PROPERTY(int columns MEMBER columns)
    Q_PROPERTY(double margin MEMBER margin)
    Q_PROPERTY(double aspectRatio MEMBER aspectRatio)
    Q_PROPERTY(double spacing MEMBER spacing)
    Q_PROPERTY(double cellWidth MEMBER cellWidth)
    Q_PROPERTY(double cellHeight MEMBER cellHeight)
    QML_VALUE_TYPE(gridMetrics)
public:
    int columns = 2;
    double margin = 12;
    double aspectRatio = 0.67; // width / height of a poster
    double spacing = 12;
    // A grid cell (poster plus spacing), as a GridView wants it.
    double cellWidth = 0;
    double cellHeight = 0;
};

// The widths of the three panels for a window width.
struct PanelLayout {
    double category = 0;
    double rest = 0; // what middle and info panel share
    double middle = 0;
    double info = 0;
    double categoryMin = 0; // the bounds of the category width
    double categoryMax = 0;
};

// The content browser for one kind of content: categories on the left, the
// titles of the chosen category (a live list or a poster grid) or the opened
// title's episodes in the middle, the chosen entry on the right. Grouping runs
// on a worker; everything else is decided here and shown by MainContentView.
class MainContentScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString mode READ mode CONSTANT)
    Q_PROPERTY(bool isLive READ isLive CONSTANT)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
    Q_PROPERTY(QString modeTitle READ modeTitle CONSTANT)
    Q_PROPERTY(int emptyIcon READ emptyIcon CONSTANT)
    Q_PROPERTY(QString liveBadgeText READ liveBadgeText CONSTANT)
    Q_PROPERTY(double categoryLabelSize READ categoryLabelSize CONSTANT)
    Q_PROPERTY(double titleOverlayHeight READ _vodTitleOverlayHeight CONSTANT)

    Q_PROPERTY(bool grouping READ grouping NOTIFY contentChanged)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY contentChanged)
    Q_PROPERTY(korvala::CategoryListModel* categories READ categoryModel CONSTANT)
    Q_PROPERTY(korvala::TitleListModel* titles READ titleModel CONSTANT)
    Q_PROPERTY(korvala::EpisodeListModel* episodes READ episodeModel CONSTANT)
    Q_PROPERTY(korvala::SeasonListModel* seasons READ seasonModel CONSTANT)
    Q_PROPERTY(korvala::ContinueWatchingModel* continueItems READ continueModel CONSTANT)
    Q_PROPERTY(bool hasContinueWatching READ hasContinueWatching NOTIFY continueWatchingChanged)
    // The rating buttons, for the opened title (none in the live view or
    // while no title is opened).
    Q_PROPERTY(bool showRatings READ showRatings NOTIFY ratingsChanged)
    Q_PROPERTY(QString openedRating READ openedRating NOTIFY ratingsChanged)

    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY selectionChanged)
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY selectionChanged)
    Q_PROPERTY(MiddleView middleView READ middleView NOTIFY selectionChanged)
    Q_PROPERTY(QString openedTitle READ openedTitle NOTIFY selectionChanged)
    Q_PROPERTY(QString openedLogo READ openedLogo NOTIFY selectionChanged)
    Q_PROPERTY(QString openedCountText READ openedCountText NOTIFY selectionChanged)
    Q_PROPERTY(bool showSeasonChips READ showSeasonChips NOTIFY selectionChanged)
    Q_PROPERTY(QString selectedSeason READ selectedSeason NOTIFY selectionChanged)

    Q_PROPERTY(bool hasSelectedEntry READ hasSelectedEntry NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString selectedName READ selectedName NOTIFY selectedEntryChanged)
    Q_PROPERTY(QString selectedEntryCategory READ selectedEntryCategory NOTIFY selectedEntryChanged)
    Q_PROPERTY(bool selectedIsFavourite READ selectedIsFavourite NOTIFY selectedEntryChanged)
    // Now and next of the selected live channel, for the info panel.
    Q_PROPERTY(korvala::NowNext* selectedGuide READ selectedGuide CONSTANT)
    Q_PROPERTY(bool canOpenGuide READ canOpenGuide NOTIFY selectedGuideChanged)
    // The selected live channel keeps an archive: its running programme can
    // be watched from the start.
    Q_PROPERTY(bool selectedHasCatchup READ selectedHasCatchup NOTIFY selectedEntryChanged)
    Q_PROPERTY(bool canDownload READ canDownload NOTIFY selectedEntryChanged)

    Q_PROPERTY(korvala::Player* previewPlayer READ previewPlayer NOTIFY previewChanged)
    Q_PROPERTY(bool previewError READ previewError NOTIFY previewChanged)
    Q_PROPERTY(bool previewLoading READ previewLoading NOTIFY previewChanged)
    Q_PROPERTY(bool previewShown READ previewShown NOTIFY previewChanged)
    Q_PROPERTY(QString selectedPoster READ selectedPoster NOTIFY selectedEntryChanged)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY layoutChanged)
    Q_PROPERTY(double categoryPanelWidth READ categoryPanelWidth NOTIFY layoutChanged)
    Q_PROPERTY(double middleFraction READ middleFraction NOTIFY layoutChanged)
    Q_PROPERTY(double categoryWidth READ categoryWidth NOTIFY layoutChanged)
    Q_PROPERTY(double middleWidth READ middleWidth NOTIFY layoutChanged)
    Q_PROPERTY(double infoWidth READ infoWidth NOTIFY layoutChanged)
    // Hidden categories and channels are listed (marked) so they can be brought back.
    Q_PROPERTY(bool showHidden READ showHidden NOTIFY organisationChanged)
public:
    // What the middle panel shows, decided in this order.
    enum MiddleView { ContinueGrid, EpisodeView, LiveList, PosterGrid };
    Q_ENUM(MiddleView)
    // What the menu of a category or a live channel offers.
    enum OrganiseAction { Hide, Show, MoveUp, MoveDown, MoveToTop, ToggleShowHidden, AddToFavourites };
    Q_ENUM(OrganiseAction)

    static constexpr auto kContinueKey = "__continue__";
    static constexpr auto kForYouKey = "__foryou__";
    static constexpr int kSearchDelayMs = 250;
    static constexpr int kPreviewDelayMs = 200;

    MainContentScreen(AppContext* context, Catalogue allChannels, BrowseMode mode);
    ~MainContentScreen() override;

    QUrl view() const override { return moduleUrl("browse/MainContentView.qml"); }

    // --- inputs and look ---
    QString mode() const { return browseModeText(m_mode); }
    BrowseMode browseMode() const { return m_mode; }
    bool isLive() const { return m_mode == BrowseMode::Live; }
    bool tvMode() const;
    const Catalogue& allChannels() const { return m_catalogue; }
    QString modeTitle() const;
    int emptyIcon() const;
    // t("live_short") in capitals, for the red badge of a running programme.
    QString liveBadgeText() const;
    double _tvS(double x) const;
    double categoryLabelSize() const { return _tvS(12); }
    double _vodTitleOverlayHeight() const { return _tvS(12) * 1.25 * 2 + 16; }
    static double _defaultMidFraction(BrowseMode mode) { return mode == BrowseMode::Live ? 0.3 : 0.46; }

    // --- layout ---
    static PanelLayout panelLayout(double width, double categoryPanelWidth, double middleFraction);
    Q_INVOKABLE korvala::GridMetrics _vodGridMetrics(double width) const;
    double availableWidth() const { return m_width; }
    void setAvailableWidth(double width);
    double categoryPanelWidth() const { return m_categoryPanelWidth; }
    double middleFraction() const { return m_middleFraction; }
    double categoryWidth() const { return currentLayout().category; }
    double middleWidth() const { return currentLayout().middle; }
    double infoWidth() const { return currentLayout().info; }
    // The drag handles, by how far the pointer moved since the last call.
    Q_INVOKABLE void dragCategoryHandle(double dx);
    Q_INVOKABLE void dragMiddleHandle(double dx);

    // --- content ---
    bool grouping() const { return m_grouping; }
    bool isEmpty() const { return !m_grouped || m_grouped->isEmpty(); }
    const GroupedChannels& groupedChannels() const;
    const QList<ChannelEntry>& favorites() const { return m_favorites; }
    CategoryListModel* categoryModel() const { return m_categoryModel; }
    TitleListModel* titleModel() const { return m_titleModel; }
    EpisodeListModel* episodeModel() const { return m_episodeModel; }
    SeasonListModel* seasonModel() const { return m_seasonModel; }

    QString selectedCategory() const { return m_selectedCategory; }
    QString searchText() const { return m_searchText; }
    QString searchQuery() const { return m_searchQuery; }
    MiddleView middleView() const;
    QString openedTitle() const { return m_openedTitle; }
    const std::optional<QList<ChannelEntry>>& openedEntries() const { return m_openedEntries; }
    QString openedLogo() const;
    QString openedCountText() const;
    bool showSeasonChips() const;
    QString selectedSeason() const { return m_selectedSeason; }
    const std::optional<ChannelEntry>& selectedEntry() const { return m_selectedEntry; }
    // The continue-watching items, ratings, recommendations and poster cache.
    const QList<ContinueItem>& continueWatching() const { return m_continueModel->items(); }
    ContinueWatchingModel* continueModel() const { return m_continueModel; }
    bool hasContinueWatching() const { return !continueWatching().isEmpty(); }
    const VodRatings& ratings() const { return m_ratings; }
    const QStringList& recommendations() const { return m_recommendations; }
    const PosterCache& posterCache() const { return m_posterCache; }
    bool posterRunning() const { return m_posterRunning; }
    // The poster found for a title in this browser; empty when none.
    QString posterOf(const QString& title) const { return m_posters.value(title); }
    bool showRatings() const { return !isLive() && !m_openedTitle.isEmpty(); }
    QString openedRating() const { return m_ratings.value(m_openedTitle); }

    // What scores the recommendations on the worker (tests hold or break it).
    using Scorer = std::function<QStringList(const RecommendationMessage&)>;
    void setScorer(Scorer scorer) { m_scorer = std::move(scorer); }

    // The titles the middle panel lists now (sorted and filtered).
    QStringList titleList() const;
    // The entries of a title: in the selected category, else in the first
    // category that has it, else none.
    QList<ChannelEntry> _getEpisodesForTitle(const QString& title) const;
    // The seasons of the opened entries in the order the chips show them.
    QStringList seasonsOfOpenedEntries() const;

    // --- info panel ---
    bool hasSelectedEntry() const { return m_selectedEntry.has_value(); }
    QString selectedName() const;
    QString selectedEntryCategory() const;
    bool selectedIsFavourite() const;
    NowNext* selectedGuide() const { return m_selectedGuide; }
    // Live: the guide has programmes for the chosen channel.
    bool canOpenGuide() const;

    // --- the preview ---
    Player* previewPlayer() const;
    StreamSession* previewSession() const { return m_preview; }
    bool previewError() const { return m_previewError; }
    bool previewLoading() const;
    // A stream of the selection is in the picture area (loading or playing);
    // otherwise the area shows the selection's poster, or an icon.
    bool previewShown() const;
    // The picture of the selected entry (its poster, or the playlist's logo).
    QString selectedPoster() const;
    quint64 previewGeneration() const { return m_previewGeneration; }

    // --- what the view calls ---
    // A category item activated (tap, Enter, or focus on the television).
    Q_INVOKABLE void selectCategory(const QString& key);
    Q_INVOKABLE void focusCategory(const QString& key);
    // The search field's text; the filter follows 250 ms after the last change.
    Q_INVOKABLE void setSearchText(const QString& text);
    // Title rows of the middle panel: a tap, the focus arriving, Enter.
    Q_INVOKABLE void activateTitle(int row);
    Q_INVOKABLE void focusTitle(int row);
    Q_INVOKABLE void enterTitle(int row);
    // The episode view: its back arrow, a season chip, episode rows.
    Q_INVOKABLE void closeEpisodes();
    Q_INVOKABLE void selectSeason(const QString& season);
    Q_INVOKABLE void focusSeason(const QString& season);
    Q_INVOKABLE void activateEpisode(int row);
    Q_INVOKABLE void focusEpisode(int row);
    Q_INVOKABLE void enterEpisode(int row);
    // The info panel's buttons.
    Q_INVOKABLE void openSelectedFullscreen();
    Q_INVOKABLE void toggleSelectedFavourite();
    // The chosen channel's programmes of today.
    Q_INVOKABLE void openSelectedGuide();
    bool selectedHasCatchup() const;
    // The running programme of the selected channel from its start (the
    // channel's archive); without one it says why.
    Q_INVOKABLE void watchSelectedFromStart();
    // Films and episodes: saves the chosen entry to the downloads folder.
    bool canDownload() const;
    Q_INVOKABLE void downloadSelected();
    Q_INVOKABLE void openDownloads();
    // The guide grid of the catalogue's channels (from the live browser).
    Q_INVOKABLE void openGuideGrid();
    // The continue-watching row and grid: a tap or Enter resumes, a long
    // press or Delete asks to remove; the row's "clear all" asks to clear.
    Q_INVOKABLE void openContinueItem(int row);
    Q_INVOKABLE void askRemoveContinueItem(int row);
    Q_INVOKABLE void askClearContinueWatching();
    // The rating buttons: "like" or "dislike" for the opened title.
    Q_INVOKABLE void toggleRating(const QString& value);
    // The menu of a category row (the menu key, or a long Enter): its actions
    // in order as {action, label} maps; empty for the continue and for-you
    // rows and in the favourites.
    Q_INVOKABLE QVariantList categoryMenu(const QString& key) const;
    Q_INVOKABLE void applyCategoryAction(const QString& key,
                                         korvala::MainContentScreen::OrganiseAction action);
    // The same for a channel row of the live list, and in the favourites for
    // a title (moves: the favourites keep the user's order).
    Q_INVOKABLE QVariantList titleMenu(int row) const;
    Q_INVOKABLE void applyTitleAction(int row, korvala::MainContentScreen::OrganiseAction action);
    // The favourites: the title of row `from` dropped at row `to` (a mouse drag).
    Q_INVOKABLE void moveFavouriteTitle(int from, int to);
    bool showHidden() const { return m_showHidden; }
    const ModeOrganisation& organisation() const { return m_organisation.mode(m_mode); }
    // Leaves the episode view first, then the screen.
    void goBack() override;

    // --- operations ---
    void _loadFavorites();
    void _saveFavorites();
    void _toggleFavorite(const ChannelEntry& entry);
    // Groups on a worker and installs the result (a result for a closed
    // screen, or overtaken by a newer run, is dropped).
    void _groupAndFilterChannels();
    void _playPreview(const ChannelEntry& entry);
    // With a programme: that programme of the live channel from its archive.
    void _openFullscreen(const ChannelEntry& entry, const EpgProgram* programme = nullptr);
    void selectTitle(const QString& title);

    // Continue watching.
    void _loadContinueWatching();
    void _openContinueWatching(const ContinueItem& item);
    void _showRemoveCwDialog(const QString& label, const QString& url);
    void _removeFromContinueWatching(const QString& url);
    void _clearAllContinueWatching();

    // Ratings and recommendations.
    void _loadVodRatings();
    void _toggleVodRating(const QString& title, const QString& value);
    // Starts a scoring run; only the newest run's answer is installed.
    void _refreshRecommendations();

    // Posters.
    void _loadTmdbCache();
    void _saveTmdbCache();
    // One run at a time; needs the key; looks at the first 200 entries.
    void _enrichMissingPosters(const QList<ChannelEntry>& entries);
    // One look-up (a 429 answer waits and tries once more).
    QCoro::Task<PosterAnswer> _tmdbSearchPoster(bool series, QString title);
    QString _tmdbKey() const;

signals:
    void contentChanged();
    void continueWatchingChanged();
    void ratingsChanged();
    void selectionChanged();
    void searchTextChanged();
    void selectedEntryChanged();
    void selectedGuideChanged();
    void layoutChanged();
    void previewChanged();
    void organisationChanged();
    // The middle panel's list was replaced (the view scrolls it to the top).
    void titlesReset();

private:
    QCoro::Task<> groupAndFilter();
    void startPreview(const ChannelEntry& entry);
    QCoro::Task<> previewTask(ChannelEntry entry, quint64 generation);
    void releasePreview();
    void showPoster();
    void onPreviewState();
    void installGrouping(GroupedChannelsPtr grouped);
    void rebuildCategories();
    void refreshTitles();
    void refreshEpisodes();
    void applySearch();
    void setSelectedEntry(std::optional<ChannelEntry> entry);
    void onCurrentChanged();
    // The session's catalogue was refreshed: regroup it, keeping the category,
    // the opened title and the selected entry where they still exist.
    void onCatalogueReplaced();
    PanelLayout currentLayout() const { return panelLayout(m_width, m_categoryPanelWidth, m_middleFraction); }
    QList<GroupedTitle const*> filteredUnion() const;
    QCoro::Task<> removeCwTask(QString label, QString url);
    QCoro::Task<> clearCwTask();
    QCoro::Task<> recommendTask(RecommendationMessage message, quint64 generation);
    QCoro::Task<> posterRun();
    void applyPoster(const QString& title, const QString& address);
    // The entries that want a poster after a grouping, up to the run's limit.
    QList<ChannelEntry> entriesWantingPosters() const;
    // Starts a poster run for what is on screen first, unless one runs.
    void lookUpPostersOnScreen();
    // A copy of the entry with the poster found for its title, if any.
    ChannelEntry withPoster(ChannelEntry entry) const;
    void setRecommendations(QStringList titles);
    // Stores the changed organisation and regroups.
    void organisationEdited();
    QVariantMap menuItem(OrganiseAction action, const char* textKey) const;

    Catalogue m_catalogue;
    BrowseMode m_mode;
    GroupedChannelsPtr m_grouped;
    quint64 m_groupGeneration = 0;
    bool m_grouping = false;
    bool m_seenCurrent = false;
    QList<ChannelEntry> m_favorites;
    QString m_profileHash;
    ChannelOrganisation m_organisation; // of the open profile, all modes
    bool m_showHidden = false;

    QString m_selectedCategory;
    QString m_searchText;
    QString m_searchQuery;
    QString m_openedTitle;
    std::optional<QList<ChannelEntry>> m_openedEntries;
    std::optional<ChannelEntry> m_selectedEntry;
    QString m_selectedSeason = QStringLiteral("1");
    VodRatings m_ratings;
    QStringList m_recommendations;
    quint64 m_recommendGeneration = 0;
    Scorer m_scorer;
    PosterCache m_posterCache;
    bool m_posterRunning = false;
    QList<ChannelEntry> m_posterQueue; // what the running poster run asks next
    QHash<QString, QString> m_posters; // title -> poster found in this browser
    QTimer m_searchDebounce;

    StreamSession* m_preview = nullptr;
    quint64 m_previewGeneration = 0;
    bool m_previewError = false;
    bool m_resumePreviewOnReturn = false;

    double m_width = 0;
    double m_categoryPanelWidth = 220;
    double m_middleFraction;

    CategoryListModel* m_categoryModel;
    TitleListModel* m_titleModel;
    EpisodeListModel* m_episodeModel;
    SeasonListModel* m_seasonModel;
    ContinueWatchingModel* m_continueModel;
    NowNext* m_selectedGuide;
};

} // namespace korvala
