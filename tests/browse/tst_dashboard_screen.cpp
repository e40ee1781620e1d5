// The dashboard's rules through its screen object, loading from the local lab.
#include "browse/dashboard_screen.h"
#include "browse/global_search_screen.h"
#include "browse/main_content_screen.h"
#include "catalogue/catalogue_loader.h"
#include "catalogue/catalogue_snapshot.h"
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/multi_view_screen.h"
#include "playback/watch_history.h"
#include "profiles/account_screen.h"
#include "profiles/profile_store.h"
#include "profiles/welcome_screen.h"
#include "session/profile_session.h"
#include "settings/settings_screen.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/localhttpserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"

#include <QAbstractItemModelTester>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using namespace korvala;

namespace {

// A context on a temporary data folder with the dashboard of one address open.
struct Fixture : test::AppFixture {
    // A QPointer, so it turns null once the screen is destroyed; waitLoaded checks it before each
    // call, and errorViewWaysOut waits for it to go null after the dashboard is replaced.
    QPointer<DashboardScreen> dashboard;

    // The history is stored and flushed before the route opens the dashboard, so the screen
    // already finds it when it opens; historyThatIsNotAList checks the history before loading has
    // finished.
    explicit Fixture(const QString& url, const QString& history = {}) {
        if (!history.isEmpty()) {
            prefs().setString(keys::kWatchHistory, history);
            prefs().flush();
        }
        // Reset placement leaves the dashboard as the only screen: depth 1 here, 2 once a tile
        // pushes a screen on top.
        context->routes().openDashboard(url, Routes::Placement::Reset);
        dashboard = nav()->currentAs<DashboardScreen>();
    }
    // Polls every 20 ms until loading() turns false or the time runs out; returns false on timeout
    // or if the dashboard was destroyed meanwhile.
    bool waitLoaded(int ms = 20000) const {
        QElapsedTimer clock;
        clock.start();
        while (dashboard && dashboard->loading() && clock.elapsed() < ms)
            QTest::qWait(20);
        return dashboard && !dashboard->loading();
    }
};

// One stored history entry: the url is kept encoded by the default scrambler, and urlHash holds
// the hash of the plain address unless withHash is false, which lets a test store a record whose
// hash must be worked out from its address.
QJsonObject historyRecord(const QString& plainUrl, const QString& name, bool withHash = true) {
    QJsonObject r{{"url", test::defaultScrambler()._encodeStreamUrl(plainUrl)},
                  {"name", name},
                  {"type", "Movie"},
                  {"logo", ""},
                  {"category", "Eski"}};
    if (withHash)
        r.insert("urlHash", urlHash(plainUrl));
    return r;
}

} // namespace

// All tests share one lab server, started once for the whole run.
class TestDashboardScreen : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void countsAfterLoading_data();
    void countsAfterLoading();
    void tilesAndAppBarOpenTheirScreens_data();
    void tilesAndAppBarOpenTheirScreens();
    void errorViewWaysOut_data();
    void errorViewWaysOut();
    void tryAgainLoadsAgain();
    void historyItemsPlay_data();
    void historyItemsPlay();
    void historyRowFollowsThePlayer();
    void historyThatIsNotAList();
    void clearHidesTheRowAndKeepsPositions();
    void backAsksOnlyOnTheMainView();
    void startsFromItsSnapshot();
    void refreshesOnSchedule_data();
    void refreshesOnSchedule();

private:
    test::LabServer m_lab;
};

// If the lab cannot start, the run stops here and reports the lab's own error text.
void TestDashboardScreen::initTestCase() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
}

