/*
 * Plays entries of a play list full-screen through one StreamSession, reusing its player across
 * zaps, and keeps the state the view draws: overlays, volume, errors, catch-up, resume and the
 * next-episode countdown. The constructor connects timers, guide and session signals, restores the
 * saved volume and mute, then opens the start entry through _init. openCurrent raises
 * m_openGeneration on every opening; each deferred callback and coroutine carries the generation
 * it began under and stops once it differs, and closePlayer raises it too. For films and episodes,
 * the resume point is reached later, either on the first positive duration or after six seconds,
 * by startRetrySequence and then retryTask seeking four times. onSessionState turns a failure into
 * error text, and an end into a saved position and a possible next-episode countdown.
 */
#include "playback/fullscreen_player_screen.h"

#include "catalogue/catalogue_loader.h"
#include "catalogue/request_headers.h"
#include "catalogue/series_grouping.h"
#include "guide/epg_service.h"
#include "platform/address_rule.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "session/profile_session.h"
#include "ui/app_context.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace korvala {

namespace {

// Every video log line goes through sanitizeUrlForLog before it is written under the "[Video]"
// tag, including stream failure details.
void videoLog(const QString& text) {
    logLine(QStringLiteral("[Video]"), sanitizeUrlForLog(text));
}

// Only the movie and series types count as on demand; live and any other type do not.
bool onDemandType(const QString& type) {
    return type == typeMovie() || type == typeSeries();
}

// Which episode of which season of which show an entry is ("S02E05", "2x05").
struct EpisodeNumber {
    QString show;
    int season = -1;
    int episode = -1;
    // The -1 defaults mark a name with no episode pattern; a match without a show title is also
    // invalid.
    bool valid() const { return season >= 0 && episode >= 0 && !show.isEmpty(); }
};

// Takes either the "S<season> E/EP<episode>" form or a whole-word "<season>x<episode>" form, e.g.
// "Show S02E05" gives season 2 and episode 5, and "Show 2x05" gives the same.
EpisodeNumber episodeNumberOf(const ChannelEntry& entry) {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:[Ss](\d{1,3})\s*[Ee][Pp]?(\d{1,4}))|(?:\b(\d{1,2})x(\d{1,4})\b))"));
    EpisodeNumber n;
    // The longer of the two names is searched; on equal length name() is used.
    const QString name = entry.tvgName().size() > entry.name().size() ? entry.tvgName() : entry.name();
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return n;
    // Group 1 is filled only when the S…E form matched; otherwise the NxM form filled groups 3 and
    // 4.
    const bool first = !m.captured(1).isEmpty();
    n.season = m.captured(first ? 1 : 3).toInt();
    n.episode = m.captured(first ? 2 : 4).toInt();
    n.show = _extractSeriesInfo(entry.tvgName(), entry.name()).showTitle;
    return n;
}

} // namespace

namespace {

// Limits grow with the user's player timeout: a 10-second timeout gives a 14000 ms stall limit and
// a 28000 ms start limit; reconnects wait 1, 2, then 4 seconds.
StreamSession::Config sessionConfig(const AppContext* context) {
    StreamSession::Config c;
    c.player = context->playerOptions();
    const int limitMs = (context->options().playerTimeoutSeconds + 4) * 1000;
    c.stallLimitMs = limitMs;
    c.startLimitMs = 2 * limitMs;
    c.endTolerance = FullscreenPlayerScreen::kEndTolerance;
    c.reconnectDelaysMs = {1000, 2000, 4000};
    return c;
}

} // namespace

