// The dashboard in a real window: the loading view while a slow account
// loads, the main view after it, the error view; keys in, screenshots out.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "catalogue/catalogue_snapshot.h"
#include "catalogue/m3u_parser.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/snapshot_file.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/watch_history.h"
#include "profiles/account_screen.h"
#include "profiles/profile_store.h"
#include "session/profile_session.h"
#include "shell/application.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTest>

using namespace korvala;

namespace {

// The program on a stored profile of the lab, with a stored history when given.
struct AppWindow : test::AppWindow {
    explicit AppWindow(const QString& profileUrl, const QString& history = {})
        : test::AppWindow({ProfileRecord{"Lab", profileUrl, "58163", "FFC107", "", {}}}, profileUrl, {},
                          [history](Preferences& prefs) {
                              if (!history.isEmpty())
                                  prefs.setString(keys::kWatchHistory, history);
                          }) {}
    DashboardScreen* dashboard() const { return currentAs<DashboardScreen>(); }
};

QString sampleHistory(const test::LabServer& lab) {
    const QStringList names{"Gece Yarısı Treni", "Kayıp Şehir", "Dağların Sesi — 2. Bölüm", "Mavi Deniz",
                            "Son Durak: Uzun Bir Film Adı Burada"};
    QJsonArray records;
    for (int i = 0; i < names.size(); ++i) {
        const QString url = lab.http(QStringLiteral("/movie/big/big/%1.mp4").arg(500 + i)).toString();
        records.append(QJsonObject{{"url", test::defaultScrambler()._encodeStreamUrl(url)},
                                   {"urlHash", urlHash(url)},
                                   {"name", names.at(i)},
                                   {"logo", i == 1 ? lab.http("/logo/missing.png").toString() : QString()},
                                   {"type", i == 2 ? "Series" : "Movie"}});
    }
    return QString::fromUtf8(QJsonDocument(records).toJson());
}

} // namespace

class TestDashboardView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void slowAccountCountsRiseThenTiles();
    void errorView();
    void startsFromSnapshotWithTheLabStopped();

private:
    test::LabServer m_lab;
};

void TestDashboardView::initTestCase() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
}

