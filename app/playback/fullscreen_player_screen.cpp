#include "playback/fullscreen_player_screen.h"

#include "catalogue/catalogue_loader.h"
#include "catalogue/request_headers.h"
#include "guide/epg_service.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "ui/app_context.h"

#include <QDateTime>
#include <QRegularExpression>

#include <qcoro/qcorotimer.h>

namespace korvala {

namespace {

void videoLog(const QString& text) {
    logLine(QStringLiteral("[Video]"), sanitizeUrlForLog(text));
}

bool onDemandType(const QString& type) {
    return type == typeMovie() || type == typeSeries();
}

} // namespace

FullscreenPlayerScreen::FullscreenPlayerScreen(AppContext* context, QList<ChannelEntry> playList,
                                               int startIndex, double startPosition, CategoryMap categories)
    : Screen(context), m_channelList(std::move(playList)), m_startIndex(startIndex),
      m_startPosition(startPosition), m_categories(std::move(categories)), m_currentIndex(startIndex),
      m_overlayTimer(context->clock()), m_volumeOverlayTimer(context->clock()),
      m_indicatorTimer(context->clock()), m_rewindTimer(context->clock()), m_sleepTimer(context->clock()),
      m_categoryModel(new PlayerCategoryModel(&m_categories, this)),
      m_channelModel(new PlayerEntryModel(this)), m_neighbourModel(new PlayerEntryModel(this)) {
    m_overlayTimer.setSingleShot(true);
    m_overlayTimer.setInterval(kOverlayHideMs);
    connect(&m_overlayTimer, &ClockTimer::timeout, this, [this] {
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
    m_rewindTimer.setInterval(kRewindTickMs);
    connect(&m_rewindTimer, &ClockTimer::timeout, this, &FullscreenPlayerScreen::rewindTick);
    m_sleepTimer.setInterval(kSleepTickMs);
    connect(&m_sleepTimer, &ClockTimer::timeout, this, &FullscreenPlayerScreen::sleepTick);
    // The guide box follows the guide as it loads.
    connect(&context->epg(), &EpgService::isLoadedChanged, this, &FullscreenPlayerScreen::guideChanged);
    connect(&context->epg(), &EpgService::channelsMatched, this, &FullscreenPlayerScreen::guideChanged);
    connect(this, &FullscreenPlayerScreen::stateChanged, this, &FullscreenPlayerScreen::guideChanged);

    m_saveTimer.setInterval(5000);
    connect(&m_saveTimer, &QTimer::timeout, this, &FullscreenPlayerScreen::_savePosition);
    m_resumeTimeout.setSingleShot(true);
    m_resumeTimeout.setInterval(6000);
    m_watchdog.setInterval(1000);
    connect(&m_watchdog, &QTimer::timeout, this, &FullscreenPlayerScreen::watch);
    rebuildPanels();
    _init();
    _loadFavorites();
}

FullscreenPlayerScreen::~FullscreenPlayerScreen() {
    closePlayer();
}

ChannelEntry FullscreenPlayerScreen::currentEntry() const {
    return m_currentIndex >= 0 && m_currentIndex < m_channelList.size() ? m_channelList.at(m_currentIndex)
                                                                        : ChannelEntry();
}

bool FullscreenPlayerScreen::isOnDemand() const {
    return onDemandType(currentEntry().type());
}

bool FullscreenPlayerScreen::isLive() const {
    return currentEntry().type() == typeLive();
}

bool FullscreenPlayerScreen::showControls() const {
    return !context()->isTvMode();
}

bool FullscreenPlayerScreen::loading() const {
    return !m_hasError && (!m_player || !m_player->hasFrame());
}

QString FullscreenPlayerScreen::errorDetail() const {
    static const QRegularExpression addresses(QStringLiteral(R"(https?://\S+)"));
    return QString(m_errorText).remove(addresses).trimmed();
}

void FullscreenPlayerScreen::_init() {
    track(initTask());
}

void FullscreenPlayerScreen::releasePlayer(Player* player) {
    if (!player)
        return;
    player->disconnect(this);
    player->stop();
    // Later rather than now: the view may still be bound to it in this turn.
    player->deleteLater();
}

QCoro::Task<> FullscreenPlayerScreen::initTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    const quint64 g = ++m_openGeneration;
    // Special playback ends without touching the old player; the overlays show.
    resetSpecialState();
    m_overlayTimer.stop();
    m_saveTimer.stop();
    m_watchdog.stop();
    m_resumeTimeout.stop();
    disconnect(m_durationWatch);
    Player* old = m_player;
    m_player = nullptr;
    m_hasError = false;
    m_errorText.clear();
    setOverlaysVisible(true);
    rebuildNeighbours();
    emit playerChanged();
    emit stateChanged();
    emit resolutionChanged();
    emit subtitleChanged();
    emit favoritesChanged();
    if (old) {
        releasePlayer(old);
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!self || g != m_openGeneration || m_closed)
            co_return;
    }
    _startOverlayTimer();

    const ChannelEntry entry = currentEntry();
    const QString url = entry.url().trimmed();
    if (url.isEmpty()) {
        videoLog(QStringLiteral("_init() hatası: the entry has no address"));
        fail(g, QStringLiteral("the entry has no address"));
        co_return;
    }
    Player* player = context()->players().create(context()->playerOptions(), this);
    if (g != m_openGeneration || m_closed) {
        releasePlayer(player);
        co_return;
    }
    m_player = player;
    connect(player, &Player::errorOccurred, this, [this, g](const QString& text) { onPlayerError(g, text); });
    connect(player, &Player::endReached, this, [this, g] { onPlayerEnd(g); });
    watchPlayer(player);
    emit playerChanged();
    m_openedAtMs = m_lastProgressMs = QDateTime::currentMSecsSinceEpoch();
    m_lastPosition = -1;
    m_watchdog.start();
    player->open(url, streamRequestHeaders(entry, kPlayerUserAgent));
    player->setVolume(int(std::lround(m_volume * 100)));
    if (m_muted)
        player->setMuted(true);

    // "auto_play" stored false: every opening starts paused.
    if (!context()->preferences().boolOr(QString::fromLatin1(keys::kAutoPlay), true))
        player->pause();

    if (onDemandType(entry.type())) {
        if (!m_resumeDone) {
            m_resumeDone = true;
            m_resumePoint = 0;
            if (m_firstOpening && m_currentIndex == m_startIndex && m_startPosition >= 1) {
                m_resumePoint = m_startPosition;
            } else {
                const qint64 stored = resumePosition(context()->preferences(), urlHash(entry.url()));
                if (stored > 30)
                    m_resumePoint = double(stored);
            }
            if (m_resumePoint > 0)
                armResume(g);
        }
        m_saveTimer.start();
    }
    m_firstOpening = false;
    emit stateChanged();
}

void FullscreenPlayerScreen::armResume(quint64 generation) {
    // The first duration above zero or six seconds, whichever comes first.
    m_durationWatch = connect(m_player, &Player::durationChanged, this, [this, generation] {
        if (m_player && m_player->duration() > 0 && generation == m_openGeneration)
            startRetrySequence(QStringLiteral("duration event"));
    });
    disconnect(&m_resumeTimeout, nullptr, this, nullptr);
    connect(&m_resumeTimeout, &QTimer::timeout, this, [this, generation] {
        if (generation == m_openGeneration)
            startRetrySequence(QStringLiteral("timeout"));
    });
    m_resumeTimeout.start();
}

void FullscreenPlayerScreen::startRetrySequence(const QString& reason) {
    if (m_retryGeneration == m_openGeneration || m_closed)
        return;
    m_retryGeneration = m_openGeneration;
    disconnect(m_durationWatch);
    m_resumeTimeout.stop();
    track(retryTask(reason, m_openGeneration, m_resumePoint));
}

QCoro::Task<> FullscreenPlayerScreen::retryTask(QString reason, quint64 generation, double point) {
    QPointer<FullscreenPlayerScreen> self(this);
    for (int counter = 1; counter <= 4; ++counter) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(500));
        if (!self || m_closed || !m_player || generation != m_openGeneration)
            co_return;
        QPointer<Player> player = m_player;
        const QString error = co_await player->seek(point);
        if (!self)
            co_return;
        if (!error.isEmpty())
            videoLog(QStringLiteral("Seek hatası (%1, deneme %2): %3").arg(reason).arg(counter).arg(error));
    }
}

