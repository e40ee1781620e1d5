// The dashboard in a real window: the loading view while a slow account
// loads, the main view after it, the error view; keys in, screenshots out.
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "profiles/account_screen.h"
#include "profiles/profile_store.h"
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

    // Back asks, with yes focused; no keeps the dashboard.
    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.focusedName(), "confirmYes");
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

QTEST_MAIN(TestDashboardView)
#include "tst_dashboard_view.moc"
