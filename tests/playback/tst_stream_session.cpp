// One stream's life with a stand-in player on a clock the test moves on:
// what each thing the player reports means, how failures are sorted, the
// reconnection ladder and its limits, stale waits of earlier openings, and
// what a failure or an end leaves running.
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/stream_session.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/fake_player.h"

#include <QSignalSpy>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;
using State = StreamSession::State;
using Kind = StreamFailure::Kind;

namespace {

ChannelEntry entry(const QString& type, const QString& url = QStringLiteral("http://lab/stream")) {
    return test::entry(QStringLiteral("Kanal"), type, QStringLiteral("Genel"), url);
}

// Hands the rig's clock to the fixture, so the session's limits and reconnection waits are
// measured on time that moves only when a test calls advance or a "wait" step.
AppOptions withClock(FixedClock* clock) {
    AppOptions o;
    o.clock = clock;
    return o;
}

// The limits the outcome rows rely on: a check every 1000 ms, 48 s for a stream to start and 24 s
// for a playing one to stand still. No reconnection waits are set here, and the rows expect a
// failure to be final.
StreamSession::Config plain() {
    StreamSession::Config c;
    c.checkEveryMs = 1000;
    c.startLimitMs = 48'000;
    c.stallLimitMs = 24'000;
    return c;
}

// Waits that grow 1, 2 and 4 s between reopenings; a failure after the third reopening gives up,
// so one stream is opened at most four times.
StreamSession::Config ladder() {
    StreamSession::Config c = plain();
    c.reconnectDelaysMs = {1000, 2000, 4000};
    return c;
}

// The clock is declared before fx, and members are built in that order, so the clock already
// exists when withClock passes its address to the fixture's constructor.
struct Rig {
    explicit Rig(StreamSession::Config config = plain()) : fx(withClock(&clock)) {
        session = new StreamSession(fx.context.get(), std::move(config), fx.context.get());
    }
    // Null when the session holds no player, as after release() or a releasing failure, since
    // qobject_cast on null gives null.
    test::FakePlayer* fake() const { return qobject_cast<test::FakePlayer*>(session->player()); }
    void advance(qint64 ms) { clock.advanceMs(ms); }
    // Plays for ms: a picture and a position that moves every second.
    void play(qint64 ms) {
        fake()->drawFrame();
        for (qint64 t = 0; t < ms; t += 1000) {
            fake()->reachPosition(fake()->position() + 1);
            advance(1000);
        }
    }
    // The player's side, step by step: "frame", "audio", "pos N", "dur N",
    // "buffer", "pause", "end", "error TEXT", "wait MS".
    void run(const QString& script) {
        // Empty steps are dropped, so "" runs nothing, as the "nothing yet" row needs. The verb is
        // the text before the first space and arg is all the text after it, so "error TEXT" keeps
        // a message with spaces whole.
        for (const QString& step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const QString arg = step.section(QLatin1Char(' '), 1);
            if (verb == "frame")
                fake()->drawFrame();
            else if (verb == "audio")
                fake()->playAudioOnly();
            else if (verb == "pos")
                fake()->reachPosition(arg.toDouble());
            else if (verb == "dur")
                fake()->knowDuration(arg.toDouble());
            else if (verb == "buffer")
                fake()->buffer(true);
            else if (verb == "pause")
                fake()->pause();
            else if (verb == "end")
                fake()->end();
            else if (verb == "error")
                fake()->failWith(arg);
            else if (verb == "wait")
                advance(arg.toLongLong());
            else
                QFAIL(qPrintable("unknown step " + step));
        }
    }

    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(20, 0))};
    test::AppFixture fx;
    StreamSession* session = nullptr;
};

} // namespace