// Each row gives a source and the counts it must yield per kind; in the generated rows series=2
// with episodes=3 gives a series count of 6, so the series count counts episodes.
void TestDashboardScreen::countsAfterLoading_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("live");
    QTest::addColumn<int>("movies");
    QTest::addColumn<int>("series");
    // The small playlist holds 27 live, 15 film and 60 series entries, 102 in all.
    QTest::newRow("small playlist") << m_lab.http("/m3u/small.m3u").toString() << 27 << 15 << 60;
    // Five live entries, no films, and 2 series of 3 episodes each, so 6 series entries.
    QTest::newRow("no films")
        << m_lab.http("/m3u/generated.m3u?live=5&movies=0&series=2&episodes=3&guide=0").toString() << 5 << 0
        << 6;
    // An empty playlist is a usable, empty dashboard.
    QTest::newRow("empty playlist") << m_lab.http("/m3u/empty.m3u").toString() << 0 << 0 << 0;
    // The same playlist read from disk must give the same counts as over HTTP.
    QTest::newRow("local file") << QUrl::fromLocalFile(m_lab.localFile("small.m3u")).toString() << 27 << 15
                                << 60;
    // The lab's Xtream Codes account with demo credentials serves the same catalogue as small.m3u.
    QTest::newRow("Xtream Codes") << m_lab.xtreamAddress("demo", "demo") << 27 << 15 << 60;
    // Links as providers hand them out, read the way a browser reads them.
    QTest::newRow("link with | and a blank")
        << m_lab.http("/m3u/generated.m3u").toString() +
               "?live=5&movies=0&series=2&episodes=3&guide=0&x=m3u_plus|User-Agent=a b"
        << 5 << 0 << 6;
}

void TestDashboardScreen::countsAfterLoading() {
    QFETCH(QString, address);
    QFETCH(int, live);
    QFETCH(int, movies);
    QFETCH(int, series);

    Fixture f(address);
    // Loading starts when the screen opens, so before any event is processed it is already in
    // LoadingView.
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::LoadingView);
    // The spy is attached after the screen opens, so it only sees emissions that happen during
    // loading.
    QSignalSpy tiles(f.dashboard, &DashboardScreen::tileCountsChanged);
    QVERIFY(f.waitLoaded());
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::MainView);
    QCOMPARE(f.dashboard->percent(), 100);
    QCOMPARE(f.dashboard->liveCount(), live);
    QCOMPARE(f.dashboard->movieCount(), movies);
    QCOMPARE(f.dashboard->seriesCount(), series);
    // For the small playlist the total is 27 + 15 + 60 = 102.
    QCOMPARE(f.dashboard->totalCount(), live + movies + series);
    QCOMPARE(f.dashboard->hasChannels(), live + movies + series > 0);
    // The tiles count the catalogue itself.
    QCOMPARE(f.dashboard->liveTileCount(), live);
    QCOMPARE(f.dashboard->movieTileCount(), movies);
    QCOMPARE(f.dashboard->seriesTileCount(), series);
    // A non-empty catalogue changes the tile counts exactly once; an empty one never emits,
    // because its counts stay at zero.
    QCOMPARE(tiles.count(), live + movies + series > 0 ? 1 : 0);
}

// Each row names a slot to call by name, the class of the screen it must push, and for
// MainContentScreen the mode it must open in.
void TestDashboardScreen::tilesAndAppBarOpenTheirScreens_data() {
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QString>("mode");
    QTest::newRow("live tile") << QByteArray("openLive") << "MainContentScreen"
                               << "Live";
    QTest::newRow("films tile, no films") << QByteArray("openMovies") << "MainContentScreen"
                                          << "Movie";
    QTest::newRow("series tile") << QByteArray("openSeries") << "MainContentScreen"
                                 << "Series";
    QTest::newRow("favourites") << QByteArray("openFavourites") << "MainContentScreen"
                                << "Favs";
    QTest::newRow("multi-view") << QByteArray("openMultiView") << "MultiViewScreen"
                                << "";
    QTest::newRow("search") << QByteArray("openSearch") << "GlobalSearchScreen"
                            << "";
    QTest::newRow("settings") << QByteArray("openSettings") << "SettingsScreen"
                              << "";
}

void TestDashboardScreen::tilesAndAppBarOpenTheirScreens() {
    QFETCH(QByteArray, operation);
    QFETCH(QString, screen);
    QFETCH(QString, mode);
    // This playlist has 5 live, 0 film and 2 × 3 series entries, which gives the 11 channels
    // checked below.
    Fixture f(m_lab.http("/m3u/generated.m3u?live=5&movies=0&series=2&episodes=3&guide=0").toString());
    QVERIFY(f.waitLoaded());
    // invokeMethod finds the operation by name, so it must be a slot or Q_INVOKABLE; it returns
    // false otherwise.
    QVERIFY(QMetaObject::invokeMethod(f.dashboard, operation.constData()));
    QCOMPARE(f.nav()->depth(), 2); // pushed on top: back returns to the loaded dashboard
    Screen* opened = f.nav()->current();
    // The meta-object class name includes the namespace, hence the "korvala::" prefix.
    QCOMPARE(QString::fromLatin1(opened->metaObject()->className()), "korvala::" + screen);
    if (auto* browser = qobject_cast<MainContentScreen*>(opened)) {
        QCOMPARE(browser->mode(), mode);
        // Each browser mode gets the whole catalogue of 11 entries, not just the entries of its
        // own kind.
        QCOMPARE(browser->allChannels().channels.size(), 11);
    } else if (auto* multi = qobject_cast<MultiViewScreen*>(opened)) {
        QCOMPARE(multi->channels().channels.size(), 11);
    } else if (auto* search = qobject_cast<GlobalSearchScreen*>(opened)) {
        QCOMPARE(search->channels().channels.size(), 11);
    }
    // Popping must bring back the same dashboard object, which still holds its first load.
    QVERIFY(f.nav()->pop());
    QCOMPARE(f.nav()->current(), f.dashboard.data());
    QCOMPARE(f.dashboard->liveCount(), 5); // not reloaded
}

