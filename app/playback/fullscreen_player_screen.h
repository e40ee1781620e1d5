#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/channel_numbers.h"
#include "guide/epg_program.h"
#include "platform/clock.h"
#include "playback/channel_number_entry.h"
#include "playback/player_models.h"
#include "playback/stream_session.h"
#include "ui/player.h"
#include "ui/routes.h"
#include "ui/screen.h"

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <optional>

namespace korvala {

class DialogState;

// Plays one entry of a play list over the whole window: opens it on a new
// player (the newest opening wins), resumes films and episodes where they were
// left, saves their position every 5 seconds and on leaving, and shows a clear
// error view with a way to try again when a stream fails.
//
// Every decision of the player lives here, so it is tested without drawing:
// the key map and the pointer (player_input.cpp), fast forward, rewind,
// speed, sleep timer and subtitles (player_playback.cpp), the overlay's
// texts, the side panels, the guide and the favourites (player_overlay.cpp).
// The view draws this state and forwards keys and pointer events.
class FullscreenPlayerScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::Player* player READ player NOTIFY playerChanged)
    Q_PROPERTY(korvala::StreamSession* session READ session CONSTANT)
    Q_PROPERTY(bool ended READ ended NOTIFY stateChanged)
    Q_PROPERTY(int nextEpisodeSeconds READ nextEpisodeSeconds NOTIFY nextEpisodeChanged)
    Q_PROPERTY(QString nextEpisodeText READ nextEpisodeText NOTIFY nextEpisodeChanged)
    Q_PROPERTY(
        korvala::FullscreenPlayerScreen::Picture pictureMode READ pictureMode NOTIFY pictureModeChanged)
    Q_PROPERTY(QString pictureModeText READ pictureModeText NOTIFY pictureModeChanged)
    Q_PROPERTY(bool hasAudioChoice READ hasAudioChoice NOTIFY subtitleChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasPicture READ hasPicture NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString logo READ logo NOTIFY stateChanged)
    Q_PROPERTY(bool isOnDemand READ isOnDemand NOTIFY stateChanged)
    Q_PROPERTY(bool isLive READ isLive NOTIFY stateChanged)
    Q_PROPERTY(bool showControls READ showControls CONSTANT)
    // A past programme from the channel's archive: the title is the
    // programme's, the line under it the channel and the programme's times.
    Q_PROPERTY(bool isCatchup READ isCatchup NOTIFY stateChanged)
    Q_PROPERTY(QString catchupLine READ catchupLine NOTIFY stateChanged)
    // The seek bar's length: the programme's in catch-up, else the stream's.
    Q_PROPERTY(double catchupLength READ catchupLength NOTIFY stateChanged)
    // Overlays, volume, seek indicators, zoom (keys and pointer).
    Q_PROPERTY(bool overlaysVisible READ overlaysVisible NOTIFY overlayChanged)
    Q_PROPERTY(double volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY volumeChanged)
    Q_PROPERTY(bool volumeOverlayVisible READ volumeOverlayVisible NOTIFY volumeChanged)
    Q_PROPERTY(bool showBackIndicator READ showBackIndicator NOTIFY indicatorChanged)
    Q_PROPERTY(bool showForwardIndicator READ showForwardIndicator NOTIFY indicatorChanged)
    Q_PROPERTY(int seekIndicatorSeconds READ seekIndicatorSeconds NOTIFY indicatorChanged)
    Q_PROPERTY(double zoom READ zoom NOTIFY zoomChanged)
    Q_PROPERTY(QPointF zoomAlignment READ zoomAlignment NOTIFY zoomChanged)
    // Side panels.
    Q_PROPERTY(bool hasCategoryPanel READ hasCategoryPanel CONSTANT)
    Q_PROPERTY(bool categoryPanelOpen READ categoryPanelOpen NOTIFY panelChanged)
    Q_PROPERTY(bool channelPanelOpen READ channelPanelOpen NOTIFY panelChanged)
    Q_PROPERTY(QString panelCategory READ panelCategoryText NOTIFY panelChanged)
    Q_PROPERTY(korvala::PlayerCategoryModel* categoryModel READ categoryModel CONSTANT)
    Q_PROPERTY(korvala::PlayerEntryModel* channelModel READ channelModel CONSTANT)
    Q_PROPERTY(int channelPanelCurrentRow READ channelPanelCurrentRow NOTIFY panelChanged)
    Q_PROPERTY(korvala::PlayerEntryModel* neighbourModel READ neighbourModel CONSTANT)
    // Special playback, speed, sleep, subtitles.
    Q_PROPERTY(double specialFactor READ specialFactor NOTIFY specialChanged)
    Q_PROPERTY(bool isRewinding READ isRewinding NOTIFY specialChanged)
    Q_PROPERTY(bool specialActive READ specialActive NOTIFY specialChanged)
    Q_PROPERTY(double playbackSpeed READ playbackSpeed NOTIFY specialChanged)
    Q_PROPERTY(int sleepMinutesLeft READ sleepMinutesLeft NOTIFY sleepChanged)
    Q_PROPERTY(bool hasSubtitle READ hasSubtitle NOTIFY subtitleChanged)
    // Overlay texts.
    Q_PROPERTY(bool isFavorite READ isFavorite NOTIFY favoritesChanged)
    Q_PROPERTY(QString resolutionLabel READ _getResolutionLabel NOTIFY resolutionChanged)
    Q_PROPERTY(bool guideVisible READ guideVisible NOTIFY guideChanged)
    Q_PROPERTY(QString guideNowTitle READ guideNowTitle NOTIFY guideChanged)
    Q_PROPERTY(QString guideNowRange READ guideNowRange NOTIFY guideChanged)
    Q_PROPERTY(double guideNowProgress READ guideNowProgress NOTIFY guideChanged)
    Q_PROPERTY(QString guideNextTitle READ guideNextTitle NOTIFY guideChanged)
    Q_PROPERTY(QString guideNextStart READ guideNextStart NOTIFY guideChanged)
    // Channel numbers: the number typed, the playing channel's, a notice.
    Q_PROPERTY(korvala::ChannelNumberEntry* numberEntry READ numberEntry CONSTANT)
    Q_PROPERTY(int channelNumber READ channelNumber NOTIFY stateChanged)
    Q_PROPERTY(QString numberNotice READ numberNotice NOTIFY numberNoticeChanged)