// Every timer runs on the context's clock; the first opening comes last in the body, through
// _init, after every signal is connected.
FullscreenPlayerScreen::FullscreenPlayerScreen(AppContext* context, QList<ChannelEntry> playList,
                                               int startIndex, double startPosition, CategoryMap categories,
                                               std::optional<EpgProgram> programme)
    : Screen(context), m_channelList(std::move(playList)), m_startIndex(startIndex),
      m_startPosition(startPosition), m_categories(std::move(categories)), m_currentIndex(startIndex),
      m_programme(std::move(programme)), m_overlayTimer(context->clock()),
      m_volumeOverlayTimer(context->clock()), m_indicatorTimer(context->clock()),
      m_rewindTimer(context->clock()), m_sleepTimer(context->clock()), m_saveTimer(context->clock()),
      m_resumeTimeout(context->clock()), m_session(new StreamSession(context, sessionConfig(context), this)),
      m_nextEpisodeTimer(context->clock()), m_categoryModel(new PlayerCategoryModel(&m_categories, this)),
      m_channelModel(new PlayerEntryModel(this)), m_neighbourModel(new PlayerEntryModel(this)),
      m_numberEntry(new ChannelNumberEntry(context->clock(), this)), m_numberNoticeTimer(context->clock()) {
    connect(m_numberEntry, &ChannelNumberEntry::entered, this, &FullscreenPlayerScreen::playNumber);
    m_numberNoticeTimer.setSingleShot(true);
    m_numberNoticeTimer.setInterval(kNumberNoticeMs);
    // After two seconds the notice is cleared by showing empty text.
    connect(&m_numberNoticeTimer, &ClockTimer::timeout, this, [this] { showNumberNotice({}); });
    // A refreshed catalogue may number its channels otherwise.
    connect(&context->session(), &ProfileSession::catalogueReplaced, this, [this] {
        // Dropping the cached numbers makes the next numbers() call rebuild them from the new
        // catalogue.
        m_numbers.reset();
        emit stateChanged();
    });
    m_overlayTimer.setSingleShot(true);
    m_overlayTimer.setInterval(kOverlayHideMs);
    connect(&m_overlayTimer, &ClockTimer::timeout, this, [this] {
        // While the category panel is open the overlays stay; hiding them also forgets the panel's
        // category.
        if (m_closed || m_categoryPanelOpen)
            return;
        m_panelCategory.reset();
        setOverlaysVisible(false);
        emit panelChanged();
    });
    m_volumeOverlayTimer.setSingleShot(true);
    m_volumeOverlayTimer.setInterval(kVolumeHideMs);
    connect(&m_volumeOverlayTimer, &ClockTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_volumeOverlayVisible = false;
        emit volumeChanged();
    });
    m_indicatorTimer.setSingleShot(true);
    m_indicatorTimer.setInterval(kIndicatorHideMs);
    connect(&m_indicatorTimer, &ClockTimer::timeout, this, [this] {
        if (m_closed)
            return;
        m_showBackIndicator = m_showForwardIndicator = false;
        emit indicatorChanged();
    });
    // Unlike the single-shot timers, the rewind and sleep timers repeat: rewindTick every 500 ms,
    // sleepTick every minute.
    m_rewindTimer.setInterval(kRewindTickMs);
    connect(&m_rewindTimer, &ClockTimer::timeout, this, &FullscreenPlayerScreen::rewindTick);
    m_sleepTimer.setInterval(kSleepTickMs);
    connect(&m_sleepTimer, &ClockTimer::timeout, this, &FullscreenPlayerScreen::sleepTick);
    // The guide box follows the guide as it loads.
    connect(&context->epg(), &EpgService::isLoadedChanged, this, &FullscreenPlayerScreen::guideChanged);
    connect(&context->epg(), &EpgService::channelsMatched, this, &FullscreenPlayerScreen::guideChanged);
    // The guide box depends on the current entry, so every state change also refreshes it.
    connect(this, &FullscreenPlayerScreen::stateChanged, this, &FullscreenPlayerScreen::guideChanged);

    // Saves every five seconds while an on-demand entry plays; openCurrent starts it and failure,
    // end and closing stop it.
    m_saveTimer.setInterval(5000);
    connect(&m_saveTimer, &ClockTimer::timeout, this, &FullscreenPlayerScreen::_savePosition);
    m_resumeTimeout.setSingleShot(true);
    m_resumeTimeout.setInterval(6000);
    // The volume and sound as the user left them last time.
    m_volume = double(std::clamp<qint64>(
                   context->preferences().intOr(QString::fromLatin1(keys::kPlayerVolume), 100), 0, 100)) /
               100;
    m_muted = context->preferences().boolOr(QString::fromLatin1(keys::kPlayerMuted), false);
    connect(m_session, &StreamSession::stateChanged, this, &FullscreenPlayerScreen::onSessionState);
    connect(m_session, &StreamSession::failureSeen, this,
            [](const StreamFailure& f, bool) { videoLog(f.detail); });
    // The delay is logged in whole seconds, so 1500 ms shows as 1.
    connect(m_session, &StreamSession::reconnectScheduled, this, [](int attempt, int of, int delayMs) {
        videoLog(QStringLiteral("Bağlantı koptu. %1 sn sonra yeniden bağlanılıyor (%2/%3)...")
                     .arg(delayMs / 1000)
                     .arg(attempt)
                     .arg(of));
    });
    // Loaded before any opening, so applyPictureMode in openCurrent uses the saved mode.
    loadPictureMode();
    m_nextEpisodeTimer.setInterval(1000);
    connect(&m_nextEpisodeTimer, &ClockTimer::timeout, this, &FullscreenPlayerScreen::nextEpisodeTick);
    // Each player the session reports is watched, and its track changes reapply the remembered
    // audio choice.
    connect(m_session, &StreamSession::playerChanged, this, [this] {
        if (Player* p = m_session->player()) {
            watchPlayer(p);
            connect(p, &Player::tracksChanged, this, &FullscreenPlayerScreen::applyRememberedAudio);
        }
        emit playerChanged();
    });
    rebuildPanels();
    _init();
    _loadFavorites();
}

