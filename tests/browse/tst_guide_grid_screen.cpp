// The guide grid's day layout as a table, and the screen on a real guide
// (served on 127.0.0.1) with a fixed clock: where the focus goes by keys,
// days, filters, Enter on a running and on a later programme, the preview
// following the focus, and the looks moving on with the clock.
#include "browse/guide_grid_screen.h"
#include "catalogue/channel_organisation.h"
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/watch_history.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/localhttpserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QTest>
#include <qcoro/qcorotask.h>

using namespace korvala;
using test::HttpRoute;

namespace {

const QDate kDay(2026, 3, 10);

qint64 at(int hour, int minute = 0, int dayOffset = 0) {
    return QDateTime(kDay.addDays(dayOffset), QTime(0, 0))
        .addSecs(hour * 3600 + minute * 60)
        .toMSecsSinceEpoch();
}

EpgProgram programme(const QString& title, qint64 start, qint64 end) {
    return EpgProgram{title, QDateTime::fromMSecsSinceEpoch(start), QDateTime::fromMSecsSinceEpoch(end), {}};
}

// "HH:mm-HH:mm title" per block, "-" for a stretch without a programme.
QStringList shape(const QList<GridBlock>& blocks, const QList<EpgProgram>& programmes) {
    QStringList out;
    for (const GridBlock& b : blocks) {
        const auto hm = [](qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("HH:mm"); };
        out << hm(b.startMs) + "-" + hm(b.endMs) + " " +
                   (b.programme < 0 ? "-" : programmes[b.programme].title);
    }
    return out;
}

QByteArray xmltvTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toUTC().toString("yyyyMMddHHmmss").toLatin1() + " +0000";
}

QByteArray xmlProgramme(const QByteArray& channel, qint64 start, qint64 end, const QByteArray& title) {
    return "<programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(end) + "\" channel=\"" +
           channel + "\"><title>" + title + "</title><desc>" + title + " anlatımı</desc></programme>\n";
}

// Three live channels (two with a guide, one without, in two categories) and
// a film; the guide holds today and the morning of tomorrow for "a".
struct Grid : test::AppFixture {
    FixedClock clock;
    test::LocalHttpServer server;
    Catalogue catalogue;
    static AppOptions withClock(FixedClock* clock) {
        AppOptions o;
        o.clock = clock;
        return o;
    }
    explicit Grid(bool preview = true)
        : test::AppFixture(withClock(&clock)), clock(QDateTime::fromMSecsSinceEpoch(at(10, 15))) {
        prefs().setBool(keys::kGuideGridPreview, preview);
        const QByteArray guide = "<tv><channel id=\"a\"/><channel id=\"b\"/>" +
                                 xmlProgramme("a", at(10), at(11), "Sabah Haberleri") +
                                 xmlProgramme("a", at(11), at(12), "Öğle Kuşağı") +
                                 xmlProgramme("a", at(9, 0, 1), at(10, 0, 1), "Yarın Sabah") +
                                 xmlProgramme("b", at(9, 30), at(10, 30), "Belgesel") +
                                 xmlProgramme("b", at(10, 30), at(12, 30), "Maç") + "</tv>";
        server.setRoute("/g.xml", HttpRoute::ok(guide, "text/xml"));
        catalogue.channels = {test::entry("Kanal A", "Live", "Ulusal", "http://127.0.0.1:1/a", "a"),
                              test::entry("Kanal B", "Live", "Belgesel", "http://127.0.0.1:1/b", "b"),
                              test::entry("Kanal C", "Live", "Ulusal", "http://127.0.0.1:1/c"),
                              test::entry("Bir Film", "Movie", "Filmler", "http://127.0.0.1:1/f")};
        context->epg().setCatalogue(catalogue.channels);
        QCoro::waitFor(context->epg().loadEpg(server.url("/g.xml").toString()));
    }
    GuideGridScreen* open() {
        context->routes().openGuideGrid(catalogue);
        return currentAs<GuideGridScreen>();
    }
};

} // namespace

