// The demo's first start in a real window: the window is up before the lab
// has made its media, shows the progress screen meanwhile, and the dashboard
// follows; a lab that cannot start leaves its message in the window.
#include "browse/dashboard_screen.h"
#include "platform/clock.h"
#include "shell/application.h"
#include "support/testsupport.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickView>
#include <QTest>

using namespace korvala;

namespace {

// Points the demo at another lab command for one test.
class LabScript {
public:
    explicit LabScript(const QString& path) : m_old(qgetenv("KORVALA_LAB_SCRIPT")) {
        qputenv("KORVALA_LAB_SCRIPT", path.toLocal8Bit());
    }
    ~LabScript() {
        if (m_old.isEmpty())
            qunsetenv("KORVALA_LAB_SCRIPT");
        else
            qputenv("KORVALA_LAB_SCRIPT", m_old);
    }

private:
    QByteArray m_old;
};

QString writeScript(const QString& path, const QByteArray& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(body);
    return path;
}

QQuickItem* item(QQuickView& view, const QString& name) {
    return test::findItem(view.contentItem(), name);
}

QString rootState(QQuickView& view) {
    return view.rootObject()->property("demoState").toString();
}

void saveShot(QQuickView& view, const QString& name) {
    view.grabWindow().save(test::screenshotDir() + QLatin1Char('/') + name);
}

} // namespace

class TestDemoStart : public QObject {
    Q_OBJECT
private slots:
    void progressThenDashboard();
    void aFailedLabSaysSo_data();
    void aFailedLabSaysSo();
};

void TestDemoStart::progressThenDashboard() {
    // A fresh data folder holds a fresh lab folder: the lab makes its media.
    test::TempDataDir dir;
    QElapsedTimer clock;
    clock.start();
    QQuickView view;
    view.resize(1280, 720);
    AppOptions options;
    options.demo = true;
    options.dataDir = dir.path();
    AppContext* context = createApplication(&view, options);
    QVERIFY(context);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const qint64 exposedMs = clock.elapsed();

    // What the window shows first: the progress screen, not an empty stack.
    QCOMPARE(rootState(view), QStringLiteral("preparing"));
    QVERIFY(item(view, "demoPreparing")->isVisible());
    QCOMPARE(item(view, "demoMessage")->property("text").toString(), context->t("demo_preparing"));
    QVERIFY(!context->navigator()->current());
    saveShot(view, "demo_preparing.png");

    QTRY_VERIFY_WITH_TIMEOUT(context->navigator()->currentAs<DashboardScreen>(), 180000);
    const qint64 dashboardMs = clock.elapsed();
    auto* dashboard = context->navigator()->currentAs<DashboardScreen>();
    QTRY_VERIFY_WITH_TIMEOUT(dashboard->totalCount() > 0, 60000);
    const qint64 countsMs = clock.elapsed();
    QVERIFY(!item(view, "demoPreparing")->isVisible());
    QVERIFY(context->installSettings().tmdbApiUrl.startsWith(QStringLiteral("http://127.0.0.1:")));
    saveShot(view, "demo_dashboard.png");
    qInfo("demo first start: window exposed after %lld ms, dashboard after %lld ms, counts after %lld ms",
          exposedMs, dashboardMs, countsMs);
}

void TestDemoStart::aFailedLabSaysSo_data() {
    QTest::addColumn<QByteArray>("script"); // empty: no script at that path
    QTest::addColumn<QString>("detail");
    QTest::newRow("no lab") << QByteArray() << "bulunamadı";
    QTest::newRow("lab ends at once") << QByteArray("import sys\nsys.exit(3)\n") << "çıkış kodu 3";
    // Never announces an address: the time limit, on the context's clock.
    QTest::newRow("lab stays silent") << QByteArray("import time\ntime.sleep(600)\n") << "yanıt vermedi";
}

void TestDemoStart::aFailedLabSaysSo() {
    QFETCH(QByteArray, script);
    QFETCH(QString, detail);
    test::TempDataDir dir;
    const QString path = dir.file("fake_lab.py");
    if (!script.isEmpty())
        QVERIFY(!writeScript(path, script).isEmpty());
    LabScript lab(path);
    FixedClock fixed(QDateTime::currentDateTime());
    QQuickView view;
    view.resize(1280, 720);
    AppOptions options;
    options.demo = true;
    options.dataDir = dir.path();
    options.clock = &fixed;
    AppContext* context = createApplication(&view, options);
    QVERIFY(context);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (QByteArray(QTest::currentDataTag()) == "lab stays silent") {
        QTest::qWait(500);
        QCOMPARE(rootState(view), QStringLiteral("preparing"));
        fixed.advanceMs(200000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(rootState(view), QStringLiteral("failed"), 15000);
    QVERIFY(item(view, "demoPreparing")->isVisible());
    QCOMPARE(item(view, "demoMessage")->property("text").toString(), context->t("demo_failed"));
    QVERIFY2(view.rootObject()->property("demoDetail").toString().contains(detail),
             qPrintable(view.rootObject()->property("demoDetail").toString()));
    QVERIFY(!context->navigator()->current());
    if (QByteArray(QTest::currentDataTag()) == "lab ends at once")
        saveShot(view, "demo_failed.png");
}

QTEST_MAIN(TestDemoStart)
#include "tst_demo_start.moc"