void TestDashboardScreen::errorViewWaysOut_data() {
    QTest::addColumn<QByteArray>("operation");
    QTest::addColumn<QString>("screen");
    QTest::newRow("back arrow and edit") << QByteArray("editProfile") << "WelcomeScreen";
    QTest::newRow("switch profiles") << QByteArray("switchProfiles") << "AccountScreen";
}

void TestDashboardScreen::errorViewWaysOut() {
    QFETCH(QByteArray, operation);
    QFETCH(QString, screen);
    // The lab answers this path with status 404, so loading ends in the error view.
    const QString address = m_lab.http("/status/404").toString();
    Fixture f(address);
    QVERIFY(f.waitLoaded());
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::ErrorView);
    // The error text is "HTTP", the status code, a dash, then the translated connection_error
    // text.
    QCOMPARE(f.dashboard->errorMessage(), "HTTP 404 — " + f.context->t("connection_error"));

    QVERIFY(QMetaObject::invokeMethod(f.dashboard, operation.constData()));
    // The dashboard is replaced, not covered.
    QCOMPARE(f.nav()->depth(), 1);
    // Both operations replace the dashboard, so the new screen sits alone at depth 1.
    QCOMPARE(QString::fromLatin1(f.nav()->current()->metaObject()->className()), "korvala::" + screen);
    // The welcome screen gets the failing address, ready to be edited.
    if (auto* editor = f.nav()->currentAs<WelcomeScreen>())
        QCOMPARE(editor->editUrl(), address);
    // The replaced dashboard is not destroyed at once, so this polls until the QPointer reads
    // null.
    QTRY_VERIFY(!f.dashboard);
}

void TestDashboardScreen::tryAgainLoadsAgain() {
    test::LocalHttpServer server;
    // The first request fails with 503; the route is changed before the second request.
    server.setRoute("/list.m3u", test::HttpRoute::withStatus(503));
    Fixture f(server.url("/list.m3u").toString());
    QVERIFY(f.waitLoaded());
    QCOMPARE(f.dashboard->errorMessage(), "HTTP 503 — " + f.context->t("connection_error"));

    // A one-entry playlist with a single live channel; its stream address is never played.
    server.setRoute("/list.m3u", test::HttpRoute::ok("#EXTM3U\n#EXTINF:-1 group-title=\"Haber\",Kanal\n"
                                                     "http://127.0.0.1:1/live/1.ts\n"));
    // tryAgain resets the screen right away: back to LoadingView, error text cleared, progress
    // below 1.
    f.dashboard->tryAgain();
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::LoadingView);
    QCOMPARE(f.dashboard->errorMessage(), QString());
    QVERIFY(f.dashboard->loadProgress() < 1);
    QVERIFY(f.waitLoaded());
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::MainView);
    QCOMPARE(f.dashboard->liveTileCount(), 1);
    // Two requests, one per load, which shows tryAgain went back to the network.
    QCOMPARE(server.requestCount("/list.m3u"), 2);
}

// playListSize -1 means the player gets the whole catalogue; in that case the branch returns
// early, so the startIndex of -2 is never read.
void TestDashboardScreen::historyItemsPlay_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("playListSize");
    QTest::addColumn<int>("startIndex");
    QTest::addColumn<qint64>("startPosition");
    QTest::addColumn<QString>("name");
    // Rows refer to the records made in historyItemsPlay(): a film of the
    // catalogue, one that left it, one stored without urlHash, one never resumed.
    QTest::newRow("in the catalogue: whole list") << 0 << -1 << -2 << 640LL << "";
    QTest::newRow("gone from the catalogue: alone") << 1 << 1 << 0 << 95LL << "Kaldırılan Film";
    QTest::newRow("without urlHash: hash of its address") << 2 << 1 << 0 << 33LL << "Hashsiz Film";
    QTest::newRow("no stored position: from the start") << 3 << 1 << 0 << 0LL << "Yeni Film";
}

