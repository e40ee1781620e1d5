// The full-screen player's keys, buttons and menus in the real window with
// real libmpv on the lab: what mpv itself reports (speed, pause, time-pos,
// sid, volume, mute) after real key presses and mouse clicks; zapping and
// the side panels on live channels with the guide; screenshots of each
// state for a person to look at.
#include "guide/epg_service.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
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
    return ChannelEntry{{Field::Name, name},      {Field::TvgId, tvgId},       {Field::Url, url},
                        {Field::Logo, QString()}, {Field::Category, category}, {Field::Type, type}};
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
    QTest::qWait(350);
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
        QTRY_COMPARE(w.text("downloadName"), "Lab Film MKV");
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

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestPlayerKeysView)
#include "tst_player_keys_view.moc"
