// Fast forward, emulated rewind, the speed, sleep and subtitle menus and the
// television's quick actions.
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/player_menus.h"
#include "playback/watch_history.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"

#include <QPointer>

#include <algorithm>
#include <array>
#include <cmath>

namespace korvala {

namespace {

// Fast forward steps through these factors. After 16 it wraps back to 1, and a factor of 1 ends
// fast forward.
constexpr std::array<double, 5> kForwardFactors{1, 2, 4, 8, 16};
// Rewind starts at factor 2 and climbs through these. Stepping past 16 stops the rewind.
constexpr std::array<double, 4> kRewindFactors{2, 4, 8, 16};
// Speed menu rows match these speeds one to one, so the chosen row indexes this table.
constexpr std::array<double, 5> kMenuSpeeds{1.0, 1.25, 1.5, 2.0, 4.0};
// Sleep menu rows 0 to 3 are these minute counts. A fifth row, present only while a timer runs,
// cancels it.
constexpr std::array<int, 4> kSleepChoices{15, 30, 60, 90};

const char kNoSubtitles[] = "Bu içerikte gömülü altyazı bulunamadı.";
const char kSubtitlesOff[] = "Altyazı Kapalı";

// Exact comparison of doubles. It returns -1 when the value is not in the table; for example,
// factor 1 is not in kRewindFactors.
template <size_t N> int indexOf(const std::array<double, N>& table, double value) {
    const auto it = std::find(table.cbegin(), table.cend(), value);
    return it == table.cend() ? -1 : int(it - table.cbegin());
}

} // namespace

// Puts fast forward, rewind and the menu speed back to normal and signals the change. It does not
// call the player.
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
    // Pressing forward while rewinding only ends the rewind; a second press starts fast forward.
    if (m_isRewinding) {
        _stopSpecialPlayback();
        return;
    }
    // Example: factor 4 is at index 2, so the next factor is 8. From the normal factor 1 (index 0)
    // the next is 2. From 16 the index wraps to 0, giving 1, which stops fast forward.
    const int at = indexOf(kForwardFactors, m_specialFactor);
    const double next = at < 0 ? 1 : kForwardFactors[(at + 1) % kForwardFactors.size()];
    if (next == 1) {
        _stopSpecialPlayback();
        return;
    }
    // A paused film is resumed so the faster speed can be seen.
    if (player()) {
        if (player()->paused())
            player()->play();
        player()->setSpeed(next);
    }
    m_specialFactor = next;
    m_specialActive = true;
    emit specialChanged();
}

void FullscreenPlayerScreen::_cycleRewindSpeed() {
    if (!isOnDemand())
        return;
    // Pressing rewind during fast forward only ends the fast forward.
    if (!m_isRewinding && m_specialFactor != 1) {
        _stopSpecialPlayback();
        return;
    }
    if (!m_isRewinding) {
        // Rewind is done by pausing and seeking backwards on each timer tick, not by playing in
        // reverse.
        if (player())
            player()->pause();
        m_isRewinding = true;
        m_specialFactor = 2;
        m_specialActive = true;
        emit specialChanged();
        _startRewindTimer();
        return;
    }
    const int at = indexOf(kRewindFactors, m_specialFactor);
    // An unknown factor, or a step past the last one (16), ends the rewind.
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
    // Stops the timer once the screen is closed or the player is gone, so further ticks do
    // nothing.
    if (m_closed || !player()) {
        m_rewindTimer.stop();
        return;
    }
    // The step is round(factor × kRewindTickMs) / 1000 seconds. For example, with 250 ms ticks at
    // factor 4 the step would be 1 second per tick.
    const double step = std::round(m_specialFactor * kRewindTickMs) / 1000;
    const double target = player()->position() - step;
    // A target at or before the start clamps to 0 and ends the rewind, so playback resumes from
    // the beginning.
    if (target > 0) {
        player()->seekTo(target);
    } else {
        player()->seekTo(0);
        _stopSpecialPlayback();
    }
}

