// Real libmpv in the real window on the lab, keys in: every kind of stream
// ends in a first frame or in the error view within a bound; "try again"
// asks the server again; a film resumes and its position is saved; the
// browser's preview survives a trip to the full screen; a storm of preview
// changes leaves one player; closing and quitting mid-opening never crash.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "platform/keep_awake.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/mpv_player.h"
#include "playback/watch_history.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QQuickItem>
#include <QSet>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Every entry built here is filed under the category "Lab"; only the name, the type ("Live" or
// "Movie") and the address change from test to test.
ChannelEntry entry(const QString& name, const QString& type, const QString& url) {
    return test::entry(name, type, "Lab", url);
}

// The player gives up on a silent stream after 4 s, which keeps the "never answers" row short. The
// tv flag switches the window to television mode, where moving the focus starts a preview;
// previewStorm depends on that.
AppOptions quickTimeout(bool tv = false) {
    AppOptions o;
    o.playerTimeoutSeconds = 4;
    o.tvMode = tv;
    return o;
}

// Distinct colours in the middle of the window: a picture has many, black or
// a flat fill has one or two.
int coloursInMiddle(const QImage& image) {
    // Samples every 7th pixel, in both directions, of the central rectangle that is half the
    // window's width and half its height. On a 1280 × 720 window that rectangle starts at (320,
    // 180) and is 640 × 360, which gives 92 × 52 = 4784 samples.
    QSet<QRgb> colours;
    const QRect middle(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2);
    for (int y = middle.top(); y < middle.bottom(); y += 7)
        for (int x = middle.left(); x < middle.right(); x += 7)
            colours.insert(image.pixel(x, y));
    // Returns the number of distinct colours in the sample. streams accepts a frame only when this
    // is above 12.
    return int(colours.size());
}

