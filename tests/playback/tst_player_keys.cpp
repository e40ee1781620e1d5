// The full-screen player's keys, pointer, zapping, overlays and timers,
// fast forward and rewind, the speed, sleep and subtitle menus, favourites
// and the resolution badge: the screen with a stand-in player, on a clock
// the test moves on, so every timer fires exactly when it should.
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/player_menus.h"
#include "playback/watch_history.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/fake_player.h"
#include "support/logcapture.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QDir>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// The category defaults to "Kat". The Url field is set again after test::entry, so the entry
// carries exactly the url it was given. favourites() relies on this for its entry with an empty
// address.
ChannelEntry entry(const QString& name, const QString& type, const QString& url,
                   const QString& category = "Kat") {
    ChannelEntry e = test::entry(name, type, category, url);
    e.setValue(ChannelEntry::Field::Url, url); // an entry without an address stays so
    return e;
}

QList<ChannelEntry> channels(int n, const QString& type = "Live", const QString& category = "Haber") {
    QList<ChannelEntry> out;
    for (int i = 0; i < n; ++i)
        out << entry(QStringLiteral("%1 %2").arg(category).arg(i), type,
                     QStringLiteral("http://lab/%1/%2").arg(category).arg(i), category);
    return out;
}

// Only the clock is set. The pointer is to Rig's own clock member, so that member must outlive the
// fixture built from these options.
AppOptions withClock(FixedClock* clock) {
    AppOptions o;
    o.clock = clock;
    return o;
}

// A player screen on a clock that stands still until the test moves it.
struct Rig {
    // seed runs on the fixture's preferences before the player opens, so the screen reads seeded
    // favourites from its first look. Settings is opened first so that leaving the player has a
    // screen to return to. The final wait accepts an error view as well as a fake player, because
    // an entry without an address never gets a player.
    explicit Rig(QList<ChannelEntry> list, int index = 0, CategoryMap categories = {},
                 const std::function<void(Preferences&)>& seed = {})
        : fx(withClock(&clock)) {
        if (seed)
            seed(fx.prefs());
        fx.context->routes().openSettings(); // something to return to
        fx.context->routes().openPlayer(list, index, 0, categories);
        screen = fx.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY(fake() || screen->hasError());
    }
    // Null once the QPointer has cleared, that is after the screen is deleted, or when the
    // screen's player is not a test::FakePlayer.
    test::FakePlayer* fake() const {
        return screen ? qobject_cast<test::FakePlayer*>(screen->player()) : nullptr;
    }
    // Timers read this clock, so a timer only fires when the test moves it on. That is why the
    // tests can check 2999 ms against 3000 ms exactly.
    void advance(qint64 ms) { clock.advanceMs(ms); }
    // Moves the clock by exactly the screen's own hide delay and checks that the overlays went.
    // Tests call this before pressing keys whose meaning depends on the overlays being hidden.
    void hideOverlays() {
        advance(FullscreenPlayerScreen::kOverlayHideMs);
        QVERIFY(!screen->overlaysVisible());
    }
    // Returns whether the screen took the key. A false result means the key goes on to focus
    // movement. controlFocused says whether a button held focus when the key came.
    bool key(int k, bool controlFocused = false) { return screen->handleKeyPress(k, controlFocused); }
    // The player after a new opening (a zap opens the next address in the
    // same player, at once); null when nothing was opened since the last look.
    test::FakePlayer* reopened() {
        // seenOpens starts at 1 for the opening made by the constructor. After one zap, opens is 2
        // and greater than 1, so the player is returned and 2 is remembered. An immediate second
        // call then returns null.
        test::FakePlayer* p = fake();
        if (!p || p->opens <= seenOpens)
            return nullptr;
        seenOpens = p->opens;
        return p;
    }
    // False after the player has left, and also while another screen is pushed above it. The
    // navigator's current screen is compared, not just whether the screen still exists.
    bool open() const { return fx.currentAs<FullscreenPlayerScreen>() == screen.data(); }

    // Declared before fx on purpose. Members are built in declaration order, so the clock already
    // exists when fx's constructor receives its address through withClock.
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(20, 0))};
    test::AppFixture fx;
    // A QPointer, so it becomes null when the screen is deleted. Tests wait on !screen to see that
    // the player really closed.
    QPointer<FullscreenPlayerScreen> screen;
    // Counts the opening done in the constructor, so reopened() reports only later openings.
    int seenOpens = 1;
};

// A single Movie entry in "Filmler". The tests for seeking, special playback, speed, sleep and
// subtitles use it, since keyMap shows that S is taken only on a film.
Rig film() {
    return Rig({entry("Film", "Movie", "http://lab/film.mp4", "Filmler")});
}

// Flattens a menu to the strings a user sees. An item with badge "TUR" and text "Türkçe" becomes
// "TUR Türkçe"; an item with an empty badge gives its text alone.
QStringList texts(const PlayerMenuState* menu) {
    QStringList out;
    for (const PlayerMenuItem& item : menu->items()->items())
        out << (item.badge.isEmpty() ? item.text : item.badge + " " + item.text);
    return out;
}

} // namespace

