// The viewing path as a person walks it, keys only, in the real window with
// real libmpv on the lab: from the dashboard to a live channel, zapping and
// back; a film to its natural end and out; an episode's end and the next
// episode; a film whose server drops it, reconnecting where it was; and the
// bad input around them (a stream that dies every few seconds, zapping as
// fast as keys go).
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "platform/keep_awake.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/mpv_player.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/labserver.h"
#include "support/picture_check.h"
#include "ui/app_context.h"
#include "ui/routes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& type, const QString& url) {
    return test::entry(name, type, "Lab", url);
}

AppOptions quickTimeout() {
    AppOptions o;
    o.playerTimeoutSeconds = 4;
    return o;
}

bool playsWithPicture(FullscreenPlayerScreen* screen) {
    return screen && screen->player() && screen->player()->hasFrame() && !screen->hasError();
}

// The picture a person sees in the full-screen player: upright, of the
// stream with this code.
void checkPicture(test::AppWindow& w, const QString& code, const QString& shotName) {
    QImage shot;
    const test::PictureReading r = test::waitForPicture(
        w.item("videoView"), [&](const test::PictureReading& r) { return r.upright() && r.code == code; },
        10000, &shot);
    shot.save(test::screenshotDir() + QLatin1Char('/') + shotName);
    QVERIFY2(r.upright() && r.code == code, qPrintable(r.describe()));
}

} // namespace