// Parses a Linux /proc/self/status line such as "VmRSS:   12345 kB" and returns 12345, the first
// space-separated token after the field name. Returns -1 when the file cannot be opened or no line
// starts with the field.
qint64 statusValue(const char* field) {
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

// All tests share one lab server, started once in initTestCase. Each test builds its own window
// and tears it down at its end.
class TestPlayerView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    // The first four rows must reach a first frame. The rest must end in the error view: an HTTP
    // error, an address nobody listens on, a server that never answers, an HTML page, and an
    // address without a scheme.
    void streams_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("plays");
        QTest::newRow("HLS live window") << m_lab.http("/hls/live/1001.m3u8").toString() << "Live" << true;
        QTest::newRow("MPEG-TS") << m_lab.http("/media/live.ts").toString() << "Live" << true;
        QTest::newRow("MP4 film") << m_lab.http("/media/film.mp4").toString() << "Movie" << true;
        QTest::newRow("MKV film") << m_lab.http("/media/film.mkv").toString() << "Movie" << true;
        QTest::newRow("404") << m_lab.http("/status/404").toString() << "Movie" << false;
        QTest::newRow("refused") << test::LabServer::refusingAddress("/x.ts").toString() << "Live" << false;
        QTest::newRow("never answers") << m_lab.http("/hang").toString() << "Live" << false;
        QTest::newRow("an HTML page") << m_lab.http("/m3u/html.m3u").toString() << "Live" << false;
        QTest::newRow("no scheme") << "lab/film.mp4"
                                   << "Movie" << false;
    }
    void streams() {
        QFETCH(QString, address);
        QFETCH(QString, type);
        QFETCH(bool, plays);
        // A fresh window per row means the mpv and keep-awake counters checked at the end start
        // from this row alone.
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        // A play list of one entry, opened at index 0, with no categories.
        w.context->routes().openPlayer({entry("Lab", type, address)}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QVERIFY(screen);
        if (!plays) {
            // The error view within 50 s (the time limit for a silent server is 4 s; the
            // cut film plays its first half, 20 s, first).
            QTRY_VERIFY_WITH_TIMEOUT(screen->hasError(), 50000);
            // Checking hasError alone is not enough; the row also needs the error item in the
            // scene, visibly shown.
            QTRY_VERIFY(w.item("playerError") && w.item("playerError")->isVisible());
            // After an error the focus goes to the retry button, so a remote's Enter alone can ask
            // again.
            QTRY_COMPARE(w.focusedName(), "tryAgainButton");
            if (QTest::currentDataTag() == QByteArray("404"))
                w.screenshot("player_error.png");
            return;
        }
        // Waits for either outcome. A stream that fails then stops here and reports its error
        // text, instead of running out the whole 15 s waiting for a frame.
        QTRY_VERIFY_WITH_TIMEOUT(screen->hasError() || (screen->player() && screen->player()->hasFrame()),
                                 15000);
        QVERIFY2(!screen->hasError(), qPrintable(screen->errorText()));
        // Gives the first decoded frames time to reach the window before it is grabbed.
        QTest::qWait(800);
        QImage shot = w.view.grabWindow();
        QVERIFY2(coloursInMiddle(shot) > 12, "the picture is one flat colour");
        if (QTest::currentDataTag() == QByteArray("MP4 film")) {
            w.screenshot("player_film.png");
            // The display stays awake while it plays, not while paused.
            QCOMPARE(KeepAwake::holds(), 1);
            screen->player()->pause();
            QTRY_COMPARE(KeepAwake::holds(), 0);
            screen->player()->play();
            QTRY_COMPARE(KeepAwake::holds(), 1);
        }
        if (QTest::currentDataTag() == QByteArray("MKV film")) {
            // The MKV film carries two subtitle tracks. The first is chosen, and the 2.5 s wait
            // gives it time to draw before the screenshot.
            QTRY_COMPARE(screen->player()->subtitleTracks().size(), 2);
            screen->player()->setSubtitleTrack(screen->player()->subtitleTracks().first().id);
            QTest::qWait(2500);
            w.screenshot("player_subtitles.png");
        }
        // Leaving the player must destroy its mpv instance and release the keep-awake hold; both
        // counters return to zero.
        w.leavePlayer();
        QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
        QTRY_COMPARE(MpvPlayer::liveInstances(), 0);
        QTRY_COMPARE(KeepAwake::holds(), 0);
    }

    // The server answers 410 to this address. Counting its requests before and after Enter proves
    // that "try again" reaches the server rather than only redrawing the view.
    void tryAgainAsksAgain() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        m_lab.requests("/status/410", true);
        w.context->routes().openPlayer({entry("Gone", "Movie", m_lab.http("/status/410").toString())}, 0, 0,
                                       {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->hasError(), 15000);
        // Requests seen up to the first error; at least one, since the player had to ask.
        const int before = int(m_lab.requests("/status/410").size());
        QVERIFY(before >= 1);
        QTRY_COMPARE(w.focusedName(), "tryAgainButton");
        w.key(Qt::Key_Return);
        // The retry shows up either as the error view clearing or as a new request on the server.
        // Either one proves Enter started a new attempt.
        QTRY_VERIFY(!screen->hasError() || m_lab.requests("/status/410").size() > before);
        // The second attempt fails too, and by then the server's count must have grown.
        QTRY_VERIFY_WITH_TIMEOUT(screen->hasError(), 15000);
        QVERIFY(m_lab.requests("/status/410").size() > before);
    }

    void filmResumesAndSaves() {
        const QString url = m_lab.http("/media/film.mp4").toString();
        // The hook runs before the app reads its preferences, so the film starts with a stored
        // position of 33 s under its address's key.
        test::AppWindow w({}, {}, quickTimeout(),
                          [&url](Preferences& prefs) { prefs.setInt(positionKey(urlHash(url)), 33); });
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer({entry("Lab Film", "Movie", url)}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        // Resuming means landing near 33 s: at least 31 and, in the check below, no more than 36.
        QTRY_VERIFY_WITH_TIMEOUT(screen->player()->position() >= 31, 8000);
        QVERIFY(screen->player()->position() <= 36);
        // Covers one periodic save. Stored is then at least 34, past the seeded 33, so the value
        // was written by this playback.
        QTest::qWait(5200); // one save
        {
            // Flushing and then reading through a second Preferences on the same folder checks
            // what reached the disk, not the in-memory copy.
            w.context->preferences().flush();
            Preferences stored(w.dir.path());
            QVERIFY(stored.intOr(positionKey(urlHash(url)), 0) >= 34);
        }
        const double position = screen->player()->position();
        w.leavePlayer();
        QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
        w.context->preferences().flush();
        Preferences stored(w.dir.path());
        // Leaving saves the whole seconds of the position read just before. For example, 41.8 s is
        // stored as 41.
        QCOMPARE(stored.intOr(positionKey(urlHash(url)), 0), qint64(position));
        // The film just watched heads the watch history.
        QCOMPARE(readWatchHistory(stored).first().value("name").toString(), "Lab Film");
    }

    // The browser on the lab: a film's preview, the full screen, back to a
    // playing preview.
    // Seeks one after another without waiting, as rewinding and repeated
    // arrow presses send them: each resolves with mpv's own answer, and a
    // seek still waiting when its player goes resolves too.
    void seeksInQuickSuccession() {
        // Seeks go to 20 s, then 19 s, down to 9 s, without waiting between them. Each answer is
        // collected into the list, and an empty answer counts as a seek that went through.
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer({entry("Lab Film", "Movie", m_lab.http("/media/film.mp4").toString())},
                                       0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        Player* player = screen->player();
        QStringList answers;
        auto seek = [](Player* p, double s, QStringList* out) -> QCoro::Task<> {
            out->append(co_await p->seek(s));
        };
        for (int i = 0; i < 12; ++i) {
            auto task = seek(player, 20 - i, &answers);
            Q_UNUSED(task)
        }
        QTRY_COMPARE(answers.size(), 12);
        QCOMPARE(answers, QStringList(12, QString()));
        // The last seek in the burst, to 9 s, is the one that wins.
        QTRY_VERIFY(qAbs(player->position() - 9) < 1);
        // Seeks left waiting when the player closes end with an answer.
        for (int i = 0; i < 6; ++i) {
            auto task = seek(player, 5, &answers);
            Q_UNUSED(task)
        }
        // The six seeks to 5 s are still pending when the player goes. Reaching 18 answers shows
        // those pending seeks resolve rather than hang.
        w.leavePlayer();
        QTRY_COMPARE(answers.size(), 18);
    }

    void previewAroundFullScreen() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        // A profile pointing at the lab's small list, which is also the one opened at start.
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
        w.item("movieTile")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        auto* browser = w.currentAs<MainContentScreen>();
        QTRY_VERIFY(!browser->busy());
        QTRY_VERIFY(w.item("poster0"));
        w.item("poster0")->forceActiveFocus();
        // Space on the focused poster starts its preview, in the browser's own player.
        w.key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame(), 15000);
        w.screenshot("browser_preview.png");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        // Going full screen pauses the preview without destroying it, so two mpv instances live at
        // once while the full-screen player opens.
        QVERIFY(browser->previewPlayer()->paused() ||
                QTest::qWaitFor([&] { return browser->previewPlayer()->paused(); }));
        QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<FullscreenPlayerScreen>()->player() &&
                                     w.currentAs<FullscreenPlayerScreen>()->player()->hasFrame(),
                                 15000);
        QCOMPARE(MpvPlayer::liveInstances(), 2);
        w.leavePlayer();
        // Leaving returns to the same browser object, whose preview plays again. Only one instance
        // remains.
        QTRY_COMPARE(w.currentAs<MainContentScreen>(), browser);
        QTRY_VERIFY(!browser->previewPlayer()->paused());
        QTRY_COMPARE(MpvPlayer::liveInstances(), 1);
    }

    // On the television the focus previews: 100 quick moves leave one mpv,
    // the threads where they were and only the last channel playing.
    void previewStorm() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout(true));
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
        w.item("liveTile")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        auto* browser = w.currentAs<MainContentScreen>();
        QTRY_VERIFY(!browser->busy());
        // The focus starts on a category; Right moves it into the channel list, and in television
        // mode that starts a preview.
        QTRY_VERIFY(w.focusedName().startsWith("category"));
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("channel"));
        QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame(), 15000);
        // Lets the first preview settle before the thread and memory baselines are taken.
        QTest::qWait(1000);
        const qint64 threadsBefore = statusValue("Threads:");
        const qint64 memoryBefore = statusValue("VmRSS:");
        // Fifty Down/Up pairs, 10 ms apart, plus the Down after the loop make the 101 changes in
        // the log line below.
        for (int i = 0; i < 50; ++i) {
            w.key(Qt::Key_Down);
            QTest::qWait(10);
            w.key(Qt::Key_Up);
            QTest::qWait(10);
        }
        w.key(Qt::Key_Down);
        // The focused item's name is "channel" followed by its index; for example, "channel1"
        // gives 1.
        const int last = w.focusedName().mid(int(qstrlen("channel"))).toInt();
        QTRY_COMPARE_WITH_TIMEOUT(MpvPlayer::liveInstances(), 1, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame(), 15000);
        // The selection must match the last focus move, not any of the earlier ones.
        QCOMPARE(browser->selectedName(), browser->titleList().at(last));
        QTest::qWait(2000);
        const qint64 threadsAfter = statusValue("Threads:");
        const qint64 memoryAfter = statusValue("VmRSS:");
        qInfo("after 101 preview changes: mpv instances %d, threads %lld -> %lld, resident %lld -> %lld kB",
              MpvPlayer::liveInstances(), threadsBefore, threadsAfter, memoryBefore, memoryAfter);
        // Only threads are asserted, allowing 2 extra; the memory figures are only logged.
        QVERIFY2(threadsAfter <= threadsBefore + 2, "threads left behind");
    }

    // Closing the player while it opens, and quitting while two players play.
    void closingAndQuittingMidway() {
        const QString film = m_lab.http("/media/film.mp4").toString();
        {
            test::AppWindow w({}, {}, quickTimeout());
            QVERIFY(QTest::qWaitForWindowExposed(&w.view));
            // Escape lands 0, 60, 120, 180 and 240 ms after opening, so each round closes the
            // player at a different point in its start-up.
            for (int i = 0; i < 5; ++i) {
                w.context->routes().openPlayer({entry("Film", "Movie", film)}, 0, 0, {});
                QTest::qWait(i * 60);
                w.key(Qt::Key_Escape);
                QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
            }
            // The live player opens on top of the film, so two players are playing when the block
            // ends.
            w.context->routes().openPlayer({entry("Film", "Movie", film)}, 0, 0, {});
            w.context->routes().openPlayer(
                {entry("HLS", "Live", m_lab.http("/hls/live/1002.m3u8").toString())}, 0, 0, {});
            QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<FullscreenPlayerScreen>()->player() &&
                                         w.currentAs<FullscreenPlayerScreen>()->player()->hasFrame(),
                                     15000);
        } // the window and both players go here
        // Destroying the window with both players running must leave no mpv instance within 10 s.
        QTRY_COMPARE_WITH_TIMEOUT(MpvPlayer::liveInstances(), 0, 10000);
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestPlayerView)
#include "tst_player_view.moc"