FullscreenPlayerScreen::~FullscreenPlayerScreen() {
    // closePlayer returns at once if it already ran, so an earlier close is not repeated here.
    closePlayer();
}

// An index outside the list gives a default entry, so its name and type read as empty.
ChannelEntry FullscreenPlayerScreen::currentEntry() const {
    return m_currentIndex >= 0 && m_currentIndex < m_channelList.size() ? m_channelList.at(m_currentIndex)
                                                                        : ChannelEntry();
}

bool FullscreenPlayerScreen::isOnDemand() const {
    // A catch-up programme counts as on demand even though its entry is a live channel.
    return m_programme || onDemandType(currentEntry().type());
}

bool FullscreenPlayerScreen::isLive() const {
    return !m_programme && currentEntry().type() == typeLive();
}

QString FullscreenPlayerScreen::title() const {
    return m_programme ? m_programme->title : currentEntry().name();
}

bool FullscreenPlayerScreen::showControls() const {
    return !context()->isTvMode();
}

QString FullscreenPlayerScreen::logo() const {
    return pictureAddress(currentEntry().logo());
}

Player* FullscreenPlayerScreen::player() const {
    return m_session->player();
}

bool FullscreenPlayerScreen::loading() const {
    // An error hides the loading state; otherwise loading lasts while the session loads or no
    // player exists yet.
    return !m_hasError && (m_session->loading() || !player());
}

bool FullscreenPlayerScreen::hasPicture() const {
    return player() && !m_hasError;
}

bool FullscreenPlayerScreen::ended() const {
    return m_session->state() == StreamSession::State::Ended;
}

void FullscreenPlayerScreen::_init() {
    openCurrent(std::nullopt);
}

// Opens the entry at the current index in the same player (a zap costs no
// new player), replacing whatever played.
void FullscreenPlayerScreen::openCurrent(std::optional<double> startAt) {
    // Captured before anything can reenter, so later checks see whether a newer opening or a close
    // happened meanwhile.
    const quint64 g = ++m_openGeneration;
    // Special playback ends without touching the player; the overlays show.
    resetSpecialState();
    m_overlayTimer.stop();
    m_saveTimer.stop();
    m_resumeTimeout.stop();
    // Drops the duration watcher of the previous opening's resume.
    disconnect(m_durationWatch);
    m_hasError = false;
    m_errorText.clear();
    setOverlaysVisible(true);
    rebuildNeighbours();
    emit stateChanged();
    emit resolutionChanged();
    emit subtitleChanged();
    emit favoritesChanged();
    _startOverlayTimer();

    // A zap leaves the programme for the live channels.
    if (m_programme && m_currentIndex != m_startIndex) {
        m_programme.reset();
        m_catchupUrl.clear();
        emit stateChanged();
    }
    ChannelEntry entry = currentEntry();
    notePlayed(entry);
    if (m_programme) {
        std::optional<ChannelEntry> archived = catchupEntry(entry);
        // Without an archive address nothing plays: the session is released and the opening ends.
        if (!archived) {
            m_session->release();
            emit stateChanged();
            return;
        }
        entry = *archived;
    }
    double start = startAt.value_or(0);
    if (onDemandType(entry.type()) && !startAt && !m_programme) {
        // A resume point is chosen only while m_resumeDone is false; later openings keep whatever
        // m_resumePoint already holds.
        if (!m_resumeDone) {
            m_resumeDone = true;
            m_resumePoint = 0;
            // The caller's start position wins on the first opening of the start entry when it is
            // at least one second; otherwise a stored position above 30 seconds is used, so a
            // stored 25 plays from 0 and 31 resumes at 31.
            if (m_firstOpening && m_currentIndex == m_startIndex && m_startPosition >= 1) {
                m_resumePoint = m_startPosition;
            } else {
                const qint64 stored = resumePosition(context()->preferences(), urlHash(entry.url()));
                if (stored > 30)
                    m_resumePoint = double(stored);
            }
        }
    }
    // Opens at 0 unless startAt is given; the resume point is reached afterwards by seeking, not
    // here.
    m_session->open(entry, start);
    // open can emit signals that start another opening or close the screen; the rest belongs to
    // that newer state then.
    if (g != m_openGeneration || m_closed)
        return;
    if (Player* p = player()) {
        // The 0–1 volume goes back to a percent, rounded: 0.456 becomes 46.
        p->setVolume(int(std::lround(m_volume * 100)));
        p->setMuted(m_muted);
        applyPictureMode();
    }
    if (onDemandType(entry.type()) && !m_programme) {
        // No resume is armed when a start was given or this opening's retry has already run.
        if (m_resumePoint > 0 && !startAt && m_retryGeneration != g)
            armResume(g);
        m_saveTimer.start();
    }
    m_firstOpening = false;
    emit stateChanged();
}