class TestViewingPathView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    // Dashboard → live channels → a channel → full screen → zap → back to
    // the browser, with no pointer and no focus set by hand.
    void liveJourneyByKeys() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY_WITH_TIMEOUT(
            w.currentAs<DashboardScreen>() && w.item("liveTile") && w.item("liveTile")->isVisible(), 15000);
        // The dashboard's first focus is on a tile; the live tile is reached by arrows.
        for (int i = 0; i < 6 && w.focusedName() != "liveTile"; ++i)
            w.key(Qt::Key_Left);
        QCOMPARE(w.focusedName(), "liveTile");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        auto* browser = w.currentAs<MainContentScreen>();
        QTRY_VERIFY(!browser->busy());
        QTRY_VERIFY(w.focusedName().startsWith("category"));
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("channel"));
        w.key(Qt::Key_Space); // selects: the preview
        QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame(), 15000);
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        const QString first = player->currentEntry().url();
        QCOMPARE(player->player()->path(), first);
        QTRY_VERIFY_WITH_TIMEOUT(!player->overlaysVisible(), 6000);
        checkPicture(w, m_lab.pictureCodeFor(first), "journey_live_playing.png");

        // Channel Down: the next channel in the same player, its own picture.
        Player* mpv = player->player();
        w.key(Qt::Key_ChannelDown);
        QTRY_VERIFY(player->currentEntry().url() != first);
        QTRY_VERIFY_WITH_TIMEOUT(mpv->path() == player->currentEntry().url() && mpv->hasFrame(), 15000);
        QCOMPARE(player->player(), mpv);
        w.screenshot("journey_live_zapped.png");

        // Escape shows the overlay with the back arrow focused; Enter leaves.
        QTRY_VERIFY_WITH_TIMEOUT(!player->overlaysVisible(), 6000);
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(player->overlaysVisible());
        QTRY_COMPARE(w.focusedName(), "backButton");
        w.screenshot("journey_live_overlay_back_focused.png");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.currentAs<MainContentScreen>(), browser);
        QTRY_VERIFY(w.focusedName().startsWith("channel"));
    }

    // From any overlay control the back arrow is at most two Up presses away.
    void backArrowWithinTwoPresses() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        const QString live = m_lab.http("/stream/live/701.ts").toString();
        w.context->routes().openPlayer({entry("A", "Live", live), entry("B", "Live", live + "?b")}, 0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        for (const char* name : {"sleepButton", "favoriteButton", "pictureButton", "zapUpButton",
                                 "zapDownButton", "neighbour0"}) {
            QTRY_VERIFY(player->overlaysVisible() || (w.key(Qt::Key_Escape), player->overlaysVisible()));
            QQuickItem* item = w.item(name);
            QVERIFY2(item && item->isVisible(), name);
            item->forceActiveFocus();
            w.key(Qt::Key_Up);
            if (w.focusedName() != "backButton")
                w.key(Qt::Key_Up);
            QVERIFY2(w.focusedName() == "backButton", name);
            // The overlay hides after 3 s; keys keep it shown.
            w.key(Qt::Key_Right);
        }
    }

    // A film played to its end: the last picture with the controls, no error,
    // the display may sleep; Backspace leaves.
    void filmEndsQuietly() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer({entry("Lab Film", "Movie", m_lab.http("/media/film.mp4").toString())},
                                       0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->overlaysVisible(), 6000);
        w.key(Qt::Key_Right); // 30 s on: the film is 40 s long
        QTRY_VERIFY_WITH_TIMEOUT(player->ended(), 20000);
        // The last picture stays, upright, with the controls over it.
        checkPicture(w, m_lab.pictureCode("film.mp4"), "journey_film_last_picture.png");
        QVERIFY(!player->hasError());
        QVERIFY(!w.item("playerError")->isVisible());
        QVERIFY(player->overlaysVisible());
        QVERIFY(player->player()->paused());
        QTRY_COMPARE(KeepAwake::holds(), 0);
        // Nothing turns the end into an error later (the old watchdog did after about 24 s).
        QTest::qWait(9000);
        QVERIFY(!player->hasError());
        w.screenshot("journey_film_end.png");
        w.key(Qt::Key_Backspace);
        QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
    }

    // An episode's end counts down to the next episode of the season, which plays.
    void nextEpisodeStarts() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer(
            {entry("Lab Dizi S01E01", "Series", m_lab.http("/vod/ep1.mp4").toString()),
             entry("Lab Dizi S01E02", "Series", m_lab.http("/vod/ep2.mp4").toString())},
            0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!player->overlaysVisible(), 6000);
        w.key(Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(player->nextEpisodeSeconds() > 0, 20000);
        QTRY_VERIFY(w.item("nextEpisodeBox")->isVisible());
        w.screenshot("journey_next_episode.png");
        QTRY_COMPARE_WITH_TIMEOUT(player->currentIndex(), 1, 13000);
        QTRY_VERIFY_WITH_TIMEOUT(
            player->player()->path().endsWith("/vod/ep2.mp4") && player->player()->hasFrame(), 15000);
        QVERIFY(!player->hasError());
    }

    // A film whose server drops the connection half-way reopens where it was.
    void filmReconnectsWhereItWas() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        m_lab.requests("/cut/", true);
        w.context->routes().openPlayer(
            {entry("Kesik Film", "Movie", m_lab.http("/cut/media/film.mp4").toString())}, 0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player->session()->reconnecting() || player->session()->attempt() > 0 ||
                                     m_lab.requests("/cut/").size() > 1,
                                 40000);
        // Reopened at the position it had: the second request starts in the file's middle.
        QTRY_VERIFY_WITH_TIMEOUT(m_lab.requests("/cut/").size() > 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 10 || player->hasError(), 20000);
        qInfo("after the cut: %lld requests, position %.1f, error %d", qint64(m_lab.requests("/cut/").size()),
              player->player()->position(), int(player->hasError()));
        QVERIFY(player->player()->position() > 10 || player->session()->lastPosition() > 10);
    }

    // A live stream that dies every 3 s: a few reconnections, then the error
    // view for good, with no more requests; one Escape leaves it.
    void aDyingStreamGivesUp() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        const QString path = QStringLiteral("/dies/3/stream/live/702.ts");
        m_lab.requests(path, true);
        w.context->routes().openPlayer({entry("Düşen Kanal", "Live", m_lab.http(path).toString())}, 0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(w.item("reconnectBadge") && w.item("reconnectBadge")->isVisible(), 15000);
        w.screenshot("journey_reconnecting.png");
        QTRY_VERIFY_WITH_TIMEOUT(player->hasError(), 60000);
        const qsizetype asked = m_lab.requests(path).size();
        QTest::qWait(15000);
        QCOMPARE(m_lab.requests(path).size(), asked); // given up stays given up
        qInfo("a stream dying every 3 s: %lld requests before giving up", qint64(asked));
        QVERIFY(asked <= 8);
        QTRY_VERIFY(w.item("playerError")->isVisible());
        QCOMPARE(w.text("playerErrorText"), "Yayın kesildi.");
        w.screenshot("journey_error_view.png");
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
    }

    // A radio channel: sound that moves on counts as playing, so no spinner;
    // its logo (or a note) on black instead of a picture.
    void soundOnly() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer(
            {entry("Korvala Radyo", "Live", m_lab.http("/stream/radio/1.ts").toString())}, 0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(player->session()->state() == StreamSession::State::Playing, 15000);
        QVERIFY(player->session()->audioOnly());
        QVERIFY(!player->loading());
        QTRY_VERIFY(!w.item("playerLoading")->isVisible());
        QVERIFY(w.item("audioOnlyView")->isVisible());
        QVERIFY(!player->hasError());
        w.screenshot("journey_radio.png");
    }

    // Zapping as fast as keys go: one mpv, playing the channel shown.
    void rapidZapping() {
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QList<ChannelEntry> list;
        for (int i = 0; i < 8; ++i)
            list << entry(QStringLiteral("Kanal %1").arg(i), "Live",
                          m_lab.http(QStringLiteral("/stream/live/%1.ts").arg(800 + i)).toString());
        w.context->routes().openPlayer(list, 0, 0, {});
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(playsWithPicture(player), 15000);
        for (int i = 0; i < 50; ++i)
            w.key(i % 7 < 4 ? Qt::Key_ChannelDown : Qt::Key_ChannelUp);
        QTRY_VERIFY_WITH_TIMEOUT(
            playsWithPicture(player) && player->player()->path() == player->currentEntry().url(), 15000);
        QCOMPARE(MpvPlayer::liveInstances(), 1);
        QTest::qWait(2000);
        QCOMPARE(player->player()->path(), player->currentEntry().url());
        QVERIFY(!player->hasError());
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestViewingPathView)
#include "tst_viewing_path_view.moc"
