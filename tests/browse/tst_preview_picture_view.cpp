// The browser's preview as a person sees it, read from screenshots of the
// real window (real libmpv, the lab's catalogue and the marker in its
// pictures): the selected film plays the right way up, and selecting
// another shows that one. Screenshots go to the build folder.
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

private:
    test::LabServer m_lab;
};

QTEST_MAIN(TestPreviewPictureView)
#include "tst_preview_picture_view.moc"
