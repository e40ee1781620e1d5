// The QR set-up screen in a real window under Xvfb, reached by keys from the
// editor: the code on the screen decodes to the server's address, a phone's
// submission opens the dashboard, and every state is drawn in the normal and
// the compact layout (screenshots in the build folder).
#include "browse/dashboard_screen.h"
#include "profiles/qr_setup_screen.h"
#include "profiles/qr_setup_service.h"
#include "profiles/qr_setup_submission.h"
#include "profiles/welcome_screen.h"
#include "support/app_fixture.h"
#include "support/http_client.h"
#include "support/labserver.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQuickItem>
#include <QTcpServer>
#include <QTest>
#include <QThread>

using namespace korvala;

namespace {

const QString kAddress = QStringLiteral("192.168.77.5");

// Returns one interface named eth0 holding the given addresses; an empty list gives eth0 with
// none, which the no_network case uses. A positive delay sleeps first, e.g. 2500 ms holds the
// loading state long enough to be checked and drawn.
InterfaceLister listing(const QStringList& addresses, int delayMs = 0) {
    return [addresses, delayMs] {
        if (delayMs > 0)
            QThread::msleep(delayMs); // on the worker: the screen shows its loading state meanwhile
        NetworkInterfaceInfo eth;
        eth.name = QStringLiteral("eth0");
        for (const QString& a : addresses)
            eth.addresses << QHostAddress(a);
        return InterfaceListing{QList{eth}, {}};
    };
}

// Only the interface lister is set in the options, and the view is then resized: 1280x720 by
// default, 854x480 for the compact rows.
struct Window : test::AppWindow {
    explicit Window(const InterfaceLister& lister, QSize size = {1280, 720})
        : test::AppWindow({}, {}, options(lister)) {
        view.resize(size);
    }
    // Static, so it can run in the base-class initialiser before the object exists.
    static AppOptions options(const InterfaceLister& lister) {
        AppOptions o;
        o.interfaces = lister;
        return o;
    }
    QrSetupScreen* qr() const { return currentAs<QrSetupScreen>(); }
    // A missing item counts as not shown, so checks for parts that are absent return false.
    bool shows(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
};

// Runs zbarimg on a screenshot and returns its trimmed output, so a match proves that the drawn
// pixels decode to the expected text. If zbarimg has not finished after 30 s, the returned marker
// text matches no address, and the comparison fails.
QString decodeQr(const QString& png) {
    QProcess zbar;
    zbar.start("zbarimg", {"--quiet", "--raw", png});
    if (!zbar.waitForFinished(30000))
        return "<zbarimg did not finish>";
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

} // namespace

class TestQrSetupView : public QObject {
    Q_OBJECT
private slots:
    void fromTheEditorByKeysToTheDashboard();
    void states_data();
    void states();
};

void TestQrSetupView::fromTheEditorByKeysToTheDashboard() {
    test::LabServer lab;
    QVERIFY2(lab.start(), qPrintable(lab.errorString()));
    Window w(listing({kAddress}));
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.currentAs<WelcomeScreen>());
    // From the first field up to the QR button, and Enter.
    QTRY_VERIFY(w.item("nameField"));
    w.item("nameField")->forceActiveFocus();
    // Focus moves upward from the name field. The loop stops once the QR button has focus, and the
    // limit of five presses makes a changed layout fail the next comparison.
    for (int i = 0; i < 5 && w.focusedName() != "qrButton"; ++i)
        w.key(Qt::Key_Up);
    QCOMPARE(w.focusedName(), "qrButton");
    w.key(Qt::Key_Return);
    QTRY_VERIFY(w.qr());
    QTRY_VERIFY(w.shows("qrCode"));
    const QString code = "http://" + kAddress + ":8765/#k=" + setupKeyText(w.qr()->service()->key());
    QCOMPARE(w.text("qrAddress"), code);
    QCOMPARE(w.text("qrPin"), w.qr()->pinCode());
    QVERIFY(w.shows("qrSteps"));
    w.screenshot("qr_setup_code.png");
    QCOMPARE(decodeQr(test::screenshotDir() + "/qr_setup_code.png"), code);

