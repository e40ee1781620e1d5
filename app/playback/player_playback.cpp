// Fast forward, emulated rewind, the speed, sleep and subtitle menus and the
// television's quick actions.
#include "playback/fullscreen_player_screen.h"
#include "playback/player_menus.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvala {

namespace {

constexpr std::array<double, 5> kForwardFactors{1, 2, 4, 8, 16};
constexpr std::array<double, 4> kRewindFactors{2, 4, 8, 16};
constexpr std::array<double, 5> kMenuSpeeds{1.0, 1.25, 1.5, 2.0, 4.0};
constexpr std::array<int, 4> kSleepChoices{15, 30, 60, 90};

const char kNoSubtitles[] = "Bu içerikte gömülü altyazı bulunamadı.";
const char kSubtitlesOff[] = "Altyazı Kapalı";

template <size_t N> int indexOf(const std::array<double, N>& table, double value) {
    const auto it = std::find(table.cbegin(), table.cend(), value);
    return it == table.cend() ? -1 : int(it - table.cbegin());
}

} // namespace

void FullscreenPlayerScreen::resetSpecialState() {
    m_rewindTimer.stop();
    m_isRewinding = false;
    m_specialFactor = 1.0;
    m_specialActive = false;
    m_playbackSpeed = 1.0;
    emit specialChanged();
}

void FullscreenPlayerScreen::_cycleForwardSpeed() {
    if (!isOnDemand())
        return;
    if (m_isRewinding) {
        _stopSpecialPlayback();
        return;
    }
    const int at = indexOf(kForwardFactors, m_specialFactor);
    const double next = at < 0 ? 1 : kForwardFactors[(at + 1) % kForwardFactors.size()];
    if (next == 1) {
        _stopSpecialPlayback();
        return;
    }
    if (m_player) {
        if (m_player->paused())
            m_player->play();
        m_player->setSpeed(next);
    }
    m_specialFactor = next;
    m_specialActive = true;
    emit specialChanged();
}

void FullscreenPlayerScreen::_cycleRewindSpeed() {
    if (!isOnDemand())
        return;
    if (!m_isRewinding && m_specialFactor != 1) {
        _stopSpecialPlayback();
        return;
    }
    if (!m_isRewinding) {
        if (m_player)
            m_player->pause();
        m_isRewinding = true;
        m_specialFactor = 2;
        m_specialActive = true;
        emit specialChanged();
        _startRewindTimer();
        return;
    }
    const int at = indexOf(kRewindFactors, m_specialFactor);
    if (at < 0 || at + 1 >= int(kRewindFactors.size())) {
        _stopSpecialPlayback();
        return;
    }
    m_specialFactor = kRewindFactors[at + 1];
    m_specialActive = true;
    emit specialChanged();
    _startRewindTimer();
}

void FullscreenPlayerScreen::_startRewindTimer() {
    m_rewindTimer.start();
}

void FullscreenPlayerScreen::rewindTick() {
    if (m_closed || !m_player) {
        m_rewindTimer.stop();
        return;
    }
    const double step = std::round(m_specialFactor * kRewindTickMs) / 1000;
    const double target = m_player->position() - step;
    if (target > 0) {
        m_player->seekTo(target);
    } else {
        m_player->seekTo(0);
        _stopSpecialPlayback();
    }
}

// Playback goes on at the speed chosen in the menu (the menu and the speed
// button show that speed, so the picture must run at it).
void FullscreenPlayerScreen::_stopSpecialPlayback() {
    m_rewindTimer.stop();
    m_isRewinding = false;
    m_specialFactor = 1;
    if (m_player) {
        m_player->setSpeed(m_playbackSpeed);
        if (m_player->paused())
            m_player->play();
    }
    if (m_closed)
        return;
    m_specialActive = false;
    emit specialChanged();
}

QString FullscreenPlayerScreen::speedLabel(double rate, const QString& normalText) {
    if (rate == 1.0)
        return normalText + QStringLiteral(" (1x)");
    const bool whole = rate == std::floor(rate);
    return QString::number(rate, 'f', whole ? 0 : 2) + QLatin1Char('x');
}

void FullscreenPlayerScreen::_showSpeedMenu() {
    if (!m_player)
        return;
    m_overlayTimer.stop();
    track(speedMenuTask());
}

