#pragma once

#include "ui/player.h"

#include <QList>
#include <QPointer>
#include <QStringList>

namespace korvala::test {

// A player that plays nothing: it records what the screen asks of it and
// lets the test play the library's part (duration known, frame drawn, error).
class FakePlayer : public korvala::Player {
    Q_OBJECT
public:
    using Player::Player;
    ~FakePlayer() override;

    void open(const QString& url, const Headers& headers, double startSeconds = 0) override;
    void play() override { setPaused(false); }
    void pause() override { setPaused(true); }
    void stop() override {
        stopped = true;
        setHasFrame(false);
    }
    QCoro::Task<QString> seek(double seconds) override;
    void setVolume(int percent) override { setVolumeState(percent); }
    void setMuted(bool muted) override { setMutedState(muted); }
    void setSpeed(double speed) override { setSpeedState(speed); }
    void setSubtitleTrack(const QString& id) override;
    void setAudioTrack(const QString& id) override;
    void setPictureMode(PictureMode mode) override { pictureMode = mode; }

    // The test's side.
    void knowDuration(double seconds) { setDuration(seconds); }
    void reachPosition(double seconds) { setPosition(seconds); }
    void drawFrame() {
        setVideoHeight(180);
        setHasFrame(true);
    }
    void drawFrame(int height) {
        setVideoHeight(height);
        setHasFrame(true);
    }
    void load() { emit loaded(); }
    void buffer(bool on) { setBuffering(on); }
    void failWith(const QString& text) { emit errorOccurred(text); }
    // The stream's subtitle tracks; the library shows `shown` ("no": none).
    void offerSubtitles(const QList<SubtitleTrack>& tracks, const QString& shown = QStringLiteral("no")) {
        setSubtitles(tracks, shown);
    }
    void end() { emit endReached(); }
    // A stream with sound only, playing.
    void playAudioOnly() {
        setAudioOnly(true);
        emit loaded();
    }
    void offerAudio(const QList<AudioTrack>& tracks, const QString& heard) { setAudio(tracks, heard); }

    QString url;
    Headers headers;
    double startedAt = 0; // the start position of the last open
    int opens = 0;        // how many times an address was opened on this player
    PictureMode pictureMode = PictureMode::Fit;
    int volumeAtOpen = -1; // the volume the stream started with
    QList<double> seeks;   // every seek asked for; a successful one moves the position

    QStringList seekFailures; // answers of the next seeks ("" succeeds)
    bool stopped = false;
};

class FakePlayerFactory : public korvala::PlayerFactory {
public:
    Player* create(const PlayerOptions& options, QObject* parent) override;
    // Every player made, in order (null once deleted).
    QList<QPointer<FakePlayer>> made;
    QList<PlayerOptions> options;
    int alive() const;
    FakePlayer* last() const { return made.isEmpty() ? nullptr : made.last().data(); }
};

} // namespace korvala::test
