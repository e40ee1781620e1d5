// The multi-view with real libmpv in the real window on the lab, driven by
// keys and the pointer: slots play side by side with the sound on the active
// slot only; failing, cut, stalled and picture-less streams reconnect while
// the others play on; the picker fills a slot; a film's controls move mpv;
// full screen and back; closing ends every player. Screenshots go to the
// build folder.
#include "playback/fullscreen_player_screen.h"
#include "playback/mpv_player.h"
#include "playback/multi_view_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QElapsedTimer>
#include <QQuickItem>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& type, const QString& url, const QString& category) {
    return test::entry(name, type, category, url);
}

QPoint centreOf(QQuickItem* item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

class TestMultiViewView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void slotsPlayAndOnlyTheActiveOneIsHeard();
    void failingStreamsReconnectWhileTheOthersPlay_data();
    void failingStreamsReconnectWhileTheOthersPlay();
    void aFailingAddressEndsInTheErrorView();
    void filmControlsFullScreenAndClosing();

private:
    Catalogue catalogue() const {
        Catalogue c;
        for (int i = 1; i <= 4; ++i)
            c.channels << entry(QStringLiteral("Lab %1").arg(i), "Live",
                                m_lab.http(QStringLiteral("/stream/live/%1.ts").arg(i)).toString(), "Lab");
        c.channels << entry("Lab Film", "Movie", m_lab.http("/media/film.mp4").toString(), "Filmler");
        return c;
    }
    // Opens the multi-view in a window; slots filled through the screen.
    MultiViewScreen* open(test::AppWindow& w) {
        if (!QTest::qWaitForWindowExposed(&w.view))
            return nullptr;
        w.context->routes().openMultiView(catalogue());
        return w.currentAs<MultiViewScreen>();
    }
    static bool plays(MultiViewScreen* s, int slot, int timeoutMs = 20000) {
        return QTest::qWaitFor(
            [&] {
                Player* p = s->slotAt(slot)->player();
                return p && p->hasFrame() && p->position() > 0.5;
            },
            timeoutMs);
    }
    static QList<int> volumes(MultiViewScreen* s, int count) {
        QList<int> v;
        for (int i = 0; i < count; ++i) {
            Player* p = s->slotAt(i)->player();
            v << (p ? p->volume() : -1);
        }
        return v;
    }

    test::LabServer m_lab;
};

void TestMultiViewView::slotsPlayAndOnlyTheActiveOneIsHeard() {
    test::AppWindow w;
    MultiViewScreen* s = open(w);
    QVERIFY(s);
    // The picker through the view: the add button, a type chip, a typed name, Enter.
    QQuickItem* add = nullptr;
    QTRY_VERIFY((add = w.item("slotAdd0")) && add->isVisible());
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(add));
    QTRY_COMPARE(w.focusedName(), "pickerSearch");
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("pickerTypeMovie")));
    QTRY_COMPARE(w.item("pickerEntry0")->property("name").toString(), "Lab Film");
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("pickerTypeLive")));
    w.item("pickerSearch")->forceActiveFocus();
    w.type("lab 2");
    QTRY_COMPARE(w.item("pickerEntries")->property("count").toInt(), 1);
    w.screenshot("multiview_picker.png");
    w.key(Qt::Key_Down);
    QTRY_COMPARE(w.focusedName(), "pickerEntry0");
    w.key(Qt::Key_Return);
    QTRY_VERIFY(s->slotAt(0)->hasEntry());
    QCOMPARE(s->slotAt(0)->name(), "Lab 2");
    QTRY_VERIFY(!w.item("channelPicker") || !w.item("channelPicker")->isVisible());

    s->setSlotEntry(1, catalogue().channels.at(0));
    QVERIFY(plays(s, 0));
    QVERIFY(plays(s, 1));
    QTRY_COMPARE(volumes(s, 2), (QList<int>{100, 0}));
    w.screenshot("multiview_two.png");

    // Keys: the arrow moves the focus to slot 1, Enter makes it active.
    w.item("slot0")->forceActiveFocus();
    w.key(Qt::Key_Right);
    QTRY_COMPARE(w.focusedName(), "slot1");
    w.key(Qt::Key_Return);
    QCOMPARE(s->activeSlot(), 1);
    QTRY_COMPARE(volumes(s, 2), (QList<int>{0, 100}));

    // Four slots, by keys: up from the slots to the bar, along it to "4".
    w.key(Qt::Key_Up);
    QTRY_VERIFY2(w.focusedName().startsWith("slotCount"), qPrintable(w.focusedName()));
    if (w.focusedName() == "slotCount2")
        w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "slotCount4");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(s->slotCount(), 4);
    // A press on slot 2 activates it; its speaker mutes it.
    s->setSlotEntry(2, catalogue().channels.at(2));
    s->setSlotEntry(3, catalogue().channels.at(3));
    QVERIFY(plays(s, 2));
    QVERIFY(plays(s, 3));
    QTRY_COMPARE(volumes(s, 4), (QList<int>{0, 100, 0, 0}));
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slot2")));
    QCOMPARE(s->activeSlot(), 2);
    QTRY_COMPARE(volumes(s, 4), (QList<int>{0, 0, 100, 0}));
    w.screenshot("multiview_four.png");
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotSpeaker2")));
    QVERIFY(s->muted());
    QTRY_COMPARE(volumes(s, 4), (QList<int>{0, 0, 0, 0}));
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotSpeaker2")));
    QTRY_COMPARE(volumes(s, 4), (QList<int>{0, 0, 100, 0}));
    // Zapping the active slot with Page Down.
    w.item("slot2")->forceActiveFocus();
    w.key(Qt::Key_PageDown);
    QCOMPARE(s->slotAt(2)->name(), "Lab 4");
    QVERIFY(plays(s, 2));
    QTRY_COMPARE(volumes(s, 4), (QList<int>{0, 0, 100, 0}));
}