QCoro::Task<> FullscreenPlayerScreen::speedMenuTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    QList<PlayerMenuItem> items;
    for (double rate : kMenuSpeeds) {
        PlayerMenuItem item;
        item.text = speedLabel(rate, context()->t(QStringLiteral("speed_normal")));
        item.showsCheck = true;
        item.checked = rate == m_playbackSpeed;
        items.append(item);
    }
    auto* state = new PlayerMenuState(QStringLiteral("speedMenu"), items, menuAnchor(MenuAnchor::Speed));
    remember(state);
    const DialogResult<int> chosen = co_await context()->dialogs()->show(state);
    if (!self || m_closed)
        co_return;
    menuClosed();
    if (!chosen)
        co_return;
    _setPlaybackSpeed(kMenuSpeeds.at(size_t(*chosen)));
}

// A menu speed ends fast forward or rewind first, so the chosen speed is
// what plays.
void FullscreenPlayerScreen::_setPlaybackSpeed(double rate) {
    if (m_specialFactor != 1 || m_isRewinding) {
        m_rewindTimer.stop();
        m_isRewinding = false;
        m_specialFactor = 1;
        m_specialActive = false;
        if (m_player && m_player->paused())
            m_player->play();
    }
    if (m_player)
        m_player->setSpeed(rate);
    if (m_closed)
        return;
    m_playbackSpeed = rate;
    emit specialChanged();
}

void FullscreenPlayerScreen::_showSleepMenu() {
    track(sleepMenuTask());
}

QCoro::Task<> FullscreenPlayerScreen::sleepMenuTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    QList<PlayerMenuItem> items;
    for (int minutes : kSleepChoices) {
        PlayerMenuItem item;
        item.icon = QStringLiteral("timer");
        item.text = QStringLiteral("%1 %2").arg(minutes).arg(context()->t(QStringLiteral("sleep_minutes")));
        items.append(item);
    }
    if (m_sleepMinutesLeft > 0) {
        PlayerMenuItem cancel;
        cancel.icon = QStringLiteral("timer_off");
        cancel.text = context()->t(QStringLiteral("sleep_cancel"));
        cancel.warning = true;
        items.append(cancel);
    }
    auto* state = new PlayerMenuState(QStringLiteral("sleepMenu"), items, menuAnchor(MenuAnchor::Sleep));
    remember(state);
    const DialogResult<int> chosen = co_await context()->dialogs()->show(state);
    if (!self || m_closed || !chosen)
        co_return;
    if (*chosen < int(kSleepChoices.size()))
        _startSleepTimer(kSleepChoices.at(size_t(*chosen)));
    else
        _cancelSleepTimer();
}

void FullscreenPlayerScreen::_startSleepTimer(int minutes) {
    m_sleepTimer.stop();
    m_sleepMinutesLeft = minutes;
    emit sleepChanged();
    m_sleepTimer.start();
}

void FullscreenPlayerScreen::_cancelSleepTimer() {
    m_sleepTimer.stop();
    if (m_closed)
        return;
    m_sleepMinutesLeft = 0;
    emit sleepChanged();
}

// At the last tick the player's own menus close, then the player (the user
// is asleep: a menu left open must not keep it playing). A screen above the
// player keeps it open.
void FullscreenPlayerScreen::sleepTick() {
    if (m_closed)
        return;
    m_sleepMinutesLeft -= 1;
    emit sleepChanged();
    if (m_sleepMinutesLeft >= 1)
        return;
    m_sleepTimer.stop();
    m_sleepMinutesLeft = 0;
    emit sleepChanged();
    if (isCurrent())
        goBack();
}

std::optional<QString> FullscreenPlayerScreen::subtitleSelection() const {
    if (!m_player)
        return std::nullopt;
    const QString shown = m_player->subtitleId();
    for (const SubtitleTrack& track : m_player->subtitleTracks()) {
        if (track.id == shown && shown != QLatin1String("no") && shown != QLatin1String("auto"))
            return subtitleLabel(track);
    }
    return std::nullopt;
}

QString FullscreenPlayerScreen::subtitleLabel(const SubtitleTrack& track) {
    if (!track.title.isEmpty())
        return track.title;
    return track.language.isEmpty() ? track.id : track.language;
}