// Playback goes on at the speed chosen in the menu (the menu and the speed
// button show that speed, so the picture must run at it).
void FullscreenPlayerScreen::_stopSpecialPlayback() {
    m_rewindTimer.stop();
    m_isRewinding = false;
    m_specialFactor = 1;
    if (player()) {
        // Brings back the menu speed, not 1x, after fast forward or rewind.
        player()->setSpeed(m_playbackSpeed);
        if (player()->paused())
            player()->play();
    }
    // Once closed, the player is still reset, but no screen state is changed and no signal is
    // emitted.
    if (m_closed)
        return;
    m_specialActive = false;
    emit specialChanged();
}

QString FullscreenPlayerScreen::speedLabel(double rate, const QString& normalText) {
    // Example: 1.0 gives the normal text followed by (1x). 2.0 gives 2x, 1.25 gives 1.25x and 1.5
    // gives 1.50x, because non-whole rates always get two decimals.
    if (rate == 1.0)
        return normalText + QStringLiteral(" (1x)");
    const bool whole = rate == std::floor(rate);
    return QString::number(rate, 'f', whole ? 0 : 2) + QLatin1Char('x');
}

void FullscreenPlayerScreen::_showSpeedMenu() {
    if (!player())
        return;
    // Stops the overlay hide timer so the overlays stay up while the menu is open. menuClosed
    // starts it again.
    m_overlayTimer.stop();
    track(speedMenuTask());
}

QCoro::Task<> FullscreenPlayerScreen::speedMenuTask() {
    // The screen may be destroyed while the dialog is awaited. This QPointer shows whether it
    // still exists after co_await.
    QPointer<FullscreenPlayerScreen> self(this);
    QList<PlayerMenuItem> items;
    for (double rate : kMenuSpeeds) {
        PlayerMenuItem item;
        item.text = speedLabel(rate, context()->t(QStringLiteral("speed_normal")));
        item.showsCheck = true;
        // Exact comparison: the row whose table value equals the current menu speed is checked.
        item.checked = rate == m_playbackSpeed;
        items.append(item);
    }
    // menuAnchor asks the view for the speed button's rectangle before the menu is placed.
    auto* state = new PlayerMenuState(QStringLiteral("speedMenu"), items, menuAnchor(MenuAnchor::Speed));
    // Recorded so dismissOwnDialogs can close this menu if the player goes away first.
    remember(state);
    const DialogResult<int> chosen = co_await context()->dialogs()->show(state);
    // After the await the screen may be deleted or closed; if so, nothing more is touched.
    if (!self || m_closed)
        co_return;
    menuClosed();
    // A dismissed menu has no choice, so the speed stays as it was.
    if (!chosen)
        co_return;
    // choose accepts only rows within the items, and the items match kMenuSpeeds one to one, so
    // at() gets a valid index.
    _setPlaybackSpeed(kMenuSpeeds.at(size_t(*chosen)));
}

// A menu speed ends fast forward or rewind first, so the chosen speed is
// what plays.
void FullscreenPlayerScreen::_setPlaybackSpeed(double rate) {
    // Example: at 4x fast forward, choosing 1.5 first clears the factor and resumes play, then
    // sets 1.5.
    if (m_specialFactor != 1 || m_isRewinding) {
        m_rewindTimer.stop();
        m_isRewinding = false;
        m_specialFactor = 1;
        m_specialActive = false;
        if (player() && player()->paused())
            player()->play();
    }
    if (player())
        player()->setSpeed(rate);
    if (m_closed)
        return;
    // The speed is stored only while the screen is open; it is what _stopSpecialPlayback restores
    // later.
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
    // The cancel row is added only while a timer runs. It becomes row 4, after the four choices,
    // and is drawn in red.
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
    // Rows 0 to 3 start a timer. Any higher row can only be the cancel row.
    if (*chosen < int(kSleepChoices.size()))
        _startSleepTimer(kSleepChoices.at(size_t(*chosen)));
    else
        _cancelSleepTimer();
}

