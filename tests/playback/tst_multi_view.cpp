// The multi-view's decisions with a stand-in player on a clock the test moves
// on: freezes, reconnection and its limits, stale events of older openings,
// the active slot's sound, zapping, dividers, the picker's choice, the full
// screen and back, and input it must survive.
#include "platform/clock.h"
#include "playback/channel_picker.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/multi_view_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/fake_player.h"
#include "support/logcapture.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Only reorders the arguments: test::entry takes the category before the address.
ChannelEntry entry(const QString& name, const QString& type, const QString& url, const QString& category) {
    return test::entry(name, type, category, url);
}

// The order matters: zaps and number keys follow it, so Haber 0 to 2 are channels 1 to 3 and Spor
// 0 is 4. There is also one film and one episode for the on-demand rows.
Catalogue catalogue() {
    Catalogue c;
    for (int i = 0; i < 3; ++i)
        c.channels << entry(QStringLiteral("Haber %1").arg(i), "Live",
                            QStringLiteral("http://lab/haber/%1").arg(i), "Haber");
    c.channels << entry("Spor 0", "Live", "http://lab/spor/0", "Spor");
    c.channels << entry("Film 0", "Movie", "http://lab/film/0.mp4", "Aksiyon");
    c.channels << entry("Bölüm 1", "Series", "http://lab/series/1.mp4", "Dram");
    return c;
}

// The screen's waits run on this clock, so nothing becomes due until a test calls advance.
AppOptions withClock(FixedClock* clock) {
    AppOptions o;
    o.clock = clock;
    return o;
}

// Settings are opened first, so popping the multi-view has a screen to return to. screen is a
// QPointer so that closingReleasesEveryPlayer can see the screen deleted.
struct Rig {
    // The clock is declared before fx and so is built first; fx is given its address in this
    // initialiser.
    explicit Rig(Catalogue c = catalogue()) : fx(withClock(&clock)) {
        fx.context->routes().openSettings(); // something to return to
        fx.context->routes().openMultiView(c);
        screen = fx.currentAs<MultiViewScreen>();
    }
    MultiViewSlot* slot(int i) const { return screen->slotAt(i); }
    test::FakePlayer* player(int i) const { return qobject_cast<test::FakePlayer*>(slot(i)->player()); }
    // Fills a slot with the catalogue entry of that name.
    test::FakePlayer* fill(int i, const QString& name) {
        // Names in the catalogue are unique, so at most one entry is set. An unknown name leaves
        // the slot as it was and returns its current player.
        for (const ChannelEntry& e : screen->channels().channels) {
            if (e.name() == name)
                screen->setSlotEntry(i, e);
        }
        return player(i);
    }
    // A slot that plays: loaded, a picture, moving.
    test::FakePlayer* playing(int i, const QString& name) {
        // Load, a first frame and a moving position: the steps after which the slot counts as
        // playing rather than loading.
        test::FakePlayer* p = fill(i, name);
        p->load();
        p->drawFrame();
        p->reachPosition(1);
        return p;
    }
    // Moves the clock in one step. The checks right after each call show that waits falling due in
    // that span have already run.
    void advance(qint64 ms) { clock.advanceMs(ms); }
    // Counts every player the fixture ever made, released ones included; alive() counts only those
    // still existing.
    int made() const { return int(fx.players->made.size()); }

    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(20, 0))};
    test::AppFixture fx;
    QPointer<MultiViewScreen> screen;
};

} // namespace

// Each slot builds its own Rig, so no clock, player or preference is shared between tests.
class TestMultiView : public QObject {
    Q_OBJECT
private slots:
    void categoryMapsAndBadInput();
    void openingUsesTheStreamsRulesAndStartsSilent();
    void freezeCheck_data();
    void freezeCheck();
    void reconnectsThreeTimesThenShowsTheError();
    void steadyPlayResetsTheCount();
    void errorEventsReconnect_data();
    void errorEventsReconnect();
    void oneFailureCountsOnce();
    void endsOfStreams_data();
    void endsOfStreams();
    void aDueReconnectOfAChangedSlotDoesNothing_data();
    void aDueReconnectOfAChangedSlotDoesNothing();
    void zapsKeepOnePlayer();
    void soundFollowsTheActiveSlot();
    void choosingTwoSlots();
    void zapWrapsAtBothEnds_data();
    void zapWrapsAtBothEnds();
    void slotKeysAndArrows();
    void dividersStayWithinLimits();
    void formatDuration_data();
    void formatDuration();
    void controlsHideAfterFourSeconds();
    void pickerFillsTheSlot();
    void numberKeysFillTheActiveSlot();
    void fullScreenAndBackReopensFromTheStart();
    void closingReleasesEveryPlayer();
};