class TestGuideGridScreen : public QObject {
    Q_OBJECT
private slots:
    void dayLayout_data();
    void dayLayout();
    void blockAtEdges();
    void keysMoveAlongTimeAndAcrossChannels();
    void daysAsFarAsTheGuideReaches();
    void enterPlaysOrShowsDetails();
    void pastProgrammesFromTheArchive();
    void filters();
    void organisationAndNumbers();
    void previewFollowsTheFocus();
    void looksMoveOnWithTheClock();
};

void TestGuideGridScreen::dayLayout_data() {
    QTest::addColumn<QList<EpgProgram>>("programmes");
    QTest::addColumn<QStringList>("blocks");
    QTest::newRow("no programmes") << QList<EpgProgram>{} << QStringList{"00:00-00:00 -"};
    QTest::newRow("back to back, a stretch before and after")
        << QList<EpgProgram>{programme("A", at(10), at(11)), programme("B", at(11), at(12))}
        << QStringList{"00:00-10:00 -", "10:00-11:00 A", "11:00-12:00 B", "12:00-00:00 -"};
    QTest::newRow("a gap between") << QList<EpgProgram>{programme("A", at(0), at(1)),
                                                        programme("B", at(2), at(24))}
                                   << QStringList{"00:00-01:00 A", "01:00-02:00 -", "02:00-00:00 B"};
    QTest::newRow("overlap: the later starts where the earlier ends")
        << QList<EpgProgram>{programme("A", at(10), at(11)), programme("B", at(10, 30), at(12))}
        << QStringList{"00:00-10:00 -", "10:00-11:00 A", "11:00-12:00 B", "12:00-00:00 -"};
    QTest::newRow("inside the one before: left out")
        << QList<EpgProgram>{programme("A", at(10), at(12)), programme("B", at(10, 30), at(11))}
        << QStringList{"00:00-10:00 -", "10:00-12:00 A", "12:00-00:00 -"};
    QTest::newRow("no length: left out")
        << QList<EpgProgram>{programme("A", at(10), at(10)), programme("B", at(10), at(11))}
        << QStringList{"00:00-10:00 -", "10:00-11:00 B", "11:00-00:00 -"};
    QTest::newRow("across both midnights: cut at the day's edges")
        << QList<EpgProgram>{programme("Gece", at(23, 0, -1), at(2)), programme("Son", at(23), at(1, 0, 1))}
        << QStringList{"00:00-02:00 Gece", "02:00-23:00 -", "23:00-00:00 Son"};
    QTest::newRow("other days only") << QList<EpgProgram>{programme("Dün", at(10, 0, -1), at(11, 0, -1)),
                                                          programme("Yarın", at(10, 0, 1), at(11, 0, 1))}
                                     << QStringList{"00:00-00:00 -"};
}

void TestGuideGridScreen::dayLayout() {
    QFETCH(QList<EpgProgram>, programmes);
    QFETCH(QStringList, blocks);
    const QList<GridBlock> laid = layOutGuideDay(programmes, at(0), at(0, 0, 1));
    QCOMPARE(shape(laid, programmes), blocks);
    // The blocks cover the day, end to end.
    QCOMPARE(laid.first().startMs, at(0));
    QCOMPARE(laid.last().endMs, at(0, 0, 1));
    for (int i = 1; i < laid.size(); ++i)
        QCOMPARE(laid[i].startMs, laid[i - 1].endMs);
}

void TestGuideGridScreen::blockAtEdges() {
    const QList<GridBlock> blocks{{at(0), at(10), -1}, {at(10), at(11), 0}, {at(11), at(0, 0, 1), -1}};
    QCOMPARE(blockAt(blocks, at(0)), 0);
    QCOMPARE(blockAt(blocks, at(10) - 1), 0);
    QCOMPARE(blockAt(blocks, at(10)), 1);
    QCOMPARE(blockAt(blocks, at(11)), 2);
    QCOMPARE(blockAt(blocks, at(0, 0, -1)), 0); // before the day
    QCOMPARE(blockAt(blocks, at(5, 0, 1)), 2);  // after it
    QCOMPARE(blockAt({}, at(10)), -1);
}

