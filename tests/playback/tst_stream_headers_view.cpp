// Real-world playlists in the real window with real libmpv on the lab: a
// guarded stream plays only with the request headers its playlist names (each
// form, in the full-screen player, the browser's preview and a multi-view slot), and channels
// the guide knows only by name show now and next in the browser.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "catalogue/m3u_parser.h"
#include "guide/epg_service.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/mpv_player.h"
#include "playback/multi_view_screen.h"
#include "profiles/profile_store.h"
#include "support/app_fixture.h"
#include "support/http_client.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QQuickItem>
#include <QTest>

using namespace korvala;

namespace {

// The entries that carry headers must send exactly these two values, so they have to match what
// headers.m3u names for its guarded channels.
constexpr char kGuardAgent[] = "KorvalaLab-Guard/1.0 (SmartTV)";
constexpr char kGuardReferer[] = "http://portal.lab.example/player/";

// Every window here gets a four-second player timeout, so a stream that never plays becomes an
// error well inside the 15 to 30 second waits below.
AppOptions quickTimeout() {
    AppOptions o;
    o.playerTimeoutSeconds = 4;
    return o;
}

} // namespace

class TestStreamHeadersView : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the tests: the lab server starts, headers.m3u is fetched and parsed into
    // m_guarded, and the count of 7 makes sure the names that byName looks up are really in the
    // playlist.
    void initTestCase() {
        QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
        const test::HttpAnswer answer = test::httpRequest("GET", m_lab.http("/m3u/headers.m3u"));
        QCOMPARE(answer.status, 200);
        m_guarded = _parseM3U(answer.body);
        QCOMPARE(m_guarded.channels.size(), 7);
    }

    // Each row names one channel of headers.m3u and says whether it must reach a first frame; the
    // rows cover each way a playlist can give headers, plus one entry with none.
    void guardedStreams_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("plays");
        QTest::newRow("#EXTVLCOPT") << "Korumalı VLC" << true;
        QTest::newRow("#KODIPROP") << "Korumalı Kodi" << true;
        QTest::newRow("address options") << "Korumalı Adres" << true;
        QTest::newRow("#EXTHTTP") << "Korumalı JSON" << true;
        QTest::newRow("cookie") << "Korumalı Çerez" << true;
        QTest::newRow("no headers: 403") << "Korumalı Başlıksız" << false;
    }
    void guardedStreams() {
        QFETCH(QString, name);
        QFETCH(bool, plays);
        const ChannelEntry entry = byName(name);
        // Only the URL path is used as the key into the lab's request log, so the host and any
        // query string do not take part in the lookup.
        const QString path = QUrl(entry.url()).path();
        m_lab.requests(path, true);
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        // Opens the full-screen player with a one-entry list and index 0, which starts playback of
        // just this channel.
        w.context->routes().openPlayer({entry}, 0, 0, {});
        auto* screen = w.currentAs<FullscreenPlayerScreen>();
        QVERIFY(screen);
        if (plays) {
            // The wait also ends as soon as an error appears, so a failure shows up at once; the
            // next line then reports the error text instead of a timeout.
            QTRY_VERIFY_WITH_TIMEOUT(screen->hasError() || (screen->player() && screen->player()->hasFrame()),
                                     15000);
            QVERIFY2(!screen->hasError(), qPrintable(screen->errorText()));
        } else {
            // The entry with no headers must fail: the screen reports an error and the playerError
            // item becomes visible.
            QTRY_VERIFY_WITH_TIMEOUT(screen->hasError(), 30000);
            QTRY_VERIFY(w.item("playerError") && w.item("playerError")->isVisible());
        }
        // What mpv sent: the playlist's headers, or the program's own agent.
        const QJsonArray requests = m_lab.requests(path);
        QVERIFY(!requests.isEmpty());
        // Only the first logged request for the path is checked, so the header check covers the
        // opening request.
        const QJsonObject headers = requests.first().toObject().value("headers").toObject();
        // The cookie row checks only that a lab_session cookie was sent, not the agent or referer.
        if (name == u"Korumalı Çerez") {
            QVERIFY(headers.value("Cookie").toString().contains("lab_session="));
        } else if (plays) {
            QCOMPARE(headers.value("User-Agent").toString(), kGuardAgent);
            QCOMPARE(headers.value("Referer").toString(), kGuardReferer);
        } else {
            // Without playlist headers, mpv falls back to the program's own kPlayerUserAgent and
            // sends no Referer at all.
            QCOMPARE(headers.value("User-Agent").toString(), QString::fromLatin1(kPlayerUserAgent));
            QVERIFY(!headers.contains("Referer"));
        }
        // Leaves the player and waits until every MpvPlayer is gone, so the next data row starts
        // with no player left over.
        w.leavePlayer();
        QTRY_VERIFY(!w.currentAs<FullscreenPlayerScreen>());
        QTRY_COMPARE(MpvPlayer::liveInstances(), 0);
    }

    // A multi-view slot sends its entry's headers too: the guarded channel
    // plays beside the same address without them, which reconnects.
    void guardedMultiView() {
        const ChannelEntry with = byName("Korumalı VLC");
        const ChannelEntry without = byName("Korumalı Başlıksız");
        // The "/guarded/" key is used for both slots, so one request log holds the traffic of both
        // entries.
        m_lab.requests("/guarded/", true);
        test::AppWindow w({}, {}, quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        w.context->routes().openMultiView(m_guarded);
        auto* screen = w.currentAs<MultiViewScreen>();
        QVERIFY(screen);
        screen->setSlotEntry(0, with);
        screen->setSlotEntry(1, without);
        // Slot 0 must reach a frame, while slot 1 only has to end up reconnecting or in error; the
        // next line makes sure slot 0 stayed free of both.
        QTRY_VERIFY_WITH_TIMEOUT(screen->slotAt(0)->player() && screen->slotAt(0)->player()->hasFrame(),
                                 20000);
        QTRY_VERIFY_WITH_TIMEOUT(screen->slotAt(1)->reconnecting() || screen->slotAt(1)->hasError(), 30000);
        QVERIFY(!screen->slotAt(0)->reconnecting() && !screen->slotAt(0)->hasError());
        // Gathers the User-Agent of every logged guarded request, so both the playlist's agent and
        // the program's own agent must have been sent.
        QSet<QString> agents;
        for (const QJsonValue& r : m_lab.requests("/guarded/"))
            agents.insert(r.toObject().value("headers").toObject().value("User-Agent").toString());
        QVERIFY(agents.contains(kGuardAgent));
        QVERIFY(agents.contains(QString::fromLatin1(kPlayerUserAgent)));
        // Popping the multi-view must tear down the players of both slots.
        w.nav()->pop();
        QTRY_COMPARE(MpvPlayer::liveInstances(), 0);
    }

    // The guarded film through the browser: its preview plays, and so does
    // the full screen opened from it.
    void guardedPreview() {
        // The playlist URL is both the profile's address and the profile that the window opens
        // with.
        const QString profile = m_lab.http("/m3u/headers.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
        // Focusing the movie tile and pressing Return opens the browser; the test then waits until
        // it stops being busy and the first poster exists.
        w.item("movieTile")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        auto* browser = w.currentAs<MainContentScreen>();
        QTRY_VERIFY(!browser->busy());
        QTRY_VERIFY(w.item("poster0"));
        w.item("poster0")->forceActiveFocus();
        // Space on a focused poster starts its preview in the browser, which must reach a frame.
        w.key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(browser->previewPlayer() && browser->previewPlayer()->hasFrame(), 15000);
        // The last logged request for the film's path must carry the guard agent, showing that the
        // preview sends the playlist's headers too.
        QCOMPARE(m_lab.requests("/guarded/agent/vod/2001.mp4")
                     .last()
                     .toObject()
                     .value("headers")
                     .toObject()
                     .value("User-Agent")
                     .toString(),
                 kGuardAgent);
        w.screenshot("guarded_preview.png");
    }

    // A guide that knows the playlist's channels only by their names.
    void nameOnlyGuide() {
        const QString profile = m_lab.http("/m3u/names.m3u").toString();
        test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile,
                          quickTimeout());
        QVERIFY(QTest::qWaitForWindowExposed(&w.view));
        QTRY_VERIFY(w.currentAs<DashboardScreen>() && w.item("dashboardMain"));
        w.item("liveTile")->forceActiveFocus();
        w.key(Qt::Key_Return);
        QTRY_VERIFY(w.currentAs<MainContentScreen>());
        // Waits until the guide has loaded and matched at least one channel by name.
        QTRY_VERIFY_WITH_TIMEOUT(w.context->epg().isLoaded() && w.context->epg().matchedNames() > 0, 15000);
        // Maps each playlist channel name to the titles its current programme may have; an empty
        // list means the channel must show nothing.
        const QHash<QString, QStringList> titles = {
            {"TRT 1", {"Ana Haber", "Dizi Saati"}},
            {"Kanal D FHD", {"Sabah Kuşağı", "Akşam Filmi"}},
            {"TRT Cocuk", {"Çizgi Film", "Masal Saati"}},
            {"Habertürk", {"Gün Ortası", "Ekonomi"}},
            {"Spor Smart", {}}, // two guide channels fold alike: none shown
        };
        // Checks the first titles.size() rows, which is five; each row's title must be a key of
        // the map.
        for (int row = 0; row < titles.size(); ++row) {
            QTRY_VERIFY(w.item(QStringLiteral("channel%1").arg(row)));
            QQuickItem* channel = w.item(QStringLiteral("channel%1").arg(row));
            const QString name = channel->property("title").toString();
            QVERIFY2(titles.contains(name), qPrintable(name));
            if (titles[name].isEmpty()) {
                QVERIFY(!channel->property("hasNow").toBool());
                continue;
            }
            QTRY_VERIFY2(channel->property("hasNow").toBool(), qPrintable(name));
            QVERIFY2(titles[name].contains(channel->property("nowTitle").toString()), qPrintable(name));
            QVERIFY(!channel->property("nextLine").toString().isEmpty());
        }
        w.screenshot("guide_by_name.png");
    }

private:
    // Linear scan that returns the first entry with this name, or a default entry if none matches.
    ChannelEntry byName(const QString& name) const {
        for (const ChannelEntry& e : m_guarded.channels) {
            if (e.name() == name)
                return e;
        }
        return {};
    }

    // Shared by every test in this class and started once in initTestCase.
    test::LabServer m_lab;
    Catalogue m_guarded;
};

QTEST_MAIN(TestStreamHeadersView)
#include "tst_stream_headers_view.moc"
