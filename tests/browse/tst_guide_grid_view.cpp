// The guide grid in the real window on the lab, by keys only: from the
// dashboard into the grid, along time and across channels, Enter on the
// running programme plays its channel and back returns to the same cell, the
// next day and back, a category filter. In Turkish and English, on the
// desktop and on a television; screenshots for a person.
#include "browse/dashboard_screen.h"
#include "browse/guide_grid_screen.h"
#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QQuickItem>
#include <QTest>

using namespace korvala;

namespace {

QRectF sceneRect(QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

class TestGuideGridView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void byKeys_data();
    void byKeys();

private:
    test::LabServer m_lab;
};

void TestGuideGridView::byKeys_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("tv");
    QTest::newRow("tr, desktop") << "tr" << false;
    QTest::newRow("en, desktop") << "en" << false;
    QTest::newRow("tr, television") << "tr" << true;
    QTest::newRow("en, television") << "en" << true;
}

void TestGuideGridView::byKeys() {
    QFETCH(QString, language);
    QFETCH(bool, tv);
    const QString profile = m_lab.http("/m3u/small.m3u").toString();
    AppOptions options;
    options.tvMode = tv;
    test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile, options,
                      [&](Preferences& prefs) { prefs.setString(keys::kLanguage, language); });
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(w.context->epg().isLoaded(), 30000);
    const QString shot = QStringLiteral("guide_grid_%1_%2").arg(language, tv ? "tv" : "desktop");

    // Into the grid from the dashboard's bar.
    w.item("guideGridButton")->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<GuideGridScreen>());
    auto* grid = w.currentAs<GuideGridScreen>();
    QTRY_COMPARE(w.focusedName(), "guideGrid");
    QVERIFY(grid->channels()->rowCount() > 3);
    // Channels carry their numbers (the lab's list has none of its own: by order).
    QCOMPARE(w.text("guideRowNumber0"), QString::number(grid->channels()->rows().first().number));
    QVERIFY(grid->channels()->rows().first().number > 0);
    QCOMPARE(w.text("guideGridBackTitle"), w.context->t("guide_grid_title"));

    // It opens at now, on a running programme that is in sight, with the line of now.
    QVERIFY(grid->isToday());
    const auto focusedBlock = [&] {
        return w.item(QStringLiteral("guideBlock%1_%2").arg(grid->focusRow()).arg(grid->focusBlock()));
    };
    const auto inSight = [&](QQuickItem* item) {
        const QRectF area = sceneRect(w.item("guideGridRows"));
        const QRectF r = sceneRect(item);
        return item->isVisible() && r.right() > area.left() + 100 && r.left() < area.right() &&
               r.top() >= area.top() - 1 && r.bottom() <= area.bottom() + 1;
    };
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));
    QVERIFY(grid->focusedProgramme());
    QCOMPARE(w.text("guideGridDetailTitle"), grid->focusedProgramme()->title);
    QCOMPARE(w.text("guideGridDetailChannel"), grid->channels()->rows().first().entry.name());
    QVERIFY(w.item("guideGridNowLine")->isVisible());
    const QRectF line = sceneRect(w.item("guideGridNowLine"));
    const QRectF block = sceneRect(focusedBlock());
    QVERIFY(line.left() >= block.left() - 1 && line.left() <= block.right() + 1); // now is inside it
    w.screenshot(shot + ".png");

    // Along time and across channels: the details follow, the block stays in sight.
    const QString first = grid->detailTitle();
    for (int i = 0; i < 4; ++i)
        w.key(Qt::Key_Right);
    QVERIFY(grid->detailTitle() != first || !grid->focusedProgramme());
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));
    w.key(Qt::Key_Down);
    w.key(Qt::Key_Down);
    QCOMPARE(grid->focusRow(), 2);
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));
    QCOMPARE(w.text("guideGridDetailChannel"), grid->channels()->rows().at(2).entry.name());

    // Back to now; Enter plays the channel; back returns to the same cell.
    w.key(Qt::Key_Home);
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));
    const int row = grid->focusRow();
    const int cell = grid->focusBlock();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
    auto* player = w.currentAs<FullscreenPlayerScreen>();
    QCOMPARE(player->currentEntry().url(), grid->channels()->rows().at(row).entry.url());
    QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 20000);
    w.key(Qt::Key_Escape);
    if (!w.currentAs<GuideGridScreen>())
        w.leavePlayer();
    QTRY_COMPARE(w.currentAs<GuideGridScreen>(), grid);
    QTRY_COMPARE(w.focusedName(), "guideGrid");
    QCOMPARE(grid->focusRow(), row);
    QCOMPARE(grid->focusBlock(), cell);
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));

    // The next day, as far as the lab's guide reaches, and back.
    QVERIFY(grid->canGoOnADay());
    const QString today = w.text("guideGridDay");
    w.key(Qt::Key_BracketRight);
    QTRY_VERIFY(w.text("guideGridDay") != today);
    QVERIFY(!grid->isToday());
    QVERIFY(!w.item("guideGridNowLine")->isVisible());
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));
    w.screenshot(shot + "_next_day.png");
    w.key(Qt::Key_BracketLeft);
    QTRY_COMPARE(w.text("guideGridDay"), today);

    // A category from the filters above: Up from the first row reaches them.
    w.key(Qt::Key_PageUp);
    QCOMPARE(grid->focusRow(), 0);
    w.key(Qt::Key_Up);
    QTRY_VERIFY2(w.focusedName().startsWith("guideGridCategory") ||
                     w.focusedName() == "guideGridOnlyWithGuide",
                 qPrintable(w.focusedName()));
    w.item("guideGridCategory1")->forceActiveFocus();
    const QString category = grid->categories().at(1);
    w.key(Qt::Key_Return);
    QCOMPARE(grid->categoryIndex(), 1);
    QVERIFY(grid->channels()->rowCount() > 0);
    for (const auto& r : grid->channels()->rows())
        QCOMPARE(r.entry.category(), category);
    w.key(Qt::Key_Down);
    QTRY_COMPARE(w.focusedName(), "guideGrid");
    QTRY_VERIFY(focusedBlock() && inSight(focusedBlock()));
    w.screenshot(shot + "_filtered.png");

    // Escape leaves to the dashboard.
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
}

QTEST_MAIN(TestGuideGridView)
#include "tst_guide_grid_view.moc"
