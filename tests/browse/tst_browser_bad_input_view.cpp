// The browser with what real lists and files throw at it, in a real window
// by keys: names of 2,000 characters, a category of 5,000 channels, a
// favourites value that is not JSON, a download that fills the disk while the
// user goes on browsing. The screen stays usable, nothing is lost, and what
// failed says so. Screenshots for a person.
#include "browse/browser_models.h"
#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "browse/vod_download.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "profiles/profile_store.h"
#include "shell/shell_routes.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/download_list.h"
#include "ui/navigator.h"

#include <QDir>
#include <QFile>
#include <QQuickItem>
#include <QTest>

using namespace korvala;

namespace {

QString profileOf(const QString& file) {
    return QUrl::fromLocalFile(file).toString();
}

bool write(const QString& path, const QString& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) > 0;
}

MainContentScreen* openTile(test::AppWindow& w, const char* tile) {
    return w.openFromDashboard(tile);
}

bool selectCategory(test::AppWindow& w, MainContentScreen* b, const QString& name) {
    const int row = b->categoryModel()->indexOf(name);
    QQuickItem* list = w.item("categoryList");
    if (row < 0 || !list)
        return false;
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, row), Q_ARG(int, 4 /* Contain */));
    QMetaObject::invokeMethod(list, "forceLayout");
    QQuickItem* item = w.item(QStringLiteral("category%1").arg(row));
    if (!item)
        return false;
    item->forceActiveFocus();
    w.key(Qt::Key_Return);
    return b->selectedCategory() == name;
}

// Delegates alive under a list view (its content item's children).
int delegates(QQuickItem* view) {
    auto* content = view ? view->property("contentItem").value<QQuickItem*>() : nullptr;
    return content ? int(content->childItems().size()) : -1;
}

} // namespace

class TestBrowserBadInputView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void longNamesAndAHugeCategory();
    void damagedFavourites();
    void fullDiskWhileBrowsing();

private:
    test::LabServer m_lab;
};

void TestBrowserBadInputView::longNamesAndAHugeCategory() {
    test::TempDataDir files;
    const QString longCategory = QStringLiteral("Çok Uzun Kategori ").repeated(112).left(2000);
    const QString longName = QStringLiteral("Şaşırtıcı Derecede Uzun Kanal Adı ").repeated(60).left(2000);
    QString m3u = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < 3; ++i)
        m3u += QStringLiteral("#EXTINF:-1 group-title=\"%1\",%2 %3\n%4\n")
                   .arg(longCategory, longName)
                   .arg(i)
                   .arg(m_lab.http(QStringLiteral("/hls/live/%1.m3u8").arg(100 + i)).toString());
    for (int i = 0; i < 5000; ++i)
        m3u += QStringLiteral("#EXTINF:-1 group-title=\"Büyük\",Kanal %1\n%2\n")
                   .arg(i + 1, 4, 10, QLatin1Char('0'))
                   .arg(m_lab.http(QStringLiteral("/hls/live/%1.m3u8").arg(200 + i)).toString());
    const QString file = files.path() + "/list.m3u";
    QVERIFY(write(file, m3u));
    test::AppWindow w({ProfileRecord{"Uzun", profileOf(file), "58163", "FFC107", "", {}}}, profileOf(file));
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    MainContentScreen* live = openTile(w, "liveTile");
    QVERIFY(live);

    // The long category: one line, cut with an ellipsis, the row as high as the others.
    QVERIFY(selectCategory(w, live, longCategory));
    const int row = live->categoryModel()->indexOf(longCategory);
    QQuickItem* category = w.item(QStringLiteral("category%1").arg(row));
    QQuickItem* other = w.item(QStringLiteral("category%1").arg(row == 0 ? 1 : 0));
    QVERIFY(category && other);
    QCOMPARE(category->height(), other->height());
    QVERIFY(category->width() <= w.item("categoryList")->width());

    // Its channels: rows of the usual height, the names cut; the info panel
    // holds the name in three lines at most.
    w.key(Qt::Key_Right);
    QTRY_COMPARE(w.focusedName(), "channel0");
    QTRY_VERIFY(live->hasSelectedEntry());
    QQuickItem* channel = w.item("channel0");
    QVERIFY(channel->height() < 120);
    QVERIFY(channel->width() <= w.item("liveList")->width());
    QQuickItem* infoName = w.item("infoName");
    QVERIFY(infoName->property("truncated").toBool());
    QVERIFY(infoName->height() < 100);
    QVERIFY(w.item("fullScreenButton")->isVisible());
    const QRectF panel =
        w.item("infoPanel")
            ->mapRectToScene(QRectF(0, 0, w.item("infoPanel")->width(), w.item("infoPanel")->height()));
    const QRectF button = w.item("fullScreenButton")
                              ->mapRectToScene(QRectF(0, 0, w.item("fullScreenButton")->width(),
                                                      w.item("fullScreenButton")->height()));
    QVERIFY(panel.contains(button)); // the long name pushed nothing out
    w.screenshot("bad_input_long_names.png");
    w.key(Qt::Key_Down);
    QTRY_COMPARE(w.focusedName(), "channel1");

    // The big category: all 5,000 there, End reaches the last, and the list
    // makes delegates only for what is in sight.
    w.key(Qt::Key_Left);
    QTRY_VERIFY2(w.focusedName().startsWith("category"), qPrintable(w.focusedName()));
    QVERIFY(selectCategory(w, live, "Büyük"));
    QTRY_COMPARE(w.item("liveList")->property("count").toInt(), 5000);
    w.key(Qt::Key_Right);
    QTRY_COMPARE(w.focusedName(), "channel0");
    w.key(Qt::Key_End);
    QTRY_COMPARE(w.focusedName(), "channel4999");
    QTRY_COMPARE(live->selectedName(), "Kanal 5000");
    const int alive = delegates(w.item("liveList"));
    QVERIFY2(alive > 0 && alive < 100, qPrintable(QString::number(alive)));
    w.key(Qt::Key_Home);
    QTRY_COMPARE(w.focusedName(), "channel0");
    w.screenshot("bad_input_big_category.png");
}