// Each slot builds its own Rig, so screens, fake players and clocks are never shared between
// tests.
class TestPlayerKeys : public QObject {
    Q_OBJECT

private slots:
    // Which keys the screen takes, and which go on to the focus movement.
    void keyMap_data() {
        // Each row gives a key, the entry type, whether the overlays are shown, whether a button
        // has focus, and whether the screen must take the key itself.
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("overlays");
        QTest::addColumn<bool>("controlFocused");
        QTest::addColumn<bool>("handled");
        // Enter goes to a focused button only while the overlays show it. Arrows with the overlays
        // shown go on to focus movement, but are taken while the overlays are hidden. S is taken
        // on a film only.
        QTest::newRow("Enter, hidden overlays, a hidden button focused")
            << int(Qt::Key_Return) << "Movie" << false << true << true;
        QTest::newRow("Enter on a shown button") << int(Qt::Key_Return) << "Movie" << true << true << false;
        QTest::newRow("Select, no button") << int(Qt::Key_Select) << "Live" << true << false << true;
        QTest::newRow("Left, overlays shown") << int(Qt::Key_Left) << "Live" << true << false << false;
        QTest::newRow("Up, overlays shown") << int(Qt::Key_Up) << "Movie" << true << false << false;
        QTest::newRow("Right, hidden") << int(Qt::Key_Right) << "Movie" << false << false << true;
        QTest::newRow("Down, hidden") << int(Qt::Key_Down) << "Live" << false << false << true;
        QTest::newRow("S on a film") << int(Qt::Key_S) << "Movie" << true << false << true;
        QTest::newRow("S on a live channel") << int(Qt::Key_S) << "Live" << true << false << false;
        QTest::newRow("L on a live channel") << int(Qt::Key_L) << "Live" << false << false << true;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << "Live" << false << false << true;
        QTest::newRow("Back") << int(Qt::Key_Back) << "Live" << false << false << true;
        QTest::newRow("Channel Down") << int(Qt::Key_ChannelDown) << "Movie" << true << false << true;
        QTest::newRow("Info") << int(Qt::Key_Info) << "Live" << true << false << true;
        QTest::newRow("another key") << int(Qt::Key_X) << "Movie" << false << false << false;
    }
    // Two entries give the zap keys somewhere to go. dismissAll closes any dialog a key opened, so
    // it does not outlive the row.
    void keyMap() {
        QFETCH(int, key);
        QFETCH(QString, type);
        QFETCH(bool, overlays);
        QFETCH(bool, controlFocused);
        Rig p({entry("A", type, "http://lab/a"), entry("B", type, "http://lab/b")});
        if (!overlays)
            p.hideOverlays();
        QTEST(p.key(key, controlFocused), "handled");
        p.fx.dialogs()->dismissAll();
    }

    // The first Return, with the overlays hidden, pauses and also brings the overlays back. The
    // third argument of handleKeyPress marks an auto-repeated press, and the checks after it show
    // that repeats change neither pause nor the open screen.
    void enterPlaysOrPausesAndRepeatsActOnNothing() {
        Rig p = film();
        p.hideOverlays();
        QVERIFY(!p.fake()->paused());
        QVERIFY(p.key(Qt::Key_Return, true)); // a hidden focused button takes nothing
        QVERIFY(p.fake()->paused());
        QVERIFY(p.screen->overlaysVisible());
        QVERIFY(p.screen->handleKeyPress(Qt::Key_Escape, false, true)); // a held Escape never leaves
        QVERIFY(p.screen->handleKeyPress(Qt::Key_Return, false, true));
        QVERIFY(p.fake()->paused());
        QVERIFY(p.open());
    }

    // Presses of one arrow key: (milliseconds since the press before, seconds sought).
    void arrowSeeks_data() {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QList<int>>("steps");
        QTest::newRow("300 ms apart, then after a second")
            << QList<int>{0, 300, 300, 1000} << QList<int>{30, 60, 90, 30};
        QTest::newRow("499 ms counts, 500 does not") << QList<int>{0, 499, 500} << QList<int>{30, 60, 30};
        QTest::newRow("from the tenth press 300")
            << QList<int>{0, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100}
            << QList<int>{30, 60, 90, 120, 150, 180, 210, 240, 270, 300, 300};
    }
    // A duration of 100000 s keeps every step clear of the end. Each step is measured as the
    // change in position, and QTRY waits because the fake may apply the seek later.
    void arrowSeeks() {
        QFETCH(QList<int>, gaps);
        QFETCH(QList<int>, steps);
        Rig p = film();
        p.fake()->knowDuration(100000);
        p.fake()->reachPosition(1000);
        p.hideOverlays();
        QList<int> sought;
        for (int gap : gaps) {
            p.advance(gap);
            // The position is read before every press, since each seek moves it on from where the
            // last one left it.
            const double before = p.fake()->position();
            QVERIFY(p.key(Qt::Key_Right));
            QTRY_VERIFY(p.fake()->position() != before);
            sought << int(p.fake()->position() - before);
            QCOMPARE(p.screen->seekIndicatorSeconds(), sought.last());
            QVERIFY(p.screen->showForwardIndicator() && !p.screen->showBackIndicator());
        }
        QCOMPARE(sought, steps);
        // The indicator goes 800 ms after the last press.
        p.advance(799);
        QVERIFY(p.screen->showForwardIndicator());
        // At exactly 800 ms the indicator goes; at 799 ms it was still shown.
        p.advance(1);
        QVERIFY(!p.screen->showForwardIndicator());
    }