void FullscreenPlayerScreen::_savePosition() {
    if (!m_player || !isOnDemand())
        return;
    // Read before anything that waits: when closing, the player goes right after.
    const double position = m_player->position();
    const double duration = m_player->duration();
    korvala::_savePosition(context()->preferences(), context()->scrambler(), currentEntry(), position,
                           duration);
}

// A stream that never starts, or stops moving while it should play, looks
// like a frozen picture: after a while it counts as failed. (A server that
// closes a film mid-way may keep the player reconnecting; an address may
// hold nothing mpv can play without saying so.)
void FullscreenPlayerScreen::watch() {
    if (!m_player || m_hasError || m_closed)
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const double position = m_player->position();
    if (position != m_lastPosition || m_player->paused()) {
        if (position > 0 && position != m_lastPosition)
            m_lastProgressMs = now;
        m_lastPosition = position;
        if (m_player->paused())
            m_lastProgressMs = now;
        return;
    }
    const qint64 limitMs = qint64(context()->options().playerTimeoutSeconds + 4) * 1000;
    const bool started = position > 0 || m_player->hasFrame();
    if (!started && now - m_openedAtMs > 2 * limitMs) {
        videoLog(QStringLiteral("_init() hatası: no picture or sound after %1 s")
                     .arg((now - m_openedAtMs) / 1000));
        fail(m_openGeneration,
             QStringLiteral("no picture or sound after %1 seconds").arg((now - m_openedAtMs) / 1000));
    } else if (started && now - m_lastProgressMs > limitMs) {
        videoLog(QStringLiteral("yayın durdu (%1 s)").arg(position));
        _savePosition();
        fail(m_openGeneration, QStringLiteral("the stream stopped at %1 seconds").arg(qRound(position)));
    }
}

