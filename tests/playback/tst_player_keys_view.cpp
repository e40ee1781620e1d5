// The full-screen player's keys, buttons and menus in the real window with
// real libmpv on the lab: what mpv itself reports (speed, pause, time-pos,
// sid, volume, mute) after real key presses and mouse clicks; zapping and
// the side panels on live channels with the guide; screenshots of each
// state for a person to look at.
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/download_list.h"
#include "ui/routes.h"

#include <QDir>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& type, const QString& url, const QString& category,
                   const QString& tvgId = {}) {
    return test::entry(name, type, category, url, tvgId);
}

void click(test::AppWindow& w, const QString& name) {
    QQuickItem* item = w.item(name);
    QVERIFY2(item && item->isVisible(), qPrintable(name));
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&w.view, Qt::LeftButton, {}, centre.toPoint());
}

// A click on the picture away from every button shows the overlays.
void showOverlays(test::AppWindow& w, FullscreenPlayerScreen* screen) {
    if (!screen->overlaysVisible())
        QTest::mouseClick(&w.view, Qt::LeftButton, {}, QPoint(500, 300));
    QTRY_VERIFY(screen->overlaysVisible());
    QVERIFY(w.waitShown("backButton"));
}

} // namespace

class TestPlayerKeysView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }

    void filmKeysAndMenus() {
        QTemporaryDir downloads;
        AppOptions options;
        options.desktop.downloadsFolder = [path = downloads.path()] { return path; };
        test::AppWindow w({}, {}, options);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer(
            {entry("Lab Film MKV", "Movie", m_lab.http("/media/film.mkv").toString(), "Filmler")}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        Player* mpv = screen->player();
        QTRY_VERIFY(screen->_getResolutionLabel() == "SD");
        w.screenshot("player_film_overlays.png");

        // L: 2, 4, 8, 16, then 1.
        for (double rate : {2.0, 4.0, 8.0, 16.0, 1.0}) {
            w.key(Qt::Key_L);
            QTRY_COMPARE(mpv->speed(), rate);
        }
        // J pauses and time-pos steps back.
        QTRY_VERIFY(mpv->position() > 4);
        const double before = mpv->position();
        w.key(Qt::Key_J);
        QTRY_VERIFY(mpv->paused());
        QTRY_VERIFY_WITH_TIMEOUT(mpv->position() < before - 1, 4000);
        w.key(Qt::Key_Return); // ends the rewind: playing at rate 1
        QTRY_VERIFY(!mpv->paused());
        QCOMPARE(mpv->speed(), 1.0);

        // Arrow Up and Down with the overlays hidden change mpv's volume.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->overlaysVisible(), 5000);
        w.key(Qt::Key_Down, 2);
        QTRY_COMPARE(mpv->volume(), 80);
        QVERIFY(w.item("volumeOverlay")->isVisible());
        // Right seeks forward 30 s (the film is 40 s long: to its end at most).
        w.key(Qt::Key_Right);
        QTRY_VERIFY(mpv->position() > 30 || mpv->duration() - mpv->position() < 10);
        QVERIFY(screen->showForwardIndicator());

        // The speed menu under its button: 1.50x.
        showOverlays(w, screen);
        click(w, "speedButton");
        QTRY_VERIFY(w.item("speedMenuItem2"));
        w.screenshot("player_speed_menu.png");
        QCOMPARE(w.text("speedMenuItem2"), "1.50x");
        click(w, "speedMenuItem2");
        QTRY_COMPARE(mpv->speed(), 1.5);

        // The subtitle menu: the check mark on the track mpv shows, English, then off.
        showOverlays(w, screen);
        QTRY_COMPARE(mpv->subtitleTracks().size(), 2);
        click(w, "subtitleButton");
        QTRY_VERIFY(w.item("subtitleMenuItem2"));
        QCOMPARE(w.text("subtitleMenuItem0"), "Altyazı Kapalı");
        QCOMPARE(w.text("subtitleMenuItem1"), "Türkçe");
        QCOMPARE(w.text("subtitleMenuItem2"), "English");
        w.screenshot("player_subtitle_menu.png");
        const QString english = mpv->subtitleTracks().at(1).id;
        click(w, "subtitleMenuItem2");
        QTRY_COMPARE(mpv->subtitleId(), english);
        QVERIFY(screen->hasSubtitle());
        showOverlays(w, screen);
        click(w, "subtitleButton");
        QTRY_VERIFY(w.item("subtitleMenuItem0"));
        click(w, "subtitleMenuItem0");
        QTRY_COMPARE(mpv->subtitleId(), "no");

        // The sleep menu: 15 minutes, the badge shows.
        showOverlays(w, screen);
        click(w, "sleepButton");
        QTRY_VERIFY(w.item("sleepMenuItem0"));
        w.screenshot("player_sleep_menu.png");
        click(w, "sleepMenuItem0");
        QTRY_COMPARE(screen->sleepMinutesLeft(), 15);

        // The favourite button and the quick actions.
        showOverlays(w, screen);
        click(w, "favoriteButton");
        QTRY_COMPARE(readFavourites(w.context->preferences()).entries.size(), 1);
        w.key(Qt::Key_F1);
        QTRY_VERIFY(w.item("quickFavorite") && w.item("quickFavorite")->isVisible());
        w.screenshot("player_quick_actions.png");
        QTRY_COMPARE(w.focusedName(), "quickSleep");
        w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), "quickFavorite");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(readFavourites(w.context->preferences()).entries.isEmpty());

        // The control bar: mute, back 30, the download of the film playing.
        showOverlays(w, screen);
        click(w, "barMute");
        QTRY_VERIFY(mpv->muted());
        click(w, "downloadButton");
        // It runs in the background: a row of the downloads list.
        QTRY_COMPARE(w.context->downloads()->count(), 1);
        QCOMPARE(
            w.context->downloads()->data(w.context->downloads()->index(0), DownloadList::NameRole).toString(),
            "Lab Film MKV");
        QTRY_VERIFY_WITH_TIMEOUT(w.context->dialogs()->currentNote(), 30000);
        QVERIFY(!w.context->dialogs()->currentNote()->error());
        QCOMPARE(QDir(downloads.path() + "/Korvala IPTV").entryList(QDir::Files),
                 QStringList{"Lab Film MKV.mkv"});
        w.context->dialogs()->currentNote()->close();
        QTRY_COMPARE(w.context->dialogs()->openCount(), 0);

        // Escape with the overlays shown and no categories leaves the player.
        showOverlays(w, screen);
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
    }

    void filmWithoutSubtitles() {
        test::AppWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openPlayer(
            {entry("Lab Film MP4", "Movie", m_lab.http("/media/film.mp4").toString(), "Filmler")}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        w.key(Qt::Key_S);
        QTRY_VERIFY(w.item("subtitleMenuItem0"));
        QCOMPARE(w.text("subtitleMenuItem0"), "Bu içerikte gömülü altyazı bulunamadı.");
        QVERIFY(!w.item("subtitleMenuItem0")->isEnabled());
        QVERIFY(!w.item("subtitleMenuItem1"));
        w.key(Qt::Key_Escape);
        QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
        QVERIFY(w.currentAs<FullscreenPlayerScreen>());
    }

    void liveZappingPanelsAndGuide() {
        test::AppWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        const QList<ChannelEntry> news{
            entry("HD Kanal", "Live", m_lab.http("/stream/hd/1.ts").toString(), "Haber", "trt1.tr"),
            entry("Kanal 2", "Live", m_lab.http("/stream/live/2.ts").toString(), "Haber", "kanald.tr"),
            entry("Kanal 3", "Live", m_lab.http("/stream/live/3.ts").toString(), "Haber")};
        const QList<ChannelEntry> sports{
            entry("Spor 1", "Live", m_lab.http("/stream/live/4.ts").toString(), "Spor"),
            entry("Spor 2", "Live", m_lab.http("/stream/live/5.ts").toString(), "Spor")};
        w.context->routes().openPlayer(news, 0, 0, {{"Haber", news}, {"Spor", sports}});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        QTRY_COMPARE(screen->_getResolutionLabel(), "HD");
        QVERIFY(!screen->guideVisible());
        QCoro::waitFor(w.context->epg().loadEpg(m_lab.http("/epg/guide.xml").toString()));
        QTRY_VERIFY(screen->guideVisible()); // the box appears when the guide has loaded
        QCOMPARE(screen->neighbourModel()->rowCount(), 2);
        showOverlays(w, screen);
        QTRY_VERIFY(w.item("guideBox")->isVisible());
        w.screenshot("player_live_overlays.png");

        // Escape with the overlays shown: the category panel, focus on its highlighted row.
        w.key(Qt::Key_Escape);
        QTRY_VERIFY(screen->categoryPanelOpen());
        QTRY_COMPARE(w.focusedName(), "panelCategory0");
        w.screenshot("player_category_panel.png");
        w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), "panelCategory1");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(screen->channelPanelOpen());
        QTRY_COMPARE(w.focusedName(), "panelChannel0");
        w.screenshot("player_both_panels.png");
        w.key(Qt::Key_Down);
        w.key(Qt::Key_Return);
        QTRY_COMPARE(screen->currentEntry().name(), "Spor 2");
        QVERIFY(!screen->categoryPanelOpen());
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        // The zap buttons stay in the category.
        showOverlays(w, screen);
        click(w, "zapUpButton");
        QTRY_COMPARE(screen->currentEntry().name(), "Spor 1");
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        // Arrow Right with the overlays hidden zaps; on the last entry nothing.
        QTRY_VERIFY_WITH_TIMEOUT(!screen->overlaysVisible(), 5000);
        w.key(Qt::Key_Right);
        QTRY_COMPARE(screen->currentEntry().name(), "Spor 2");
        QTRY_VERIFY_WITH_TIMEOUT(!screen->overlaysVisible(), 5000);
        w.key(Qt::Key_Right);
        QTest::qWait(800);
        QCOMPARE(screen->currentEntry().name(), "Spor 2");
        // A neighbour tile zaps.
        showOverlays(w, screen);
        click(w, "neighbour0");
        QTRY_COMPARE(screen->currentEntry().name(), "Spor 1");
    }

    // A live entry without a tvg-id, or with one the guide does not know,
    // shows no now and next and no guide box, even with the guide loaded and
    // the overlays shown; the entry with a known id beside it does.
    void liveWithoutTvgId() {
        test::AppWindow w;
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        const QList<ChannelEntry> list{
            entry("Kanal 1", "Live", m_lab.http("/stream/live/1.ts").toString(), "Haber", "trt1.tr"),
            entry("Kanal 3", "Live", m_lab.http("/stream/live/3.ts").toString(), "Haber"),
            entry("Kanal 4", "Live", m_lab.http("/stream/live/4.ts").toString(), "Haber", "unknown.tr")};
        QCoro::waitFor(w.context->epg().loadEpg(m_lab.http("/epg/guide.xml").toString()));
        QVERIFY(w.context->epg().isLoaded());
        w.context->routes().openPlayer(list, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        showOverlays(w, screen);
        QTRY_VERIFY(w.item("guideBox")->isVisible());
        QVERIFY(!w.text("guideNowTitle").isEmpty());
        for (int index : {1, 2}) {
            screen->_zapTo(index);
            QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->path() == list.at(index).url(),
                                     15000);
            QTRY_VERIFY_WITH_TIMEOUT(screen->player()->hasFrame(), 15000);
            showOverlays(w, screen);
            QVERIFY(!screen->guideVisible());
            QVERIFY(!w.item("guideBox")->isVisible());
            QCOMPARE(w.text("guideNowTitle"), QString());
            QCOMPARE(w.text("guideNextTitle"), QString());
            QVERIFY(w.item("neighbourBar")->isVisible()); // the rest of the live overlay is there
        }
        w.screenshot("player_live_without_tvg_id.png");
    }

    // Television, keys only: after each overlay, menu, dialog and panel
    // closes, the focus is where a remote user goes on from: on the button
    // that opened a menu, on the overlay's buttons when a panel closes with
    // the overlays shown, on the picture (Enter plays or pauses) when they
    // are hidden.
    void televisionFocus() {
        FixedClock clock(QDateTime::currentDateTime());
        AppOptions options;
        options.tvMode = true;
        options.clock = &clock;
        test::AppWindow w({}, {}, options);
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        const QString film = m_lab.http("/media/film.mkv").toString();
        const QList<ChannelEntry> films{entry("Lab Film MKV", "Movie", film, "Filmler")};
        w.context->routes().openPlayer(films, 0, 0, {{"Filmler", films}});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        Player* mpv = screen->player();
        QTRY_COMPARE(mpv->subtitleTracks().size(), 2);
        // Opened by its route over the start-up editor, whose text field may
        // take the focus back a moment later: the player starts with it.
        QTest::qWait(300);
        w.item("playerView")->forceActiveFocus();
        auto hide = [&] {
            clock.advanceMs(4000);
            QTRY_VERIFY(!w.item("playerOverlay")->isVisible());
        };
        auto menuClosed = [&] { QTRY_COMPARE(w.context->dialogs()->openCount(), 0); };
        // The keys reach the picture: the view has the focus, or a button of
        // the hidden overlay that keeps it (the screen then takes Enter).
        auto pictureHasKeys = [&w] {
            QQuickItem* f = w.view.activeFocusItem();
            return f && (f->objectName() == "playerView" || !f->isVisible());
        };

        // Hidden: the picture holds the focus; Back shows the overlays on the sleep button.
        hide();
        QTRY_VERIFY(pictureHasKeys());
        w.key(Qt::Key_Back);
        QTRY_COMPARE(w.focusedName(), "sleepButton");

        // The sleep menu: Escape gives the focus back to its button, and so does a choice.
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), "sleepMenuItem0");
        w.key(Qt::Key_Escape);
        menuClosed();
        QTRY_COMPARE(w.focusedName(), "sleepButton");
        QVERIFY(screen->overlaysVisible());
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), "sleepMenuItem0");
        w.key(Qt::Key_Return);
        menuClosed();
        QCOMPARE(screen->sleepMinutesLeft(), 15);
        QTRY_COMPARE(w.focusedName(), "sleepButton");

        // Along the buttons to the subtitle menu and back.
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "favoriteButton");
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "subtitleButton");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), "subtitleMenuItem0");
        w.key(Qt::Key_Down, 2);
        QTRY_COMPARE(w.focusedName(), "subtitleMenuItem2");
        w.key(Qt::Key_Return);
        menuClosed();
        QTRY_COMPARE(mpv->subtitleId(), mpv->subtitleTracks().at(1).id);
        QTRY_COMPARE(w.focusedName(), "subtitleButton");
        // The picture mode's button, then the speed menu.
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "pictureButton");
        w.key(Qt::Key_Right);
        QTRY_COMPARE(w.focusedName(), "speedButton");
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.focusedName().startsWith("speedMenuItem"));
        w.key(Qt::Key_Escape);
        menuClosed();
        QTRY_COMPARE(w.focusedName(), "speedButton");

        // The overlays fade: the focus falls to the picture, Enter pauses, no button acts.
        hide();
        QTRY_VERIFY(pictureHasKeys());
        w.key(Qt::Key_Return);
        QTRY_VERIFY(mpv->paused());
        QCOMPARE(w.context->dialogs()->openCount(), 0);
        hide();

        // The quick actions: closed, chosen, or leading to the sleep menu, the
        // focus comes back to the picture.
        w.key(Qt::Key_Info);
        QTRY_COMPARE(w.focusedName(), "quickSleep");
        w.key(Qt::Key_Escape);
        menuClosed();
        QTRY_VERIFY(pictureHasKeys());
        QVERIFY(w.currentAs<FullscreenPlayerScreen>());
        w.key(Qt::Key_Info);
        QTRY_COMPARE(w.focusedName(), "quickSleep");
        w.key(Qt::Key_Down);
        QTRY_COMPARE(w.focusedName(), "quickFavorite");
        w.key(Qt::Key_Return);
        menuClosed();
        QTRY_VERIFY(screen->isFavorite());
        QTRY_VERIFY(pictureHasKeys());
        w.key(Qt::Key_Menu);
        QTRY_COMPARE(w.focusedName(), "quickSleep");
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), "sleepMenuItem0");
        w.key(Qt::Key_Escape);
        menuClosed();
        QTRY_VERIFY(pictureHasKeys());
        // S opens the subtitle menu over the hidden overlays; closed, the picture has the focus.
        w.key(Qt::Key_S);
        QTRY_COMPARE(w.focusedName(), "subtitleMenuItem0");
        w.key(Qt::Key_Escape);
        menuClosed();
        QTRY_VERIFY(pictureHasKeys());
        w.key(Qt::Key_Return);
        QTRY_VERIFY(!mpv->paused());

        // Enter showed the overlays, on the sleep button. The category panel:
        // its row has the focus; closed with Back while the overlays show, the
        // overlay's sleep button takes it.
        QTRY_COMPARE(w.focusedName(), "sleepButton");
        w.key(Qt::Key_Back);
        QTRY_VERIFY(screen->categoryPanelOpen());
        QTRY_COMPARE(w.focusedName(), "panelCategory0");
        QVERIFY(w.waitShown("categoryPanel"));
        w.key(Qt::Key_Return);
        QTRY_VERIFY(screen->channelPanelOpen());
        QTRY_COMPARE(w.focusedName(), "panelChannel0");
        w.key(Qt::Key_Back);
        QTRY_VERIFY(!screen->categoryPanelOpen());
        QTRY_COMPARE(w.focusedName(), "sleepButton");
        // A channel row chosen: the entry opens again with the overlays, on the sleep button.
        w.key(Qt::Key_Back);
        QTRY_VERIFY(screen->categoryPanelOpen());
        QTRY_COMPARE(w.focusedName(), "panelCategory0");
        QVERIFY(w.waitShown("categoryPanel"));
        w.key(Qt::Key_Return);
        QTRY_COMPARE(w.focusedName(), "panelChannel0");
        QVERIFY(w.waitShown("channelPanel"));
        w.key(Qt::Key_Return);
        QTRY_VERIFY(!screen->categoryPanelOpen());
        QTRY_VERIFY_WITH_TIMEOUT(screen->player() && screen->player()->hasFrame(), 15000);
        QTRY_COMPARE(w.focusedName(), "sleepButton");
        QCOMPARE(screen->player()->path(), film);
    }

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestPlayerKeysView)
#include "tst_player_keys_view.moc"
