// Downloads in a real window, by keys: they run in the background with a
// progress chip while the user goes on browsing; the downloads list shows
// each with its bar, cancel and "open folder"; quitting or closing the window
// with one running asks first. Screenshots for a person.
#include "browse/dashboard_screen.h"
#include "browse/downloads_screen.h"
#include "browse/main_content_screen.h"
#include "browse/vod_download.h"
#include "profiles/profile_store.h"
#include "shell/shell_routes.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace korvala;

class TestDownloadView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void downloadsInTheBackground();
    void quittingAsksWhileDownloadsRun();

private:
    test::LabServer m_lab;
};

namespace {

struct Window : test::AppWindow {
    QStringList launched;
    test::TempDataDir downloads;
    Window(const QString& url, AppOptions options = {})
        : test::AppWindow({ProfileRecord{"Lab", url, "58163", "FFC107", "", {}}}, url, withDesktop(options)) {
    }
    AppOptions withDesktop(AppOptions options) {
        options.desktop.downloadsFolder = [this] { return downloads.path(); };
        options.desktop.startProgram = [this](const QString& program, const QStringList& arguments) {
            launched << program << arguments;
            return true;
        };
        return options;
    }
    QString folder() const { return downloads.path() + "/Korvala IPTV"; }
    VodDownloader* downloader() const { return static_cast<ShellRoutes&>(context->routes()).downloader(); }
    bool visible(const QString& name) const { return item(name) && item(name)->isVisible(); }
    void focusAndEnter(const QString& name) {
        qobject_cast<QQuickItem*>(item(name))->forceActiveFocus();
        key(Qt::Key_Return);
    }
};

} // namespace

void TestDownloadView::downloadsInTheBackground() {
    Window w(m_lab.http("/m3u/small.m3u").toString());
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 20000);

    // No download yet: the dashboard's downloads button opens an empty list.
    QVERIFY(w.visible("downloadsButton"));
    QVERIFY(!w.visible("downloadChip"));
    w.focusAndEnter("downloadsButton");
    QTRY_VERIFY(w.currentAs<DownloadsScreen>());
    QTRY_VERIFY(w.visible("downloadsEmpty"));
    QCOMPARE(w.text("downloadsEmpty"), w.context->t("downloads_empty"));
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
    QTRY_COMPARE(w.focusedName(), "downloadsButton"); // back where it was

    // A film of the browser: the download starts and the screen stays the
    // browser's, with the chip showing the progress.
    w.focusAndEnter("movieTile");
    QTRY_VERIFY(w.currentAs<MainContentScreen>());
    auto* films = w.currentAs<MainContentScreen>();
    QTRY_VERIFY(!films->busy());
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("poster"));
    QTRY_VERIFY(films->hasSelectedEntry());
    const QString name = films->selectedName();
    QVERIFY(w.visible("downloadButton"));
    w.focusAndEnter("downloadButton");
    QTRY_VERIFY_WITH_TIMEOUT(w.downloader()->running() == 0 && w.context->dialogs()->currentNote(), 30000);
    QVERIFY(w.currentAs<MainContentScreen>());
    QCOMPARE(w.context->dialogs()->openCount(), 0); // nothing modal came up
    const QStringList files = QDir(w.folder()).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith(name.left(5)));
    QTRY_VERIFY(w.visible("snackNote"));
    QCOMPARE(w.text("snackNoteText"), w.context->t("download_complete") + ": " + files.first());

    // A slow one from the same place: the user goes on moving through the
    // films while it runs, and the chip shows its percentage.
    w.context->routes().openDownload(
        "Yavaş Film",
        ChannelEntry{{ChannelEntry::Field::Url, m_lab.http("/big/40000000.mkv?rate=4000000").toString()}});
    QTRY_VERIFY(w.visible("browserDownloadChip"));
    QQuickItem* chip = w.item("browserDownloadChip");
    const auto chipText = [&] {
        return test::findItem(chip, "downloadChipText")->property("text").toString();
    };
    QTRY_VERIFY(chipText().startsWith('%') && chipText() != "%0");
    qobject_cast<QQuickItem*>(w.item("poster0"))->forceActiveFocus();
    w.key(Qt::Key_Right);
    QTRY_COMPARE(w.focusedName(), "poster1");
    QVERIFY(films->hasSelectedEntry());
    QCOMPARE(w.downloader()->running(), 1);
    w.screenshot("download_chip_browser.png");

    // The chip opens the list: the running one on top with its bar, the
    // finished one below; cancel has the focus.
    QTest::mouseClick(&w.view, Qt::LeftButton, {},
                      chip->mapToScene(QPointF(chip->width() / 2, chip->height() / 2)).toPoint());
    QTRY_VERIFY(w.currentAs<DownloadsScreen>());
    QTRY_COMPARE(w.focusedName(), "downloadCancel0");
    QCOMPARE(w.text("downloadName0"), "Yavaş Film");
    QVERIFY(w.visible("downloadBar0"));
    QTRY_VERIFY(w.text("downloadState0").startsWith('%'));
    QCOMPARE(w.text("downloadName1"), name);
    QCOMPARE(w.text("downloadState1"), w.context->t("download_complete") + ": " + files.first());
    QVERIFY(w.visible("downloadOpenFolder1"));
    w.screenshot("downloads_list.png");

    // Cancel by keys: nothing of it stays.
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.downloader()->running(), 0);
    QTRY_COMPARE(w.text("downloadState0"), w.context->t("download_cancelled"));
    QVERIFY(!w.visible("downloadCancel0"));
    QCOMPARE(QDir(w.folder()).entryList(QDir::Files), files);

    // Down to the finished one: "open folder" by keys.
    w.key(Qt::Key_Down);
    QTRY_COMPARE(w.focusedName(), "downloadOpenFolder1");
    w.key(Qt::Key_Return);
    QCOMPARE(w.launched, (QStringList{"xdg-open", QDir::toNativeSeparators(w.folder())}));

    // Clearing the finished leaves an empty list.
    w.focusAndEnter("downloadsClear");
    QTRY_VERIFY(w.visible("downloadsEmpty"));
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<MainContentScreen>());
    QVERIFY(!w.visible("browserDownloadChip"));

    // Live channels have no download button.
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
    w.focusAndEnter("liveTile");
    QTRY_VERIFY(w.currentAs<MainContentScreen>() && !w.currentAs<MainContentScreen>()->busy());
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("channel"));
    QTRY_VERIFY(w.currentAs<MainContentScreen>()->hasSelectedEntry());
    QVERIFY(w.visible("fullScreenButton"));
    QVERIFY(!w.visible("downloadButton"));
}