void TestMultiView::categoryMapsAndBadInput() {
    Catalogue c;
    // This entry has neither type nor category, yet it ends up among the live categories under
    // "Diğer", together with C, which also lacks a category; the radio entry R appears nowhere.
    c.channels << ChannelEntry{{Field::Name, "A"}, {Field::Url, "http://lab/a"}}; // no type, no category
    c.channels << ChannelEntry{{Field::Url, "http://lab/b"}, {Field::Type, "Live"}, {Field::Category, "X"}};
    c.channels << ChannelEntry{{Field::Name, "C"}, {Field::Url, "not a url"}, {Field::Type, "Live"}};
    c.channels << ChannelEntry{{Field::Name, "R"}, {Field::Url, "http://lab/r"}, {Field::Type, "Radio"}};
    Rig rig(c);
    const CategoryMap& live = rig.screen->liveCats();
    QCOMPARE(live.size(), 2);
    // Categories follow the order in which their first entry appears in the catalogue.
    QCOMPARE(live.at(0).name, "Diğer"); // first entry's category comes first
    QCOMPARE(live.at(0).entries.size(), 2);
    QCOMPARE(live.at(1).name, "X");
    QVERIFY(rig.screen->movieCats().isEmpty());
    QVERIFY(rig.screen->seriesCats().isEmpty());

    // An address that is not a web address is refused: no player, the error at once.
    QVERIFY(!rig.fill(0, "C"));
    QVERIFY(rig.slot(0)->hasError());
    QVERIFY(!rig.slot(0)->reconnecting());
    QCOMPARE(rig.made(), 0);
    // A nameless entry zaps on by its address; an empty slot and an empty catalogue do nothing.
    rig.screen->setSlotEntry(1, live.at(1).entries.at(0));
    rig.screen->_changeChannel(1, 1);
    QCOMPARE(rig.slot(1)->entry()->url(), "http://lab/b");
    // Slot 2 is empty, so a zap there does nothing, and neither does a full-screen request for
    // slot 3; neither call fails.
    rig.screen->_changeChannel(2, 1);
    rig.screen->_openFullscreen(3);
    QVERIFY(!rig.slot(2)->hasEntry());

    Rig empty(Catalogue{});
    QVERIFY(empty.screen->liveCats().isEmpty());
    // A minute passes with nothing to play, and still no player is made.
    empty.advance(60000);
    QCOMPARE(empty.made(), 0);
}

void TestMultiView::openingUsesTheStreamsRulesAndStartsSilent() {
    Rig rig;
    // Slot 1 is made active before any slot is filled, so slot 0 opens silent and slot 1 at full
    // volume.
    rig.screen->_selectActiveSlot(1);
    test::FakePlayer* p = rig.fill(0, "Haber 0");
    // Options of the latest player made: a network timeout of 8 s.
    QCOMPARE(rig.fx.players->options.last().networkTimeoutSeconds, 8);
    QCOMPARE(p->url, "http://lab/haber/0");
    bool agent = false;
    // Headers are name/value pairs, so the whole list is searched rather than only its first pair.
    for (const auto& [name, value] : p->headers)
        agent = agent || (name == "User-Agent" && value == kPlayerUserAgent);
    QVERIFY(agent);
    QCOMPARE(p->volumeAtOpen, 0); // not the active slot: silent from the first sound on
    QCOMPARE(rig.fill(1, "Haber 1")->volumeAtOpen, 100);
    // Loading does not end on load; only the first drawn frame ends it.
    QVERIFY(rig.slot(1)->loading());
    rig.player(1)->drawFrame();
    QVERIFY(!rig.slot(1)->loading());
}