void TestDashboardScreen::historyItemsPlay() {
    QFETCH(int, index);
    QFETCH(int, playListSize);
    QFETCH(int, startIndex);
    QFETCH(qint64, startPosition);
    QFETCH(QString, name);

    Fixture f(m_lab.http("/m3u/small.m3u").toString());
    QVERIFY(f.waitLoaded());
    const QList<ChannelEntry>& channels = f.dashboard->catalogue().channels;
    int filmIndex = -1;
    // Finds the first film in the catalogue.
    for (int i = 0; i < channels.size() && filmIndex < 0; ++i) {
        if (channels.at(i).type() == typeMovie())
            filmIndex = i;
    }
    // The first film must sit after index 0, so the start index compared below cannot pass by
    // defaulting to 0.
    QVERIFY(filmIndex > 0);
    const QString inCatalogue = channels.at(filmIndex).url();
    // These three addresses are used only for history entries; the row names describe them as
    // outside the catalogue.
    const QString gone = m_lab.http("/movie/u/p/999999.mp4").toString();
    const QString noHash = m_lab.http("/movie/u/p/888888.mkv").toString();
    const QString fresh = m_lab.http("/movie/u/p/777777.mp4").toString();
    const QJsonArray records{historyRecord(inCatalogue, "Katalogdaki Film"),
                             historyRecord(gone, "Kaldırılan Film"),
                             historyRecord(noHash, "Hashsiz Film", false), historyRecord(fresh, "Yeni Film")};
    // The history is written after loading, so _loadWatchHistory below must read it again
    // explicitly.
    f.prefs().setString(keys::kWatchHistory, QString::fromUtf8(QJsonDocument(records).toJson()));
    // Positions are keyed by the hash of the plain address; fresh gets no position and must start
    // at 0.
    f.prefs().setInt(positionKey(urlHash(inCatalogue)), 640);
    f.prefs().setInt(positionKey(urlHash(gone)), 95);
    // The noHash record has no urlHash, so finding its 33 means the hash is worked out from its
    // decoded address.
    f.prefs().setInt(positionKey(urlHash(noHash)), 33);
    WatchHistoryModel* rows = f.dashboard->watchHistoryModel();
    // Fatal mode stops the test at the first breach of the model contract while the rows are
    // reloaded.
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    f.dashboard->_loadWatchHistory();
    QCOMPARE(f.dashboard->watchHistory().size(), 4);
    QCOMPARE(rows->rowCount(), 4);
    // Rows keep the stored order, so row index matches record index.
    QCOMPARE(rows->data(rows->index(index), WatchHistoryModel::NameRole).toString(),
             records.at(index)["name"].toString());
    QCOMPARE(rows->data(rows->index(index), WatchHistoryModel::TypeRole).toString(), "Movie");

    f.dashboard->openHistoryItem(index);
    auto* player = f.nav()->currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    QCOMPARE(f.nav()->depth(), 2);
    QCOMPARE(player->startPosition(), startPosition);
    // A film still in the catalogue plays inside the whole catalogue list, starting at its own
    // index, resumed from 640.
    if (playListSize < 0) {
        QCOMPARE(player->playList().size(), channels.size());
        QCOMPARE(player->startIndex(), filmIndex);
        return;
    }
    // The other entries play alone, in a one-entry list built from the record: its name, decoded
    // url, film type and category.
    QCOMPARE(player->playList().size(), playListSize);
    QCOMPARE(player->startIndex(), startIndex);
    const ChannelEntry& alone = player->playList().first();
    QCOMPARE(alone.name(), name);
    QCOMPARE(alone.url(),
             test::defaultScrambler()._decodeStreamUrl(records.at(index)[QStringLiteral("url")].toString()));
    QCOMPARE(alone.type(), typeMovie());
    QCOMPARE(alone.category(), "Eski");
}