void TestDownloadView::quittingAsksWhileDownloadsRun() {
    Window w(m_lab.http("/m3u/small.m3u").toString());
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 20000);
    QSignalSpy quits(w.context, &AppContext::quitRequested);
    w.context->routes().openDownload(
        "Yavaş Film",
        ChannelEntry{{ChannelEntry::Field::Url, m_lab.http("/big/40000000.mkv?rate=2000000").toString()}});
    QTRY_VERIFY(w.visible("downloadChip"));
    const QString question = w.context->t("exit_app_downloads").arg(1);
    QVERIFY(question.contains('1'));

    // Escape on the dashboard: the exit question names the running download;
    // "no" has the focus and keeps everything.
    w.key(Qt::Key_Escape);
    QTRY_COMPARE(w.focusedName(), "confirmNo");
    QCOMPARE(w.text("confirmText"), question);
    w.screenshot("download_exit_question.png");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
    QCOMPARE(quits.size(), 0);
    QCOMPARE(w.downloader()->running(), 1);

    // The window's close button asks the same; no keeps the window.
    w.view.close();
    QTRY_COMPARE(w.focusedName(), "confirmNo");
    QCOMPARE(w.text("confirmText"), question);
    QVERIFY(w.view.isVisible());
    w.key(Qt::Key_Return);
    QTRY_COMPARE(w.context->dialogs()->openCount(), 0);
    QVERIFY(w.view.isVisible());
    QCOMPARE(quits.size(), 0);

    // Yes quits.
    w.view.close();
    QTRY_COMPARE(w.focusedName(), "confirmNo");
    w.key(Qt::Key_Right);
    QTRY_COMPARE(w.focusedName(), "confirmYes");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(quits.size(), 1);
}

QTEST_MAIN(TestDownloadView)
#include "tst_download_view.moc"
