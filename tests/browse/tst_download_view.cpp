// The film download in a real window, by keys: the info panel's download
// button on a film of the lab, the progress dialog with its percentage and
// its cancel button, the green note and its "open folder". Screenshots for a
// person.
#include "browse/dashboard_screen.h"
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
#include <QTest>

using namespace korvala;

class TestDownloadView : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    void downloadByKeys();

private:
    test::LabServer m_lab;
};

void TestDownloadView::downloadByKeys() {
    test::TempDataDir downloads;
    QStringList launched;
    AppOptions options;
    options.desktop.downloadsFolder = [&downloads] { return downloads.path(); };
    options.desktop.startProgram = [&launched](const QString& program, const QStringList& arguments) {
        launched << program << arguments;
        return true;
    };
    const QString url = m_lab.http("/m3u/small.m3u").toString();
    test::AppWindow w({ProfileRecord{"Lab", url, "58163", "FFC107", "", {}}}, url, options);
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>() && w.item("dashboardMain"), 20000);
    const QString folder = downloads.path() + "/Korvala IPTV";
    auto* downloader = static_cast<ShellRoutes&>(w.context->routes()).downloader();

    // A slow film: the dialog, its percentage, cancel reached by keys.
    w.context->routes().openDownload(
        "Yavaş Film",
        ChannelEntry{{ChannelEntry::Field::Url, m_lab.http("/big/40000000.mkv?rate=4000000").toString()}});
    QTRY_VERIFY(w.item("downloadCancel") && w.item("downloadCancel")->isVisible());
    QCOMPARE(w.text("downloadName"), "Yavaş Film");
    QTRY_VERIFY(w.text("downloadPercent").startsWith('%') && w.text("downloadPercent") != "%0");
    w.screenshot("download_dialog.png");
    QCOMPARE(w.focusedName(), "downloadCancel");
    w.key(Qt::Key_Return);
    QTRY_COMPARE(downloader->running(), 0);
    QVERIFY(!w.item("downloadCancel") || !w.item("downloadCancel")->isVisible());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList()); // nothing left
    QVERIFY(w.context->dialogs()->currentNote() == nullptr);

    // A film of the browser: the info panel's download button.
    qobject_cast<QQuickItem*>(w.item("movieTile"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<MainContentScreen>());
    auto* films = w.currentAs<MainContentScreen>();
    QTRY_VERIFY(!films->busy());
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("poster"));
    w.key(Qt::Key_Space); // selects it and shows it on the right
    QTRY_VERIFY(films->hasSelectedEntry());
    QQuickItem* button = w.item("downloadButton");
    QVERIFY(button && button->isVisible());
    button->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(downloader->running() == 0 && w.context->dialogs()->currentNote(), 30000);
    const QString name = films->selectedName();
    const QStringList files = QDir(folder).entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(files.first().startsWith(name.left(5)));
    QTRY_VERIFY(w.item("snackNote") && w.item("snackNote")->isVisible());
    QCOMPARE(w.text("snackNoteText"), w.context->t("download_complete") + ": " + files.first());
    w.screenshot("download_note.png");
    // The note's action, by keys.
    qobject_cast<QQuickItem*>(w.item("snackNoteAction"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QCOMPARE(launched, (QStringList{"xdg-open", QDir::toNativeSeparators(folder)}));
    QTRY_VERIFY(!w.item("snackNote")->isVisible());

    // Live channels have no download button.
    w.key(Qt::Key_Escape);
    QTRY_VERIFY(w.currentAs<DashboardScreen>());
    qobject_cast<QQuickItem*>(w.item("liveTile"))->forceActiveFocus();
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.currentAs<MainContentScreen>() && !w.currentAs<MainContentScreen>()->busy());
    w.key(Qt::Key_Right);
    QTRY_VERIFY(w.focusedName().startsWith("channel"));
    w.key(Qt::Key_Space);
    QTRY_VERIFY(w.currentAs<MainContentScreen>()->hasSelectedEntry());
    QVERIFY(w.item("fullScreenButton")->isVisible());
    QVERIFY(!w.item("downloadButton")->isVisible());
}

QTEST_MAIN(TestDownloadView)
#include "tst_download_view.moc"
