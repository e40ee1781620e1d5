// The continue-watching row and grid, the rating buttons with "For You" and
// posters arriving, in the real window on the lab with real libmpv, driven
// by keys: remove (after Escape and No), resume near the stored position
// with the preview paused meanwhile, a film watched on leading the row.
// Screenshots for a person.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/watch_history.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QFile>
#include <QQuickItem>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry film(const QString& name, const QString& url) {
    return ChannelEntry{{Field::Name, name},
                        {Field::Url, url},
                        {Field::Logo, QString()},
                        {Field::Category, QStringLiteral("Lab")},
                        {Field::Type, typeMovie()}};
}

AppOptions quickTimeout() {
    AppOptions o;
    o.playerTimeoutSeconds = 4;
    return o;
}

double fillRatio(QQuickItem* card) {
    QQuickItem* fill = test::findItem(card, "progressFill");
    QQuickItem* bar = test::findItem(card, "progressBar");
    return fill && bar && bar->width() > 0 ? fill->width() / bar->width() : -1;
}

} // namespace

class TestBrowserExtrasView : public QObject {
    Q_OBJECT

    test::LabServer m_lab;
    QString m_install;

    // Opens a browser from the dashboard's tile and waits for its focus.
    static MainContentScreen* openTile(test::AppWindow& w, const char* tile) {
        return w.openFromDashboard(tile);
    }

private slots:
    void initTestCase() {
        QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
        // The poster service of this installation is the lab.
        m_install =
            QDir(QDir::tempPath())
                .filePath(QStringLiteral("korvala-extras-%1.ini").arg(QCoreApplication::applicationPid()));
        QFile ini(m_install);
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[install]\ntmdb_api_key=lab-key\ntmdb_api_url=%1\ntmdb_image_url=%1\n")
                      .arg(m_lab.http("/tmdb").toString())
                      .toUtf8());
        ini.close();
        qputenv("KORVALA_INSTALL_SETTINGS", QFile::encodeName(m_install));
    }
    void cleanupTestCase() {
        qunsetenv("KORVALA_INSTALL_SETTINGS");
        QFile::remove(m_install);
    }

    void continueWatching() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        const QString a = m_lab.http("/media/film.mp4").toString(); // not in the catalogue
        const QString b = m_lab.http("/vod/9901.mp4").toString();
        const QString c = m_lab.http("/vod/9902.mp4").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile, quickTimeout(),
                          [&](Preferences& prefs) {
                              const AddressScrambler& s = test::defaultScrambler();
                              _savePosition(prefs, s, film("Silinecek Film", c), 50, 100);
                              _savePosition(prefs, s, film("Kayıp Film", b), 32, 0); // no duration
                              _savePosition(prefs, s, film("Lab Filmi", a), 31, 40);
                          });
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        MainContentScreen* films = openTile(w, "movieTile");
        QVERIFY(films);
        QTRY_VERIFY(w.item("continueWatchingRow") && w.item("continueWatchingRow")->isVisible());
        QTRY_VERIFY(w.item("continueCard2"));
        QVERIFY(qAbs(fillRatio(w.item("continueCard0")) - 31.0 / 40) < 0.02);
        QCOMPARE(fillRatio(w.item("continueCard1")), 0.0);
        QVERIFY(qAbs(fillRatio(w.item("continueCard2")) - 0.5) < 0.02);

        // A preview plays first.
        QTRY_VERIFY(w.item("poster0"));
        w.item("poster0")->forceActiveFocus();
        w.key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(films->previewPlayer() && films->previewPlayer()->hasFrame(), 15000);
        w.screenshot("browser_continue_row.png");

        // Delete asks; Escape and No keep the item; Yes removes it.
        w.item("continueCard2")->forceActiveFocus();
        w.key(Qt::Key_Delete);
        QTRY_COMPARE(w.focusedName(), "confirmNo");
        w.screenshot("browser_continue_remove.png");
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.focusedName(), "continueCard2");
        w.key(Qt::Key_Delete);
        QTRY_COMPARE(w.focusedName(), "confirmNo");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), "continueCard2");
        QCOMPARE(films->continueWatching().size(), 3);
        w.key(Qt::Key_Delete);
        QTRY_COMPARE(w.focusedName(), "confirmNo");
        w.key(Qt::Key_Right);
        QCOMPARE(w.focusedName(), "confirmYes");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(films->continueWatching().size(), 2);
        QTRY_VERIFY(!w.focusedName().isEmpty());

        // Resume: near the stored 31 s, the preview paused meanwhile.
        w.item("continueCard0")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QCOMPARE(player->playList().first().name(), "Lab Filmi"); // made from the record
        QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() >= 31, 8000);
        QVERIFY(player->player()->position() <= 36);
        QVERIFY(films->previewPlayer()->paused());
        w.leavePlayer();
        QTRY_COMPARE(w.currentAs<MainContentScreen>(), films);
        QTRY_VERIFY(!films->previewPlayer()->paused());

        // The second item, watched on past its position, then leads the row.
        QCOMPARE(films->continueWatching().at(1).label(), "Kayıp Film");
        QTRY_VERIFY(w.item("continueCard1"));
        w.item("continueCard1")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->position() >= 33.5, 15000);
        w.leavePlayer();
        QTRY_COMPARE(w.currentAs<MainContentScreen>(), films);
        QCOMPARE(films->continueWatching().first().label(), "Kayıp Film");
        QVERIFY(films->continueWatching().first().pos >= 33);

        // The "__continue__" category shows the same items as a grid.
        const int row = films->categoryModel()->indexOf(MainContentScreen::kContinueKey);
        QCOMPARE(row, 0);
        w.item("category0")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QCOMPARE(films->middleView(), MainContentScreen::ContinueGrid);
        QTRY_VERIFY(w.item("continueCell1") && w.item("continueCell1")->isVisible());
        QVERIFY(qAbs(fillRatio(w.item("continueCell1")) - 31.0 / 40) < 0.05);
        QVERIFY(!w.item("continueWatchingRow")->isVisible());
        w.key(Qt::Key_Right);
        QTRY_VERIFY(w.focusedName().startsWith("continueCell"));
        w.screenshot("browser_continue_grid.png");
    }

    // A film watched on (to 80 % of the lab's 40 s film: a resume point needs
    // 30 s): back on the dashboard its row leads the recently watched at once,
    // with its poster and 80 % of its bar; resuming from there plays it from
    // where it was, under its own name and poster.
    void aFilmWatchedShowsOnTheDashboard() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        MainContentScreen* films = openTile(w, "movieTile");
        QVERIFY(films);
        w.key(Qt::Key_Right);
        QTRY_VERIFY2(w.focusedName().startsWith("poster"), qPrintable(w.focusedName()));
        QTRY_VERIFY(films->hasSelectedEntry());
        const QString name = films->selectedName();
        const QString poster = films->selectedPoster();
        QVERIFY(!name.isEmpty());

        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        auto* player = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(
            player->player() && player->player()->hasFrame() && player->player()->duration() > 10, 15000);
        const double duration = player->player()->duration();
        player->player()->seekTo(duration * 0.8);
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() >= duration * 0.8, 10000);
        w.leavePlayer();
        QTRY_COMPARE(w.currentAs<MainContentScreen>(), films);
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(w.currentAs<DashboardScreen>());

        // At once: no reload, no wait for the next start.
        QTRY_VERIFY(w.item("historyItem0") && w.item("historyItem0")->isVisible());
        QQuickItem* item = w.item("historyItem0");
        // Its title as the poster shows it (the entry's name without the year).
        const QString shownName = test::findItem(item, "historyName")->property("text").toString();
        QVERIFY2(!shownName.isEmpty() && name.startsWith(shownName), qPrintable(shownName + " / " + name));
        QQuickItem* mark = test::findItem(item, "progressMark");
        QVERIFY(mark && mark->isVisible());
        const auto bars = mark->childItems();
        QVERIFY(!bars.isEmpty() && mark->width() > 0);
        const double shown = bars.first()->width() / mark->width();
        QVERIFY2(shown > 0.77 && shown < 0.9, qPrintable(QString::number(shown)));
        if (!poster.isEmpty())
            QCOMPARE(test::findItem(item, "historyLogo")->property("source").toString(), poster);
        w.screenshot("dashboard_watched_film.png");

        // Resumed from the dashboard: the same name and poster, from 80 %.
        item->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
        player = w.currentAs<FullscreenPlayerScreen>();
        QCOMPARE(player->currentEntry().name(), name);
        if (!poster.isEmpty())
            QCOMPARE(player->currentEntry().logo(), poster);
        QTRY_VERIFY_WITH_TIMEOUT(player->player() && player->player()->hasFrame(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(player->player()->position() >= duration * 0.8 - 1, 8000);
        QTRY_VERIFY(w.item("playerTitle"));
        QCOMPARE(w.text("playerTitle"), name);
    }

    void likesAndPosters() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        m_lab.requests("/tmdb/3/search", true);
        // Series: every episode wants a poster. The grid stays usable while
        // they arrive: keys move the focus, and the focused cell keeps it.
        QVERIFY(QTest::qWaitFor([&] { return w.currentAs<DashboardScreen>() && w.item("dashboardMain"); },
                                20000));
        w.item("seriesTile")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        MainContentScreen* series = w.currentAs<MainContentScreen>();
        QTRY_VERIFY(w.item("poster1"));
        w.item("poster0")->forceActiveFocus();
        w.key(Qt::Key_Right);
        QCOMPARE(w.focusedName(), "poster1");
        const QString second = series->titleList().at(1);
        QTRY_VERIFY_WITH_TIMEOUT(!series->posterOf(second).isEmpty(), 15000);
        QCOMPARE(w.focusedName(), "poster1");
        QTRY_VERIFY(test::findItem(w.item("poster1"), "posterImage")->isVisible());
        QCOMPARE(test::findItem(w.item("poster1"), "posterImage")->property("source").toUrl().toString(),
                 series->posterOf(second));
        w.key(Qt::Key_Left);
        QCOMPARE(w.focusedName(), "poster0");
        QTRY_VERIFY_WITH_TIMEOUT(!series->posterRunning(), 30000);
        QVERIFY(m_lab.requests("/tmdb/3/search").size() >= 3);
        w.screenshot("browser_posters.png");

        // Like: the button fills, and "For You" appears with the category's other titles.
        w.key(Qt::Key_Space);
        QTRY_COMPARE(series->openedTitle(), series->titleList().at(0));
        // The info panel's pair, and the same pair in the episode header.
        QTRY_VERIFY(w.item("infoRatings") && w.item("infoRatings")->isVisible());
        QVERIFY(w.item("episodeRatings")->isVisible());
        QQuickItem* like = test::findItem(w.item("infoRatings"), "likeButton");
        like->forceActiveFocus();
        w.key(Qt::Key_Return);
        QCOMPARE(series->openedRating(), "like");
        QTRY_VERIFY(series->categoryModel()->indexOf(MainContentScreen::kForYouKey) >= 0);
        w.screenshot("browser_like.png");
        const int forYou = series->categoryModel()->indexOf(MainContentScreen::kForYouKey);
        QTRY_VERIFY(w.item(QStringLiteral("category%1").arg(forYou)));
        w.item(QStringLiteral("category%1").arg(forYou))->forceActiveFocus();
        w.key(Qt::Key_Return);
        QCOMPARE(series->titleList(), series->recommendations());
        QTRY_VERIFY(w.item("poster0"));
        w.screenshot("browser_for_you.png");
        // Dislike replaces the like; "For You" goes.
        test::findItem(w.item("infoRatings"), "dislikeButton")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QCOMPARE(series->openedRating(), "dislike");
        QTRY_VERIFY(series->categoryModel()->indexOf(MainContentScreen::kForYouKey) < 0);
    }
};

QTEST_MAIN(TestBrowserExtrasView)
#include "tst_browser_extras_view.moc"