void FullscreenPlayerScreen::onSessionState() {
    if (m_closed)
        return;
    const StreamSession::State state = m_session->state();
    if (state == StreamSession::State::Failed) {
        const StreamFailure& f = m_session->failure();
        m_hasError = true;
        m_errorText = context()->t(f.textKey());
        // Refused failures put their HTTP status into the text's placeholder, e.g. 403.
        if (f.kind == StreamFailure::Kind::Refused)
            m_errorText = m_errorText.arg(f.httpStatus);
        m_saveTimer.stop();
        // Saved after the timer stops; _savePosition falls back to the session's last position
        // when the player reports none.
        _savePosition();
    } else if (state == StreamSession::State::Ended) {
        // The last picture stays with the controls over it.
        m_overlayTimer.stop();
        setOverlaysVisible(true);
        _savePosition();
        m_saveTimer.stop();
        // The countdown starts only when the next entry is the following episode.
        startNextEpisodeCountdown();
    }
    emit stateChanged();
    emit resolutionChanged();
}

// Either trigger calls startRetrySequence; the second is ignored because m_retryGeneration then
// already matches.
void FullscreenPlayerScreen::armResume(quint64 generation) {
    // The first duration above zero or six seconds, whichever comes first.
    m_durationWatch = connect(player(), &Player::durationChanged, this, [this, generation] {
        if (player() && player()->duration() > 0 && generation == m_openGeneration)
            startRetrySequence(QStringLiteral("duration event"));
    });
    // Removes the previous opening's timeout handler so only this generation's is connected.
    disconnect(&m_resumeTimeout, nullptr, this, nullptr);
    connect(&m_resumeTimeout, &ClockTimer::timeout, this, [this, generation] {
        if (generation == m_openGeneration)
            startRetrySequence(QStringLiteral("timeout"));
    });
    m_resumeTimeout.start();
}

void FullscreenPlayerScreen::startRetrySequence(const QString& reason) {
    // Runs at most once per opening, and never after closing.
    if (m_retryGeneration == m_openGeneration || m_closed)
        return;
    m_retryGeneration = m_openGeneration;
    disconnect(m_durationWatch);
    m_resumeTimeout.stop();
    // The resume point is passed by value, so later changes to m_resumePoint do not reach this
    // task.
    track(retryTask(reason, m_openGeneration, m_resumePoint));
}

QCoro::Task<> FullscreenPlayerScreen::retryTask(QString reason, quint64 generation, double point) {
    QPointer<FullscreenPlayerScreen> self(this);
    // Four seeks to the same point, each after half a second; it stops early when the screen is
    // gone, closed, has no player or a newer opening began.
    for (int counter = 1; counter <= 4; ++counter) {
        co_await sleepOnClock(context()->clock(), 500, this);
        if (!self || m_closed || !player() || generation != m_openGeneration)
            co_return;
        QPointer<Player> p = player();
        const QString error = co_await p->seek(point);
        if (!self)
            co_return;
        // A failed seek is only logged; the next attempt still runs.
        if (!error.isEmpty())
            videoLog(QStringLiteral("Seek hatası (%1, deneme %2): %3").arg(reason).arg(counter).arg(error));
    }
}

