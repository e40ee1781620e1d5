// The browser's preview as a person sees it, read from screenshots of the
// real window (real libmpv, the lab's catalogue and the marker in its
// pictures): the selected film plays the right way up, and selecting
// another shows that one; by keys alone the focus selects and previews.
// Screenshots go to the build folder.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/picture_check.h"
#include "support/testsupport.h"
#include "ui/navigator.h"
#include "ui/player.h"

#include <QQuickItem>
#include <QTest>

using namespace korvala;

class TestPreviewPictureView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    void previewShowsTheSelectedFilmUpright() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
        w.item("movieTile")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        auto* browser = w.currentAs<MainContentScreen>();
        QTRY_VERIFY(!browser->busy());

        // The first two films of the lab's first category are an MP4 and an
        // MKV film: two pictures with different codes.
        QStringList seen;
        QString previous;
        for (const char* poster : {"poster0", "poster1"}) {
            QTRY_VERIFY(w.item(poster));
            w.item(poster)->forceActiveFocus();
            w.key(Qt::Key_Space);
            const QString name = browser->selectedName();
            QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame() &&
                                         !browser->previewPlayer()->path().isEmpty() &&
                                         browser->previewPlayer()->path() != previous,
                                     20000);
            previous = browser->previewPlayer()->path();
            const QString code = m_lab.pictureCodeFor(previous);
            QVERIFY2(!code.isEmpty(), qPrintable(browser->previewPlayer()->path()));
            QImage shot;
            const test::PictureReading r = test::waitForPicture(
                w.item("previewVideo"),
                [&](const test::PictureReading& r) { return r.upright() && r.code == code; }, 10000, &shot);
            shot.save(test::screenshotDir() + "/picture_preview_" + poster + ".png");
            QVERIFY2(r.upright() && r.code == code,
                     qPrintable(name + ": " + r.describe() + ", wanted " + code));
            QCOMPARE(browser->selectedName(), name);
            seen << code;
        }
        QVERIFY2(seen.at(0) != seen.at(1), qPrintable(seen.join(", ")));
    }

    // Keys alone, as a desktop user browses: the focus selects and previews
    // without Enter, from the category list the first row is reached, a
    // series shows a picture (its poster, then its first episode).
    void keysAloneSelectAndPreview() {
        const QString profile = m_lab.http("/m3u/small.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));

        const auto focusedName = [&] {
            QQuickItem* f = w.view.activeFocusItem();
            return f ? f->objectName() : QString();
        };
        // Waits for the preview to show the selected entry's picture, upright.
        const auto previewShowsSelection = [&](MainContentScreen* browser, const QString& shotName) {
            const QString url = browser->selectedEntry() ? browser->selectedEntry()->url() : QString();
            QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame() &&
                                         browser->previewPlayer()->path() == url,
                                     20000);
            const QString code = m_lab.pictureCodeFor(url);
            QImage shot;
            const test::PictureReading r = test::waitForPicture(
                w.item("previewVideo"),
                [&](const test::PictureReading& r) {
                    return r.upright() && (code.isEmpty() || r.code == code);
                },
                10000, &shot);
            shot.save(test::screenshotDir() + "/keys_preview_" + shotName + ".png");
            QVERIFY2(r.upright() && (code.isEmpty() || r.code == code),
                     qPrintable(browser->selectedName() + ": " + r.describe() + ", wanted " + code));
            QVERIFY(w.item("infoName")->isVisible());
            QCOMPARE(w.item("infoName")->property("text").toString(), browser->selectedName());
        };
        const auto openFromDashboard = [&](const char* tile) -> MainContentScreen* {
            MainContentScreen* browser = w.openFromDashboard(tile);
            (void)QTest::qWaitFor([&] { return focusedName().startsWith("category"); }, 10000);
            return browser;
        };

        // Live: Right from the categories lands on the first channel, which
        // is selected and previews without Enter.
        MainContentScreen* browser = openFromDashboard("liveTile");
        QVERIFY(browser);
        QVERIFY2(focusedName().startsWith("category"), qPrintable(focusedName()));
        w.key(Qt::Key_Right);
        QTRY_COMPARE(focusedName(), QStringLiteral("channel0"));
        QCOMPARE(browser->selectedName(), browser->titleList().first());
        previewShowsSelection(browser, "live_first");
        w.key(Qt::Key_Down);
        QTRY_COMPARE(focusedName(), QStringLiteral("channel1"));
        QCOMPARE(browser->selectedName(), browser->titleList().at(1));
        previewShowsSelection(browser, "live_second");
        QCOMPARE(browser->middleView(), MainContentScreen::LiveList); // still browsing, nothing opened
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));

        // Films: the focused poster fills the info panel and previews.
        browser = openFromDashboard("movieTile");
        QVERIFY(browser);
        w.key(Qt::Key_Right);
        QTRY_VERIFY(focusedName().startsWith("poster"));
        QVERIFY(browser->hasSelectedEntry());
        previewShowsSelection(browser, "film");
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));

        // Series: the focused poster shows its picture (never a black area
        // with a pause icon); Enter opens the episodes, whose first previews.
        browser = openFromDashboard("seriesTile");
        QVERIFY(browser);
        w.key(Qt::Key_Right);
        QTRY_VERIFY(focusedName().startsWith("poster"));
        QVERIFY(browser->hasSelectedEntry());
        if (browser->selectedPoster().isEmpty()) {
            // No poster: the first episode's picture.
            previewShowsSelection(browser, "series_without_poster");
        } else {
            QVERIFY(!browser->previewShown());
            QTRY_VERIFY(w.item("previewPoster")->isVisible());
            QVERIFY(!w.item("previewVideo")->isVisible());
        }
        w.view.grabWindow().save(test::screenshotDir() + "/keys_preview_series_focused.png");
        // A series with a poster: the one the lab draws for La Casa de Papel.
        const int withPoster = int(browser->titleList().indexOf("La Casa de Papel"));
        QVERIFY(withPoster > 0);
        w.item(QStringLiteral("poster%1").arg(withPoster))->forceActiveFocus();
        QTRY_COMPARE(focusedName(), QStringLiteral("poster%1").arg(withPoster));
        QCOMPARE(browser->selectedName().left(16), QStringLiteral("La Casa de Papel"));
        QVERIFY(!browser->selectedPoster().isEmpty());
        QTRY_VERIFY(w.item("previewPoster")->isVisible());
        QVERIFY(!w.item("previewVideo")->isVisible());
        QVERIFY(!browser->previewShown());
        w.view.grabWindow().save(test::screenshotDir() + "/keys_preview_series_poster.png");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(browser->middleView(), MainContentScreen::EpisodeView);
        QTRY_VERIFY_WITH_TIMEOUT(browser->previewShown(), 5000);
        previewShowsSelection(browser, "series_episode");
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestPreviewPictureView)
#include "tst_preview_picture_view.moc"