void FullscreenPlayerScreen::_startSleepTimer(int minutes) {
    // Stopping first makes a new choice replace a running countdown instead of adding to it.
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
    // Each tick takes one off the minutes left. For example, starting from 15, the fifteenth tick
    // reaches 0 and ends the countdown.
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
    if (!player())
        return std::nullopt;
    const QString shown = player()->subtitleId();
    for (const SubtitleTrack& track : player()->subtitleTracks()) {
        // The ids no and auto are not real tracks, so they never count as a selection.
        if (track.id == shown && shown != QLatin1String("no") && shown != QLatin1String("auto"))
            return subtitleLabel(track);
    }
    return std::nullopt;
}

QString FullscreenPlayerScreen::subtitleLabel(const SubtitleTrack& track) {
    if (!track.title.isEmpty())
        return track.title;
    // Label preference: the title, else the language, else the track id.
    return track.language.isEmpty() ? track.id : track.language;
}

QString FullscreenPlayerScreen::subtitleBadge(const SubtitleTrack& track) {
    // The badge is the language, or the id when there is none, in upper case.
    return (track.language.isEmpty() ? track.id : track.language).toUpper();
}

QList<SubtitleTrack> FullscreenPlayerScreen::subtitleChoices() const {
    QList<SubtitleTrack> out;
    if (!player())
        return out;
    for (const SubtitleTrack& track : player()->subtitleTracks()) {
        // Leaves out the pseudo tracks no and auto, so the menu lists only real subtitle tracks.
        if (track.id != QLatin1String("no") && track.id != QLatin1String("auto"))
            out.append(track);
    }
    return out;
}

void FullscreenPlayerScreen::_showSubtitleMenu() {
    if (!player())
        return;
    m_overlayTimer.stop();
    track(subtitleMenuTask());
}

QCoro::Task<> FullscreenPlayerScreen::subtitleMenuTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    const QList<SubtitleTrack> tracks = subtitleChoices();
    const std::optional<QString> selection = subtitleSelection();
    QList<PlayerMenuItem> items;
    // With no tracks the menu has a single disabled row, which choose ignores, so this menu cannot
    // produce a result.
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
            // Compared by label, because subtitleSelection returns the shown track's label rather
            // than its id.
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
    // The tracks.isEmpty check covers the placeholder case, where row 0 is not the off item.
    if (!chosen || tracks.isEmpty())
        co_return;
    // Row 0 is the off item, so track rows are shifted by one. For example, row 2 selects
    // tracks[1].
    if (*chosen == 0) {
        _disableSubtitle();
        co_return;
    }
    if (player())
        player()->setSubtitleTrack(tracks.at(*chosen - 1).id);
    // Signalled here because the view reads the subtitle state again after a change.
    emit subtitleChanged();
}

void FullscreenPlayerScreen::_disableSubtitle() {
    if (player())
        player()->setSubtitleTrack(QStringLiteral("no"));
    if (!m_closed)
        emit subtitleChanged();
}

void FullscreenPlayerScreen::_showTvQuickActions() {
    track(quickActionsTask());
}

QCoro::Task<> FullscreenPlayerScreen::quickActionsTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    // Example: with 20 minutes left, the text is the sleep_timer text, a colon and a space, then
    // 20 directly followed by the short minute text.
    const QString sleepText = m_sleepMinutesLeft > 0
                                  ? QStringLiteral("%1: %2%3")
                                        .arg(context()->t(QStringLiteral("sleep_timer")))
                                        .arg(m_sleepMinutesLeft)
                                        .arg(context()->t(QStringLiteral("sleep_min_short")))
                                  : context()->t(QStringLiteral("sleep_timer"));
    // The dialog gets copies of the sleep state and the favourite flag as they are now. It does
    // not track later changes.
    auto* state = new QuickActionsState(sleepText, m_sleepMinutesLeft > 0, _isFavorite());
    remember(state);
    const auto chosen = co_await context()->dialogs()->show(state);
    if (!self || m_closed || !chosen)
        co_return;
    // Sleep opens the sleep menu as a second dialog. Any other action toggles the favourite.
    if (*chosen == QuickActionsState::Action::Sleep)
        _showSleepMenu();
    else
        _toggleFavorite();
}