void TestMultiViewView::failingStreamsReconnectWhileTheOthersPlay_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("cut") << "/cut/media/live.ts";
    QTest::newRow("stalled") << "/stall/4/stream/live/7.ts";
    QTest::newRow("filler without a picture") << "/filler/4/stream/live/8.ts";
}

void TestMultiViewView::failingStreamsReconnectWhileTheOthersPlay() {
    QFETCH(QString, path);
    test::AppWindow w;
    MultiViewScreen* s = open(w);
    QVERIFY(s);
    s->setSlotEntry(0, catalogue().channels.at(0));
    s->setSlotEntry(1, entry("Broken", "Live", m_lab.http(path).toString(), "Lab"));
    QVERIFY(plays(s, 0));
    QVERIFY(plays(s, 1));
    // The live clip loops, so its position may start over: count its moves.
    Player* healthy = s->slotAt(0)->player();
    int moves = 0;
    connect(healthy, &Player::positionChanged, this, [&moves] { ++moves; });
    QTRY_VERIFY_WITH_TIMEOUT(s->slotAt(1)->reconnecting(), 40000);
    QCOMPARE(s->slotAt(1)->attempts(), 1);
    if (QTest::currentDataTag() == QByteArray("stalled"))
        w.screenshot("multiview_reconnecting.png");
    // It plays again; the other slot played on all the while, on its first player.
    QTRY_VERIFY_WITH_TIMEOUT(!s->slotAt(1)->reconnecting(), 30000);
    QVERIFY(plays(s, 1));
    QCOMPARE(s->slotAt(0)->player(), healthy);
    QVERIFY2(moves > 50, qPrintable(QString::number(moves)));
    QVERIFY(healthy->hasFrame());
    QVERIFY(!s->slotAt(0)->reconnecting());
    QCOMPARE(s->slotAt(0)->attempts(), 0);
}

void TestMultiViewView::aFailingAddressEndsInTheErrorView() {
    test::AppWindow w;
    MultiViewScreen* s = open(w);
    QVERIFY(s);
    m_lab.requests("/status/404", true);
    s->setSlotEntry(0, catalogue().channels.at(0));
    s->setSlotEntry(1, entry("Missing", "Live", m_lab.http("/status/404").toString(), "Lab"));
    QList<qint64> shownAt;
    QElapsedTimer clock;
    clock.start();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        QTRY_VERIFY_WITH_TIMEOUT(s->slotAt(1)->attempts() == attempt && s->slotAt(1)->reconnecting(), 15000);
        QCOMPARE(w.text("slotReconnectText1"), QStringLiteral("Yeniden Bağlanıyor (%1/3)...").arg(attempt));
        shownAt << clock.elapsed();
    }
    QTRY_VERIFY_WITH_TIMEOUT(s->slotAt(1)->hasError(), 15000);
    QTRY_VERIFY(w.item("slotError1")->isVisible());
    w.screenshot("multiview_error.png");
    QCOMPARE(m_lab.requests("/status/404").size(), 4);
    qInfo() << "reconnect texts shown at" << shownAt << "ms";
    QVERIFY(s->slotAt(0)->player()->hasFrame()); // the other slot plays on
    QCOMPARE(s->slotAt(0)->attempts(), 0);
    // The refresh button asks again.
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotRefresh1")));
    QTRY_VERIFY(m_lab.requests("/status/404").size() >= 5);
    QTRY_VERIFY_WITH_TIMEOUT(s->slotAt(1)->hasError(), 30000); // three tries anew, then the error
}

void TestMultiViewView::filmControlsFullScreenAndClosing() {
    test::AppWindow w;
    MultiViewScreen* s = open(w);
    QVERIFY(s);
    s->setSlotEntry(0, catalogue().channels.at(4));
    s->setSlotEntry(1, catalogue().channels.at(0));
    QVERIFY(plays(s, 0));
    Player* film = s->slotAt(0)->player();
    QTRY_VERIFY(film->duration() > 0);
    QTRY_VERIFY(film->position() > 2);
    // The slider: to the middle.
    s->_showControls();
    QQuickItem* slider = nullptr;
    QTRY_VERIFY((slider = w.item("slotProgress0")) && slider->isVisible());
    const QPointF middle = slider->mapToScene(QPointF(slider->width() / 2, slider->height() / 2));
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, middle.toPoint());
    QTRY_VERIFY(std::abs(film->position() - film->duration() / 2) < film->duration() / 8);
    const double afterSlider = film->position();
    s->_showControls();
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotBack10_0")));
    QTRY_VERIFY(film->position() < afterSlider - 5);
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotPlayPause0")));
    QTRY_VERIFY(film->paused());
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotPlayPause0")));
    QTRY_VERIFY(!film->paused());

    // Full screen and back: the slot opens its film again from the start.
    s->_showControls();
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centreOf(w.item("slotFullscreen0")));
    QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
    auto* full = w.currentAs<FullscreenPlayerScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(full->player() && full->player()->hasFrame(), 20000);
    w.leavePlayer();
    QTRY_COMPARE(w.currentAs<MultiViewScreen>(), s);
    QVERIFY(plays(s, 0));
    QVERIFY(s->slotAt(0)->player()->position() < afterSlider - 5);

    // Closing ends every player.
    s->goBack();
    QTRY_VERIFY_WITH_TIMEOUT(MpvPlayer::liveInstances() == 0, 30000);
}

QTEST_MAIN(TestMultiViewView)
#include "tst_multi_view_view.moc"