void TestDashboardView::slowAccountCountsRiseThenTiles() {
    AppWindow w(m_lab.xtreamAddress("bigslow", "bigslow"), sampleHistory(m_lab));
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.dashboard());
    DashboardScreen* dashboard = w.dashboard();
    QTRY_VERIFY(w.item("dashboardLoading"));

    // What the view shows while the account loads: the live count arrives with
    // the live list in one step, the total keeps rising slice by slice of series.
    QList<int> shown;
    QList<int> totals;
    bool screenshotTaken = false;
    QElapsedTimer clock;
    clock.start();
    while (dashboard->loading() && clock.elapsed() < 120000) {
        QTest::qWait(50);
        QQuickItem* chip = w.item("liveChip");
        if (!chip)
            continue;
        const int value = test::findItem(chip, "chipCount")->property("text").toInt();
        if (shown.isEmpty() || shown.last() != value)
            shown << value;
        const int total = w.text("loadTotal").toInt();
        if (totals.isEmpty() || totals.last() != total)
            totals << total;
        if (!screenshotTaken && dashboard->movieCount() > 0 && dashboard->seriesCount() > 0) {
            // (The loader announces its counts in batches, so the view may be a step behind.)
            QVERIFY(w.text("loadPercent").endsWith("%"));
            QVERIFY(w.text("loadTotal").toInt() > 0);
            w.screenshot("dashboard_loading.png");
            screenshotTaken = true;
        }
    }
    QVERIFY(!dashboard->loading());
    QVERIFY(screenshotTaken);
    qInfo() << "live counts shown while loading:" << shown;
    qInfo() << "totals shown while loading:" << totals;
    QVERIFY(std::is_sorted(shown.cbegin(), shown.cend()));
    QCOMPARE(shown.last(), dashboard->liveCount());
    QVERIFY(std::is_sorted(totals.cbegin(), totals.cend()));
    QVERIFY2(totals.size() >= 5, "the counts should rise in steps while the account loads");

    // The main view with the tiles' counts and the history row.
    QTRY_VERIFY(w.item("dashboardMain"));
    QTRY_COMPARE(w.focusedName(), "liveTile");
    QCOMPARE(test::findItem(w.item("seriesTile"), "tileTitle")->property("text").toString(), "DİZİ");
    QCOMPARE(test::findItem(w.item("liveTile"), "countText")->property("text").toString(),
             QString::number(dashboard->liveTileCount()) + " içerik");
    QVERIFY(dashboard->liveTileCount() >= 20000);
    QVERIFY(dashboard->movieTileCount() >= 20000);
    QVERIFY(dashboard->seriesTileCount() > 0);
    QVERIFY(w.item("historyBlock")->isVisible());
    QTRY_VERIFY(w.item("historyItem4"));
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "movieTile");
    QTRY_COMPARE(test::findItem(w.item("movieTile"), "tileBorder")
                     ->property("border")
                     .value<QObject*>()
                     ->property("width")
                     .toReal(),
                 3.0);
    w.screenshot("dashboard.png");

    // The app bar and the history row are reached with the arrows.
    w.key(Qt::Key_Up);
    QVERIFY(w.focusedName().endsWith("Button"));
    w.key(Qt::Key_Down);
    QVERIFY2(w.focusedName().endsWith("Tile"), qPrintable(w.focusedName()));
    w.item("liveTile")->forceActiveFocus();
    w.key(Qt::Key_Down);
    QVERIFY2(w.focusedName().startsWith("historyItem"), qPrintable(w.focusedName()));
    // Along the row from its first item, and out of it after the last.
    w.item("historyItem0")->forceActiveFocus();
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "historyItem1");
    w.screenshot("dashboard_history_focus.png");
    w.key(Qt::Key_Right, 3);
    QCOMPARE(w.focusedName(), "historyItem4");
    w.key(Qt::Key_Right);
    QVERIFY2(!w.focusedName().startsWith("historyItem"), qPrintable(w.focusedName()));

    // Back asks, with "no" focused: Enter keeps the dashboard (one Escape
    // too many never quits); "yes" is one key away.
    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.focusedName(), "confirmNo");
    w.key(Qt::Key_Right);
    QCOMPARE(w.focusedName(), "confirmYes");
    w.key(Qt::Key_Left);
    QCOMPARE(w.focusedName(), "confirmNo");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
    QCOMPARE(w.dashboard(), dashboard);

    // Clear hides the header and the row at once.
    QQuickItem* clear = w.item("clearHistory");
    clear->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(!w.item("historyBlock")->isVisible());

    // Enter on a tile opens the browser for its type.
    w.item("seriesTile")->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.context->navigator()->currentAs<MainContentScreen>());
    QCOMPARE(w.context->navigator()->currentAs<MainContentScreen>()->mode(), "Series");
    // Back returns to the same dashboard, focus on the tile that opened the browser.
    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.dashboard(), dashboard);
    QTRY_COMPARE(w.focusedName(), "seriesTile");
}

void TestDashboardView::errorView() {
    AppWindow w(m_lab.http("/status/404").toString());
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.item("dashboardError"));
    QCOMPARE(w.text("errorMessage"), "HTTP 404 — Bağlantı hatası. İnternetinizi kontrol edin.");
    QTRY_COMPARE(w.focusedName(), "tryAgain");
    w.screenshot("dashboard_error.png");

    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "editProfile");
    w.key(Qt::Key_Down);
    QCOMPARE(w.focusedName(), "switchProfiles");
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.context->navigator()->currentAs<AccountScreen>() && w.item("accountView"));
    QCOMPARE(w.context->navigator()->depth(), 1);
}