void TestMultiView::freezeCheck_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("restarts");
    QTest::newRow("the position stands") << "stands" << true;
    QTest::newRow("buffering never ends") << "buffering" << true;
    QTest::newRow("paused") << "paused" << false;
    QTest::newRow("no picture") << "no picture" << false;
    QTest::newRow("moving") << "moving" << false;
}

void TestMultiView::freezeCheck() {
    QFETCH(QString, how);
    QFETCH(bool, restarts);
    Rig rig;
    // One second passes before the opening, so the freeze checks do not run in step with the
    // slot's start.
    rig.advance(1000); // the checks do not run in step with the opening
    test::LogCapture log;
    test::FakePlayer* p = rig.fill(0, "Haber 0");
    p->load();
    // Without a drawn frame the slot is never taken for frozen; the "no picture" row expects no
    // restart.
    if (how != "no picture")
        p->drawFrame();
    p->reachPosition(5);
    const qint64 lastMove = rig.clock.nowMs();
    if (how == "paused")
        p->pause();
    if (how == "buffering")
        p->buffer(true);
    // Half-second steps for up to 40 s, stopping at the first reconnection.
    qint64 restartAt = -1;
    for (qint64 t = 0; t <= 40000 && restartAt < 0; t += 500) {
        rig.advance(500);
        // The buffering row still restarts although its position moves each second, so a moving
        // position does not count as play while the player is buffering.
        if ((how == "buffering" || how == "moving") && t % 1000 == 0)
            p->reachPosition(5 + t / 1000.0); // a buffering player's position may still creep
        if (rig.slot(0)->reconnecting())
            restartAt = rig.clock.nowMs();
    }
    if (!restarts) {
        QCOMPARE(restartAt, -1);
        QVERIFY(log.matching("donması").isEmpty());
        return;
    }
    QVERIFY(restartAt > 0);
    QCOMPARE(log.matching("^\\[Multi-View Slot 0\\] Yayın donması veya uzun süreli yükleme kilitlenmesi "
                          "algılandı \\(12sn\\)\\. Yeniden başlatılıyor\\.\\.\\.$")
                 .size(),
             1);
    if (how == "stands") {
        // The restart comes 12 to 15 s after the last move: the 12 s in the log line, plus room
        // for the period of the check itself.
        const qint64 since = restartAt - lastMove;
        QVERIFY2(since >= 12000 && since <= 15000, qPrintable(QString::number(since)));
    }
    // A freeze uses the first of the three tries.
    QCOMPARE(rig.slot(0)->reconnectText(), "Yeniden Bağlanıyor (1/3)...");
    const int before = rig.made();
    // Four seconds later a new player opens the same address.
    rig.advance(4000);
    QCOMPARE(rig.made(), before + 1);
    QCOMPARE(rig.player(0)->url, "http://lab/haber/0");
}

