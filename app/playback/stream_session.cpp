/*
 * Runs one stream on one player and decides what happened to it. open and retry reset the
 * reconnection ladder and call startOpening, which takes a new opening number, checks the address,
 * makes the player on first need and starts the watchdog. Player signals and the periodic watch
 * both feed onProgress, which moves the state among Opening, Playing and Buffering. Errors, stalls
 * and early ends all go through fail, which either schedules reconnectDue after the next delay or
 * settles in Failed. The opening number keeps a failure from being reported twice and makes a
 * reconnection timer that outlived its opening do nothing.
 */
#include "playback/stream_session.h"

#include "catalogue/catalogue_loader.h"
#include "catalogue/profile_source.h"
#include "catalogue/request_headers.h"
#include "platform/address_rule.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "session/profile_session.h"
#include "ui/app_context.h"

#include <QRegularExpression>

namespace korvala {

// Refusal returns the reason key stored with the failure rather than a fixed key; any value
// outside the enum falls through to the general connection key.
QString StreamFailure::textKey() const {
    switch (kind) {
    case Kind::Unreachable:
        return QStringLiteral("stream_unreachable");
    case Kind::Refused:
        return QStringLiteral("stream_refused");
    case Kind::NotAStream:
        return QStringLiteral("stream_not_playable");
    case Kind::Stalled:
        return QStringLiteral("stream_stalled");
    case Kind::Interrupted:
        return QStringLiteral("stream_interrupted");
    case Kind::Decoder:
        return QStringLiteral("stream_decoder");
    case Kind::NoAddress:
        return QStringLiteral("stream_no_address");
    case Kind::Refusal:
        return refusal;
    }
    return QStringLiteral("connection_error");
}

namespace {

// httpStatus stays 0 and refusal stays empty; only the Refusal path in startOpening fills refusal
// afterwards.
StreamFailure failureOf(StreamFailure::Kind kind, const QString& detail) {
    StreamFailure f;
    f.kind = kind;
    f.detail = detail;
    return f;
}

} // namespace

StreamFailure classifyPlayerFailure(const QString& text) {
    StreamFailure f;
    f.detail = text;
    // Matches either form of status, e.g. "HTTP/1.1 503 Service Unavailable" leaves group 1 empty
    // and group 2 "503", so httpStatus becomes 503; any status match wins over every word test
    // below.
    static const QRegularExpression status(QStringLiteral(R"(HTTP error (\d{3})|HTTP/\d(?:\.\d)? (\d{3}))"));
    const QRegularExpressionMatch m = status.match(text);
    if (m.hasMatch()) {
        f.kind = StreamFailure::Kind::Refused;
        f.httpStatus = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).toInt();
        return f;
    }
    const auto has = [&](const char* words) {
        return text.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // The order matters: a text naming both "network" and "decod" counts as Unreachable, because
    // connection words are tested first; text matching nothing is taken as NotAStream.
    if (has("Connection refused") || has("resolve") || has("unreachable") || has("timed out") ||
        has("No route") || has("Name or service") || has("Connection reset") || has("network") ||
        has("tls") || has("certificate") || has("could not be started"))
        f.kind = StreamFailure::Kind::Unreachable;
    else if (has("codec") || has("decod") || has("Unsupported"))
        f.kind = StreamFailure::Kind::Decoder;
    else if (has("unknown format") || has("recognize file format") || has("nothing to play") ||
             has("no video or audio") || has("unrecognized file format"))
        f.kind = StreamFailure::Kind::NotAStream;
    else if (has("loading failed") || has("Failed to open"))
        f.kind = StreamFailure::Kind::Unreachable;
    else
        f.kind = StreamFailure::Kind::NotAStream;
    return f;
}

// The reconnection timer's timeout is connected afresh in fail for each scheduled reconnection,
// not here.
StreamSession::StreamSession(AppContext* context, Config config, QObject* parent)
    : QObject(parent), m_context(context), m_config(std::move(config)), m_watchdog(context->clock()),
      m_reconnectTimer(context->clock()) {
    m_watchdog.setInterval(m_config.checkEveryMs);
    connect(&m_watchdog, &ClockTimer::timeout, this, &StreamSession::watch);
    m_reconnectTimer.setSingleShot(true);
}

// Disconnected before stopping, so nothing the player emits while stopping reaches a session being
// destroyed; deleted at once, unlike dropPlayer.
StreamSession::~StreamSession() {
    m_watchdog.stop();
    m_reconnectTimer.stop();
    if (Player* player = m_player) {
        player->disconnect(this);
        player->stop();
        delete player;
    }
}

// Only movies and series are on demand; every other type is treated as live, which decides resume
// positions and what an end means.
bool StreamSession::onDemand() const {
    const QString type = m_entry.type();
    return type == typeMovie() || type == typeSeries();
}

// m_playingSinceMs is stamped on the first move to Playing and survives Buffering, so steady time
// counts short buffering; any other state clears it.
void StreamSession::setState(State state) {
    if (m_state == state)
        return;
    m_state = state;
    if (state == State::Playing) {
        if (m_playingSinceMs < 0)
            m_playingSinceMs = m_context->clock().nowMs();
    } else if (state != State::Buffering) {
        m_playingSinceMs = -1;
    }
    emit stateChanged();
}

// Made once and parented to the session; four progress signals all funnel into onProgress, which
// reads the player's whole state each time.
void StreamSession::ensurePlayer() {
    if (m_player)
        return;
    Player* player = m_context->players().create(m_config.player, this);
    m_player = player;
    connect(player, &Player::errorOccurred, this, &StreamSession::onPlayerError);
    connect(player, &Player::endReached, this, &StreamSession::onPlayerEnd);
    connect(player, &Player::loaded, this, [this] {
        m_loaded = true;
        emit loaded();
    });
    connect(player, &Player::hasFrameChanged, this, &StreamSession::onProgress);
    connect(player, &Player::positionChanged, this, &StreamSession::onProgress);
    connect(player, &Player::bufferingChanged, this, &StreamSession::onProgress);
    connect(player, &Player::audioOnlyChanged, this, &StreamSession::onProgress);
    emit playerChanged();
}

StreamSession::Config StreamSession::previewConfig(const AppContext& context) {
    Config preview;
    preview.player = context.playerOptions();
    // For a 10-second player timeout the stall limit is 14000 ms and the start limit 28000 ms;
    // reconnectDelaysMs stays empty, so every failure is final.
    const int limitMs = (context.options().playerTimeoutSeconds + 4) * 1000;
    preview.stallLimitMs = limitMs;
    preview.startLimitMs = 2 * limitMs;
    return preview;
}

void StreamSession::open(const ChannelEntry& entry, double startSeconds) {
    m_entry = entry;
    m_hasEntry = true;
    // A new entry never inherits the failures of the one before.
    m_tries = 0;
    m_playedInLadder = false;
    m_lastGoodPosition = 0;
    m_reconnectTimer.stop();
    m_reconnecting = false;
    startOpening(startSeconds);
}

void StreamSession::retry() {
    if (!m_hasEntry)
        return;
    m_tries = 0;
    m_playedInLadder = false;
    m_reconnectTimer.stop();
    m_reconnecting = false;
    // A film resumes from its last good position; a live stream always starts from 0.
    startOpening(onDemand() ? m_lastGoodPosition : 0);
}

void StreamSession::startOpening(double startSeconds) {
    // A new number makes fail willing to report again and turns any pending reconnectDue for the
    // earlier number into a no-op.
    ++m_opening;
    m_failure = {};
    m_watchdog.stop();
    m_moved = false;
    m_loaded = false;
    m_lastPosition = -1;
    // Both clocks start now, so the start limit and the first stall are measured from this
    // opening.
    m_openedAtMs = m_lastProgressMs = m_context->clock().nowMs();
    const QString url = m_entry.url().trimmed();
    if (url.isEmpty()) {
        failBeforeOpening(
            failureOf(StreamFailure::Kind::NoAddress, QStringLiteral("the entry has no address")));
        return;
    }
    // Addresses from a remote list, an Xtream answer or a phone: web
    // addresses only (mpv's own protocols read files and devices); a list
    // the user opened from this machine may name local media files too.
    const std::optional<ProfileSource> source = ProfileSource::parse(m_context->session().profileUrl());
    // Without a parsable profile source the addresses are judged as remote ones.
    const AddressOrigin origin = source ? source->addressOrigin() : AddressOrigin::Remote;
    if (const std::optional<QString> problem = streamAddressProblem(url, origin)) {
        StreamFailure refused =
            failureOf(StreamFailure::Kind::Refusal, QStringLiteral("address refused: ") + *problem);
        refused.refusal = *problem;
        failBeforeOpening(refused);
        return;
    }
    ensurePlayer();
    setState(State::Opening);
    // Needed because setState emits nothing when a reconnection goes from Opening to Opening.
    emit stateChanged(); // reconnecting and attempt may have changed
    m_player->open(url, streamRequestHeaders(m_entry, kPlayerUserAgent), startSeconds);
    // "auto_play" stored false: every opening starts paused.
    if (!m_context->preferences().boolOr(QString::fromLatin1(keys::kAutoPlay), true))
        m_player->pause();
    else if (m_player->paused())
        m_player->play();
    m_watchdog.start();
}

// A failure found before anything is asked of a player: final, never retried.
void StreamSession::failBeforeOpening(const StreamFailure& failure) {
    // m_tries is left alone and no reconnection is scheduled; marking the opening as failed makes
    // any later fail for it a no-op.
    if (m_player)
        m_player->stop();
    m_reconnecting = false;
    m_failure = failure;
    m_failedOpening = m_opening;
    emit failureSeen(m_failure, false);
    setState(State::Failed);
    emit stateChanged();
    emit failed(m_failure);
    emit ended();
}

void StreamSession::onProgress() {
    Player* player = m_player;
    if (!player || m_state == State::Idle || m_state == State::Failed)
        return;
    // Leaving Ended needs the player both unpaused and more than endTolerance before the duration;
    // the watchdog stopped at the end is started again.
    if (m_state == State::Ended) {
        // Sought back from the end and playing again: watched as before.
        if (player->paused() || player->position() >= player->duration() - m_config.endTolerance)
            return;
        m_lastProgressMs = m_context->clock().nowMs();
        m_watchdog.start();
    }
    const double position = player->position();
    const qint64 now = m_context->clock().nowMs();
    // A position that creeps while the player waits for data is no progress
    // where buffering counts as standing still.
    const bool waiting = m_config.bufferingStalls && player->buffering();
    // The first reading of an opening only records the position (m_lastPosition is -1), so
    // movement needs two different positive readings: -1 then 0.4 is no movement, 0.4 then 0.9 is.
    if (position > 0 && m_lastPosition >= 0 && position != m_lastPosition) {
        m_moved = true;
        if (!waiting)
            m_lastProgressMs = now;
    }
    if (position != m_lastPosition)
        m_lastPosition = position;
    const bool shows = player->hasFrame() || (player->audioOnly() && m_moved);
    if (!shows) {
        // Without a picture an opening stays in Opening; only a stream already Playing drops to
        // Buffering.
        if (m_state == State::Playing && player->buffering())
            setState(State::Buffering);
        return;
    }
    if (onDemand() && position > 0)
        m_lastGoodPosition = position;
    m_playedInLadder = true;
    if (m_reconnecting) {
        m_reconnecting = false;
        emit stateChanged();
    }
    setState(player->buffering() ? State::Buffering : State::Playing);
    // Played long enough without a failure: the next failure starts the waits again.
    if (m_tries > 0 && m_playingSinceMs >= 0 && now - m_playingSinceMs >= m_config.steadyMs) {
        m_tries = 0;
        m_playedInLadder = false;
    }
}

// A stream that never starts, or stops moving while it should play, looks
// like a frozen picture: after a while it counts as failed. (A server that
// closes a film mid-way may keep the player reconnecting; an address may
// hold nothing the player can play without saying so.)
void StreamSession::watch() {
    Player* player = m_player;
    if (!player || m_state == State::Failed || m_state == State::Ended || m_state == State::Idle)
        return;
    const qint64 now = m_context->clock().nowMs();
    // Brings the state and m_lastPosition up to date before the limits are judged; the steady
    // reset below repeats onProgress's for looks where no signal arrived.
    onProgress();
    if (m_playingSinceMs >= 0 && m_tries > 0 && now - m_playingSinceMs >= m_config.steadyMs) {
        m_tries = 0;
        m_playedInLadder = false;
    }
    const double position = player->position();
    const bool standing = position == m_lastPosition || (m_config.bufferingStalls && player->buffering());
    // A paused player never stalls: each look while paused resets the stall clock.
    if (player->paused() || !standing) {
        m_lastProgressMs = now;
        return;
    }
    // Started: a picture, or sound that moves on (a stream without a
    // picture yet is still opening, however its clock runs).
    const bool started = player->hasFrame() || (m_moved && player->audioOnly());
    if (!started) {
        // With startLimitMs 48000 and the opening at 0 ms, a look at 49000 ms with nothing shown
        // fails as "no picture or sound after 49 seconds"; 0 disables this limit.
        if (m_config.startLimitMs > 0 && now - m_openedAtMs > m_config.startLimitMs) {
            fail(failureOf(
                StreamFailure::Kind::Stalled,
                QStringLiteral("no picture or sound after %1 seconds").arg((now - m_openedAtMs) / 1000)));
        }
    } else if (now - m_lastProgressMs > m_config.stallLimitMs) {
        fail(failureOf(StreamFailure::Kind::Stalled,
                       QStringLiteral("the stream stopped at %1 seconds").arg(qRound(position))));
    }
}

void StreamSession::onPlayerError(const QString& text) {
    // Errors arriving after the session gave up, stopped or reached a real end are ignored.
    if (m_state == State::Failed || m_state == State::Idle || m_state == State::Ended)
        return;
    fail(classifyPlayerFailure(text));
}

void StreamSession::onPlayerEnd() {
    Player* player = m_player;
    if (!player || m_state == State::Failed || m_state == State::Idle || m_state == State::Ended)
        return;
    // A live stream never ends by itself: its server went away. A film that
    // stops well before its duration lost its connection. Only a film's real
    // end is quiet: the picture stays on its last frame.
    const double position = player->position();
    const double duration = player->duration();
    // A live stream's end is always a failure and so may reconnect.
    if (!onDemand()) {
        fail(failureOf(StreamFailure::Kind::Interrupted, QStringLiteral("the stream ended")));
        return;
    }
    // With a duration of 5400 and endTolerance 30, ending at 5380 is a real end and at 5300 an
    // interruption; an unknown duration (0 or less) is always an interruption.
    if (duration <= 0 || position < duration - m_config.endTolerance) {
        fail(
            failureOf(StreamFailure::Kind::Interrupted, QStringLiteral("the stream ended at %1 of %2 seconds")
                                                            .arg(qRound(position))
                                                            .arg(qRound(duration))));
        return;
    }
    m_watchdog.stop();
    m_reconnecting = false;
    m_tries = 0;
    // Paused rather than stopped so the last picture stays shown; tries reset so a later
    // seek-and-fail starts a fresh ladder.
    player->pause();
    setState(State::Ended);
    emit ended();
}

void StreamSession::fail(StreamFailure failure) {
    // One failure per opening, however many ways the player reports it.
    if (m_state == State::Failed || m_state == State::Idle || m_failedOpening == m_opening)
        return;
    m_failedOpening = m_opening;
    m_watchdog.stop();
    emit failureSeen(failure, m_loaded);
    // Only a position that moved in this opening is kept, so an opening that failed at 0 does not
    // overwrite the resume point.
    if (onDemand() && m_player && m_player->position() > 0 && m_moved)
        m_lastGoodPosition = m_player->position();
    // With delays {2000, 5000, 10000}: the first failure waits 2000 ms and makes m_tries 1; after
    // the third, m_tries equals the size and the next failure is final.
    const bool mayReconnect =
        m_tries < m_config.reconnectDelaysMs.size() && (m_playedInLadder || m_config.reconnectOpenings);
    if (mayReconnect) {
        const int delay = m_config.reconnectDelaysMs.at(m_tries);
        ++m_tries;
        m_failure = failure;
        m_reconnecting = true;
        emit reconnectScheduled(m_tries, int(m_config.reconnectDelaysMs.size()), delay);
        if (m_config.releaseOnFailure)
            dropPlayer();
        else if (m_player)
            m_player->stop();
        const quint64 opening = m_opening;
        // Drops the previous reconnection lambda so a single reconnectDue is ever pending; it
        // carries the failing opening's number.
        disconnect(&m_reconnectTimer, nullptr, this, nullptr);
        connect(&m_reconnectTimer, &ClockTimer::timeout, this, [this, opening] { reconnectDue(opening); });
        m_reconnectTimer.start(delay);
        setState(State::Opening);
        emit stateChanged();
        return;
    }
    m_reconnecting = false;
    m_failure = failure;
    if (m_config.releaseOnFailure)
        dropPlayer();
    else if (m_player)
        m_player->stop();
    setState(State::Failed);
    emit stateChanged();
    emit failed(m_failure);
    emit ended();
}

// A stale number means open, retry, stop or another opening came in between.
void StreamSession::reconnectDue(quint64 opening) {
    if (opening != m_opening || !m_reconnecting)
        return;
    startOpening(onDemand() ? m_lastGoodPosition : 0);
}

// Takes a new opening number so any scheduled reconnection does nothing; the entry, player and
// m_tries are kept.
void StreamSession::stop() {
    ++m_opening;
    m_watchdog.stop();
    m_reconnectTimer.stop();
    m_reconnecting = false;
    if (m_player)
        m_player->stop();
    setState(State::Idle);
}

void StreamSession::dropPlayer() {
    Player* player = m_player;
    // Cleared before anything else so the player getter already reports none when playerChanged
    // fires.
    m_player = nullptr;
    if (!player)
        return;
    player->disconnect(this);
    player->stop();
    // Later rather than now: a view may still be bound to it in this turn.
    player->deleteLater();
    emit playerChanged();
}

void StreamSession::release() {
    stop();
    // After this retry does nothing until open gives a new entry.
    m_hasEntry = false;
    dropPlayer();
    emit stateChanged();
}

} // namespace korvala