// A film watched to 40 % shows in the row at once when the dashboard is back
// on top, with its progress.
void TestDashboardScreen::historyRowFollowsThePlayer() {
    Fixture f(m_lab.http("/m3u/small.m3u").toString());
    QVERIFY(f.waitLoaded());
    QVERIFY(!f.dashboard->hasWatchHistory());
    const QList<ChannelEntry>& channels = f.dashboard->catalogue().channels;
    int film = -1;
    for (int i = 0; i < channels.size() && film < 0; ++i) {
        if (channels.at(i).type() == typeMovie())
            film = i;
    }
    QVERIFY(film >= 0);
    // Plays the film within the whole catalogue, from position 0.
    f.context->routes().openPlayer(channels, film, 0, {});
    auto* player = f.nav()->currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    // The most recently created fake player is the one behind this player screen.
    test::FakePlayer* fake = f.players->last();
    fake->load();
    // A duration of 250 and a position of 100 give a progress of 100 / 250 = 0.4.
    fake->knowDuration(250);
    fake->reachPosition(100);
    // Going back alone must put the entry in the row, with no reload called.
    player->goBack();
    QCOMPARE(f.nav()->current(), f.dashboard.data());
    WatchHistoryModel* rows = f.dashboard->watchHistoryModel();
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->data(rows->index(0), WatchHistoryModel::NameRole).toString(), channels.at(film).name());
    QCOMPARE(rows->data(rows->index(0), WatchHistoryModel::ProgressRole).toDouble(), 0.4);
    // At 40 % the film does not count as watched.
    QCOMPARE(rows->data(rows->index(0), WatchHistoryModel::WatchedRole).toBool(), false);
}

void TestDashboardScreen::historyThatIsNotAList() {
    // The stored history is a JSON object, not an array, so it is read as no history at all.
    Fixture f(m_lab.http("/m3u/empty.m3u").toString(), "{\"url\": \"kayıt değil\"}");
    QVERIFY(!f.dashboard->hasWatchHistory());
    QCOMPARE(f.dashboard->watchHistoryModel()->rowCount(), 0);
    QVERIFY(f.waitLoaded());
    // Index 0 of an empty history pushes nothing.
    f.dashboard->openHistoryItem(0); // nothing to open
    QCOMPARE(f.nav()->depth(), 1);
}

void TestDashboardScreen::clearHidesTheRowAndKeepsPositions() {
    const QString film = m_lab.http("/movie/u/p/5.mp4").toString();
    const QJsonArray records{historyRecord(film, "Film")};
    Fixture f(m_lab.http("/m3u/empty.m3u").toString(), QString::fromUtf8(QJsonDocument(records).toJson()));
    // The position is stored after the dashboard opens; clearHistory must leave it as it is.
    f.prefs().setInt(positionKey(urlHash(film)), 120);
    QVERIFY(f.dashboard->hasWatchHistory());
    WatchHistoryModel* rows = f.dashboard->watchHistoryModel();
    QAbstractItemModelTester tester(rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->data(rows->index(0), WatchHistoryModel::NameRole).toString(), "Film");
    // An empty logo stays an empty string in the model.
    QCOMPARE(rows->data(rows->index(0), WatchHistoryModel::LogoRole).toString(), "");
    QVERIFY(f.waitLoaded());

    QSignalSpy changed(f.dashboard, &DashboardScreen::watchHistoryChanged);
    QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
    // Clearing empties the list at once, with no dialog shown.
    f.dashboard->clearHistory();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(removed.count(), 1); // rows removed, not a reset
    QVERIFY(!f.dashboard->hasWatchHistory());
    QCOMPARE(rows->rowCount(), 0);
    // The key is removed from preferences, not just set to an empty list.
    QVERIFY(!f.prefs().contains(keys::kWatchHistory));
    // The resume position survives, so replaying the film still starts at 120.
    QCOMPARE(resumePosition(f.prefs(), urlHash(film)), 120);
    QCOMPARE(f.context->dialogs()->openCount(), 0); // no question asked
}