void TestMultiView::reconnectsThreeTimesThenShowsTheError() {
    Rig rig;
    test::LogCapture log;
    // A failure on the very first opening, before any play, also starts a reconnection.
    rig.fill(0, "Haber 0")->failWith("loading failed: ffmpeg: http: HTTP error 404 Not Found");
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QVERIFY(rig.slot(0)->reconnecting());
        QCOMPARE(rig.slot(0)->reconnectText(), QStringLiteral("Yeniden Bağlanıyor (%1/3)...").arg(attempt));
        // While the slot waits, it holds no player; the failed one is already released.
        QVERIFY(!rig.slot(0)->player());
        // The wait is exactly 4000 ms: at 3999 ms no player is made, and one more millisecond
        // makes it.
        rig.advance(3999);
        QCOMPARE(rig.made(), attempt);
        rig.advance(1);
        QCOMPARE(rig.made(), attempt + 1);
        QVERIFY(rig.slot(0)->player()); // the slot says it reconnects until the stream plays
        rig.player(0)->failWith("loading failed");
    }
    // The fourth failure, after three reconnections, shows the error instead of a fourth try.
    QVERIFY(rig.slot(0)->hasError());
    QVERIFY(!rig.slot(0)->reconnecting());
    rig.advance(20000);
    // One opening and three reconnections make four players in all; later time makes none.
    QCOMPARE(rig.made(), 4); // opened four times in all
    QCOMPARE(log.matching("^\\[Multi-View Slot 0\\] Bağlantı koptu\\. 4sn sonra yeniden bağlanılıyor "
                          "\\([123]/3\\)\\.\\.\\.$")
                 .size(),
             3);
    // Each of the four failed openings logs its own "Init failed" line.
    QCOMPARE(log.matching("^\\[Multi-View Slot 0\\] Init failed: ").size(), 4);

    // The error view's refresh opens it again, with its tries anew; its close empties the slot.
    rig.screen->refreshSlot(0);
    QCOMPARE(rig.made(), 5);
    QVERIFY(!rig.slot(0)->hasError());
    rig.player(0)->failWith("loading failed");
    QVERIFY(rig.slot(0)->reconnecting());
    rig.screen->_clearSlot(0);
    QVERIFY(!rig.slot(0)->hasEntry());
    QVERIFY(!rig.slot(0)->hasError());
}

// Playing steadily for a while starts the count again; merely opening does
// not (a stream that dies every few seconds must run out of tries).
void TestMultiView::steadyPlayResetsTheCount() {
    Rig rig;
    rig.fill(0, "Haber 0")->failWith("loading failed");
    // Two failures, each followed by its 4 s wait, leave the count at 2.
    rig.advance(4000);
    rig.player(0)->failWith("loading failed");
    rig.advance(4000);
    QCOMPARE(rig.slot(0)->attempts(), 2);
    // Loading alone does not reset the count.
    rig.player(0)->load();
    QCOMPARE(rig.slot(0)->attempts(), 2);
    rig.player(0)->drawFrame();
    // Thirty-one seconds of moving position count as steady play, so the next failure is counted
    // as the first again.
    for (int s = 1; s <= 31; ++s) {
        rig.player(0)->reachPosition(s);
        rig.advance(1000);
    }
    // For a live stream, an end after steady play is a failure and starts at try 1 of 3.
    rig.player(0)->end(); // a live stream that ends
    QCOMPARE(rig.slot(0)->reconnectText(), "Yeniden Bağlanıyor (1/3)...");
}

// Every error of a playing slot reconnects it: the player's failure texts
// are not sorted by their words.
void TestMultiView::errorEventsReconnect_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("decoder") << "loading failed: ffmpeg/video: h264: error while decoding MB";
    QTest::newRow("network") << "loading failed: tcp: Connection reset by peer";
}

void TestMultiView::errorEventsReconnect() {
    QFETCH(QString, text);
    Rig rig;
    test::LogCapture log;
    // The slot is already playing, so any failure text reconnects it, with exactly one "Error:"
    // line in the log.
    rig.playing(0, "Haber 0")->failWith(text);
    QVERIFY(rig.slot(0)->reconnecting());
    QCOMPARE(log.matching("^\\[Multi-View Slot 0\\] Error: ").size(), 1);
}

void TestMultiView::oneFailureCountsOnce() {
    Rig rig;
    test::FakePlayer* p = rig.playing(0, "Haber 0");
    // A failure, an end and another failure from the same player count as one try.
    p->failWith("loading failed");
    p->end();
    p->failWith("loading failed");
    QCOMPARE(rig.slot(0)->attempts(), 1);
    // Fifteen seconds pass beyond the 12 s freeze limit, and the frozen-looking picture adds no
    // second count.
    rig.advance(15000); // no freeze check counts it again
    QCOMPARE(rig.slot(0)->attempts(), 1);
}

void TestMultiView::endsOfStreams_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("position");
    QTest::addColumn<bool>("fails");
    QTest::newRow("live") << "Haber 0" << 30.0 << true;
    QTest::newRow("film at its end") << "Film 0" << 5999.0 << false;
    QTest::newRow("film cut mid-way") << "Film 0" << 1200.0 << true;
    QTest::newRow("episode at its end") << "Bölüm 1" << 6000.0 << false;
}