public:
    // Seconds a stream may stop before its duration and still count as ended.
    static constexpr double kEndTolerance = 30;
    static constexpr int kOverlayHideMs = 3000;
    static constexpr int kVolumeHideMs = 1500;
    static constexpr int kIndicatorHideMs = 800;
    static constexpr int kRewindTickMs = 500;
    static constexpr int kSleepTickMs = 60000;
    static constexpr int kArrowRepeatMs = 500;

    static constexpr int kNextEpisodeSeconds = 10;
    static constexpr int kNumberNoticeMs = 2000;

    // The buttons whose menus open just below them.
    enum class MenuAnchor { Sleep, Subtitle, Speed, Audio };
    Q_ENUM(MenuAnchor)
    // The picture modes, as the overlay names them (Z cycles through them).
    enum class Picture { Fit, Fill, Stretch };
    Q_ENUM(Picture)

    // With a programme: that programme of the live channel at startIndex,
    // from the channel's archive.
    FullscreenPlayerScreen(AppContext* context, QList<ChannelEntry> playList, int startIndex,
                           double startPosition = 0, CategoryMap categories = {},
                           std::optional<EpgProgram> programme = std::nullopt);
    ~FullscreenPlayerScreen() override;

    QUrl view() const override { return moduleUrl("playback/FullscreenPlayerView.qml"); }

    // The inputs.
    const QList<ChannelEntry>& playList() const { return m_channelList; }
    int startIndex() const { return m_startIndex; }
    double startPosition() const { return m_startPosition; }
    const CategoryMap& categories() const { return m_categories; }

    int currentIndex() const { return m_currentIndex; }
    ChannelEntry currentEntry() const;
    Player* player() const;
    StreamSession* session() const { return m_session; }
    bool hasError() const { return m_hasError; }
    // A film or episode played to its end: the last picture stays.
    bool ended() const;
    QString errorText() const { return m_errorText; }
    bool loading() const;
    bool hasPicture() const;
    QString title() const;

    // Catch-up (player_catchup.cpp).
    bool isCatchup() const { return m_programme.has_value(); }
    const std::optional<EpgProgram>& programme() const { return m_programme; }
    QString catchupLine() const;
    double catchupLength() const;
    // The address the archive was asked for (empty: none).
    QString catchupUrl() const { return m_catchupUrl; }
    // Leaves the programme for the channel, live.
    Q_INVOKABLE void goLive();

    // player_numbers.cpp: the number keys and the previous channel (R).
    ChannelNumberEntry* numberEntry() const { return m_numberEntry; }
    // The playing live channel's number in the open profile's catalogue; 0: none.
    int channelNumber() const;
    QString numberNotice() const { return m_numberNotice; }
    // Plays the live channel of that number; an unknown number says so.
    void playNumber(int number);
    // Plays the channel watched before the current one; again returns.
    void playPrevious();
    const std::optional<ChannelEntry>& previousEntry() const { return m_previousEntry; }
    QString logo() const;
    bool isOnDemand() const;
    bool isLive() const;
    bool showControls() const;
    quint64 openGeneration() const { return m_openGeneration; }
    bool resumeDone() const { return m_resumeDone; }
    // The resume point chosen for the open entry (0: none).
    double resumePoint() const { return m_resumePoint; }

    bool overlaysVisible() const { return m_overlaysVisible; }
    double volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    bool volumeOverlayVisible() const { return m_volumeOverlayVisible; }
    bool showBackIndicator() const { return m_showBackIndicator; }
    bool showForwardIndicator() const { return m_showForwardIndicator; }
    int seekIndicatorSeconds() const { return m_seekIndicatorSeconds; }
    double zoom() const { return m_zoom; }
    QPointF zoomAlignment() const { return m_zoomAlignment; }
    bool hasCategoryPanel() const { return !m_categories.isEmpty(); }
    bool categoryPanelOpen() const { return m_categoryPanelOpen; }
    bool channelPanelOpen() const { return m_categoryPanelOpen && m_panelCategory.has_value(); }
    std::optional<QString> panelCategory() const { return m_panelCategory; }
    QString panelCategoryText() const { return m_panelCategory.value_or(QString()); }
    PlayerCategoryModel* categoryModel() const { return m_categoryModel; }
    PlayerEntryModel* channelModel() const { return m_channelModel; }
    int channelPanelCurrentRow() const;
    PlayerEntryModel* neighbourModel() const { return m_neighbourModel; }
    double specialFactor() const { return m_specialFactor; }
    bool isRewinding() const { return m_isRewinding; }
    bool specialActive() const { return m_specialActive; }
    double playbackSpeed() const { return m_playbackSpeed; }
    int sleepMinutesLeft() const { return m_sleepMinutesLeft; }
    // The label of the subtitle track the player shows; none when it shows none.
    std::optional<QString> subtitleSelection() const;
    bool hasSubtitle() const { return subtitleSelection().has_value(); }
    const QList<ChannelEntry>& favoriteEntries() const { return m_favoriteEntries; }
    bool guideVisible() const;
    QString guideNowTitle() const;
    QString guideNowRange() const;
    double guideNowProgress() const;
    QString guideNextTitle() const;
    QString guideNextStart() const;

    // The next episode's countdown after an episode's end: seconds left (0: none).
    int nextEpisodeSeconds() const { return m_nextEpisodeLeft; }
    QString nextEpisodeText() const;
    // Any key or click stops the countdown.
    Q_INVOKABLE void cancelNextEpisode();
    Picture pictureMode() const { return m_pictureMode; }
    QString pictureModeText() const;
    Q_INVOKABLE void cyclePictureMode();
    bool hasAudioChoice() const;
    Q_INVOKABLE void _showAudioMenu();

    // Opens the entry at the current index, replacing whatever opening came before.
    void _init();
    void _savePosition();
    void startRetrySequence(const QString& reason);
    Q_INVOKABLE void tryAgain();
    // Closes the player (saving the position), then the screen.
    void goBack() override;

    // Keys (player_input.cpp). The view forwards every key press; a key the
    // screen does not handle goes on to the focus movement. controlFocused:
    // an overlay button or panel row has the focus (it takes Select and
    // Enter while it is shown).
    Q_INVOKABLE bool handleKeyPress(int key, bool controlFocused, bool autoRepeat = false);
    bool _handleTvKey(int key);
    Q_INVOKABLE void _togglePlayPause();
    Q_INVOKABLE void _zap(int delta);
    Q_INVOKABLE void _zapTo(int index);
    Q_INVOKABLE void _switchToChannel(const QString& category, int index);
    void _startOverlayTimer();
    Q_INVOKABLE void _toggleOverlays();
    void _changeVolume(double delta);
    void _resetVolumeTimer();
    // The volume control of the desktop bar: the same volume as the keys.
    Q_INVOKABLE void setVolumeLevel(double volume);
    Q_INVOKABLE void toggleMute();
    // Pointer events in window coordinates on a screen of w × h.
    Q_INVOKABLE void pointerPressed(double x, double y, double w, double h);
    Q_INVOKABLE void pointerMoved(double x, double y, double w, double h);
    Q_INVOKABLE void pointerReleased();
    Q_INVOKABLE void wheel(double dy, double x, double y, double w, double h);
    Q_INVOKABLE void _handleDoubleTap(double x, double y, double w, double h);
    // The desktop bar's 30-second seeks.
    Q_INVOKABLE void seekBy(double seconds);
    // Opens the channel panel of a category (a category row chosen).
    Q_INVOKABLE void choosePanelCategory(const QString& category);
    Q_INVOKABLE void closePanels();

    // Special playback and the menus (player_playback.cpp).
    Q_INVOKABLE void _cycleForwardSpeed();
    Q_INVOKABLE void _cycleRewindSpeed();
    void _startRewindTimer();
    Q_INVOKABLE void _stopSpecialPlayback();
    Q_INVOKABLE void _showSpeedMenu();
    Q_INVOKABLE void _setPlaybackSpeed(double rate);
    Q_INVOKABLE void _showSleepMenu();
    Q_INVOKABLE void _startSleepTimer(int minutes);
    Q_INVOKABLE void _cancelSleepTimer();
    Q_INVOKABLE void _showSubtitleMenu();
    Q_INVOKABLE void _disableSubtitle();
    Q_INVOKABLE void _showTvQuickActions();
    // From the view while a menu asks where its button is (window coordinates).
    Q_INVOKABLE void setMenuAnchor(korvala::FullscreenPlayerScreen::MenuAnchor which, const QRectF& rect);
    // The menus' items, as the menus show them.
    static QString speedLabel(double rate, const QString& normalText);
    static QString subtitleLabel(const SubtitleTrack& track);
    static QString subtitleBadge(const SubtitleTrack& track);
    // The player's subtitle tracks without the library's "no" and "auto".
    QList<SubtitleTrack> subtitleChoices() const;

    // Overlay (player_overlay.cpp).
    void _loadFavorites();
    bool _isFavorite() const;
    bool isFavorite() const { return _isFavorite(); }
    Q_INVOKABLE void _toggleFavorite();
    QString _getResolutionLabel() const;
    static QString resolutionLabelFor(int height);
    Q_INVOKABLE void _downloadVodToDisk();
    // The guide grid of the open profile's channels, over the player.
    Q_INVOKABLE void openGuideGrid();

