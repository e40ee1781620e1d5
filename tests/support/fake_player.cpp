/*
 * The fake player stores each request in public fields and moves its state through the base
 * class's setters, while the factory keeps a guarded pointer and the options of every player it
 * makes.
 */
#include "support/fake_player.h"

namespace korvala::test {

FakePlayer::~FakePlayer() = default;

void FakePlayer::open(const QString& address, const Headers& requestHeaders, double startSeconds) {
    url = address;
    headers = requestHeaders;
    startedAt = startSeconds;
    ++opens;
    stopped = false;
    // A new stream: nothing of the one before is known yet.
    setHasFrame(false);
    setAudioOnly(false);
    setPosition(startSeconds);
    setDuration(0);
    volumeAtOpen = volume();
    setPath(address);
}

QCoro::Task<QString> FakePlayer::seek(double seconds) {
    seeks.append(seconds);
    // One failure entry is used per seek: an empty first entry lets the position move and answers
    // empty, a non-empty one leaves the position and returns that text; with the list empty every
    // seek succeeds.
    if (seekFailures.isEmpty() || seekFailures.first().isEmpty())
        setPosition(seconds);
    co_return seekFailures.isEmpty() ? QString() : seekFailures.takeFirst();
}

void FakePlayer::setSubtitleTrack(const QString& id) {
    // An empty id turns subtitles off, recorded as "no".
    setSubtitles(subtitleTracks(), id.isEmpty() ? QStringLiteral("no") : id);
}

void FakePlayer::setAudioTrack(const QString& id) {
    setAudio(audioTracks(), id.isEmpty() ? QStringLiteral("no") : id);
}

Player* FakePlayerFactory::create(const PlayerOptions& o, QObject* parent) {
    auto* player = new FakePlayer(parent);
    made.append(player);
    options.append(o);
    return player;
}

int FakePlayerFactory::alive() const {
    int n = 0;
    for (const auto& p : made)
        n += p ? 1 : 0;
    return n;
}

} // namespace korvala::test