void TestDashboardScreen::backAsksOnlyOnTheMainView() {
    Fixture f(m_lab.http("/m3u/empty.m3u").toString());
    // Counts the quit requests the app context emits.
    QSignalSpy quit(f.context.get(), &AppContext::quitRequested);
    QList<ConfirmState*> asked;
    int answer = -1; // 0 no, 1 yes, -1 dismissed
    // Called for each dialog shown: checks that it is the destructive exit question, records it,
    // then answers no, yes or dismisses, depending on answer.
    f.answer = [&](DialogState* state) {
        auto* confirm = qobject_cast<ConfirmState*>(state);
        QVERIFY(confirm);
        asked << confirm;
        QCOMPARE(confirm->title(), f.context->t("exit_app"));
        QCOMPARE(confirm->text(), f.context->t("exit_app_confirm"));
        QVERIFY(confirm->destructive());
        QVERIFY(!confirm->yesFocused()); // "no" has the focus: one Escape too many never quits
        if (answer < 0)
            confirm->dismiss();
        else
            confirm->answer(answer == 1);
    };

    // While loading, back does not ask (and the only screen stays).
    f.dashboard->goBack();
    // Back during loading shows no dialog at all.
    QVERIFY(f.shown.isEmpty());
    QVERIFY(f.waitLoaded());

    // Main view: the exit question; no and a dismissal keep the dashboard.
    for (int a : {0, -1}) {
        // A "no" (0) and a dismissal (-1) both leave the dashboard on top, and no quit is
        // requested.
        answer = a;
        f.dashboard->goBack();
        QVERIFY(test::waitIdle(f.dashboard));
        QCOMPARE(quit.count(), 0);
        QCOMPARE(f.nav()->current(), f.dashboard.data());
    }
    // Only "yes" requests a quit.
    answer = 1;
    f.dashboard->goBack();
    QVERIFY(test::waitIdle(f.dashboard));
    QCOMPARE(quit.count(), 1);
    // Three questions in all: no, dismissed, yes; the back during loading asked nothing.
    QCOMPARE(asked.size(), 3);
}

namespace {

// One Spor channel plus news Haber channels: playlist(1) gives 2 live entries, playlist(3) gives
// 4.
QByteArray playlist(int news) {
    QByteArray out = "#EXTM3U\n#EXTINF:-1 group-title=\"Spor\",Spor 1\nhttp://127.0.0.1:1/live/s1.ts\n";
    for (int i = 1; i <= news; ++i)
        out += "#EXTINF:-1 group-title=\"Haber\",Haber " + QByteArray::number(i) +
               "\nhttp://127.0.0.1:1/live/h" + QByteArray::number(i) + ".ts\n";
    return out;
}

} // namespace

// The second start shows the last good catalogue at once while the network
// fails behind it (a quiet notice, not the error view); a later refresh
// replaces it under an open browser, which keeps its category.
void TestDashboardScreen::startsFromItsSnapshot() {
    test::LocalHttpServer server;
    server.setRoute("/list.m3u", test::HttpRoute::ok(playlist(1)));
    const QString url = server.url("/list.m3u").toString();
    Fixture f(url);
    QVERIFY(f.waitLoaded());
    QCOMPARE(f.dashboard->liveTileCount(), 2);
    QCOMPARE(f.dashboard->updatedText(), f.context->t("updated_just_now"));
    // Each address has its own snapshot file, inside the profile data folder's cache.
    const QString snapshot = f.context->session().catalogueSnapshotPath(url);
    QVERIFY(snapshot.startsWith(f.prefs().dataDir() + "/cache/"));
    // The snapshot is written asynchronously, so this polls until the file exists.
    QTRY_VERIFY(QFile::exists(snapshot));

    // From here on the network fails, so the second start can only show what the snapshot holds.
    server.setRoute("/list.m3u", test::HttpRoute::withStatus(503));
    // Opening the same address again replaces the dashboard, so the pointer must be taken again.
    f.context->routes().openDashboard(url, Routes::Placement::Reset);
    f.dashboard = f.nav()->currentAs<DashboardScreen>();
    QVERIFY(test::waitIdle(f.dashboard));
    // The snapshot fills the main view with 2 channels before the network answers.
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::MainView);
    QCOMPARE(f.dashboard->liveTileCount(), 2);
    QCOMPARE(f.dashboard->liveCount(), 2);
    // The failed refresh shows only as refreshFailed: the view, counts and error message stay the
    // same.
    QTRY_VERIFY(f.dashboard->refreshFailed());
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::MainView);
    QCOMPARE(f.dashboard->liveTileCount(), 2);
    QCOMPARE(f.dashboard->errorMessage(), QString());
    QVERIFY(!f.dashboard->refreshing());

    f.dashboard->openLive();
    QPointer<MainContentScreen> browser = f.nav()->currentAs<MainContentScreen>();
    QVERIFY(browser && test::waitIdle(browser));
    // The browser's category must survive the catalogue being replaced under it.
    browser->selectCategory("Spor");

    // Three news channels plus Spor make 4.
    server.setRoute("/list.m3u", test::HttpRoute::ok(playlist(3)));
    QSignalSpy replaced(&f.context->session(), &ProfileSession::catalogueReplaced);
    f.dashboard->refresh();
    // A refresh keeps the main view on screen and only sets refreshing.
    QVERIFY(f.dashboard->refreshing());
    QCOMPARE(f.dashboard->viewState(), DashboardScreen::MainView);
    QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 1, 10000);
    QCOMPARE(f.dashboard->liveTileCount(), 4);
    QVERIFY(!f.dashboard->refreshFailed());
    QVERIFY(test::waitIdle(browser));
    // The open browser gets the new 4 channels and keeps Spor selected.
    QCOMPARE(browser->allChannels().channels.size(), 4);
    QCOMPARE(browser->selectedCategory(), "Spor");
    // An unreadable or missing snapshot falls back to an empty one with 0 channels, so this keeps
    // polling until the file holds 4.
    QTRY_COMPARE(readCatalogueSnapshot(snapshot, url).value_or(CatalogueSnapshot()).catalogue.channels.size(),
                 4);
}