    // A phone sends the lab's playlist, sealed with the key it read from the code.
    const QString pin = w.qr()->pinCode();
    const QString playlist = lab.http("/m3u/small.m3u").toString();
    const QJsonObject fields{{"pin", pin}, {"type", "m3u"}, {"name", "Telefondan"}, {"m3uUrl", playlist}};
    const test::HttpAnswer a =
        test::httpRequest("POST", QUrl("http://127.0.0.1:8765/submit"),
                          test::qrSeal(fields, w.qr()->service()->key()), "application/json");
    QCOMPARE(a.status, 200);
    QTRY_VERIFY(w.shows("qrReceived"));
    QVERIFY(!w.shows("qrCode"));
    QVERIFY(!w.shows("qrSteps"));
    QCOMPARE(w.text("qrStatus"), "Profil başarıyla alındı! Kaydediliyor...");
    w.screenshot("qr_setup_received.png");
    // Depth 1 shows that the dashboard replaced the set-up screen rather than being pushed onto
    // it; loading the playlist may take up to 20 s before MainView.
    QTRY_VERIFY_WITH_TIMEOUT(w.currentAs<DashboardScreen>(), 5000);
    QCOMPARE(w.nav()->depth(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(w.currentAs<DashboardScreen>()->viewState()),
                              int(DashboardScreen::MainView), 20000);
    QTRY_VERIFY(w.item("dashboardMain"));
}

void TestQrSetupView::states_data() {
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("compact");
    // Twelve rows: six states, each in the normal and the compact size, named like "code compact".
    for (bool compact : {false, true}) {
        for (const char* state : {"loading", "code", "received", "no_network", "port_taken", "locked"})
            QTest::addRow("%s%s", state, compact ? " compact" : "") << QString::fromLatin1(state) << compact;
    }
}

void TestQrSetupView::states() {
    QFETCH(QString, state);
    QFETCH(bool, compact);
    // For port_taken, this listener binds IPv4 port 8765 before the window opens. It lives to the
    // end so the port stays taken.
    QTcpServer other;
    if (state == "port_taken")
        QVERIFY(other.listen(QHostAddress::AnyIPv4, 8765));
    const InterfaceLister lister = state == "no_network" ? listing({})
                                   : state == "loading"  ? listing({kAddress}, 2500)
                                                         : listing({kAddress});
    Window w(lister, compact ? QSize(854, 480) : QSize(1280, 720));
    QVERIFY(QTest::qWaitForWindowExposed(&w.view));
    QTRY_VERIFY(w.currentAs<WelcomeScreen>());
    // The set-up screen is opened directly through routes, not by keys as in the first test.
    w.context->routes().openQrSetup();
    QTRY_VERIFY(w.qr());
    QrSetupScreen* qr = w.qr();
    const QString name = "qr_setup_" + state + (compact ? "_compact" : "") + ".png";
    // Expected width of whichever box is measured: the code's parent, the received mark or the
    // error, which is 240 normally and 140 when compact.
    const int codeSide = compact ? 140 : 240;
    // The loading case returns early, while the lister still sleeps, and never waits for idle.
    if (state == "loading") {
        QTRY_VERIFY(w.shows("qrLoading"));
        QCOMPARE(w.text("qrStatus"), "Lokal IP adresi tespit ediliyor...");
        w.screenshot(name);
        QVERIFY(qr->loading());
        QVERIFY(!w.shows("qrSteps"));
        return;
    }
    QVERIFY(test::waitIdle(qr));
    if (state == "locked") {
        // A PIN unlike the displayed one: 1000, or 1001 if the screen shows 1000. Ten posts with
        // it are expected to lock the screen, which then shows the error box; the answers are not
        // checked.
        const QString wrong = qr->pinCode() == "1000" ? "1001" : "1000";
        for (int i = 0; i < 10; ++i)
            test::httpRequest("POST", QUrl("http://127.0.0.1:8765/submit"),
                              test::qrSeal(QJsonObject{{"pin", wrong}}, qr->service()->key()),
                              "application/json");
    }
    if (state == "received") {
        const QString pin = qr->pinCode();
        const QByteArray body = test::qrSeal(
            QJsonObject{{"pin", pin}, {"m3uUrl", "http://127.0.0.1:9/a.m3u"}}, qr->service()->key());
        QCOMPARE(
            test::httpRequest("POST", QUrl("http://127.0.0.1:8765/submit"), body, "application/json").status,
            200);
    }
    const bool code = state == "code";
    const bool received = state == "received";
    // The first check waits, since the posts above may change the view only after they are
    // answered; the others read the settled state.
    QTRY_COMPARE(w.shows("qrCode"), code);
    QCOMPARE(w.shows("qrReceived"), received);
    // The no_network, port_taken and locked states all show the error box.
    QCOMPARE(w.shows("qrError"), !code && !received);
    QCOMPARE(w.shows("qrSteps"), code);
    QCOMPARE(w.shows("qrPin"), code);
    QCOMPARE(w.shows("qrAddress"), code);
    // In the code state the QR item's parent is the box measured; otherwise the received or error
    // item itself.
    QQuickItem* box = code ? w.item("qrCode")->parentItem() : w.item(received ? "qrReceived" : "qrError");
    QCOMPARE(int(box->width()), codeSide);
    QCOMPARE(int(w.item("qrTitle")->property("font").value<QFont>().pixelSize()), compact ? 18 : 24);
    QVERIFY(w.item("qrCard")->height() <= w.view.height()); // fits without scrolling
    w.screenshot(name);
    if (code)
        QCOMPARE(decodeQr(test::screenshotDir() + "/" + name),
                 "http://" + kAddress + ":8765/#k=" + setupKeyText(qr->service()->key()));
    if (state == "port_taken") {
        QVERIFY(
            w.text("qrStatus").startsWith("8765 numaralı port başka bir program tarafından kullanılıyor."));
        // Once back on the welcome screen, the other listener is still bound and has no pending
        // connection.
        w.key(Qt::Key_Escape); // back works, and the editor behind it
        QTRY_VERIFY(w.currentAs<WelcomeScreen>());
        QVERIFY(other.isListening());
        QVERIFY(!other.hasPendingConnections());
    }
}

QTEST_MAIN(TestQrSetupView)
#include "tst_qr_setup_view.moc"