class TestStreamSession : public QObject {
    Q_OBJECT

private slots:
    // Each row opens one entry of the given type, feeds the script of player events, and names the
    // state and loading flag it must end in. The kind column is only compared when the state is
    // Failed.
    void outcomes_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("script");
        QTest::addColumn<State>("state");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("loading");
        const Kind none = Kind::Unreachable; // not looked at unless Failed
        QTest::newRow("nothing yet") << "Live"
                                     << "" << State::Opening << none << true;
        QTest::newRow("a picture") << "Live"
                                   << "frame;pos 1" << State::Playing << none << false;
        QTest::newRow("sound only, moving") << "Live"
                                            << "audio;pos 1;pos 2" << State::Playing << none << false;
        QTest::newRow("sound only, standing") << "Live"
                                              << "audio;pos 0" << State::Opening << none << true;
        QTest::newRow("waits for data after playing")
            << "Live"
            << "frame;pos 1;buffer" << State::Buffering << none << true;
        QTest::newRow("refused by the server")
            << "Live"
            << "error loading failed: ffmpeg: http: HTTP error 404 Not Found" << State::Failed
            << Kind::Refused << false;
        QTest::newRow("no connection") << "Live"
                                       << "error loading failed: ffmpeg: tcp: Connection refused"
                                       << State::Failed << Kind::Unreachable << false;
        QTest::newRow("a web page") << "Live"
                                    << "error nothing to play at this address" << State::Failed
                                    << Kind::NotAStream << false;
        QTest::newRow("not a format")
            << "Live"
            << "error unrecognized file format: ffmpeg: Failed to recognize file format." << State::Failed
            << Kind::NotAStream << false;
        QTest::newRow("no decoder") << "Movie"
                                    << "error loading failed: vd: Could not open codec." << State::Failed
                                    << Kind::Decoder << false;
        QTest::newRow("a live stream ends")
            << "Live"
            << "frame;pos 12;end" << State::Failed << Kind::Interrupted << false;
        QTest::newRow("a film's real end") << "Movie"
                                           << "dur 3600;frame;pos 3598;end" << State::Ended << none << false;
        // Worked numbers for the film's end: 3600 − 3570 leaves 30 s, which still counts as the
        // real end. The next row's 3569 leaves 31 s and counts as an interruption.
        QTest::newRow("a film's end at the tolerance")
            << "Movie"
            << "dur 3600;frame;pos 3570;end" << State::Ended << none << false;
        QTest::newRow("a film cut mid-way")
            << "Movie"
            << "dur 3600;frame;pos 3569;end" << State::Failed << Kind::Interrupted << false;
        QTest::newRow("a film without duration ends")
            << "Movie"
            << "frame;pos 20;end" << State::Failed << Kind::Interrupted << false;
        // Checks run each 1000 ms, so 48000 ms without a start is still within the limit. The next
        // row goes one check further, to 49000 ms, and fails as Stalled.
        QTest::newRow("never starts") << "Live"
                                      << "wait 48000" << State::Opening << none << true;
        QTest::newRow("never starts, past the limit")
            << "Live"
            << "wait 49000" << State::Failed << Kind::Stalled << false;
        // Position 5, then 25 s with no movement: past the 24 s stall limit for a stream that had
        // begun playing.
        QTest::newRow("stops moving") << "Live"
                                      << "frame;pos 5;wait 25000" << State::Failed << Kind::Stalled << false;
        // A paused film does not count as stalled: 120 s is five times the stall limit, yet the
        // state stays Playing.
        QTest::newRow("paused stands still for ever")
            << "Movie"
            << "frame;pos 5;pause;wait 120000" << State::Playing << none << false;
        // Once Ended, a later error report leaves the end as it is.
        QTest::newRow("an error after the end changes nothing")
            << "Movie"
            << "dur 100;frame;pos 99;end;error loading failed" << State::Ended << none << false;
    }
    // Checking fake() first matters because run() dereferences the player on every step and would
    // crash if open() had made none.
    void outcomes() {
        QFETCH(QString, type);
        QFETCH(QString, script);
        Rig rig;
        rig.session->open(entry(type));
        QVERIFY(rig.fake());
        rig.run(script);
        QTEST(rig.session->state(), "state");
        QTEST(rig.session->loading(), "loading");
        if (rig.session->state() == State::Failed) {
            QTEST(rig.session->failure().kind, "kind");
            // A failure stops the stream: nothing is fetched or keeps the display awake.
            QVERIFY(rig.fake()->stopped);
            QVERIFY(!rig.fake()->hasFrame());
        }
        // An end pauses the player rather than stopping it, unlike a failure.
        if (rig.session->state() == State::Ended)
            QVERIFY(rig.fake()->paused()); // the last picture stays, the display may sleep
    }

    // The status column is non-zero only when the text names an HTTP status, either as "HTTP error
    // 404" or in a "HTTP/1.1 403" status line. A bare "loading failed" counts as Unreachable, and
    // text matching no known words counts as NotAStream.
    void classification_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("status");
        QTest::newRow("404") << "loading failed: ffmpeg: http: HTTP error 404 Not Found" << Kind::Refused
                             << 404;
        QTest::newRow("403 in a status line") << "ffmpeg: HTTP/1.1 403 Forbidden" << Kind::Refused << 403;
        QTest::newRow("refused") << "loading failed: tcp: Connection refused" << Kind::Unreachable << 0;
        QTest::newRow("no such host")
            << "Failed to resolve hostname nowhere.invalid" << Kind::Unreachable << 0;
        QTest::newRow("time-out") << "loading failed: Connection timed out" << Kind::Unreachable << 0;
        QTest::newRow("certificate") << "tls: certificate verify failed" << Kind::Unreachable << 0;
        QTest::newRow("web page") << "nothing to play: ffmpeg/demuxer: hls: no playlist" << Kind::NotAStream
                                  << 0;
        QTest::newRow("codec") << "vd: Could not open codec" << Kind::Decoder << 0;
        QTest::newRow("only 'loading failed'") << "loading failed" << Kind::Unreachable << 0;
        QTest::newRow("unknown words") << "something else" << Kind::NotAStream << 0;
    }
    // Classifies text directly, with no session or player, and requires the detail to keep the
    // input text unchanged.
    void classification() {
        QFETCH(QString, text);
        const StreamFailure f = classifyPlayerFailure(text);
        QTEST(f.kind, "kind");
        QTEST(f.httpStatus, "status");
        QCOMPARE(f.detail, text);
    }

    // An address of spaces only counts as none: the session fails with NoAddress, emits failed
    // exactly once, and the factory's made list stays empty.
    void noAddressMakesNoPlayer() {
        Rig rig;
        QSignalSpy failed(rig.session, &StreamSession::failed);
        rig.session->open(entry("Live", "  "));
        QCOMPARE(rig.session->state(), State::Failed);
        QCOMPARE(rig.session->failure().kind, Kind::NoAddress);
        QCOMPARE(failed.size(), 1);
        QVERIFY(rig.fx.players->made.isEmpty());
    }

    // mpv's own protocols and network shares are never handed to it.
    void refusedAddresses_data() {
        QTest::addColumn<QString>("url");
        QTest::newRow("edl") << "edl://%5%/etc/passwd";
        QTest::newRow("lavfi") << "av://lavfi:sine";
        QTest::newRow("fd") << "fd://3";
        QTest::newRow("memory") << "memory://hello";
        QTest::newRow("share") << "\\\\host\\share\\film.mkv";
        QTest::newRow("host-named file") << "file://host/share/film.mkv";
    }
    // Besides failing as Refusal before any player is made, the failure needs a text key that the
    // context's t() turns into non-empty text, so the screen has a message to show.
    void refusedAddresses() {
        QFETCH(QString, url);
        Rig rig;
        rig.session->open(entry("Movie", url));
        QCOMPARE(rig.session->state(), State::Failed);
        QCOMPARE(rig.session->failure().kind, Kind::Refusal);
        QVERIFY(!rig.fx.context->t(rig.session->failure().textKey()).isEmpty());
        QVERIFY(rig.fx.players->made.isEmpty());
    }

    // A live stream that played fails: reopened after 1, 2 and 4 s, then given up for good.
    void theLadderGivesUp() {
        Rig rig(ladder());
        rig.session->open(entry("Live"));
        test::FakePlayer* p = rig.fake();
        rig.play(5000);
        const QList<int> waits{1000, 2000, 4000};
        // Each round checks the session right after the failure: it is reconnecting at attempt i +
        // 1, holds the last picture, and has stopped the player. One millisecond before the wait
        // ends nothing opens; the last millisecond opens once. For example, in the second round
        // 1999 ms opens nothing and the 2000th ms opens.
        for (int i = 0; i < waits.size(); ++i) {
            p->failWith("loading failed: tcp: Connection reset by peer");
            QVERIFY(rig.session->reconnecting());
            QCOMPARE(rig.session->attempt(), i + 1);
            QVERIFY(rig.session->holdPicture());
            QVERIFY(p->stopped);
            const int opens = p->opens;
            rig.advance(waits[i] - 1);
            QCOMPARE(p->opens, opens);
            rig.advance(1);
            QCOMPARE(p->opens, opens + 1);
            QCOMPARE(p, rig.fake()); // the same player, the same address
            QCOMPARE(p->url, "http://lab/stream");
        }
        // A fourth failure after the third reopening finds no wait left and ends as Failed. Even
        // 120 s later opens is 4 (the first open plus three reopens) on the one player made.
        p->failWith("loading failed");
        QCOMPARE(rig.session->state(), State::Failed);
        QVERIFY(!rig.session->reconnecting());
        rig.advance(120'000);
        QCOMPARE(p->opens, 4); // no runaway requests
        QCOMPARE(rig.fx.players->made.size(), 1);
    }

    // A stream that dies every 3 s runs out of tries; one that plays
    // steadily between failures starts the waits again from the first.
    void steadyPlayResetsTheLadder_data() {
        QTest::addColumn<int>("playsMs");
        QTest::addColumn<bool>("givesUp");
        QTest::newRow("dies every 3 s") << 3000 << true;
        QTest::newRow("plays 31 s between failures") << 31000 << false;
    }
    // Each round plays, then fails. With 3000 ms of play, attempts go 1, 2, 3 and the fourth
    // failure gives up. With 31000 ms, every failure comes back as attempt 1, so all six rounds
    // reconnect. advance(4000) covers the longest wait, so the reopening happens before the next
    // round.
    void steadyPlayResetsTheLadder() {
        QFETCH(int, playsMs);
        Rig rig(ladder());
        rig.session->open(entry("Live"));
        int reconnections = 0;
        for (int round = 0; round < 6 && rig.session->state() != State::Failed; ++round) {
            rig.play(playsMs);
            rig.fake()->failWith("loading failed: tcp: Connection reset by peer");
            if (rig.session->reconnecting()) {
                ++reconnections;
                QCOMPARE(rig.session->attempt(), playsMs > 30000 ? 1 : reconnections);
                rig.advance(4000);
            }
        }
        QTEST(rig.session->state() == State::Failed, "givesUp");
    }

    // The opening itself fails (never played): no reconnection in the full
    // screen's ladder, but in one that reconnects openings too.
    void openingFailures() {
        // A failure before anything played ends at once as Failed, and keeps the 503 read from the
        // text as httpStatus.
        Rig once(ladder());
        once.session->open(entry("Live"));
        once.fake()->failWith("loading failed: HTTP error 503");
        QCOMPARE(once.session->state(), State::Failed);
        QCOMPARE(once.session->failure().httpStatus, 503);

        StreamSession::Config c = ladder();
        c.reconnectOpenings = true;
        c.releaseOnFailure = true;
        // With reconnectOpenings the failed opening is retried, and with releaseOnFailure the
        // player is dropped at once. QTRY_VERIFY runs the event loop until the first player object
        // is gone. After the 1 s wait the factory makes a second player instead of reopening the
        // first.
        Rig slot(c);
        slot.session->open(entry("Live"));
        QPointer<test::FakePlayer> first = slot.fake();
        first->failWith("loading failed");
        QVERIFY(slot.session->reconnecting());
        QVERIFY(!slot.session->player()); // released at once
        QTRY_VERIFY(!first);
        slot.advance(1000);
        QCOMPARE(slot.fx.players->made.size(), 2);
    }

    // A film that fails mid-way reopens where it was; retry() does the same.
    void aFilmReopensWhereItWas() {
        // Opened at 600 s, the film reopens 1 s after its failure at the last position reached
        // (1235), not at 600 or 1234. stop() followed by retry() starts from that same position.
        Rig rig(ladder());
        rig.session->open(entry("Movie"), 600);
        QCOMPARE(rig.fake()->startedAt, 600.0);
        rig.run("dur 3600;frame;pos 1234;pos 1235");
        rig.fake()->failWith("loading failed: tcp: Connection reset by peer");
        rig.advance(1000);
        QCOMPARE(rig.fake()->opens, 2);
        QCOMPARE(rig.fake()->startedAt, 1235.0);
        rig.session->stop();
        rig.session->retry();
        QCOMPARE(rig.fake()->startedAt, 1235.0);

        // A live stream always opens at its live edge.
        Rig live(ladder());
        live.session->open(entry("Live"));
        live.run("frame;pos 50;pos 51;error loading failed: tcp: Connection reset by peer;wait 1000");
        QCOMPARE(live.fake()->startedAt, 0.0);
    }

    // A reconnection that falls due after another opening began does nothing,
    // and a failure counts once however many ways it is reported.
    void staleWaitsAndDoubleReports() {
        // The failure is reported twice, as an error and then as an end, yet attempt stays 1.
        // Opening "b" cancels the reconnection, and its own open makes opens 2. Advancing 10 s
        // passes the 1 s wait left from "a", but opens stays 2, the url stays "b" and the state
        // stays Opening.
        Rig rig(ladder());
        rig.session->open(entry("Live", "http://lab/a"));
        rig.play(2000);
        rig.fake()->failWith("loading failed");
        rig.fake()->end();
        QCOMPARE(rig.session->attempt(), 1);
        rig.session->open(entry("Live", "http://lab/b"));
        QVERIFY(!rig.session->reconnecting());
        QCOMPARE(rig.fake()->opens, 2);
        rig.advance(10'000);
        QCOMPARE(rig.fake()->opens, 2);
        QCOMPARE(rig.fake()->url, "http://lab/b");
        QCOMPARE(rig.session->state(), State::Opening);
    }

    // With the auto-play preference off, a film opens paused. release() returns the session to
    // Idle and drops its player, and QTRY_VERIFY waits until that player object is deleted.
    void autoPlayAndRelease() {
        Rig rig;
        rig.fx.prefs().setBool(keys::kAutoPlay, false);
        rig.session->open(entry("Movie"));
        QVERIFY(rig.fake()->paused());
        QPointer<test::FakePlayer> p = rig.fake();
        rig.session->release();
        QCOMPARE(rig.session->state(), State::Idle);
        QVERIFY(!rig.session->player());
        QTRY_VERIFY(!p);
    }
};

QTEST_MAIN(TestStreamSession)
#include "tst_stream_session.moc"