void FullscreenPlayerScreen::_savePosition() {
    Player* p = player();
    // A programme of the archive is no film to resume: its address is made
    // for one moment, and its channel is what the history keeps.
    if (!p || !isOnDemand() || m_programme)
        return;
    // Read before anything that waits: when closing, the player goes right after.
    double position = p->position();
    const double duration = p->duration();
    // A failed or stopped stream reports no position: keep the last one it had.
    if (position <= 0 && m_session->lastPosition() > 0)
        position = m_session->lastPosition();
    korvala::_savePosition(context()->preferences(), context()->scrambler(), currentEntry(), position,
                           duration, context()->clock().now());
}

void FullscreenPlayerScreen::tryAgain() {
    // Where it was, not from the start: the resume position stays.
    const double at = !isOnDemand()                   ? 0
                      : m_session->lastPosition() > 0 ? m_session->lastPosition()
                                                      : m_resumePoint;
    m_hasError = false;
    m_errorText.clear();
    emit stateChanged();
    // Passing a start makes openCurrent skip resume arming and open there directly.
    if (isOnDemand() && at > 0)
        openCurrent(at);
    else
        openCurrent(std::nullopt);
}

void FullscreenPlayerScreen::closePlayer() {
    if (m_closed)
        return;
    m_closed = true;
    // Raising the generation makes pending duration, timeout and retry callbacks see themselves as
    // stale.
    ++m_openGeneration;
    m_overlayTimer.stop();
    m_volumeOverlayTimer.stop();
    m_sleepTimer.stop();
    m_indicatorTimer.stop();
    m_rewindTimer.stop();
    m_saveTimer.stop();
    m_resumeTimeout.stop();
    m_nextEpisodeTimer.stop();
    disconnect(m_durationWatch);
    // Saved before release, while the player can still report its position.
    _savePosition();
    // Session signals are cut first so the release's state changes never reach onSessionState.
    m_session->disconnect(this);
    m_session->release();
}

// --- the next episode --------------------------------------------------------------

int FullscreenPlayerScreen::nextEpisodeIndex() const {
    const ChannelEntry now = currentEntry();
    const int next = m_currentIndex + 1;
    // E.g. S01E04 followed by S01E05 gives the next index; S01E04 followed by S02E01, or any
    // non-series entry, gives -1.
    if (now.type() != typeSeries() || next >= m_channelList.size())
        return -1;
    const ChannelEntry& candidate = m_channelList.at(next);
    const EpisodeNumber a = episodeNumberOf(now);
    const EpisodeNumber b = episodeNumberOf(candidate);
    // The same show and season, the episode right after.
    if (candidate.type() != typeSeries() || !a.valid() || !b.valid() || a.show != b.show ||
        a.season != b.season || b.episode != a.episode + 1)
        return -1;
    return next;
}

QString FullscreenPlayerScreen::nextEpisodeText() const {
    const int next = nextEpisodeIndex();
    // Empty when no countdown runs or the next entry no longer qualifies.
    if (m_nextEpisodeLeft <= 0 || next < 0)
        return {};
    return context()
        ->t(QStringLiteral("next_episode_in"))
        .arg(m_nextEpisodeLeft)
        .arg(m_channelList.at(next).name());
}

void FullscreenPlayerScreen::startNextEpisodeCountdown() {
    if (nextEpisodeIndex() < 0)
        return;
    // Ten seconds, counted down by the one-second timer.
    m_nextEpisodeLeft = kNextEpisodeSeconds;
    m_nextEpisodeTimer.start();
    emit nextEpisodeChanged();
}

void FullscreenPlayerScreen::nextEpisodeTick() {
    if (m_closed || m_nextEpisodeLeft <= 0)
        return;
    if (--m_nextEpisodeLeft > 0) {
        emit nextEpisodeChanged();
        return;
    }
    m_nextEpisodeTimer.stop();
    emit nextEpisodeChanged();
    // Checked again at zero, so the zap happens only if the following entry still is the next
    // episode.
    const int next = nextEpisodeIndex();
    if (next >= 0)
        _zapTo(next);
}

void FullscreenPlayerScreen::cancelNextEpisode() {
    // Nothing to cancel when no countdown runs.
    if (m_nextEpisodeLeft <= 0)
        return;
    m_nextEpisodeTimer.stop();
    m_nextEpisodeLeft = 0;
    emit nextEpisodeChanged();
}

void FullscreenPlayerScreen::goBack() {
    // The picture stops at once; the position is saved before the player goes.
    dismissOwnDialogs();
    _savePosition();
    Screen::goBack();
}

} // namespace korvala
