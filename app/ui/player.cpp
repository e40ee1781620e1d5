/*
 * Implements the non-virtual parts of the player interface: the fire-and-forget seek for the
 * controls, and the protected setters that implementations call as the library reports its state.
 * Each setter stores the value and emits its signal only when the value differs, so repeated
 * reports of the same state send no signals. The two track setters compare the list and the chosen
 * id together and share tracksChanged.
 */
#include "ui/player.h"

namespace korvala {

// The coroutine lambda is called at once and its task is dropped, so the seek's result text, empty
// or a failure, is not looked at here.
void Player::seekTo(double seconds) {
    // Fire and forget: the controls do not wait for the result.
    [](Player* player, double s) -> QCoro::Task<> { co_await player->seek(s); }(this, seconds);
}

// Each parameter takes its member's type; for example, setVolumeState takes an int because
// m_volume is one.
#define KORVALA_SETTER(name, member, signal)                                                                 \
    void Player::name(decltype(member) v) {                                                                  \
        if (member == v)                                                                                     \
            return;                                                                                          \
        member = v;                                                                                          \
        emit signal();                                                                                       \
    }

KORVALA_SETTER(setPosition, m_position, positionChanged)
KORVALA_SETTER(setDuration, m_duration, durationChanged)
KORVALA_SETTER(setPaused, m_paused, pausedChanged)
KORVALA_SETTER(setVideoHeight, m_videoHeight, videoHeightChanged)
KORVALA_SETTER(setBuffering, m_buffering, bufferingChanged)
KORVALA_SETTER(setHasFrame, m_hasFrame, hasFrameChanged)
KORVALA_SETTER(setVolumeState, m_volume, volumeChanged)
KORVALA_SETTER(setMutedState, m_muted, mutedChanged)
KORVALA_SETTER(setSpeedState, m_speed, speedChanged)
KORVALA_SETTER(setAudioOnly, m_audioOnly, audioOnlyChanged)

#undef KORVALA_SETTER

void Player::setPath(const QString& v) {
    if (m_path == v)
        return;
    m_path = v;
    emit pathChanged();
}

void Player::setSubtitles(const QList<SubtitleTrack>& tracks, const QString& shown) {
    if (m_subtitleTracks == tracks && m_subtitleId == shown)
        return;
    m_subtitleTracks = tracks;
    m_subtitleId = shown;
    emit tracksChanged();
}

void Player::setAudio(const QList<AudioTrack>& tracks, const QString& heard) {
    if (m_audioTracks == tracks && m_audioId == heard)
        return;
    m_audioTracks = tracks;
    m_audioId = heard;
    emit tracksChanged();
}

} // namespace korvala