    // From position 20, a back seek of 30 stops at 0. The indicator still shows the 30 s asked
    // for, not the 20 s moved.
    void seekLimits() {
        Rig p = film();
        p.hideOverlays();
        p.fake()->reachPosition(20);
        QVERIFY(p.key(Qt::Key_Left));
        QTRY_COMPARE(p.fake()->seeks, QList<double>{0});
        QVERIFY(p.screen->showBackIndicator());
        QCOMPARE(p.screen->seekIndicatorSeconds(), 30);
        // An unknown duration does not stop a forward seek at 0.
        p.advance(1000);
        p.fake()->reachPosition(50);
        QVERIFY(p.key(Qt::Key_Right));
        QTRY_COMPARE(p.fake()->seeks.last(), 80.0);
        // A known one does.
        p.advance(1000);
        p.fake()->knowDuration(90);
        QVERIFY(p.key(Qt::Key_Right));
        QTRY_COMPARE(p.fake()->seeks.last(), 90.0);
    }

    // With the overlays hidden, the first Back only shows them. The second opens the category
    // panel, and the panel keeps the overlays up for as long as it is open.
    void backAndEscape() {
        CategoryMap categories{{"Haber", channels(3)}, {"Spor", channels(2, "Live", "Spor")}};
        Rig p(channels(3), 0, categories);
        p.hideOverlays();
        QVERIFY(p.key(Qt::Key_Back));
        QVERIFY(p.screen->overlaysVisible() && !p.screen->categoryPanelOpen());
        QVERIFY(p.key(Qt::Key_Back));
        QVERIFY(p.screen->categoryPanelOpen());
        p.advance(10000); // the open panel holds the overlays
        QVERIFY(p.screen->overlaysVisible());
        QVERIFY(p.key(Qt::Key_Escape));
        QVERIFY(!p.screen->categoryPanelOpen());
        // The 2999 ms and then 1 ms steps pin the hide delay at 3000 ms after the panel closed.
        p.advance(2999); // closing restarted the timer
        QVERIFY(p.screen->overlaysVisible());
        p.advance(1);
        QVERIFY(!p.screen->overlaysVisible());
        QVERIFY(p.open());

        // Without categories there is no panel: Back with the overlays shown leaves.
        Rig alone(channels(2));
        QVERIFY(alone.key(Qt::Key_Escape));
        QTRY_VERIFY(!alone.screen);
    }