// The speed and subtitle menus hold the overlays while open; closed, the
// overlays hide again after the usual delay (else they stayed until the
// next key or click).
void FullscreenPlayerScreen::menuClosed() {
    // Overlays stay up while the category panel is open. Otherwise the hide timer starts again.
    if (m_overlaysVisible && !m_categoryPanelOpen)
        _startOverlayTimer();
}

void FullscreenPlayerScreen::setMenuAnchor(MenuAnchor which, const QRectF& rect) {
    m_anchors[int(which)] = rect;
}

QRectF FullscreenPlayerScreen::menuAnchor(MenuAnchor which) {
    // Signals the view, which may store a fresh rectangle through setMenuAnchor. Whatever
    // m_anchors holds for that menu afterwards is returned.
    emit menuAnchorWanted(which);
    return m_anchors[int(which)];
}

void FullscreenPlayerScreen::remember(DialogState* state) {
    // Pointers to dialogs that no longer exist have turned null. Pruning them on each call keeps
    // the list from growing.
    m_ownDialogs.removeAll(nullptr);
    m_ownDialogs.append(state);
}

void FullscreenPlayerScreen::dismissOwnDialogs() {
    // The list is copied and cleared first, so a dismissal that calls remember or this method
    // again does not change the list being walked.
    const auto open = m_ownDialogs;
    m_ownDialogs.clear();
    for (const QPointer<DialogState>& state : open) {
        if (state)
            state->dismiss();
    }
}

} // namespace korvala