QString FullscreenPlayerScreen::subtitleBadge(const SubtitleTrack& track) {
    return (track.language.isEmpty() ? track.id : track.language).toUpper();
}

QList<SubtitleTrack> FullscreenPlayerScreen::subtitleChoices() const {
    QList<SubtitleTrack> out;
    if (!m_player)
        return out;
    for (const SubtitleTrack& track : m_player->subtitleTracks()) {
        if (track.id != QLatin1String("no") && track.id != QLatin1String("auto"))
            out.append(track);
    }
    return out;
}

void FullscreenPlayerScreen::_showSubtitleMenu() {
    if (!m_player)
        return;
    m_overlayTimer.stop();
    track(subtitleMenuTask());
}

QCoro::Task<> FullscreenPlayerScreen::subtitleMenuTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    const QList<SubtitleTrack> tracks = subtitleChoices();
    const std::optional<QString> selection = subtitleSelection();
    QList<PlayerMenuItem> items;
    if (tracks.isEmpty()) {
        PlayerMenuItem none;
        none.text = QString::fromUtf8(kNoSubtitles);
        none.enabled = false;
        items.append(none);
    } else {
        PlayerMenuItem off;
        off.icon = QStringLiteral("subtitles_off");
        off.text = QString::fromUtf8(kSubtitlesOff);
        items.append(off);
        for (const SubtitleTrack& track : tracks) {
            PlayerMenuItem item;
            item.badge = subtitleBadge(track);
            item.text = subtitleLabel(track);
            item.checked = selection == item.text;
            items.append(item);
        }
    }
    auto* state =
        new PlayerMenuState(QStringLiteral("subtitleMenu"), items, menuAnchor(MenuAnchor::Subtitle));
    remember(state);
    const DialogResult<int> chosen = co_await context()->dialogs()->show(state);
    if (!self || m_closed)
        co_return;
    menuClosed();
    if (!chosen || tracks.isEmpty())
        co_return;
    if (*chosen == 0) {
        _disableSubtitle();
        co_return;
    }
    if (m_player)
        m_player->setSubtitleTrack(tracks.at(*chosen - 1).id);
    emit subtitleChanged();
}

void FullscreenPlayerScreen::_disableSubtitle() {
    if (m_player)
        m_player->setSubtitleTrack(QStringLiteral("no"));
    if (!m_closed)
        emit subtitleChanged();
}

void FullscreenPlayerScreen::_showTvQuickActions() {
    track(quickActionsTask());
}

QCoro::Task<> FullscreenPlayerScreen::quickActionsTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    const QString sleepText = m_sleepMinutesLeft > 0
                                  ? QStringLiteral("%1: %2%3")
                                        .arg(context()->t(QStringLiteral("sleep_timer")))
                                        .arg(m_sleepMinutesLeft)
                                        .arg(context()->t(QStringLiteral("sleep_min_short")))
                                  : context()->t(QStringLiteral("sleep_timer"));
    auto* state = new QuickActionsState(sleepText, m_sleepMinutesLeft > 0, _isFavorite());
    remember(state);
    const auto chosen = co_await context()->dialogs()->show(state);
    if (!self || m_closed || !chosen)
        co_return;
    if (*chosen == QuickActionsState::Action::Sleep)
        _showSleepMenu();
    else
        _toggleFavorite();
}

// The speed and subtitle menus hold the overlays while open; closed, the
// overlays hide again after the usual delay (else they stayed until the
// next key or click).
void FullscreenPlayerScreen::menuClosed() {
    if (m_overlaysVisible && !m_categoryPanelOpen)
        _startOverlayTimer();
}

void FullscreenPlayerScreen::setMenuAnchor(MenuAnchor which, const QRectF& rect) {
    m_anchors[int(which)] = rect;
}

QRectF FullscreenPlayerScreen::menuAnchor(MenuAnchor which) {
    emit menuAnchorWanted(which);
    return m_anchors[int(which)];
}

void FullscreenPlayerScreen::remember(DialogState* state) {
    m_ownDialogs.removeAll(nullptr);
    m_ownDialogs.append(state);
}

void FullscreenPlayerScreen::dismissOwnDialogs() {
    const auto open = m_ownDialogs;
    m_ownDialogs.clear();
    for (const QPointer<DialogState>& state : open) {
        if (state)
            state->dismiss();
    }
}

} // namespace korvala