void TestMultiView::endsOfStreams() {
    QFETCH(QString, name);
    QFETCH(double, position);
    QFETCH(bool, fails);
    Rig rig;
    test::FakePlayer* p = rig.playing(0, name);
    // With a duration of 6000 s, 5999 and 6000 are the end of the stream and 1200 is a cut; a live
    // end is always a failure.
    p->knowDuration(6000);
    p->reachPosition(position);
    p->end();
    QCOMPARE(rig.slot(0)->reconnecting(), fails);
    if (!fails) {
        // The last frame stays; it is never taken for a freeze.
        rig.advance(30000);
        QVERIFY(!rig.slot(0)->reconnecting());
        // After the real end, no player is reopened.
        QCOMPARE(rig.made(), 1);
    }
}

void TestMultiView::aDueReconnectOfAChangedSlotDoesNothing_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("cleared") << "clear";
    QTest::newRow("channel changed") << "zap";
    QTest::newRow("picker choice") << "pick";
    QTest::newRow("two slots chosen") << "two";
}

void TestMultiView::aDueReconnectOfAChangedSlotDoesNothing() {
    QFETCH(QString, change);
    Rig rig;
    // Four slots, so that slot 2 exists for the "two" row, which empties it by going back to two
    // slots.
    rig.screen->setSlotCount(4);
    const int slot = change == "two" ? 2 : 0;
    rig.screen->_selectActiveSlot(slot);
    rig.fill(slot, "Haber 0")->failWith("loading failed");
    // Two seconds into the 4 s wait, the change is made while the reconnection is still due.
    rig.advance(2000);
    QVERIFY(rig.slot(slot)->reconnecting());
    if (change == "clear") {
        rig.screen->_clearSlot(slot);
    } else if (change == "zap") {
        rig.screen->_changeChannel(slot, 1);
    } else if (change == "pick") {
        rig.fill(slot, "Spor 0");
    } else {
        rig.screen->setSlotCount(2);
    }
    // Counted after the change, so the players made by a zap or a pick are included; the 10 s
    // below pass the old due time and add none.
    const int made = rig.made();
    QVERIFY(!rig.slot(slot)->reconnecting());
    QCOMPARE(rig.slot(slot)->attempts(), 0); // a new entry starts with no failures
    rig.advance(10000);
    QCOMPARE(rig.made(), made);
    // One player is alive if the change gave the slot a new entry, none if it emptied the slot.
    QTRY_COMPARE(rig.fx.players->alive(), rig.slot(slot)->player() ? 1 : 0);
}

// A zap opens the next address in the slot's player: one player, the last
// address, and no wait of an earlier opening falls due later.
void TestMultiView::zapsKeepOnePlayer() {
    Rig rig;
    test::FakePlayer* first = rig.playing(0, "Haber 0");
    first->failWith("loading failed"); // a reconnection falls due in 4 s
    // Two zaps from Haber 0 lead to Haber 2.
    rig.screen->_changeChannel(0, 1);
    rig.screen->_changeChannel(0, 1);
    QCOMPARE(rig.slot(0)->entry()->name(), "Haber 2");
    QTRY_COMPARE(rig.fx.players->alive(), 1);
    QCOMPARE(rig.player(0)->url, "http://lab/haber/2");
    // Counted after the zaps; ten seconds pass the reconnection that was due, and the player opens
    // nothing more.
    const int opens = rig.player(0)->opens;
    rig.advance(10000);
    QCOMPARE(rig.player(0)->opens, opens);
    QVERIFY(!rig.slot(0)->reconnecting());
}

