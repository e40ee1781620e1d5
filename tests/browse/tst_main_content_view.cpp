// The content browser in a real window on the lab, driven by keys only: the
// live list with now and next, the player opened and left, the film grid,
// a series' seasons and episodes, the filter, a favourite found again under
// Favs, the empty screen and the television form. Screenshots for a person.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "guide/epg_service.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/profile_store.h"
#include "settings/epg_guide_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QQuickItem>
#include <QTest>

using namespace korvala;

namespace {

struct Window : test::AppWindow {
    Window(const QString& profileUrl, bool tv = false)
        : test::AppWindow({ProfileRecord{"Lab", profileUrl, "58163", "FFC107", "", {}}}, profileUrl,
                          options(tv)) {}
    static AppOptions options(bool tv) {
        AppOptions o;
        o.tvMode = tv;
        return o;
    }
    MainContentScreen* browser() const { return currentAs<MainContentScreen>(); }
    // From the dashboard's main view, the tile or button of that name, then Enter.
    void openFromDashboard(const QString& control) {
        QVERIFY(test::AppWindow::openFromDashboard(control));
        QTRY_VERIFY(focusedName().startsWith("category"));
    }
    void back() {
        key(Qt::Key_Escape);
        QTRY_VERIFY(currentAs<DashboardScreen>());
    }
    QString itemText(const QString& name, const char* property) const {
        QQuickItem* i = item(name);
        return i ? i->property(property).toString() : QString();
    }
};

} // namespace