void TestBrowserBadInputView::damagedFavourites() {
    const QString profile = m_lab.http("/m3u/small.m3u").toString();
    const QString broken = QStringLiteral("{bu bir JSON değil [");
    test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile, {},
                      [&](Preferences& prefs) { prefs.setString(keys::kFavourites, broken); });
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 30000);

    // The favourites open, with none of their own, and the screen works.
    MainContentScreen* favouritesView = w.openFromDashboard("favouritesButton");
    QVERIFY(favouritesView);
    QVERIFY(favouritesView->favorites().isEmpty());
    QTRY_VERIFY(!w.focusedName().isEmpty());
    w.screenshot("bad_input_damaged_favourites.png");
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<DashboardScreen>());

    // A channel made a favourite: stored as a list again, the broken text kept aside.
    MainContentScreen* live = openTile(w, "liveTile");
    QVERIFY(live);
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("channel"));
    QTRY_VERIFY(live->hasSelectedEntry());
    const QString url = live->selectedEntry()->url();
    w.item("favouriteButton")->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(live->selectedIsFavourite());
    QVERIFY(w.context->savePreferences());
    Preferences stored(w.dir.path());
    const StoredFavourites favourites = readFavourites(stored);
    QVERIFY(!favourites.damaged);
    QCOMPARE(favourites.entries.size(), 1);
    QCOMPARE(favourites.entries.first().url(), url);
    const QStringList aside = QDir(w.dir.path()).entryList({"*unreadable*"}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QFile kept(w.dir.path() + "/" + aside.first());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(kept.readAll()), broken);
}

void TestBrowserBadInputView::fullDiskWhileBrowsing() {
    test::TempDataDir downloads;
    AppOptions options;
    options.desktop.downloadsFolder = [&downloads] { return downloads.path(); };
    options.downloadDiskBytes = 1 << 20; // the disk is full after 1 MiB
    const QString profile = m_lab.http("/m3u/small.m3u").toString();
    test::AppWindow w({ProfileRecord{"Lab", profile, "58163", "FFC107", "", {}}}, profile, options);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    MainContentScreen* films = openTile(w, "movieTile");
    QVERIFY(films);
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("poster"));
    QTRY_VERIFY(films->hasSelectedEntry());
    const QString first = w.focusedName();

    // A 3 MB film at 1 MB/s: the download runs while the user moves on.
    w.context->routes().openDownload(
        "Büyük Film",
        ChannelEntry{{ChannelEntry::Field::Url, m_lab.http("/big/3000000.mkv?rate=1000000").toString()}});
    auto* downloader = static_cast<ShellRoutes&>(w.context->routes()).downloader();
    QCOMPARE(downloader->running(), 1);
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName() != first && w.focusedName().startsWith("poster"));
    QCOMPARE(w.context->dialogs()->openCount(), 0);

    // The disk fills: a red note, the row failed with the reason, nothing left
    // on the disk; the browser is where the user left it.
    QTRY_COMPARE_WITH_TIMEOUT(downloader->running(), 0, 20000);
    QTRY_VERIFY(w.item("snackBar") && w.item("snackBar")->isVisible());
    QVERIFY2(w.text("snackBarText").startsWith(w.context->t("download_error") + ": "),
             qPrintable(w.text("snackBarText")));
    DownloadList* list = w.context->downloads();
    const DownloadList::Item* item = list->item(list->idAt(0));
    QVERIFY(item);
    QCOMPARE(item->state, DownloadList::State::Failed);
    QCOMPARE(item->detail, "No space left on device");
    QCOMPARE(QDir(downloads.path() + "/Korvala IPTV").entryList(QDir::Files), QStringList());
    QVERIFY(w.currentAs<MainContentScreen>() == films);
    QVERIFY(w.focusedName().startsWith("poster"));
    w.screenshot("bad_input_full_disk.png");
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("poster"));
}

QTEST_MAIN(TestBrowserBadInputView)
#include "tst_browser_bad_input_view.moc"