void TestMultiView::soundFollowsTheActiveSlot() {
    Rig rig;
    rig.screen->setSlotCount(4);
    for (int i = 0; i < 4; ++i)
        rig.playing(i, QStringLiteral("Haber %1").arg(i % 3));
    const auto volumes = [&] {
        QList<int> v;
        for (int i = 0; i < 4; ++i)
            v << rig.player(i)->volume();
        return v;
    };
    // Slot 0 is active at the start, so only it plays with sound.
    QCOMPARE(volumes(), (QList<int>{100, 0, 0, 0}));
    rig.screen->_selectActiveSlot(2);
    QCOMPARE(volumes(), (QList<int>{0, 0, 100, 0}));
    QVERIFY(rig.slot(2)->audible());
    rig.screen->speakerTapped(2); // the active slot's speaker mutes
    QCOMPARE(volumes(), (QList<int>{0, 0, 0, 0}));
    QVERIFY(!rig.slot(2)->audible());
    rig.screen->speakerTapped(3); // another's selects it, still muted
    QCOMPARE(rig.screen->activeSlot(), 3);
    QCOMPARE(volumes(), (QList<int>{0, 0, 0, 0}));
    // Unmuting acts on the active slot, which is now 3.
    rig.screen->_toggleMute();
    QCOMPARE(volumes(), (QList<int>{0, 0, 0, 100}));
    // A reopened slot starts at its volume too.
    rig.screen->_changeChannel(1, 1);
    QCOMPARE(rig.player(1)->volumeAtOpen, 0);
}

void TestMultiView::choosingTwoSlots() {
    Rig rig;
    rig.screen->setSlotCount(4);
    for (int i = 0; i < 4; ++i)
        rig.playing(i, "Haber 0");
    // A QPointer, because the player may be deleted when its slot goes.
    QPointer<test::FakePlayer> third = rig.player(2);
    rig.screen->_selectActiveSlot(3);
    // Going from four slots to two empties slots 2 and 3; the active slot 3 is gone, so slot 0
    // becomes active and takes the sound.
    rig.screen->setSlotCount(2);
    QCOMPARE(rig.screen->slotCount(), 2);
    QVERIFY(!rig.slot(2)->hasEntry() && !rig.slot(3)->hasEntry());
    // The third slot's player is either deleted already or stopped.
    QVERIFY(!third || third->stopped);
    QTRY_COMPARE(rig.fx.players->alive(), 2);
    QCOMPARE(rig.screen->activeSlot(), 0);
    QCOMPARE(rig.player(0)->volume(), 100);
}

void TestMultiView::zapWrapsAtBothEnds_data() {
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("delta");
    QTest::addColumn<QString>("to");
    QTest::newRow("down from the last") << "Haber 2" << 1 << "Haber 0";
    QTest::newRow("up from the first") << "Haber 0" << -1 << "Haber 2";
    QTest::newRow("down") << "Haber 0" << 1 << "Haber 1";
    // Spor 0 is alone in its category, so a zap wraps onto itself.
    QTest::newRow("alone in its category") << "Spor 0" << 1 << "Spor 0";
}

void TestMultiView::zapWrapsAtBothEnds() {
    QFETCH(QString, from);
    QFETCH(int, delta);
    QFETCH(QString, to);
    Rig rig;
    rig.fill(0, from);
    rig.screen->_changeChannel(0, delta);
    QCOMPARE(rig.slot(0)->entry()->name(), to);
    QCOMPARE(rig.player(0)->url, rig.slot(0)->entry()->url());
}

void TestMultiView::slotKeysAndArrows() {
    Rig rig;
    rig.fill(0, "Haber 0");
    rig.fill(1, "Haber 1");
    // On the active slot, PageDown moves to the next channel and ChannelUp to the previous one.
    QVERIFY(rig.screen->handleSlotKey(0, Qt::Key_PageDown));
    QCOMPARE(rig.slot(0)->entry()->name(), "Haber 1");
    QVERIFY(rig.screen->handleSlotKey(0, Qt::Key_ChannelUp));
    QCOMPARE(rig.slot(0)->entry()->name(), "Haber 0");
    QVERIFY(!rig.screen->handleSlotKey(1, Qt::Key_PageDown)); // not the active slot
    // Return on another slot makes it active instead of zapping it.
    QVERIFY(rig.screen->handleSlotKey(1, Qt::Key_Return));
    QCOMPARE(rig.screen->activeSlot(), 1);
    QVERIFY(!rig.screen->handleSlotKey(2, Qt::Key_PageDown)); // empty
    QVERIFY(!rig.screen->handleSlotKey(1, Qt::Key_A));
    // neighbourSlot gives -1 off the grid. Two slots form one row; four form a 2×2 grid of 0 1
    // over 2 3.
    QCOMPARE(rig.screen->neighbourSlot(0, Qt::Key_Right), 1);
    QCOMPARE(rig.screen->neighbourSlot(1, Qt::Key_Right), -1);
    QCOMPARE(rig.screen->neighbourSlot(0, Qt::Key_Down), -1); // two slots: one row
    rig.screen->setSlotCount(4);
    QCOMPARE(rig.screen->neighbourSlot(0, Qt::Key_Down), 2);
    QCOMPARE(rig.screen->neighbourSlot(3, Qt::Key_Left), 2);
    QCOMPARE(rig.screen->neighbourSlot(3, Qt::Key_Up), 1);
}