class TestMainContentView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    void liveFilmsSeriesFavourites() {
        Window w(m_lab.http("/m3u/small.m3u").toString());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));

        // Live: the categories, then a channel with its programme now and next.
        w.openFromDashboard("liveTile");
        MainContentScreen* live = w.browser();
        QCOMPARE(w.text("modeTitle"), "CANLI KANALLAR");
        QCOMPARE(w.focusedName(), "category0");
        w.key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), "category1");
        w.key(Qt::Key_Return);
        QCOMPARE(live->selectedCategory(), live->categoryModel()->rows().at(1).key);
        w.key(Qt::Key_Right); // to the nearest channel on the right
        QTRY_VERIFY(w.focusedName().startsWith("channel"));
        if (w.focusedName() != "channel0")
            w.key(Qt::Key_Up);
        QTRY_COMPARE(w.focusedName(), "channel0");
        QTRY_VERIFY(w.context->epg().isLoaded());
        QTRY_VERIFY(!w.itemText("channel0", "nowTitle").isEmpty());
        QVERIFY(w.itemText("channel0", "nextLine").startsWith("▸ "));
        w.key(Qt::Key_Space); // like a click: selects and shows it on the right
        QTRY_COMPARE(w.text("infoName"), live->titleList().at(0));
        QVERIFY(!w.text("infoNow").isEmpty());
        w.screenshot("browser_live.png");
        w.key(Qt::Key_Down);
        QCOMPARE(w.focusedName(), "channel1");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        const FullscreenPlayerScreen* player = w.currentAs<FullscreenPlayerScreen>();
        QCOMPARE(player->playList().at(player->startIndex()).name(), live->titleList().at(1));
        w.leavePlayer();
        QTRY_COMPARE(w.browser(), live);
        QTRY_COMPARE(w.focusedName(), "channel1");
        // The info panel's guide button opens the channel's programmes of today.
        QTRY_VERIFY(live->canOpenGuide());
        w.item("guideButton")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<EpgGuideScreen>());
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.browser(), live);
        w.back();

        // Films: the poster grid, a filter, a favourite.
        w.openFromDashboard("movieTile");
        MainContentScreen* films = w.browser();
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("poster"));
        qobject_cast<QQuickItem*>(w.item("poster0"))->forceActiveFocus();
        QTRY_VERIFY(test::findItem(w.item("poster0"), "posterImage")->isVisible()); // the picture arrived
        w.key(Qt::Key_Right);
        QCOMPARE(w.focusedName(), "poster1");
        const QString film = films->titleList().at(1);
        w.key(Qt::Key_Space);
        QTRY_COMPARE(films->openedTitle(), film);
        w.screenshot("browser_films.png");
        qobject_cast<QQuickItem*>(w.item("favouriteButton"))->forceActiveFocus();
        w.key(Qt::Key_Return);
        QVERIFY(films->selectedIsFavourite());
        // The filter: from the categories up to the search field, type, wait.
        qobject_cast<QQuickItem*>(w.item("category0"))->forceActiveFocus();
        w.key(Qt::Key_Up);
        QCOMPARE(w.focusedName(), "searchField");
        w.type(film.left(4).toLower());
        QTRY_COMPARE(films->searchQuery(), film.left(4).toLower());
        QVERIFY(films->titleList().contains(film));
        QTRY_VERIFY(w.item("poster0"));
        w.screenshot("browser_filter.png");
        w.key(Qt::Key_Down); // from the field down into the panel below
        QVERIFY(w.focusedName().startsWith("category"));
        w.back();

        // Series: Enter on a poster opens its episodes; a season; an episode plays.
        w.openFromDashboard("seriesTile");
        MainContentScreen* series = w.browser();
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "poster0");
        w.key(Qt::Key_Return);
        QCOMPARE(series->middleView(), MainContentScreen::EpisodeView);
        QTRY_VERIFY(w.focusedName().startsWith("seasonChip") || w.focusedName() == "episode0");
        if (w.focusedName().startsWith("seasonChip"))
            w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), "episode0");
        w.key(Qt::Key_Space);
        QTRY_VERIFY(series->hasSelectedEntry());
        w.screenshot("browser_episodes.png");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        w.leavePlayer();
        QTRY_COMPARE(w.browser(), series);
        w.key(Qt::Key_Escape); // leaves the episodes
        QCOMPARE(series->middleView(), MainContentScreen::PosterGrid);
        QTRY_COMPARE(w.focusedName(), "poster0");
        w.back();

        // The favourite, found under Favs.
        w.openFromDashboard("favouritesButton");
        MainContentScreen* favs = w.browser();
        QCOMPARE(favs->mode(), "Favs");
        QCOMPARE(favs->titleList(), QStringList({film}));
        w.screenshot("browser_favourites.png");
        w.back();
    }

    // A playlist saved in Windows-1254, served without a character set, and
    // its guide declared ISO-8859-9: the browser shows the Turkish letters.
    void legacyCharacterSets() {
        Window w(m_lab.http("/m3u/cp1254.m3u?charset=none").toString());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openFromDashboard("liveTile");
        MainContentScreen* live = w.browser();
        QStringList labels;
        for (const CategoryListModel::Row& row : live->categoryModel()->rows())
            labels << row.label;
        QVERIFY2(labels.contains("ÇOCUK"), qPrintable(labels.join(", ")));
        live->selectCategory(live->categoryModel()->rows().at(labels.indexOf("ÇOCUK")).key);
        QTRY_COMPARE(live->titleList(), QStringList{"TRT Çocuk"});
        QTRY_VERIFY(w.context->epg().isLoaded());
        QTRY_VERIFY(!w.itemText("channel0", "nowTitle").isEmpty());
        QVERIFY(!w.itemText("channel0", "nowTitle").contains(QChar(0xFFFD)));
        w.screenshot("browser_windows_1254.png");
        w.back();
        w.openFromDashboard("movieTile");
        QTRY_COMPARE(w.browser()->titleList(), (QStringList{"Kış Uykusu", "Babam ve Oğlum"}));
        w.back();
    }

    void emptyScreen() {
        Window w(m_lab.http("/m3u/generated.m3u?live=0&movies=5&series=0&guide=0").toString());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
        qobject_cast<QQuickItem*>(w.item("liveTile"))->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.browser());
        QTRY_VERIFY(!w.browser()->busy());
        QVERIFY(w.item("emptyScreen")->isVisible());
        QCOMPARE(w.text("emptyText"), "Bu kategoride içerik bulunamadı.");
        QTRY_COMPARE(w.focusedName(), "emptyBack");
        w.screenshot("browser_empty.png");
        w.back();
    }

    void television() {
        Window w(m_lab.http("/m3u/small.m3u").toString(), true);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openFromDashboard("seriesTile");
        MainContentScreen* series = w.browser();
        // Focus selects: the next category...
        w.key(Qt::Key_Down);
        QTRY_COMPARE(series->selectedCategory(), series->categoryModel()->rows().at(1).key);
        // ...and a poster, which opens the series' episodes.
        w.key(Qt::Key_Right);
        QTRY_COMPARE(series->middleView(), MainContentScreen::EpisodeView);
        QTRY_VERIFY(w.focusedName().startsWith("seasonChip") || w.focusedName() == "episode0");
        if (w.focusedName().startsWith("seasonChip"))
            w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), "episode0");
        QTRY_VERIFY(series->hasSelectedEntry()); // focus on an episode selects it
        w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), "episode1");
        QCOMPARE(series->selectedEntry()->url(), series->episodeModel()->entries().at(1).url());
        w.screenshot("browser_television.png");
        w.key(Qt::Key_Escape);
        QCOMPARE(series->middleView(), MainContentScreen::PosterGrid);
        w.back();
    }

    // A favourite changed in the player shows in the browser when the player
    // closes: the info panel's heart of the film playing, and the Favs list.
    void favouriteChangedInPlayer() {
        Window w(m_lab.http("/m3u/small.m3u").toString());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.openFromDashboard("movieTile");
        MainContentScreen* films = w.browser();
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("poster"));
        qobject_cast<QQuickItem*>(w.item("poster0"))->forceActiveFocus();
        const QString film = films->titleList().at(0);
        w.key(Qt::Key_Space);
        QTRY_COMPARE(films->openedTitle(), film);
        QVERIFY(!films->selectedIsFavourite());
        QCOMPARE(w.itemText("favouriteButton", "iconCode").toInt(), 0xe87e); // outline

        // Toggled on in the player: the heart fills once the player closes.
        auto toggleInPlayer = [&w](bool after) {
            w.key(Qt::Key_Return);
            QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
            auto* player = w.currentAs<FullscreenPlayerScreen>();
            QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 15000);
            if (!player->overlaysVisible())
                QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(500, 300));
            QTRY_VERIFY(w.item("favoriteButton") && w.item("favoriteButton")->isVisible());
            QQuickItem* heart = w.item("favoriteButton");
            QTest::mouseClick(&w.view, Qt::LeftButton, {},
                              heart->mapToScene(QPointF(heart->width() / 2, heart->height() / 2)).toPoint());
            QTRY_COMPARE(player->isFavorite(), after);
            w.leavePlayer();
        };
        toggleInPlayer(true);
        QTRY_COMPARE(w.browser(), films);
        QTRY_VERIFY(films->selectedIsFavourite());
        QTRY_COMPARE(w.itemText("favouriteButton", "iconCode").toInt(), 0xe87d); // filled
        w.screenshot("browser_favourite_from_player.png");
        w.back();
        w.openFromDashboard("favouritesButton");
        QCOMPARE(w.browser()->titleList(), QStringList({film}));
        w.back();

        // And off again.
        w.openFromDashboard("movieTile");
        films = w.browser();
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("poster"));
        qobject_cast<QQuickItem*>(w.item("poster0"))->forceActiveFocus();
        w.key(Qt::Key_Space);
        QTRY_COMPARE(films->openedTitle(), film);
        QTRY_VERIFY(films->selectedIsFavourite());
        toggleInPlayer(false);
        QTRY_COMPARE(w.browser(), films);
        QTRY_VERIFY(!films->selectedIsFavourite());
        QTRY_COMPARE(w.itemText("favouriteButton", "iconCode").toInt(), 0xe87e);
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestMainContentView)
#include "tst_main_content_view.moc"