    // Never a dead end: one Escape leaves the error view (no picture, no
    // list to show), and Backspace leaves from any state.
    void waysOut_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<int>("key");
        QTest::newRow("error view, Escape") << "error" << int(Qt::Key_Escape);
        QTest::newRow("error view, Back") << "error" << int(Qt::Key_Back);
        QTest::newRow("overlays hidden, Backspace") << "hidden" << int(Qt::Key_Backspace);
        QTest::newRow("category list open, Backspace") << "panel" << int(Qt::Key_Backspace);
    }
    // failWith puts the screen in its error view. A press at x 10 of 1280 opens the category
    // panel, as in channelPanelSwitchesThePlayList. Every row must leave with a single key, so
    // Back in the error view does not merely show the overlays.
    void waysOut() {
        QFETCH(QString, state);
        QFETCH(int, key);
        CategoryMap categories{{"Haber", channels(3)}};
        Rig p(channels(3), 0, categories);
        if (state == "error")
            p.fake()->failWith("loading failed: HTTP error 500");
        if (state == "hidden")
            p.hideOverlays();
        if (state == "panel")
            p.screen->pointerPressed(10, 300, 1280, 720);
        QVERIFY(p.key(key));
        QTRY_VERIFY(!p.screen);
    }

    // With the overlays hidden, Right zaps to the next entry. Each zap reopens the one player,
    // which is checked through reopened() and through the count of players made.
    void zapping() {
        Rig p(channels(3));
        p.hideOverlays();
        QVERIFY(p.key(Qt::Key_Right));
        test::FakePlayer* second = p.reopened();
        QVERIFY(second);
        QCOMPARE(second->url, "http://lab/Haber/1");
        QVERIFY(p.screen->overlaysVisible()); // every opening shows them
        p.screen->_zapTo(2);
        test::FakePlayer* third = p.reopened();
        QCOMPARE(third->url, "http://lab/Haber/2");
        p.hideOverlays();
        // At the last entry, Right and Channel Down are still taken but open nothing. Channel Up
        // then goes back one, to /1.
        QVERIFY(p.key(Qt::Key_Right)); // the last entry: nothing
        QVERIFY(p.key(Qt::Key_ChannelDown));
        QVERIFY(!p.reopened());
        QCOMPARE(p.fake(), third);
        QCOMPARE(p.fx.players->made.size(), 1); // one player for every zap
        QVERIFY(p.key(Qt::Key_ChannelUp));
        QCOMPARE(p.reopened()->url, "http://lab/Haber/1");
    }

    // The player starts at Haber index 1. The category model's highlighted row follows the
    // category of the list being played: 0 at first, 1 once Spor plays.
    void channelPanelSwitchesThePlayList() {
        CategoryMap categories{{"Haber", channels(3)}, {"Spor", channels(4, "Live", "Spor")}, {"Bos", {}}};
        Rig p(channels(3), 1, categories);
        QCOMPARE(p.screen->categoryModel()->highlightedRow(), 0);
        p.screen->pointerPressed(10, 300, 1280, 720); // the left edge
        QVERIFY(p.screen->categoryPanelOpen() && !p.screen->channelPanelOpen());
        p.screen->choosePanelCategory("Bos");
        QVERIFY(p.screen->channelPanelOpen());
        QCOMPARE(p.screen->channelModel()->rowCount(), 0);
        test::FakePlayer* before = p.fake();
        // An empty category and an unknown name both leave the player as it was. before is the
        // same pointer afterwards.
        p.screen->_switchToChannel("Bos", 0); // an empty category: nothing
        p.screen->_switchToChannel("Yok", 0);
        QCOMPARE(p.fake(), before);
        p.screen->choosePanelCategory("Spor");
        QCOMPARE(p.screen->channelModel()->rowCount(), 4);
        // Switching closes the panel, plays Spor/2 and makes the Spor list of four the play list.
        // A zap of +1 then reaches Spor/3 rather than a Haber entry.
        p.screen->_switchToChannel("Spor", 2);
        QVERIFY(!p.screen->categoryPanelOpen());
        QCOMPARE(p.reopened()->url, "http://lab/Spor/2");
        QCOMPARE(p.screen->playList().size(), 4);
        QCOMPARE(p.screen->categoryModel()->highlightedRow(), 1);
        p.screen->_zap(1); // the zap buttons stay in the category
        QCOMPARE(p.reopened()->url, "http://lab/Spor/3");
    }

    // A press on the right part of the picture, moved up or down by a part of the height.
    void volumeDrag_data() {
        QTest::addColumn<double>("startX");
        QTest::addColumn<double>("moveY");
        QTest::addColumn<double>("volume");
        QTest::newRow("70 %, up 0.375 H: +0.5") << 0.7 << -0.375 << 1.0;
        QTest::newRow("50 %: nothing") << 0.5 << -0.375 << 0.5;
        QTest::newRow("down 0.375 H: -0.5") << 0.9 << 0.375 << 0.0;
        QTest::newRow("up 0.15 H: +0.2") << 0.65 << -0.15 << 0.7;
        QTest::newRow("7 points: the dead band") << 0.7 << -7.0 / 720 << 0.5;
    }
    // The move is sent in two halves, so a change made in steps must add up to the same total. The
    // fake holds volume in whole percent, so the screen's 0..1 level is compared after scaling by
    // 100.
    void volumeDrag() {
        QFETCH(double, startX);
        QFETCH(double, moveY);
        QFETCH(double, volume);
        Rig p(channels(1));
        p.screen->setVolumeLevel(0.5);
        const double w = 1280, h = 720;
        p.screen->pointerPressed(startX * w, 400, w, h);
        p.screen->pointerMoved(startX * w, 400 + moveY * h / 2, w, h);
        p.screen->pointerMoved(startX * w, 400 + moveY * h, w, h);
        p.screen->pointerReleased();
        // The move after release must not change anything, because the drag ended with
        // pointerReleased.
        p.screen->pointerMoved(startX * w, 0, w, h); // after the release: nothing
        QCOMPARE(qRound(p.screen->volume() * 100), qRound(volume * 100));
        QCOMPARE(p.fake()->volume(), qRound(volume * 100));
        // The bar goes 1.5 s after the last change.
        QVERIFY(p.screen->volumeOverlayVisible());
        p.advance(1499);
        QVERIFY(p.screen->volumeOverlayVisible());
        p.advance(1);
        QVERIFY(!p.screen->volumeOverlayVisible());
    }

    // Three presses of Down bring the fake to 70. After the zap, +0.1 is applied and the reopened
    // player shows 80, so the level carries across the opening and the zap leaves it playing.
    void volumeKeysAndDuringAnOpening() {
        Rig p(channels(2));
        p.hideOverlays();
        for (int i = 0; i < 3; ++i)
            QVERIFY(p.key(Qt::Key_Down));
        QCOMPARE(p.fake()->volume(), 70);
        p.screen->_zap(1);
        // The next address plays in the same player, at the volume kept.
        p.screen->_changeVolume(0.1);
        QCOMPARE(p.reopened()->volume(), 80);
        QVERIFY(!p.fake()->paused());
    }

    // The tap point splits at half of the 1280 width. x below 640 seeks 10 s back from 100 to 90,
    // and 640 or more seeks forward to 110.
    void doubleTaps_data() {
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("target");
        QTest::newRow("left edge") << 40.0 << 90.0;
        QTest::newRow("left of the middle") << 639.0 << 90.0;
        QTest::newRow("right of the middle") << 640.0 << 110.0;
        QTest::newRow("right edge") << 1270.0 << 110.0;
    }
    // The indicator always shows 10 s. Only the forward one is shown for a target past 100, and
    // both are gone 800 ms later.
    void doubleTaps() {
        QFETCH(double, x);
        QFETCH(double, target);
        Rig p = film();
        p.fake()->knowDuration(3600);
        p.fake()->reachPosition(100);
        p.screen->_handleDoubleTap(x, 200, 1280, 720);
        QTRY_COMPARE(p.fake()->seeks, QList<double>{target});
        QCOMPARE(p.screen->seekIndicatorSeconds(), 10);
        QCOMPARE(p.screen->showForwardIndicator(), target > 100);
        p.advance(800);
        QVERIFY(!p.screen->showForwardIndicator() && !p.screen->showBackIndicator());
    }

    // A positive delta at zoom 1 and a zero delta do nothing. Each -120 step adds 0.1. The
    // alignment is 2 × fraction − 1 of the point: (320, 540) in 1280×720 gives (2 × 0.25 − 1, 2 ×
    // 0.75 − 1) = (−0.5, 0.5).
    void zoom() {
        Rig p(channels(1));
        p.screen->wheel(120, 100, 100, 1280, 720); // towards the user at 1: nothing
        QCOMPARE(p.screen->zoom(), 1.0);
        p.screen->wheel(0, 100, 100, 1280, 720);
        QCOMPARE(p.screen->zoom(), 1.0);
        p.screen->wheel(-120, 320, 540, 1280, 720);
        QCOMPARE(p.screen->zoom(), 1.1);
        QCOMPARE(p.screen->zoomAlignment(), QPointF(-0.5, 0.5));
        p.screen->wheel(-120, 1280, 0, 1280, 720); // the fixed point stays once zoomed
        QCOMPARE(p.screen->zoomAlignment(), QPointF(-0.5, 0.5));
        // A hundred steps in stop at the maximum of 10. A hundred steps out return to 1 and also
        // reset the alignment to (0, 0).
        for (int i = 0; i < 100; ++i)
            p.screen->wheel(-120, 0, 0, 1280, 720);
        QCOMPARE(p.screen->zoom(), 10.0);
        p.screen->_init(); // a new opening keeps the zoom
        p.reopened();
        QCOMPARE(p.screen->zoom(), 10.0);
        for (int i = 0; i < 100; ++i)
            p.screen->wheel(120, 0, 0, 1280, 720);
        QCOMPARE(p.screen->zoom(), 1.0);
        QCOMPARE(p.screen->zoomAlignment(), QPointF(0, 0));
    }

    // The overlays start shown. A press in the middle restarts their 3000 ms timer, which is
    // checked as 2999 ms visible and then hidden at the next millisecond.
    void overlayTimerAndPresses() {
        CategoryMap categories{{"Haber", channels(3)}};
        Rig p(channels(3), 0, categories);
        p.advance(2999);
        QVERIFY(p.screen->overlaysVisible());
        p.screen->pointerPressed(600, 300, 1280, 720); // restarts the timer
        p.advance(2999);
        QVERIFY(p.screen->overlaysVisible());
        p.advance(1);
        QVERIFY(!p.screen->overlaysVisible());
        // A press in the open panels stays there; one outside closes them.
        p.screen->pointerPressed(5, 300, 1280, 720);
        p.screen->choosePanelCategory("Haber");
        p.screen->pointerPressed(0.3 * 1280, 300, 1280, 720);
        QVERIFY(p.screen->channelPanelOpen());
        p.screen->pointerPressed(0.2 * 1280, 300, 1280, 720);
        QVERIFY(p.screen->channelPanelOpen());
        p.screen->pointerPressed(0.7 * 1280, 300, 1280, 720);
        QVERIFY(!p.screen->categoryPanelOpen() && p.screen->overlaysVisible());
        // Without categories the left edge opens no panel.
        Rig alone(channels(1));
        alone.screen->pointerPressed(5, 300, 1280, 720);
        QVERIFY(!alone.screen->categoryPanelOpen());
    }

    // J on a film at 3 s pauses it and starts rewinding at factor 2. Each kRewindTickMs tick seeks
    // one second back, 3 to 2 to 1 to 0. Reaching 0 ends the rewind and resumes play at speed 1,
    // with no further seeks even 2 s later.
    void rewindFromThreeSeconds() {
        Rig p = film();
        p.fake()->reachPosition(3);
        QVERIFY(p.key(Qt::Key_J));
        QVERIFY(p.fake()->paused() && p.screen->isRewinding() && p.screen->specialActive());
        QCOMPARE(p.screen->specialFactor(), 2.0);
        for (double expected : {2.0, 1.0, 0.0}) {
            p.advance(FullscreenPlayerScreen::kRewindTickMs);
            QTRY_COMPARE(p.fake()->seeks.last(), expected);
        }
        QVERIFY(!p.screen->isRewinding() && !p.screen->specialActive());
        QVERIFY(!p.fake()->paused());
        QCOMPARE(p.fake()->speed(), 1.0);
        p.advance(2000);
        QCOMPARE(p.fake()->seeks.size(), 3);
    }

    // Starting paused, L both plays and cycles the rate 2, 4, 8, 16. The fifth press returns to 1
    // and ends special playback.
    void fastForwardAndRewindKeys() {
        Rig p = film();
        p.fake()->pause();
        QList<double> rates;
        for (int i = 0; i < 5; ++i) {
            QVERIFY(p.key(Qt::Key_L));
            rates << p.fake()->speed();
            if (i == 0)
                QVERIFY(!p.fake()->paused()); // fast forward plays a paused film
        }
        QCOMPARE(rates, QList<double>({2, 4, 8, 16, 1}));
        QVERIFY(!p.screen->specialActive());
        // J during fast forward ends it; the next J rewinds.
        p.key(Qt::Key_AudioForward);
        QVERIFY(p.key(Qt::Key_J));
        QVERIFY(!p.screen->isRewinding() && !p.fake()->paused());
        QCOMPARE(p.fake()->speed(), 1.0);
        // AudioRewind starts a rewind. Each further J doubles it to 4, 8 and 16, and the J after
        // 16 ends it.
        QVERIFY(p.key(Qt::Key_AudioRewind));
        QVERIFY(p.screen->isRewinding());
        for (double f : {4.0, 8.0, 16.0}) {
            p.key(Qt::Key_J);
            QCOMPARE(p.screen->specialFactor(), f);
        }
        p.key(Qt::Key_J);
        QVERIFY(!p.screen->isRewinding() && !p.screen->specialActive());
        // An arrow or play/pause ends special playback.
        p.key(Qt::Key_L);
        p.hideOverlays();
        // With fast forward on and the overlays hidden, Left only ends special playback. No seek
        // is made, which the empty seek list shows.
        QVERIFY(p.key(Qt::Key_Left));
        QVERIFY(!p.screen->specialActive());
        QVERIFY(p.fake()->seeks.isEmpty());
        p.key(Qt::Key_J);
        p.key(Qt::Key_MediaTogglePlayPause);
        QVERIFY(!p.screen->isRewinding() && !p.fake()->paused());
    }

    // Special playback ends at the speed chosen in the menu; a menu speed ends it first.
    void menuSpeedAndSpecialPlayback() {
        Rig p = film();
        int chosen = -1;
        QStringList shown;
        p.fx.answer = [&](DialogState* s) {
            auto* menu = qobject_cast<PlayerMenuState*>(s);
            shown = texts(menu);
            menu->choose(chosen);
        };
        chosen = 2;
        p.screen->_showSpeedMenu();
        QTRY_COMPARE(p.fake()->speed(), 1.5);
        QCOMPARE(shown, QStringList({"Normal (1x)", "1.25x", "1.50x", "2x", "4x"}));
        QCOMPARE(p.screen->playbackSpeed(), 1.5);
        p.key(Qt::Key_L);
        QCOMPARE(p.fake()->speed(), 2.0);
        p.key(Qt::Key_Return);
        QCOMPARE(p.fake()->speed(), 1.5);
        p.key(Qt::Key_J);
        QVERIFY(p.fake()->paused());
        // Choosing 4x while rewinding ends the rewind first. Play resumes at 4, and the rewind
        // timer no longer seeks as the clock moves.
        chosen = 4;
        p.screen->_showSpeedMenu();
        QTRY_COMPARE(p.fake()->speed(), 4.0);
        QVERIFY(!p.screen->isRewinding() && !p.fake()->paused());
        p.advance(2000);
        QVERIFY(p.fake()->seeks.isEmpty()); // the rewind timer is gone
        // Dismissed: nothing changes; every opening starts at 1.
        p.fx.answer = [](DialogState* s) { s->dismiss(); };
        p.screen->_showSpeedMenu();
        QTRY_COMPARE(p.fx.dialogs()->openCount(), 0);
        QCOMPARE(p.screen->playbackSpeed(), 4.0);
        p.screen->_init();
        p.reopened();
        QCOMPARE(p.screen->playbackSpeed(), 1.0);
    }

    // The speed and subtitle menus hold the overlays while open; closed, by
    // a choice or dismissed, the overlays hide after the usual delay again.
    void menusHoldTheOverlays() {
        // offerSubtitles gives the subtitle menu a track to list. Both menus are opened in turn
        // and the dialog count confirms both are up.
        Rig p = film();
        p.fake()->offerSubtitles({{"1", "English", "eng"}});
        {
            p.screen->_toggleOverlays();
            p.screen->_showSpeedMenu();
            p.screen->_showSubtitleMenu();
            QTRY_COMPARE(p.fx.dialogs()->openCount(), 2);
            // Ten seconds is far past the 3000 ms hide delay. The overlays stay up only because
            // the menus hold them.
            p.advance(10000);
            QVERIFY(p.screen->overlaysVisible());
            p.fx.dialogs()->dismissAll();
            QTRY_COMPARE(p.fx.dialogs()->openCount(), 0);
            p.advance(2999);
            QVERIFY(p.screen->overlaysVisible());
            p.advance(1);
            QVERIFY(!p.screen->overlaysVisible());
        }
    }

    void sleepTimer_data() {
        QTest::addColumn<bool>("menuOpen");
        QTest::newRow("nothing open") << false;
        QTest::newRow("a menu open at the last tick") << true;
    }
    // Row 0 of the sleep menu sets 15 minutes. At the next tick after 14 minutes, 1 minute is left
    // and the player is still open.
    void sleepTimer() {
        QFETCH(bool, menuOpen);
        Rig p = film();
        p.fake()->knowDuration(3600);
        p.fake()->reachPosition(777);
        p.fx.answer = [](DialogState* s) { qobject_cast<PlayerMenuState*>(s)->choose(0); };
        p.screen->_showSleepMenu();
        QTRY_COMPARE(p.screen->sleepMinutesLeft(), 15);
        p.fx.answer = nullptr;
        p.advance(14 * 60000);
        QCOMPARE(p.screen->sleepMinutesLeft(), 1);
        QVERIFY(p.open());
        if (menuOpen) {
            p.screen->_showSubtitleMenu();
            QCOMPARE(p.fx.dialogs()->openCount(), 1);
        }
        // The last minute closes and deletes the screen. Any menu open at that moment is closed
        // with it, and the position 777 is stored as the resume point under the film address's
        // hash.
        p.advance(60000);
        QTRY_VERIFY(!p.screen); // closed and deleted
        QCOMPARE(p.fx.dialogs()->openCount(), 0);
        QCOMPARE(resumePosition(p.fx.prefs(), urlHash(QStringLiteral("http://lab/film.mp4"))), 777);
    }

    // Row 1 sets 30 minutes. Each minute of clock lowers the count by one, and the zap opens the
    // next channel without stopping the count.
    void sleepCancelAndZap() {
        Rig p(channels(3));
        p.fx.answer = [](DialogState* s) { qobject_cast<PlayerMenuState*>(s)->choose(1); };
        p.screen->_showSleepMenu();
        QTRY_COMPARE(p.screen->sleepMinutesLeft(), 30);
        p.advance(60000);
        QCOMPARE(p.screen->sleepMinutesLeft(), 29);
        // The timer survives a zap.
        p.screen->_zap(1);
        p.reopened();
        p.advance(60000);
        QCOMPARE(p.screen->sleepMinutesLeft(), 28);
        // With the timer running the menu offers the cancel at the end.
        QStringList shown;
        // With the timer running the menu has five rows, so row 4 is the cancel. The count drops
        // to 0 and an hour later the player is still open.
        p.fx.answer = [&](DialogState* s) {
            auto* menu = qobject_cast<PlayerMenuState*>(s);
            shown = texts(menu);
            menu->choose(4);
        };
        p.screen->_showSleepMenu();
        QTRY_COMPARE(p.screen->sleepMinutesLeft(), 0);
        QCOMPARE(shown, QStringList({"15 dakika", "30 dakika", "60 dakika", "90 dakika", "İptal Et"}));
        p.advance(60 * 60000);
        QVERIFY(p.open());
    }

    // A screen above the player keeps it open at the last tick.
    void sleepWithAScreenAbove() {
        // A one-minute timer with Settings pushed above the player. At the tick the count reaches
        // 0, but the screen survives and the stack keeps its extra depth.
        Rig p(channels(1));
        p.screen->_startSleepTimer(1);
        const int depth = p.fx.nav()->depth();
        p.fx.context->routes().openSettings();
        p.advance(60000);
        QCOMPARE(p.screen->sleepMinutesLeft(), 0);
        QVERIFY(p.screen);
        QCOMPARE(p.fx.nav()->depth(), depth + 1);
    }

    // The "auto" and "no" ids are left out of the list. A language shows as an upper-case badge,
    // and with no language the id is the badge. With no title the id is the text too, giving "3
    // 3". Row 0 is the off entry, and checked counts rows of the shown items.
    void subtitleMenu_data() {
        QTest::addColumn<QList<SubtitleTrack>>("tracks");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("checked"); // row with the check mark, -1 none
        QTest::newRow("the four-track example")
            << QList<SubtitleTrack>{{"auto", "", ""}, {"no", "", ""}, {"1", "", "tur"}, {"2", "English", ""}}
            << "no" << QStringList({"Altyazı Kapalı", "TUR tur", "2 English"}) << -1;
        QTest::newRow("a track mpv picked by itself")
            << QList<SubtitleTrack>{{"1", "Türkçe", "tur"}, {"2", "English", "eng"}} << "1"
            << QStringList({"Altyazı Kapalı", "TUR Türkçe", "ENG English"}) << 1;
        QTest::newRow("no title or language")
            << QList<SubtitleTrack>{{"3", "", ""}} << "3" << QStringList({"Altyazı Kapalı", "3 3"}) << 1;
        QTest::newRow("no subtitles") << QList<SubtitleTrack>{} << "no"
                                      << QStringList({"Bu içerikte gömülü altyazı bulunamadı."}) << -1;
    }
    // hasSubtitle must agree with whether any row carries the check mark.
    void subtitleMenu() {
        QFETCH(QList<SubtitleTrack>, tracks);
        QFETCH(QString, shown);
        QFETCH(QStringList, items);
        QFETCH(int, checked);
        Rig p = film();
        p.fake()->offerSubtitles(tracks, shown);
        QCOMPARE(p.screen->hasSubtitle(), checked >= 0);
        PlayerMenuState* menu = nullptr;
        p.fx.answer = [&](DialogState* s) { menu = qobject_cast<PlayerMenuState*>(s); };
        QVERIFY(p.key(Qt::Key_S));
        QTRY_VERIFY(menu);
        QCOMPARE(texts(menu), items);
        for (int i = 0; i < items.size(); ++i)
            QCOMPARE(menu->items()->items().at(i).checked, i == checked);
        // With no tracks there is one disabled row. Choosing it leaves the dialog open, so the
        // test dismisses it itself.
        if (tracks.isEmpty()) {
            QVERIFY(!menu->items()->items().first().enabled);
            menu->choose(0); // disabled: the menu stays
            QCOMPARE(p.fx.dialogs()->openCount(), 1);
            menu->dismiss();
            return;
        }
        // The last track, then off.
        menu->choose(int(items.size()) - 1);
        QTRY_COMPARE(p.fx.dialogs()->openCount(), 0);
        QCOMPARE(p.fake()->subtitleId(), tracks.last().id);
        QVERIFY(p.screen->hasSubtitle());
        menu = nullptr;
        p.screen->_showSubtitleMenu();
        QTRY_VERIFY(menu);
        menu->choose(0);
        QTRY_COMPARE(p.fake()->subtitleId(), "no");
        QVERIFY(!p.screen->hasSubtitle());
    }

    void favourites() {
        const QList<ChannelEntry> list{entry("A", "Live", "http://lab/a"), entry("B", "Live", "http://lab/b"),
                                       entry("Adsız", "Live", "")};
        Rig p(list, 0, {}, [](Preferences& prefs) {
            writeFavourites(prefs, {entry("X", "Live", "http://lab/x"), entry("B1", "Live", "http://lab/b"),
                                    entry("B2", "Movie", "http://lab/b")});
        });
        const auto stored = [&p] {
            QStringList names;
            for (const ChannelEntry& e : readFavourites(p.fx.prefs()).entries)
                names << e.name();
            return names;
        };
        QVERIFY(!p.screen->isFavorite());
        p.screen->_toggleFavorite();
        QVERIFY(p.screen->isFavorite());
        QCOMPARE(stored(), QStringList({"X", "B1", "B2", "A"}));
        p.screen->_zap(1);
        p.reopened();
        QVERIFY(p.screen->isFavorite());
        p.screen->_toggleFavorite(); // every element with that address goes
        QCOMPARE(stored(), QStringList({"X", "A"}));
        p.screen->_zap(1);
        // The empty-address entry gives the error view and no player. A toggle there changes
        // nothing stored.
        QTRY_VERIFY(p.screen->hasError()); // no address
        p.screen->_toggleFavorite();       // no address: nothing
        QCOMPARE(stored(), QStringList({"X", "A"}));
        // The quick actions toggle the same way.
        p.screen->_zapTo(0);
        QCOMPARE(p.reopened()->url, "http://lab/a");
        // F1 opens the quick actions. Their favourite() already reports A as stored, and choosing
        // Favourite removes A exactly as _toggleFavorite would.
        p.fx.answer = [](DialogState* s) {
            auto* quick = qobject_cast<QuickActionsState*>(s);
            QVERIFY(quick->favourite());
            quick->choose(QuickActionsState::Action::Favourite);
        };
        QVERIFY(p.key(Qt::Key_F1));
        QTRY_COMPARE(stored(), QStringList({"X"}));
        QVERIFY(!p.screen->isFavorite());
    }

    // The seeded favourites text is malformed JSON, so the screen reads no favourites. The first
    // toggle then writes a fresh list of one entry.
    void unreadableFavouritesKeptAside() {
        test::LogCapture log;
        Rig p({entry("A", "Live", "http://lab/a")}, 0, {},
              [](Preferences& prefs) { prefs.setString(keys::kFavourites, "[{\"name\": bozuk"); });
        QVERIFY(p.screen->favoriteEntries().isEmpty());
        p.screen->_toggleFavorite();
        QCOMPARE(readFavourites(p.fx.prefs()).entries.size(), 1);
        // The unreadable text is kept aside in the fixture folder under the
        // iptv_favorites.unreadable- prefix rather than overwritten. A log line under [Favorites]
        // names it.
        const QStringList aside = QDir(p.fx.dir.path()).entryList({"iptv_favorites.unreadable-*"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(!log.matching(R"(\[Favorites\] bozuk iptv_favorites)").isEmpty());
    }

    // The shown heights place 180 and 719 at SD, 720 at HD, 1080 at FHD and 2160 at 4K. A height
    // of 0 gives no label.
    void resolutionBadge_data() {
        QTest::addColumn<int>("height");
        QTest::addColumn<QString>("label");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("180") << 180 << "SD";
        QTest::newRow("719") << 719 << "SD";
        QTest::newRow("720") << 720 << "HD";
        QTest::newRow("1080") << 1080 << "FHD";
        QTest::newRow("2160") << 2160 << "4K";
    }
    // The static mapping and the screen must agree once a frame of that height is drawn. Before
    // the first frame, the screen's label is empty whatever the height.
    void resolutionBadge() {
        QFETCH(int, height);
        QFETCH(QString, label);
        QCOMPARE(FullscreenPlayerScreen::resolutionLabelFor(height), label);
        Rig p(channels(1));
        QCOMPARE(p.screen->_getResolutionLabel(), QString()); // before the first frame
        p.fake()->drawFrame(height);
        QCOMPARE(p.screen->_getResolutionLabel(), label);
    }

    // From index 0 of six, the neighbours are entries 1 and 2. From index 3 they are 1, 2, 4 and
    // 5, and the after flag separates the two before from the two after. A single channel has
    // none, and neither does a list of films.
    void neighbours() {
        const auto indices = [](PlayerEntryModel* m) {
            QList<int> out;
            for (const PlayerEntryModel::Row& r : m->rows())
                out << r.index;
            return out;
        };
        Rig p(channels(6), 0);
        QCOMPARE(indices(p.screen->neighbourModel()), QList<int>({1, 2}));
        p.screen->_zapTo(3);
        p.reopened();
        QCOMPARE(indices(p.screen->neighbourModel()), QList<int>({1, 2, 4, 5}));
        QVERIFY(!p.screen->neighbourModel()->rows().at(1).after &&
                p.screen->neighbourModel()->rows().at(2).after);
        Rig one(channels(1));
        QCOMPARE(one.screen->neighbourModel()->rowCount(), 0);
        Rig films({entry("F", "Movie", "http://lab/f"), entry("G", "Movie", "http://lab/g")});
        QCOMPARE(films.screen->neighbourModel()->rowCount(), 0);
    }
};

// Builds the application object these screens need and runs every private slot in turn.
QTEST_MAIN(TestPlayerKeys)
#include "tst_player_keys.moc"