signals:
    void playerChanged();
    void stateChanged();
    void overlayChanged();
    void volumeChanged();
    void indicatorChanged();
    void zoomChanged();
    void panelChanged();
    void specialChanged();
    void sleepChanged();
    void subtitleChanged();
    void favoritesChanged();
    void resolutionChanged();
    void guideChanged();
    void numberNoticeChanged();
    void nextEpisodeChanged();
    void pictureModeChanged();
    // Television: the overlays were shown; the sleep button (else the back button) takes the focus.
    void overlayFocusWanted();
    // A menu is about to open below this button: the view reports where it is.
    void menuAnchorWanted(korvala::FullscreenPlayerScreen::MenuAnchor which);

private:
    void openCurrent(std::optional<double> startAt);
    // The entry the player opens for the current one: in catch-up the channel
    // at its archive's address; nothing (with the error shown) when the
    // archive has no address for the programme.
    std::optional<ChannelEntry> catchupEntry(const ChannelEntry& channel);
    QCoro::Task<> retryTask(QString reason, quint64 generation, double point);
    void armResume(quint64 generation);
    void onSessionState();
    void closePlayer();
    void startNextEpisodeCountdown();
    void nextEpisodeTick();
    // The entry after the open one when it is the next episode of the same season.
    int nextEpisodeIndex() const;

    // player_input.cpp
    void arrowSeek(int key, bool forward);
    void seekClamped(double target);
    void showIndicator(bool forward, int seconds);
    void openCategoryPanel();
    void setOverlaysVisible(bool visible);
    void applyVolume(double volume);
    void rebuildPanels();

    // player_playback.cpp
    void rewindTick();
    void sleepTick();
    void resetSpecialState();
    QRectF menuAnchor(MenuAnchor which);
    QCoro::Task<> speedMenuTask();
    QCoro::Task<> sleepMenuTask();
    QCoro::Task<> subtitleMenuTask();
    QCoro::Task<> audioMenuTask();
    void applyRememberedAudio();
    QString pictureModeKey() const;
    void loadPictureMode();
    void applyPictureMode();
    QCoro::Task<> quickActionsTask();
    // Shows one of the player's own dialogs, remembered so the sleep timer can close it.
    void remember(DialogState* state);
    void dismissOwnDialogs();
    void menuClosed();

    // player_numbers.cpp
    const ChannelNumbers& numbers() const;
    void playEntry(const ChannelEntry& entry);
    void showNumberNotice(const QString& text);
    // Called at each opening: the channel played before becomes the previous one.
    void notePlayed(const ChannelEntry& entry);

    // player_overlay.cpp
    void rebuildNeighbours();
    void watchPlayer(Player* player);

    QList<ChannelEntry> m_channelList;
    int m_startIndex = 0;
    double m_startPosition = 0;
    CategoryMap m_categories;
    int m_currentIndex = 0;
    bool m_firstOpening = true;
    std::optional<EpgProgram> m_programme; // catch-up of the entry at m_startIndex
    QString m_catchupUrl;

    bool m_hasError = false;
    QString m_errorText;
    quint64 m_openGeneration = 0;
    bool m_resumeDone = false;
    double m_resumePoint = 0;
    quint64 m_retryGeneration = 0; // the opening whose retry sequence has run
    bool m_closed = false;
    QMetaObject::Connection m_durationWatch;

    // Keys, pointer, overlays.
    bool m_overlaysVisible = true;
    ClockTimer m_overlayTimer;
    double m_volume = 1.0;
    bool m_muted = false;
    bool m_volumeOverlayVisible = false;
    ClockTimer m_volumeOverlayTimer;
    bool m_volumeDragActive = false;
    std::optional<double> m_dragStartY;
    double m_dragStartVolume = 1.0;
    bool m_categoryPanelOpen = false;
    std::optional<QString> m_panelCategory;
    bool m_showBackIndicator = false;
    bool m_showForwardIndicator = false;
    int m_seekIndicatorSeconds = 0;
    ClockTimer m_indicatorTimer;
    std::optional<qint64> m_lastArrowTime;
    int m_lastArrowKey = 0;
    int m_arrowRepeatCount = 1;
    double m_zoom = 1.0;
    QPointF m_zoomAlignment;

    // Special playback, speed, sleep.
    double m_specialFactor = 1.0;
    bool m_isRewinding = false;
    ClockTimer m_rewindTimer;
    bool m_specialActive = false;
    double m_playbackSpeed = 1.0;
    int m_sleepMinutesLeft = 0;
    ClockTimer m_sleepTimer;
    QRectF m_anchors[4];
    QList<QPointer<DialogState>> m_ownDialogs;

    ClockTimer m_saveTimer;
    ClockTimer m_resumeTimeout;
    StreamSession* m_session;
    Picture m_pictureMode = Picture::Fit;
    ClockTimer m_nextEpisodeTimer;
    int m_nextEpisodeLeft = 0;

    QList<ChannelEntry> m_favoriteEntries;
    PlayerCategoryModel* m_categoryModel;
    PlayerEntryModel* m_channelModel;
    PlayerEntryModel* m_neighbourModel;

    ChannelNumberEntry* m_numberEntry;
    mutable std::optional<ChannelNumbers> m_numbers; // made at the first use
    std::optional<ChannelEntry> m_lastOpened;
    std::optional<ChannelEntry> m_previousEntry;
    QString m_numberNotice;
    ClockTimer m_numberNoticeTimer;
};

} // namespace korvala