void TestGuideGridScreen::keysMoveAlongTimeAndAcrossChannels() {
    Grid g(false);
    GuideGridScreen* s = g.open();
    QVERIFY(s);
    QCOMPARE(s->channels()->rowCount(), 3); // the film is not a channel
    // It opens at now (10:15) on the first channel.
    QCOMPARE(s->focusRow(), 0);
    QCOMPARE(s->detailTitle(), "Sabah Haberleri");
    QCOMPARE(s->detailChannel(), "Kanal A");
    QCOMPARE(s->detailText(), "Sabah Haberleri anlatımı");
    QVERIFY(s->detailTime().endsWith("10:00 - 11:00"));
    QCOMPARE(s->anchorMs(), at(10, 15));

    QVERIFY(s->moveRight());
    QCOMPARE(s->detailTitle(), "Öğle Kuşağı");
    QCOMPARE(s->anchorMs(), at(11));
    // Down keeps the time: 11:00 on B is the match.
    QVERIFY(s->moveDown());
    QCOMPARE(s->focusRow(), 1);
    QCOMPARE(s->detailTitle(), "Maç");
    // C has no guide: one stretch without a programme.
    QVERIFY(s->moveDown());
    QCOMPARE(s->detailTitle(), g.context->t("no_epg_data"));
    QVERIFY(!s->focusedProgramme());
    QVERIFY(!s->moveDown()); // the last channel: the key goes to the window
    QVERIFY(s->pageUp());
    QCOMPARE(s->focusRow(), 0);
    QCOMPARE(s->detailTitle(), "Öğle Kuşağı"); // back at 11:00
    QVERIFY(!s->moveUp());
    // Left to the stretch before the first programme, then the day's start:
    // the guide has nothing earlier, so the key is the window's.
    QVERIFY(s->moveLeft());
    QVERIFY(s->moveLeft());
    QCOMPARE(s->focusBlock(), 0);
    QCOMPARE(s->detailTitle(), g.context->t("no_epg_data"));
    QVERIFY(!s->moveLeft());
    // Now comes back to 10:15.
    s->goToNow();
    QCOMPARE(s->detailTitle(), "Sabah Haberleri");
    QVERIFY(s->pageDown());
    QCOMPARE(s->focusRow(), 2);
    // The focused block's place, for the view to bring it into sight.
    s->focusCell(1, 1);
    QCOMPARE(s->detailTitle(), "Belgesel");
    QCOMPARE(s->focusStartX(), 9.5 * 60 * s->pxPerMinute());
    QCOMPARE(s->focusEndX(), 10.5 * 60 * s->pxPerMinute());
}

void TestGuideGridScreen::daysAsFarAsTheGuideReaches() {
    Grid g(false);
    GuideGridScreen* s = g.open();
    QVERIFY(s->isToday());
    QVERIFY(!s->canGoBackADay());
    QVERIFY(s->canGoOnADay());
    const QString today = s->dayText();
    QVERIFY(s->nextDay());
    QVERIFY(!s->isToday());
    QVERIFY(s->dayText() != today);
    QCOMPARE(s->anchorMs(), at(10, 15, 1));
    QCOMPARE(s->detailTitle(), g.context->t("no_epg_data")); // 10:15 tomorrow: after "Yarın Sabah"
    QVERIFY(s->moveLeft());
    QCOMPARE(s->detailTitle(), "Yarın Sabah");
    QVERIFY(!s->nextDay()); // the guide ends tomorrow
    QVERIFY(!s->canGoOnADay());
    // Right past the day's last block goes on to the next day, and back.
    QVERIFY(s->previousDay());
    QVERIFY(s->isToday());
    while (s->moveRight() && s->isToday()) {
    }
    QVERIFY(!s->isToday());
    QCOMPARE(s->focusBlock(), 0);
    QVERIFY(s->moveLeft());
    QVERIFY(s->isToday());
    QCOMPARE(s->dayStartMs(), at(0));
}