void TestMultiView::dividersStayWithinLimits() {
    Rig rig;
    // The move is a pixel delta over the extent in pixels. Here -5000 of 1000 stops at the 0.15
    // minimum, and then +100 of 1000 adds 0.1, giving 0.25.
    rig.screen->moveDivider(MultiViewScreen::Divider::Two, -5000, 1000);
    QCOMPARE(rig.screen->splitTwo(), 0.15);
    rig.screen->moveDivider(MultiViewScreen::Divider::Two, 100, 1000);
    QCOMPARE(rig.screen->splitTwo(), 0.25);
    // +5000 of 600 stops at the 0.85 maximum.
    rig.screen->moveDivider(MultiViewScreen::Divider::Rows, 5000, 600);
    QCOMPARE(rig.screen->splitRows(), 0.85);
    // From 0.5, -200 of 1000 gives 0.3; the top divider is untouched at 0.5.
    rig.screen->moveDivider(MultiViewScreen::Divider::Bottom, -200, 1000);
    QCOMPARE(rig.screen->splitBottom(), 0.3);
    QCOMPARE(rig.screen->splitTop(), 0.5);
}

void TestMultiView::formatDuration_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    // Under an hour it shows mm:ss; from an hour on it shows h:mm:ss with unpadded hours.
    QTest::newRow("zero") << 0.0 << "00:00";
    QTest::newRow("62 s") << 62.0 << "01:02";
    QTest::newRow("1 h 2 min 3 s") << 3723.0 << "1:02:03";
    // 3599.9 shows as 59:59, so fractions are cut, not rounded.
    QTest::newRow("just under an hour") << 3599.9 << "59:59";
    QTest::newRow("eleven hours") << 39600.0 << "11:00:00";
}

void TestMultiView::formatDuration() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(MultiViewScreen::_formatDuration(seconds), text);
}

void TestMultiView::controlsHideAfterFourSeconds() {
    Rig rig;
    // The controls show at opening and hide after 4 s without activity.
    QVERIFY(rig.screen->controlsVisible());
    rig.advance(3000);
    rig.screen->_selectActiveSlot(0); // shown again: the four seconds start over
    rig.advance(3999);
    QVERIFY(rig.screen->controlsVisible());
    rig.advance(1);
    QVERIFY(!rig.screen->controlsVisible());
    test::FakePlayer* p = rig.playing(0, "Film 0");
    // Toggling play shows the controls again and pauses the slot.
    rig.screen->_togglePlayPause(0);
    QVERIFY(rig.screen->controlsVisible());
    QVERIFY(p->paused());
    p->reachPosition(5);
    // Ten seconds back from 5 s stops at 0.
    rig.screen->_seekRelative(0, -10);
    QCOMPARE(p->seeks.last(), 0.0);
    // seekSlotTo takes milliseconds: 42000 becomes a seek to 42 s.
    rig.screen->seekSlotTo(0, 42000);
    QCOMPARE(p->seeks.last(), 42.0);
}

