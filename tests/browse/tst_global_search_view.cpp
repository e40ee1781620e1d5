// The global search in a real window on the lab, driven by keys only: typing,
// Arrow Down to the chips and the results, Enter into the player (real mpv on
// the lab's media) with the whole result list, back with the query kept, the
// empty state with its link, the history. Screenshots for a person.
#include "browse/dashboard_screen.h"
#include "browse/global_search_screen.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/player.h"

#include <QQuickItem>
#include <QTest>

using namespace korvala;

class TestGlobalSearchView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void searchByKeys();

private:
    test::LabServer m_lab;
};

void TestGlobalSearchView::searchByKeys() {
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    test::AppWindow w({ProfileRecord{"Lab", url, "58163", "FFC107", "", {}}}, url);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 20000);
    const Catalogue catalogue = w.currentAs<DashboardScreen>()->catalogue();
    // A film of the lab and the first letters of its name.
    QString film;
    for (const ChannelEntry& e : catalogue.channels) {
        if (e.type() == "Movie") {
            film = e.name();
            break;
        }
    }
    QVERIFY(!film.isEmpty());
    const QString query = film.left(4).toLower();

    qobject_cast<QQuickItem*>(w.item("searchButton"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<GlobalSearchScreen>());
    GlobalSearchScreen* search = w.currentAs<GlobalSearchScreen>();
    QTRY_COMPARE(w.focusedName(), "searchField"); // the field takes the focus at once
    QVERIFY(w.item("typeHint")->isVisible());
    w.screenshot("search_hint.png");

    w.type(query);
    QTRY_COMPARE(search->searchText(), query);
    QTRY_VERIFY(!search->busy());
    QVERIFY(search->results()->rowCount() > 0);
    QTRY_VERIFY(w.item("result0") && w.item("result0")->isVisible());
    w.screenshot("search_results.png");

    // Down to the chips, along them, down into the results.
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "chipAll");
    w.key(Qt::Key_Right, 2);
    QCOMPARE(w.focusedName(), "chipMovie");
    w.key(Qt::Key_Return);
    QCOMPARE(search->typeFilter(), "Movie");
    QTRY_VERIFY(!search->busy());
    const int count = search->results()->rowCount();
    QVERIFY(count > 0);
    w.key(Qt::Key_Down);
    QTRY_VERIFY(w.focusedName().startsWith("result"));
    int row = w.focusedName().mid(6).toInt();
    if (count > 1 && row == 0) {
        w.key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), "result1");
        row = 1;
    }
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
    auto* player = w.currentAs<FullscreenPlayerScreen>();
    QCOMPARE(player->playList().size(), count);
    QCOMPARE(player->startIndex(), row);
    QCOMPARE(player->playList().at(row).name(), search->results()->entryAt(row).name());
    QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 30000); // real mpv plays it
    QVERIFY(!player->hasError());
    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.currentAs<GlobalSearchScreen>(), search);
    QCOMPARE(search->searchText(), query); // the query is kept
    QCOMPARE(w.item("searchField")->property("text").toString(), query);

    // A query that is no film: the empty state offers every type.
    qobject_cast<QQuickItem*>(w.item("searchField"))->forceActiveFocus();
    w.type("zzq");
    QTRY_COMPARE(search->body(), GlobalSearchScreen::NoResults);
    QVERIFY(w.item("allTypesLink")->isVisible());
    QCOMPARE(w.text("emptyText"), search->emptyText());
    w.screenshot("search_empty.png");
    w.key(Qt::Key_Down); // to the chip in force
    QCOMPARE(w.focusedName(), "chipMovie");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "allTypesLink");
    w.key(Qt::Key_Return);
    QCOMPARE(search->typeFilter(), "All");

    // The clear button: the history of what was searched, newest first.
    qobject_cast<QQuickItem*>(w.item("searchClear"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_COMPARE(search->body(), GlobalSearchScreen::History);
    QVERIFY(search->history().size() >= 2);
    QCOMPARE(w.item("searchField")->property("text").toString(), QString());
    w.screenshot("search_history.png");
    const QStringList history = search->history();
    qobject_cast<QQuickItem*>(w.item("searchField"))->forceActiveFocus();
    w.key(Qt::Key_Down); // to the chips
    w.key(Qt::Key_Down); // to the history's clear link or its first row
    if (w.focusedName() == "clearHistory")
        w.key(Qt::Key_Down);
    QTRY_COMPARE(w.focusedName(), "history0");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "history1");
    w.key(Qt::Key_Return);
    QCOMPARE(search->searchText(), history.at(1));
    QCOMPARE(w.item("searchField")->property("text").toString(), history.at(1));
    QTRY_VERIFY(!search->busy());
    QCOMPARE(search->history(), history); // a picked row keeps its place

    // Escape leaves for the dashboard.
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
}

QTEST_MAIN(TestGlobalSearchView)
#include "tst_global_search_view.moc"