void TestDashboardScreen::refreshesOnSchedule_data() {
    QTest::addColumn<QVariant>("setting");
    // An invalid QVariant leaves the preference unset.
    QTest::addColumn<int>("hours"); // 0: never
    QTest::newRow("not set: every 12 hours") << QVariant() << 12;
    QTest::newRow("every 6 hours") << QVariant(6) << 6;
    QTest::newRow("every 24 hours") << QVariant(24) << 24;
    QTest::newRow("off") << QVariant(0) << 0;
    // 7 is not one of the offered choices, so the default of 12 hours applies.
    QTest::newRow("a value the settings never offer: 12") << QVariant(7) << 12;
}

void TestDashboardScreen::refreshesOnSchedule() {
    QFETCH(QVariant, setting);
    QFETCH(int, hours);
    // A fixed clock moves only through advanceMs, so hours pass without any real waiting.
    FixedClock clock{QDateTime(QDate(2026, 3, 1), QTime(20, 0))};
    AppOptions options;
    options.clock = &clock;
    test::AppFixture f(options);
    if (setting.isValid())
        f.prefs().setInt(keys::kRefreshHours, setting.toInt());
    test::LocalHttpServer server;
    server.setRoute("/list.m3u", test::HttpRoute::ok(playlist(1)));
    f.context->routes().openDashboard(server.url("/list.m3u").toString(), Routes::Placement::Reset);
    QPointer<DashboardScreen> dashboard = f.nav()->currentAs<DashboardScreen>();
    // Waits for the first load to finish before moving the clock.
    QTRY_VERIFY_WITH_TIMEOUT(dashboard->viewState() == DashboardScreen::MainView && !dashboard->refreshing(),
                             10000);

    // Five minutes after loading, the text reads "updated 5 minutes ago".
    clock.advanceMs(5 * 60 * 1000);
    QCOMPARE(dashboard->updatedText(), f.context->t("updated_minutes_ago").arg(5));
    // The interval in ms, for example 6 h = 21,600,000; when refresh is off, 48 h is used to show
    // that nothing happens.
    const qint64 due = qint64(hours ? hours : 48) * 3600 * 1000;
    // Moves to one second before the refresh is due, 5 minutes having already passed.
    clock.advanceMs(due - 5 * 60 * 1000 - 1000);
    QVERIFY(!dashboard->refreshing());
    // Elapsed hours are rounded down: 5 h 59 m 59 s reads as 5 hours ago.
    QCOMPARE(dashboard->updatedText(), f.context->t("updated_hours_ago").arg(hours ? hours - 1 : 47));
    // The last second reaches the due time, and the refresh starts during this advance with no
    // event loop needed.
    clock.advanceMs(1000);
    QCOMPARE(dashboard->refreshing(), hours != 0);
    QTRY_VERIFY_WITH_TIMEOUT(!dashboard->refreshing(), 10000);
    // The scheduled refresh makes a second request; with refresh off there is only the first.
    QCOMPARE(server.requestCount("/list.m3u"), hours != 0 ? 2 : 1);
}

QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