// The program starts from the catalogue an earlier run kept while the lab is
// down: dashboard and browser work, a quiet notice says the refresh failed.
// With the lab back, a refresh replaces the catalogue under the browser and a
// playing channel.
void TestDashboardView::startsFromSnapshotWithTheLabStopped() {
    test::LabServer lab;
    QVERIFY2(lab.start(), qPrintable(lab.errorString()));
    const int port = lab.httpPort();
    const QString url = lab.http("/m3u/small.m3u").toString();
    QFile list(lab.localFile("small.m3u"));
    QVERIFY(list.open(QIODevice::ReadOnly));
    Catalogue kept = _parseM3U(list.readAll());
    list.close();
    // An older list: one channel fewer than the lab serves now.
    const ChannelEntry dropped = kept.channels.takeFirst();
    const qint64 halfAnHourAgo = QDateTime::currentMSecsSinceEpoch() - 30 * 60 * 1000;
    lab.stop();

    test::AppWindow w({ProfileRecord{"Lab", url, "58163", "FFC107", "", {}}}, url, {},
                      [&](Preferences& prefs) {
                          QVERIFY(writeCatalogueSnapshot(
                              snapshotPath(snapshotFolder(prefs.dataDir()), url, SnapshotKind::Catalogue),
                              url, {kept, kept.epgUrl, halfAnHourAgo}));
                      });
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.item("dashboardMain"));
    DashboardScreen* dashboard = w.currentAs<DashboardScreen>();
    QCOMPARE(dashboard->liveTileCount() + dashboard->movieTileCount() + dashboard->seriesTileCount(),
             kept.channels.size());
    QTRY_VERIFY_WITH_TIMEOUT(w.item("refreshNotice")->isVisible(), 20000);
    QCOMPARE(w.text("refreshNotice"), "Güncellenemedi; son kaydedilen liste gösteriliyor.");
    QCOMPARE(w.text("catalogueAgeText"), "30 dakika önce güncellendi");
    QVERIFY(!w.item("dashboardError"));
    w.screenshot("dashboard_snapshot_offline.png");

    // The browser opens on the kept catalogue; a channel of its second category is chosen.
    w.item("liveTile")->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<MainContentScreen>());
    QPointer<MainContentScreen> browser = w.currentAs<MainContentScreen>();
    QVERIFY(test::waitIdle(browser));
    const QString category = browser->categoryModel()->rows().at(1).key;
    browser->selectCategory(category);
    browser->activateTitle(0);
    const QString chosen = browser->selectedName();
    QVERIFY(!chosen.isEmpty());

    QVERIFY2(lab.start(180000, port), qPrintable(lab.errorString()));
    QCOMPARE(lab.httpPort(), port);
    browser->openSelectedFullscreen();
    QTRY_VERIFY(w.currentAs<FullscreenPlayerScreen>());
    QPointer<FullscreenPlayerScreen> player = w.currentAs<FullscreenPlayerScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(player->hasPicture(), 20000);

    QSignalSpy replaced(&w.context->session(), &ProfileSession::catalogueReplaced);
    dashboard->refresh();
    QTRY_COMPARE_WITH_TIMEOUT(replaced.count(), 1, 20000);
    QCOMPARE(w.context->session().catalogue().channels.size(), kept.channels.size() + 1);
    QVERIFY(w.context->session().catalogue().channels.contains(dropped));
    // The channel plays on, untouched.
    QCOMPARE(w.currentAs<FullscreenPlayerScreen>(), player.data());
    QVERIFY(player->hasPicture() && !player->hasError());
    QTest::qWait(1000);
    QVERIFY(player->hasPicture() && !player->hasError());
    w.screenshot("player_during_refresh.png");

    w.leavePlayer();
    QTRY_COMPARE(w.currentAs<MainContentScreen>(), browser.data());
    QVERIFY(test::waitIdle(browser));
    QCOMPARE(browser->allChannels().channels.size(), kept.channels.size() + 1);
    QCOMPARE(browser->selectedCategory(), category);
    QCOMPARE(browser->selectedName(), chosen);
    w.screenshot("browser_after_refresh.png");
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.item("dashboardMain"));
    QTRY_VERIFY(!w.item("refreshNotice")->isVisible());
    QCOMPARE(w.text("catalogueAgeText"), "az önce güncellendi");
    QCOMPARE(w.text("guideAgeText"), "Rehber: az önce güncellendi");
    w.screenshot("dashboard_after_refresh.png");
}

QTEST_MAIN(TestDashboardView)
#include "tst_dashboard_view.moc"