void TestMultiView::pickerFillsTheSlot() {
    Rig rig;
    QString header;
    // Runs when the screen opens a dialog: it switches the picker to films and chooses row 0, the
    // only film.
    rig.fx.answer = [&](DialogState* state) {
        auto* picker = qobject_cast<ChannelPickerPanel*>(state);
        QVERIFY(picker);
        header = picker->headerText();
        picker->setPickerType("Movie");
        picker->choose(0);
    };
    rig.screen->setSlotCount(4);
    // Slot index 2 shows as "3." in the header.
    rig.screen->_openChannelPicker(2);
    QVERIFY(test::waitIdle(rig.screen));
    QCOMPARE(header, "3. Ekran için Kanal Seçin");
    QCOMPARE(rig.slot(2)->entry()->name(), "Film 0");
    QCOMPARE(rig.player(2)->url, "http://lab/film/0.mp4");
    QVERIFY(rig.slot(2)->isOnDemand());
}

// The live channels are numbered by order (the list has no numbers): Haber
// 0 to 2 are 1 to 3, Spor 0 is 4. Digits on the active slot choose its channel
// 1.5 s after the last one; another slot's keys leave them alone.
void TestMultiView::numberKeysFillTheActiveSlot() {
    Rig rig;
    rig.screen->setSlotCount(4);
    rig.playing(0, "Haber 0");
    // Digits on a slot that is not active are not handled.
    QVERIFY(!rig.screen->handleSlotKey(1, Qt::Key_4)); // not the active slot
    QVERIFY(rig.screen->handleSlotKey(0, Qt::Key_4));
    QCOMPARE(rig.screen->numberEntry()->digits(), "4");
    // One millisecond before the wait ends, the digit has not acted yet; at the end, 4 picks Spor
    // 0.
    rig.advance(ChannelNumberEntry::kWaitMs - 1);
    QCOMPARE(rig.slot(0)->entry()->name(), "Haber 0");
    rig.advance(1);
    QCOMPARE(rig.slot(0)->entry()->name(), "Spor 0");
    QCOMPARE(rig.player(0)->url, "http://lab/spor/0");
    // Enter ends the number at once; an unknown number says so and changes nothing.
    QVERIFY(rig.screen->handleSlotKey(0, Qt::Key_9));
    // Return ends the number at once; 9 has no channel, so the notice shows and the slot keeps its
    // entry.
    QVERIFY(rig.screen->handleSlotKey(0, Qt::Key_Return));
    QCOMPARE(rig.slot(0)->entry()->name(), "Spor 0");
    QCOMPARE(rig.screen->numberNotice(), "9 numaralı kanal yok");
    // The notice is gone within 2 s.
    rig.advance(2000);
    QCOMPARE(rig.screen->numberNotice(), QString());
}

void TestMultiView::fullScreenAndBackReopensFromTheStart() {
    Rig rig;
    test::FakePlayer* p = rig.playing(0, "Film 0");
    p->reachPosition(300);
    // The full screen gets only this slot's entry, and the slot releases its player meanwhile.
    rig.screen->_openFullscreen(0);
    auto* player = rig.fx.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    QCOMPARE(player->playList().size(), 1);
    QCOMPARE(player->playList().first().name(), "Film 0");
    QVERIFY(!rig.slot(0)->player());
    // On return the slot makes a player again for the same address with no seek, although the film
    // had reached 300 s.
    QVERIFY(rig.fx.nav()->pop());
    QCOMPARE(rig.fx.currentAs<MultiViewScreen>(), rig.screen.data());
    QVERIFY(rig.player(0));
    QCOMPARE(rig.player(0)->url, "http://lab/film/0.mp4");
    QVERIFY(rig.player(0)->seeks.isEmpty());
}

void TestMultiView::closingReleasesEveryPlayer() {
    Rig rig;
    rig.screen->setSlotCount(4);
    for (int i = 0; i < 4; ++i)
        rig.playing(i, "Haber 1");
    // One slot is waiting to reconnect when the screen closes.
    rig.player(3)->failWith("loading failed"); // one waits to reconnect
    QVERIFY(rig.fx.nav()->pop());
    QTRY_VERIFY(!rig.screen);
    QTRY_COMPARE(rig.fx.players->alive(), 0);
    const int made = rig.made();
    // A minute later that pending reconnection has made no player.
    rig.advance(60000);
    QCOMPARE(rig.made(), made);
}

QTEST_MAIN(TestMultiView)
#include "tst_multi_view.moc"