void TestGuideGridScreen::enterPlaysOrShowsDetails() {
    Grid g(false);
    GuideGridScreen* s = g.open();
    // A later programme: its details, and Escape closes them, not the screen.
    QVERIFY(s->moveRight());
    s->activate();
    QVERIFY(s->detailsOpen());
    s->goBack();
    QVERIFY(!s->detailsOpen());
    QCOMPARE(g.currentAs<GuideGridScreen>(), s);
    // The running one plays its channel, in the grid's list of channels.
    QVERIFY(s->moveDown());
    QVERIFY(s->moveLeft());
    QCOMPARE(s->detailTitle(), "Belgesel"); // 09:30 - 10:30, running at 10:15
    s->activate();
    auto* player = g.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    QCOMPARE(player->playList().size(), 3);
    QCOMPARE(player->currentEntry().name(), "Kanal B");
    // Back: the same cell.
    g.nav()->pop();
    QCOMPARE(g.currentAs<GuideGridScreen>(), s);
    QCOMPARE(s->focusRow(), 1);
    QCOMPARE(s->detailTitle(), "Belgesel");
}

// Enter on a past programme of a channel with an archive plays it from the
// archive; a channel without one shows the details, and the strip says what
// Enter does.
void TestGuideGridScreen::pastProgrammesFromTheArchive() {
    Grid g(false);
    g.catalogue.channels[0].setValue(QStringLiteral("catchup"), QStringLiteral("shift"));
    g.catalogue.channels[0].setValue(QStringLiteral("catchupDays"), QStringLiteral("1"));
    g.clock.set(QDateTime::fromMSecsSinceEpoch(at(11, 30)));
    GuideGridScreen* s = g.open();
    QVERIFY(s->channels()->index(0).data(GuideGridChannels::CatchupRole).toBool());
    QVERIFY(!s->channels()->index(1).data(GuideGridChannels::CatchupRole).toBool());
    QCOMPARE(s->detailTitle(), "Öğle Kuşağı");
    QCOMPARE(s->detailAction(), g.context->t("catchup_watch_live"));
    QVERIFY(s->moveLeft());
    QCOMPARE(s->detailTitle(), "Sabah Haberleri");
    QCOMPARE(s->detailAction(), g.context->t("catchup_watch"));

    // Kanal B keeps no archive: its past programme shows its details.
    QVERIFY(s->moveDown());
    QCOMPARE(s->detailTitle(), "Belgesel");
    QVERIFY(s->detailAction().isEmpty());
    s->activate();
    QVERIFY(s->detailsOpen());
    s->goBack();

    QVERIFY(s->moveUp());
    QCOMPARE(s->detailTitle(), "Sabah Haberleri");
    s->activate();
    auto* player = g.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    QVERIFY(player->isCatchup());
    QCOMPARE(player->title(), "Sabah Haberleri");
    QCOMPARE(player->catchupUrl(),
             QStringLiteral("http://127.0.0.1:1/a?utc=%1&lutc=%2").arg(at(10) / 1000).arg(at(11, 30) / 1000));
    QCOMPARE(player->playList().size(), 3); // a zap goes on among the grid's channels
    g.nav()->pop();
    QCOMPARE(g.currentAs<GuideGridScreen>(), s);
    QCOMPARE(s->detailTitle(), "Sabah Haberleri");
}

void TestGuideGridScreen::filters() {
    Grid g(false);
    GuideGridScreen* s = g.open();
    QCOMPARE(s->categories(), (QStringList{"", "Ulusal", "Belgesel"}));
    QVERIFY(s->moveDown()); // on Kanal B
    s->setCategoryIndex(1);
    QCOMPARE(s->channels()->rowCount(), 2);
    QCOMPARE(s->detailChannel(), "Kanal A"); // B is gone: the first row
    s->setOnlyWithGuide(true);
    QCOMPARE(s->channels()->rowCount(), 1);
    s->setCategoryIndex(2);
    QCOMPARE(s->channels()->rowCount(), 1);
    QCOMPARE(s->detailChannel(), "Kanal B");
    s->setCategoryIndex(0);
    QCOMPARE(s->channels()->rowCount(), 2);
    QCOMPARE(s->detailChannel(), "Kanal B"); // still there: the focus stays on it
    s->setOnlyWithGuide(false);
    QCOMPARE(s->channels()->rowCount(), 3);
    QVERIFY(!s->isEmpty());
}

