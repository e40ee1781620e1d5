// The player's keys, pointer, zapping, overlays and volume.
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "ui/app_context.h"

#include <algorithm>
#include <cmath>

namespace korvala {

namespace {

constexpr double kVolumeStep = 0.1;
constexpr int kArrowSeekStep = 30;
constexpr int kArrowSeekMax = 300;
constexpr double kDoubleTapSeek = 10;
constexpr double kVolumeZone = 0.6;
constexpr double kVolumeDeadBand = 8;
constexpr double kVolumeScale = 0.75;
constexpr double kLeftEdge = 32;
constexpr double kPanelWidth = 0.28;
constexpr double kZoomStep = 0.1;
constexpr double kZoomMax = 10;

bool isSelect(int key) {
    return key == Qt::Key_Select || key == Qt::Key_Return || key == Qt::Key_Enter;
}

bool isArrow(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

} // namespace

bool FullscreenPlayerScreen::handleKeyPress(int key, bool controlFocused, bool autoRepeat) {
    // Any key stops the next episode's countdown, and does nothing else.
    if (m_nextEpisodeLeft > 0) {
        cancelNextEpisode();
        return true;
    }
    // Backspace always leaves; so does Back from the error view, where there
    // is no picture to show the overlays over and no list to open.
    if (key == Qt::Key_Backspace || (m_hasError && (key == Qt::Key_Escape || key == Qt::Key_Back))) {
        if (!autoRepeat)
            goBack();
        return true;
    }
    // Number keys on a live channel type its number; Enter ends a number
    // being typed before anything else takes it.
    if (!autoRepeat && isLive() && m_numberEntry->handleKey(key))
        return true;
    const bool controlsShown = m_overlaysVisible || m_categoryPanelOpen;
    // A shown button or panel row takes Select and Enter itself. A hidden one
    // takes nothing: the key plays or pauses, never closes the player or drops
    // a favourite unseen.
    if (isSelect(key) && controlFocused && controlsShown)
        return false;
    if (autoRepeat) {
        // Repeats act on nothing; those of the keys the map knows are kept
        // from the general handling (Escape would otherwise leave the player),
        // except the arrows that move the focus.
        if (isArrow(key))
            return !m_overlaysVisible;
        switch (key) {
        case Qt::Key_Escape:
        case Qt::Key_Back:
        case Qt::Key_Select:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return true;
        default:
            return false;
        }
    }
    return _handleTvKey(key);
}

bool FullscreenPlayerScreen::_handleTvKey(int key) {
    switch (key) {
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_MediaTogglePlayPause:
        _togglePlayPause();
        return true;
    case Qt::Key_MediaPlay:
        if (player())
            player()->play();
        _toggleOverlays();
        return true;
    case Qt::Key_MediaPause:
        if (player())
            player()->pause();
        _toggleOverlays();
        return true;
    default:
        break;
    }
    if (key == Qt::Key_S && isOnDemand()) {
        _showSubtitleMenu();
        return true;
    }
    if (key == Qt::Key_Z) {
        cyclePictureMode();
        return true;
    }
    if (key == Qt::Key_A) {
        _showAudioMenu();
        return true;
    }
    if (key == Qt::Key_R) {
        playPrevious();
        return true;
    }
    // Home leaves a programme of the archive for the channel, live.
    if (key == Qt::Key_Home && isCatchup()) {
        goLive();
        return true;
    }
    switch (key) {
    case Qt::Key_L:
    case Qt::Key_AudioForward:
        _cycleForwardSpeed();
        return true;
    case Qt::Key_J:
    case Qt::Key_AudioRewind:
        _cycleRewindSpeed();
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        if (m_overlaysVisible)
            return false;
        const bool forward = key == Qt::Key_Right;
        if (!isOnDemand())
            _zap(forward ? 1 : -1);
        else if (m_specialFactor != 1 || m_isRewinding)
            _stopSpecialPlayback();
        else
            arrowSeek(key, forward);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (m_overlaysVisible)
            return false;
        _changeVolume(key == Qt::Key_Up ? kVolumeStep : -kVolumeStep);
        return true;
    case Qt::Key_ChannelUp:
    case Qt::Key_MediaPrevious:
        _zap(-1);
        return true;
    case Qt::Key_ChannelDown:
    case Qt::Key_MediaNext:
        _zap(1);
        return true;
    case Qt::Key_Menu:
    case Qt::Key_F1:
    case Qt::Key_Info:
        _showTvQuickActions();
        return true;
    case Qt::Key_Back:
    case Qt::Key_Escape:
        if (m_categoryPanelOpen) {
            closePanels();
        } else if (m_overlaysVisible && hasCategoryPanel()) {
            openCategoryPanel();
        } else if (m_overlaysVisible) {
            // Without categories there is no panel to open: Back leaves.
            goBack();
        } else {
            _toggleOverlays();
            // Shown by a key: a control takes the focus, so its frame shows
            // where the arrows are (the back arrow on the desktop).
            if (!context()->isTvMode())
                emit overlayFocusWanted();
        }
        return true;
    default:
        return false;
    }
}

void FullscreenPlayerScreen::_togglePlayPause() {
    if (!player())
        return;
    if (m_specialFactor != 1 || m_isRewinding)
        _stopSpecialPlayback();
    else if (player()->paused())
        player()->play();
    else
        player()->pause();
    _toggleOverlays();
}

void FullscreenPlayerScreen::arrowSeek(int key, bool forward) {
    const qint64 now = context()->clock().nowMs();
    int count = 1;
    if (m_lastArrowTime && key == m_lastArrowKey && now - *m_lastArrowTime < kArrowRepeatMs)
        count = m_arrowRepeatCount + 1;
    m_arrowRepeatCount = count;
    m_lastArrowTime = now;
    m_lastArrowKey = key;
    const int step = std::clamp(count * kArrowSeekStep, kArrowSeekStep, kArrowSeekMax);
    if (player())
        seekClamped(player()->position() + (forward ? step : -step));
    showIndicator(forward, step);
}

// Not before the start; not beyond the duration when the duration is known
// (a live stream or an unknown length reports 0, which must not send the
// picture back to the start).
void FullscreenPlayerScreen::seekClamped(double target) {
    if (!player())
        return;
    const double duration = player()->duration();
    if (duration > 0)
        target = std::min(target, duration);
    player()->seekTo(std::max(target, 0.0));
}

void FullscreenPlayerScreen::seekBy(double seconds) {
    if (player())
        seekClamped(player()->position() + seconds);
}

void FullscreenPlayerScreen::showIndicator(bool forward, int seconds) {
    m_showForwardIndicator = forward;
    m_showBackIndicator = !forward;
    m_seekIndicatorSeconds = seconds;
    emit indicatorChanged();
    m_indicatorTimer.start();
}

void FullscreenPlayerScreen::_zap(int delta) {
    _zapTo(m_currentIndex + delta);
}

void FullscreenPlayerScreen::_zapTo(int index) {
    if (index < 0 || index >= m_channelList.size())
        return;
    m_saveTimer.stop();
    m_currentIndex = index;
    m_resumeDone = false;
    rebuildPanels();
    emit stateChanged();
    _init();
}

void FullscreenPlayerScreen::_switchToChannel(const QString& category, int index) {
    const auto found = std::find_if(m_categories.cbegin(), m_categories.cend(),
                                    [&category](const CategoryEntries& c) { return c.name == category; });
    if (found == m_categories.cend() || found->entries.isEmpty())
        return;
    m_saveTimer.stop();
    m_channelList = found->entries;
    m_currentIndex = std::clamp(index, 0, int(m_channelList.size()) - 1);
    m_categoryPanelOpen = false;
    m_panelCategory.reset();
    m_resumeDone = false;
    setOverlaysVisible(true);
    rebuildPanels();
    emit panelChanged();
    emit stateChanged();
    _startOverlayTimer();
    if (context()->isTvMode())
        emit overlayFocusWanted();
    _init();
}

void FullscreenPlayerScreen::choosePanelCategory(const QString& category) {
    if (!m_categoryPanelOpen)
        return;
    m_panelCategory = category;
    rebuildPanels();
    emit panelChanged();
}

void FullscreenPlayerScreen::openCategoryPanel() {
    m_categoryPanelOpen = true;
    m_panelCategory.reset();
    setOverlaysVisible(true);
    m_overlayTimer.stop();
    rebuildPanels();
    emit panelChanged();
}

void FullscreenPlayerScreen::closePanels() {
    if (!m_categoryPanelOpen && !m_panelCategory)
        return;
    m_categoryPanelOpen = false;
    m_panelCategory.reset();
    rebuildPanels();
    emit panelChanged();
    // The timer was held while the panel was open.
    _startOverlayTimer();
    // Television: the row that had the focus is gone; the overlay's buttons take it.
    if (context()->isTvMode() && m_overlaysVisible)
        emit overlayFocusWanted();
}

void FullscreenPlayerScreen::setOverlaysVisible(bool visible) {
    if (m_overlaysVisible == visible)
        return;
    m_overlaysVisible = visible;
    emit overlayChanged();
}

void FullscreenPlayerScreen::_startOverlayTimer() {
    m_overlayTimer.start();
}

void FullscreenPlayerScreen::_toggleOverlays() {
    setOverlaysVisible(true);
    emit guideChanged();
    if (context()->isTvMode())
        emit overlayFocusWanted();
    _startOverlayTimer();
}

void FullscreenPlayerScreen::applyVolume(double volume) {
    volume = std::clamp(volume, 0.0, 1.0);
    if (player())
        player()->setVolume(int(std::lround(volume * 100)));
    if (m_closed)
        return;
    m_volume = volume;
    m_volumeOverlayVisible = true;
    // The next opening, here or in another player, starts at this volume.
    context()->preferences().setInt(QString::fromLatin1(keys::kPlayerVolume), std::lround(volume * 100));
    emit volumeChanged();
}

void FullscreenPlayerScreen::_changeVolume(double delta) {
    applyVolume(m_volume + delta);
    _resetVolumeTimer();
}

void FullscreenPlayerScreen::setVolumeLevel(double volume) {
    applyVolume(volume);
    _resetVolumeTimer();
}

void FullscreenPlayerScreen::toggleMute() {
    m_muted = !m_muted;
    if (player())
        player()->setMuted(m_muted);
    context()->preferences().setBool(QString::fromLatin1(keys::kPlayerMuted), m_muted);
    emit volumeChanged();
}

void FullscreenPlayerScreen::_resetVolumeTimer() {
    m_volumeOverlayTimer.start();
}

void FullscreenPlayerScreen::pointerPressed(double x, double y, double w, double h) {
    Q_UNUSED(h)
    m_volumeDragActive = x > kVolumeZone * w;
    if (m_volumeDragActive) {
        m_dragStartY = y;
        m_dragStartVolume = m_volume;
    } else {
        m_dragStartY.reset();
    }
    if (m_categoryPanelOpen && x < kPanelWidth * w)
        return; // in the category panel
    if (!m_categoryPanelOpen && x < kLeftEdge && hasCategoryPanel()) {
        openCategoryPanel();
        return;
    }
    if (m_categoryPanelOpen && m_panelCategory && x < 2 * kPanelWidth * w)
        return; // in the channel panel
    if (m_categoryPanelOpen || m_panelCategory) {
        m_categoryPanelOpen = false;
        m_panelCategory.reset();
        rebuildPanels();
        emit panelChanged();
    }
    _toggleOverlays();
}

void FullscreenPlayerScreen::pointerMoved(double x, double y, double w, double h) {
    Q_UNUSED(x)
    Q_UNUSED(w)
    if (!m_volumeDragActive || !m_dragStartY || h <= 0)
        return;
    const double d = y - *m_dragStartY;
    if (std::abs(d) < kVolumeDeadBand)
        return;
    applyVolume(m_dragStartVolume - d / (kVolumeScale * h));
    _resetVolumeTimer();
}

void FullscreenPlayerScreen::pointerReleased() {
    m_volumeDragActive = false;
}

void FullscreenPlayerScreen::wheel(double dy, double x, double y, double w, double h) {
    if (dy < 0) {
        if (m_zoom <= 1.01 && w > 0 && h > 0)
            m_zoomAlignment = QPointF(2 * x / w - 1, 2 * y / h - 1);
        m_zoom = std::min(std::round((m_zoom + kZoomStep) * 10) / 10, kZoomMax);
    } else if (dy > 0) {
        m_zoom = std::max(std::round((m_zoom - kZoomStep) * 10) / 10, 1.0);
        if (m_zoom <= 1)
            m_zoomAlignment = QPointF();
    } else {
        return;
    }
    emit zoomChanged();
}

void FullscreenPlayerScreen::_handleDoubleTap(double x, double y, double w, double h) {
    Q_UNUSED(y)
    Q_UNUSED(h)
    if (!player())
        return;
    const bool forward = x >= w / 2;
    seekClamped(player()->position() + (forward ? kDoubleTapSeek : -kDoubleTapSeek));
    showIndicator(forward, int(kDoubleTapSeek));
}

} // namespace korvala