namespace korvala {

// --- audio tracks ------------------------------------------------------------------

bool FullscreenPlayerScreen::hasAudioChoice() const {
    Player* p = player();
    // A menu is offered only when there are at least two tracks to choose between.
    return p && p->audioTracks().size() > 1;
}

void FullscreenPlayerScreen::_showAudioMenu() {
    if (!player())
        return;
    m_overlayTimer.stop();
    track(audioMenuTask());
}

QCoro::Task<> FullscreenPlayerScreen::audioMenuTask() {
    QPointer<FullscreenPlayerScreen> self(this);
    // The tracks and the current id are captured before the await. The chosen row indexes this
    // copy even if the player's list changes meanwhile.
    const QList<AudioTrack> tracks = player()->audioTracks();
    const QString heard = player()->audioId();
    QList<PlayerMenuItem> items;
    // With no tracks a single disabled row stands in, and choose rejects it.
    if (tracks.isEmpty()) {
        PlayerMenuItem none;
        none.text = context()->t(QStringLiteral("audio_track_none"));
        none.enabled = false;
        items.append(none);
    }
    for (const AudioTrack& t : tracks) {
        PlayerMenuItem item;
        item.icon = QStringLiteral("audiotrack");
        item.badge = subtitleBadge(t);
        item.text = subtitleLabel(t);
        item.checked = t.id == heard;
        items.append(item);
    }
    auto* state = new PlayerMenuState(QStringLiteral("audioMenu"), items, menuAnchor(MenuAnchor::Audio));
    remember(state);
    const DialogResult<int> chosen = co_await context()->dialogs()->show(state);
    if (!self || m_closed)
        co_return;
    menuClosed();
    // Besides no choice, the row is checked against the captured list and the player is checked to
    // still exist before switching.
    if (!chosen || *chosen < 0 || *chosen >= tracks.size() || !player())
        co_return;
    const AudioTrack& t = tracks.at(*chosen);
    player()->setAudioTrack(t.id);
    // Kept for this channel or film: the next opening hears the same language.
    context()->preferences().setString(QString::fromLatin1(keys::kAudioTrackPrefix) +
                                           urlHash(currentEntry().url()),
                                       t.language.isEmpty() ? t.title : t.language);
    // The same signal that subtitle changes use is emitted here after the audio switch.
    emit subtitleChanged();
}

// Once the stream lists its audio tracks: the one the user chose for this
// entry last time, found by its language (or title).
void FullscreenPlayerScreen::applyRememberedAudio() {
    Player* p = player();
    if (!p)
        return;
    // The key is the prefix plus a hash of the entry's url, the same key audioMenuTask writes.
    const QString wanted = context()->preferences().stringOr(QString::fromLatin1(keys::kAudioTrackPrefix) +
                                                             urlHash(currentEntry().url()));
    // Nothing is stored for this entry, so the stream's default track stays.
    if (wanted.isEmpty())
        return;
    for (const AudioTrack& t : p->audioTracks()) {
        // Matches on the language, or on the title when the language is empty. This is the same
        // value audioMenuTask stored. The first matching track wins.
        if ((t.language.isEmpty() ? t.title : t.language) == wanted) {
            // Skips switching when the wanted track is already the one playing.
            if (t.id != p->audioId())
                p->setAudioTrack(t.id);
            return;
        }
    }
}

// --- picture mode ---------------------------------------------------------------------

namespace {

// Fit, and any other value, map to PictureMode::Fit.
PictureMode toPlayer(FullscreenPlayerScreen::Picture mode) {
    switch (mode) {
    case FullscreenPlayerScreen::Picture::Fill:
        return PictureMode::Fill;
    case FullscreenPlayerScreen::Picture::Stretch:
        return PictureMode::Stretch;
    case FullscreenPlayerScreen::Picture::Fit:
        break;
    }
    return PictureMode::Fit;
}

// Indexed by int(Picture): loadPictureMode and cyclePictureMode convert between a stored name and
// a mode through these positions.
const char* const kPictureNames[] = {"fit", "fill", "stretch"};

} // namespace

QString FullscreenPlayerScreen::pictureModeText() const {
    static const char* const keys[] = {"picture_fit", "picture_fill", "picture_stretch"};
    // Indexed the same way as kPictureNames, by int(m_pictureMode).
    return context()->t(QString::fromLatin1(keys[int(m_pictureMode)]));
}

QString FullscreenPlayerScreen::pictureModeKey() const {
    // Stored per active profile: the key hashes the value stored under the active profile url
    // preference.
    return QString::fromLatin1(keys::kPictureModePrefix) +
           urlHash(context()->preferences().stringOr(QString::fromLatin1(keys::kActiveProfileUrl)));
}

void FullscreenPlayerScreen::loadPictureMode() {
    const QString stored = context()->preferences().stringOr(pictureModeKey());
    // Unknown or empty stored text leaves m_pictureMode unchanged.
    for (int i = 0; i < 3; ++i) {
        if (stored == QLatin1String(kPictureNames[i]))
            m_pictureMode = Picture(i);
    }
}

void FullscreenPlayerScreen::cyclePictureMode() {
    // Cycles through the three positions of kPictureNames. For example, from 2 (stretch), (2 + 1)
    // % 3 = 0 gives fit.
    m_pictureMode = Picture((int(m_pictureMode) + 1) % 3);
    // The new mode is saved right away, so loadPictureMode brings it back for this profile later.
    context()->preferences().setString(pictureModeKey(),
                                       QString::fromLatin1(kPictureNames[int(m_pictureMode)]));
    if (Player* p = player())
        p->setPictureMode(toPlayer(m_pictureMode));
    emit pictureModeChanged();
}

void FullscreenPlayerScreen::applyPictureMode() {
    // Applies the stored mode to the current player, if there is one, without saving or signalling
    // anything.
    if (Player* p = player())
        p->setPictureMode(toPlayer(m_pictureMode));
}

} // namespace korvala
