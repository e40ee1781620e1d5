// Catch-up in the real window on the lab's Xtream Codes account, by keys:
// the archive's mark in the live list; the guide grid → a past programme of
// a channel with an archive → it plays from its start (the lab was asked for
// the programme's address, the picture is the archive's clip) → a seek →
// Home back to the channel, live. Screenshots for a person.
#include "browse/guide_grid_screen.h"
#include "browse/main_content_screen.h"
#include "guide/epg_service.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/picture_check.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>
#include <QTimeZone>

#include <cmath>

using namespace korvala;

class TestCatchupView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void markInTheLiveList();
    void pastProgrammeFromTheGuideGrid();

private:
    test::LabServer m_lab;
};

namespace {

QList<ProfileRecord> labAccount(const QString& address) {
    return {ProfileRecord{"Lab", address, "", "FFC107", "", {}}};
}

} // namespace

void TestCatchupView::markInTheLiveList() {
    const QString profile = m_lab.xtreamAddress("demo", "demo");
    test::AppWindow w(labAccount(profile), profile);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    MainContentScreen* browser = w.openFromDashboard("liveTile");
    QVERIFY(browser);
    // The first category holds TRT 1 HD, which keeps an archive, and channels that keep none.
    int marked = 0, plain = 0;
    for (int i = 0;; ++i) {
        QQuickItem* row = w.item(QStringLiteral("channel%1").arg(i));
        if (!row)
            break;
        auto* mark = row->findChild<QQuickItem*>(QStringLiteral("channelCatchup"));
        QVERIFY(mark);
        const bool archive = row->property("catchup").toBool();
        QCOMPARE(mark->isVisible(), archive);
        (archive ? marked : plain)++;
        if (row->property("title").toString() == QStringLiteral("TRT 1 HD"))
            QVERIFY(archive);
    }
    QVERIFY2(marked > 0 && plain > 0,
             qPrintable(QStringLiteral("%1 marked, %2 plain").arg(marked).arg(plain)));
    // The info panel of a channel with an archive: the mark and "from the start".
    w.key(Qt::Key_Right); // into the list
    QTRY_VERIFY(w.focusedName().startsWith("channel"));
    QTRY_COMPARE(browser->selectedName(), QStringLiteral("TRT 1 HD"));
    QVERIFY(browser->selectedHasCatchup());
    QTRY_VERIFY(w.item("fromStartButton")->isVisible() && w.item("infoCatchupMark")->isVisible());
    w.screenshot("catchup_mark_list.png");

    // "From the start": the running programme from the archive.
    const QString running = browser->selectedGuide()->title();
    QVERIFY(!running.isEmpty());
    w.item("fromStartButton")->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
    auto* player = w.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player->isCatchup());
    QCOMPARE(player->title(), running);
    QVERIFY(player->catchupUrl().contains("/timeshift/demo/demo/"));
}

void TestCatchupView::pastProgrammeFromTheGuideGrid() {
    const QString profile = m_lab.xtreamAddress("demo", "demo");
    test::AppWindow w(labAccount(profile), profile);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.item("dashboardMain") && w.context->epg().isLoaded(), 30000);

    w.item("guideGridButton")->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<GuideGridScreen>());
    auto* grid = w.currentAs<GuideGridScreen>();
    QTRY_COMPARE(w.focusedName(), "guideGrid");
    QCOMPARE(grid->channels()->rows().first().entry.name(), "TRT 1 HD");
    QTRY_VERIFY(w.item("guideRowCatchup0") && w.item("guideRowCatchup0")->isVisible());
    QCOMPARE(grid->focusRow(), 0);

    // Back along time to a programme that has ended: the strip says Enter
    // plays it from the archive.
    for (int i = 0; i < 8 && grid->detailAction() != w.context->t("catchup_watch"); ++i)
        w.key(Qt::Key_Left);
    QCOMPARE(w.text("guideGridDetailAction"), w.context->t("catchup_watch"));
    const EpgProgram programme = *grid->focusedProgramme();
    QVERIFY(programme.end <= QDateTime::currentDateTime());
    w.screenshot("catchup_guide_grid.png");

    m_lab.requests("/timeshift/", true);
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
    auto* player = w.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player->isCatchup());
    QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 20000);

    // The panel's own archive address: the programme's start in the server's
    // zone, its length in whole minutes rounded up.
    const QString start =
        programme.start.toTimeZone(QTimeZone("Europe/Istanbul")).toString(QStringLiteral("yyyy-MM-dd:HH-mm"));
    const qint64 minutes = (programme.start.secsTo(programme.end) + 59) / 60;
    const QString wanted = QStringLiteral("/timeshift/demo/demo/%1/%2/1001.ts").arg(minutes).arg(start);
    const QJsonArray asked = m_lab.requests("/timeshift/");
    QVERIFY(!asked.isEmpty());
    QCOMPARE(asked.first().toObject().value("path").toString(), wanted);

    // What a person sees: the programme's title, the channel and its times,
    // the live button; the picture is the archive's clip, upright.
    QCOMPARE(w.text("playerTitle"), programme.title);
    QVERIFY(w.item("catchupLine")->isVisible());
    QVERIFY(w.text("catchupLine").startsWith("TRT 1 HD"));
    QVERIFY(w.item("liveButton")->isVisible());
    QVERIFY(!w.item("downloadButton")->isVisible());
    QVERIFY(w.item("barSeek")->isVisible());
    w.screenshot("catchup_player.png");
    const QString archiveCode = m_lab.pictureCode("live720.ts");
    QVERIFY(!archiveCode.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(!player->overlaysVisible(), 10000);
    test::PictureReading r = test::waitForPicture(w.item("videoView"), [&](const test::PictureReading& r) {
        return r.upright() && r.code == archiveCode;
    });
    QVERIFY2(r.upright() && r.code == archiveCode, qPrintable(r.describe() + ", wanted " + archiveCode));

    // A seek back by the arrow key: to the programme's start again.
    QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() > 6, 20000);
    w.key(Qt::Key_Left);
    QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() < 4, 5000);
    QVERIFY(player->isCatchup());

    // Home: the channel, live, in the same window; the live picture.
    w.key(Qt::Key_Home);
    QTRY_VERIFY(!player->isCatchup());
    QVERIFY(player->isLive());
    QCOMPARE(w.text("playerTitle"), "TRT 1 HD");
    QVERIFY(!w.item("catchupLine")->isVisible());
    const QString liveCode = m_lab.pictureCodeFor(player->currentEntry().url());
    QVERIFY(!liveCode.isEmpty() && liveCode != archiveCode);
    QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!player->overlaysVisible(), 10000);
    r = test::waitForPicture(w.item("videoView"), [&](const test::PictureReading& r) {
        return r.upright() && r.code == liveCode;
    });
    QVERIFY2(r.upright() && r.code == liveCode, qPrintable(r.describe() + ", wanted " + liveCode));

    // Backspace leaves the player for the grid, on the same programme.
    w.key(Qt::Key_Backspace);
    QTRY_COMPARE(w.currentAs<GuideGridScreen>(), grid);
    QCOMPARE(grid->detailTitle(), programme.title);
}

QTEST_MAIN(TestCatchupView)
#include "tst_catchup_view.moc"