void TestGuideGridScreen::organisationAndNumbers() {
    Grid g(false);
    // The user put "Belgesel" first and hid Kanal C: the grid follows, as the browser does.
    ChannelOrganisation organisation;
    ModeOrganisation& live = organisation.mode(BrowseMode::Live);
    live.categoryOrder = {"Belgesel", "Ulusal"};
    QVERIFY(setChannelHidden(live, g.catalogue.channels.at(2), true));
    saveOrganisation(g.prefs(), activeProfileHash(g.prefs(), g.context->scrambler()), organisation);
    GuideGridScreen* s = g.open();
    QCOMPARE(s->categories(), (QStringList{"", "Belgesel", "Ulusal"}));
    QCOMPARE(s->channels()->rowCount(), 2);
    QCOMPARE(s->channels()->rows().at(0).entry.name(), "Kanal B");
    QCOMPARE(s->channels()->rows().at(1).entry.name(), "Kanal A");
    // Numbers by the list's order (no tvg-chno): hidden channels keep theirs.
    QCOMPARE(s->channels()->rows().at(0).number, 2);
    QCOMPARE(s->channels()->rows().at(1).number, 1);
    // The focus opens on the first row: now on Kanal B.
    QCOMPARE(s->detailChannel(), "Kanal B");
}

void TestGuideGridScreen::previewFollowsTheFocus() {
    Grid g(true);
    GuideGridScreen* s = g.open();
    QVERIFY(s->previewOn());
    // Only where the focus rests, after the delay on the context's clock.
    QVERIFY(!s->previewPlayer() || s->previewPlayer()->path().isEmpty());
    g.clock.advanceMs(GuideGridScreen::kPreviewDelayMs);
    QTRY_VERIFY(s->previewPlayer());
    QTRY_COMPARE(s->previewPlayer()->path(), "http://127.0.0.1:1/a");
    QVERIFY(s->moveDown());
    QVERIFY(s->moveDown());
    g.clock.advanceMs(GuideGridScreen::kPreviewDelayMs / 2);
    QVERIFY(s->previewPlayer()->path() != "http://127.0.0.1:1/b");
    g.clock.advanceMs(GuideGridScreen::kPreviewDelayMs);
    QTRY_COMPARE(s->previewPlayer()->path(), "http://127.0.0.1:1/c");
    // Along time on the same channel: the preview goes on.
    QVERIFY(s->moveUp());
    g.clock.advanceMs(GuideGridScreen::kPreviewDelayMs);
    QTRY_COMPARE(s->previewPlayer()->path(), "http://127.0.0.1:1/b");
    Player* before = s->previewPlayer();
    QVERIFY(s->moveRight());
    g.clock.advanceMs(GuideGridScreen::kPreviewDelayMs);
    QCOMPARE(s->previewPlayer(), before);
    QCOMPARE(s->previewPlayer()->path(), "http://127.0.0.1:1/b");
}

void TestGuideGridScreen::looksMoveOnWithTheClock() {
    Grid g(false);
    GuideGridScreen* s = g.open();
    GuideRowBlocks* row = s->rowBlocks(0);
    const auto lookOf = [&](int block) {
        return row->data(row->index(block), GuideRowBlocks::LookRole).toString();
    };
    QCOMPARE(lookOf(0), "none");
    QCOMPARE(lookOf(1), "now");
    QCOMPARE(lookOf(2), "later");
    const double x = s->nowX();
    g.clock.advanceMs(50 * 60 * 1000); // 11:05
    QTRY_COMPARE(lookOf(1), "past");
    QCOMPARE(lookOf(2), "now");
    QVERIFY(s->nowX() > x);
}

QTEST_MAIN(TestGuideGridScreen)
#include "tst_guide_grid_screen.moc"