void FullscreenPlayerScreen::onPlayerError(quint64 generation, const QString& text) {
    const QString sanitized = sanitizeUrlForLog(text);
    logLine(QStringLiteral("[Video]"), sanitized);
    // A failed seek leaves the picture running.
    if (text.contains(QLatin1String("seek")) || text.contains(QLatin1String("Seek")))
        return;
    fail(generation, sanitized);
}

void FullscreenPlayerScreen::onPlayerEnd(quint64 generation) {
    if (generation != m_openGeneration || !m_player)
        return;
    // A live stream never ends by itself: its server went away. A film that
    // stops well before its duration lost its connection. Only a film's real
    // end is quiet: the picture stays on its last frame.
    const double position = m_player->position();
    const double duration = m_player->duration();
    if (!isOnDemand()) {
        videoLog(QStringLiteral("yayın sona erdi"));
        fail(generation, QStringLiteral("the stream ended"));
    } else if (duration <= 0 || position < duration - kEndTolerance) {
        videoLog(QStringLiteral("film süresinden önce bitti (%1 / %2 s)").arg(position).arg(duration));
        _savePosition();
        fail(generation, QStringLiteral("the stream ended at %1 of %2 seconds")
                             .arg(qRound(position))
                             .arg(qRound(duration)));
    }
}

void FullscreenPlayerScreen::fail(quint64 generation, const QString& text) {
    if (generation != m_openGeneration || m_closed)
        return;
    m_watchdog.stop();
    m_hasError = true;
    m_errorText = text;
    emit stateChanged();
}

void FullscreenPlayerScreen::tryAgain() {
    m_hasError = false;
    m_errorText.clear();
    emit stateChanged();
    _init();
}

void FullscreenPlayerScreen::closePlayer() {
    if (m_closed)
        return;
    m_closed = true;
    ++m_openGeneration;
    m_overlayTimer.stop();
    m_volumeOverlayTimer.stop();
    m_sleepTimer.stop();
    m_indicatorTimer.stop();
    m_rewindTimer.stop();
    m_saveTimer.stop();
    m_resumeTimeout.stop();
    m_watchdog.stop();
    disconnect(m_durationWatch);
    _savePosition();
    Player* player = m_player;
    m_player = nullptr;
    if (player) {
        player->disconnect(this);
        player->stop();
        delete player;
    }
}

void FullscreenPlayerScreen::goBack() {
    // The picture stops at once; the position is saved before the player goes.
    dismissOwnDialogs();
    _savePosition();
    Screen::goBack();
}

} // namespace korvala
