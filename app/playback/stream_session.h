#pragma once

#include "catalogue/channel_entry.h"
#include "platform/clock.h"
#include "ui/player.h"

#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQmlEngine>

namespace korvala {

class AppContext;

// Why a stream could not be shown, as far as the program can tell.
struct StreamFailure {
    Q_GADGET
public:
    enum class Kind {
        Unreachable, // no connection to the server
        Refused,     // the server answered with an HTTP error
        NotAStream,  // something came, but nothing playable
        Stalled,     // it never started, or stopped moving
        Interrupted, // it ended before its end (a live stream's end, a film cut off)
        Decoder,     // the picture or sound cannot be decoded
        NoAddress,   // the entry names no address
        Refusal,     // an address the program does not open (see refusal)
    };
    Q_ENUM(Kind)

    Kind kind = Kind::Unreachable;
    int httpStatus = 0; // Refused: the server's status
    QString detail;     // the player's own words, for the log only
    QString refusal;    // Refusal: the text key of the reason

    // The text key of the message a user reads.
    QString textKey() const;
    bool operator==(const StreamFailure&) const = default;
};

// Sorts the player's failure text (its last error lines) into a kind.
StreamFailure classifyPlayerFailure(const QString& text);

// One stream's life on one player: the opening with the entry's request
// headers, "auto_play", the watch over a stream that never starts or stops
// moving, telling a real end from a failure, reconnecting with waits that
// grow, and the release. The full-screen player, each multi-view slot and the
// browser's preview keep one each; they decide what to show, the session
// decides what happened. Every wait runs on the context's clock.
//
// The player is made on the first opening and kept for the next ones (a
// zap opens the next address in the same player); events of an earlier
// opening never reach the session (the player drops them, and timers check
// the opening's number).
class StreamSession : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by a screen")
    Q_PROPERTY(korvala::Player* player READ player NOTIFY playerChanged)
    Q_PROPERTY(korvala::StreamSession::State state READ state NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool reconnecting READ reconnecting NOTIFY stateChanged)
    Q_PROPERTY(int attempt READ attempt NOTIFY stateChanged)
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY stateChanged)
    // The view keeps the last picture while the stream reconnects.
    Q_PROPERTY(bool holdPicture READ holdPicture NOTIFY stateChanged)
public:
    enum class State {
        Idle,      // nothing opened, or released
        Opening,   // asked for, nothing shown yet
        Playing,   // a picture, or sound that moves on
        Buffering, // it played and waits for data
        Ended,     // an on-demand stream reached its end: the last picture stays
        Failed,    // given up: see failure()
    };
    Q_ENUM(State)

    struct Config {
        // How the player is made (the context's options, possibly with a
        // shorter network time limit).
        PlayerOptions player;
        // Seconds a stream may stop before its duration and still count as ended.
        double endTolerance = 30;
        // How often the watch looks, how long a stream may take to start
        // (0: as long as it likes) and how long one that played may stand
        // still while not paused.
        int checkEveryMs = 1000;
        int startLimitMs = 48'000;
        int stallLimitMs = 24'000;
        // Buffering while standing still counts as standing still.
        bool bufferingStalls = false;
        // The waits before each reconnection; empty: a failure is final.
        QList<int> reconnectDelaysMs;
        // Reconnect also when the opening itself failed (never played).
        bool reconnectOpenings = false;
        // After playing this long without a failure the waits start again
        // from the first. (A stream that dies every few seconds must run
        // out of tries, so merely opening again does not count.)
        int steadyMs = 30'000;
        // A failure releases the player (else it is stopped and kept).
        bool releaseOnFailure = false;
    };
    // What a small preview uses (the browser's, the guide grid's): the
    // context's player, time limits four seconds past the player's own and
    // twice that to start, no reconnection.
    static Config previewConfig(const AppContext& context);

    StreamSession(AppContext* context, Config config, QObject* parent = nullptr);
    ~StreamSession() override;

    Player* player() const { return m_player; }
    State state() const { return m_state; }
    bool loading() const {
        return m_state == State::Opening || (m_state == State::Buffering && !m_reconnecting);
    }
    bool reconnecting() const { return m_reconnecting; }
    // The reconnection under way or due (1 for the first), 0 when none.
    int attempt() const { return m_reconnecting ? m_tries : 0; }
    int maxAttempts() const { return int(m_config.reconnectDelaysMs.size()); }
    bool audioOnly() const { return m_player && m_player->audioOnly() && m_state != State::Failed; }
    bool holdPicture() const { return m_reconnecting; }
    const StreamFailure& failure() const { return m_failure; }
    bool hasEntry() const { return m_hasEntry; }
    const ChannelEntry& entry() const { return m_entry; }
    bool onDemand() const;
    // The opening in force; each open (and a reconnection) takes a new one.
    quint64 opening() const { return m_opening; }
    // The player loaded the stream of this opening.
    bool openingLoaded() const { return m_loaded; }
    // Where an on-demand stream last was while it played (for a reopening).
    double lastPosition() const { return m_lastGoodPosition; }

    // Opens the entry from startSeconds on, replacing whatever played.
    void open(const ChannelEntry& entry, double startSeconds = 0);
    // Opens the same entry again from where it was (a film) or live.
    void retry();
    // Stops the stream, keeps the player (nothing is fetched any more).
    void stop();
    // Stops and lets the player go.
    void release();

signals:
    void playerChanged();
    void stateChanged();
    // The player has opened the stream of this opening.
    void loaded();
    // Became Ended, or Failed for good.
    void ended();
    void failed(const korvala::StreamFailure& failure);
    // Each failure as it happens, for the owner's log: whether this opening
    // had been loaded, and whether a reconnection follows (its number, of how
    // many, after how long).
    void failureSeen(const korvala::StreamFailure& failure, bool loaded);
    void reconnectScheduled(int attempt, int of, int delayMs);

private:
    void ensurePlayer();
    void startOpening(double startSeconds);
    void failBeforeOpening(const StreamFailure& failure);
    void setState(State state);
    void watch();
    void onPlayerError(const QString& text);
    void onPlayerEnd();
    void onProgress();
    void fail(StreamFailure failure);
    void reconnectDue(quint64 opening);
    void dropPlayer();

    AppContext* m_context;
    Config m_config;
    QPointer<Player> m_player;
    ChannelEntry m_entry;
    bool m_hasEntry = false;
    State m_state = State::Idle;
    StreamFailure m_failure;
    quint64 m_opening = 0;
    quint64 m_failedOpening = 0;

    // The watch.
    ClockTimer m_watchdog;
    qint64 m_openedAtMs = 0;
    qint64 m_lastProgressMs = 0;
    double m_lastPosition = -1;
    double m_lastGoodPosition = 0;
    bool m_moved = false;  // the position moved on in this opening
    bool m_loaded = false; // the player loaded this opening's stream

    // Reconnection.
    ClockTimer m_reconnectTimer;
    bool m_reconnecting = false;
    bool m_playedInLadder = false; // the entry played since the ladder began
    int m_tries = 0;
    qint64 m_playingSinceMs = -1;
};

} // namespace korvala
