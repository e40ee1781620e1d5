// The set-up page in a real browser: headless Chromium, driven through its
// remote debugging protocol, fills the form served by the QR screen (Turkish
// and English, letters beyond ASCII in name, address and password) and sends
// it with the page's own button. Without Chromium the test reports a skip,
// never a pass.
#include "browse/dashboard_screen.h"
#include "profiles/qr_setup_screen.h"
#include "support/app_fixture.h"
#include "support/http_client.h"
#include "support/testsupport.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <cstdio>

using namespace korvala;

namespace {

// One page of a headless Chromium and its debugging connection.
class Browser {
public:
    // start() launches Chromium and reads its stderr until the "DevTools listening" line appears
    // or the process exits, waiting at most 30 s. Port 0 lets the browser choose a free port,
    // which is then taken from that line. The same port's /json/list gives the page target's
    // WebSocket, which the method connects to before enabling the Page and Runtime domains.
    bool start() {
        m_process.setProgram(QStandardPaths::findExecutable("chromium"));
        m_process.setArguments({"--headless", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                                "--no-first-run", "--remote-debugging-port=0",
                                "--user-data-dir=" + m_profile.path(), "about:blank"});
        m_process.start();
        QString err;
        const QRegularExpression listening("DevTools listening on (ws://\\S+)");
        QUrl browserUrl;
        if (!QTest::qWaitFor(
                [&] {
                    err += QString::fromUtf8(m_process.readAllStandardError());
                    const auto m = listening.match(err);
                    if (m.hasMatch())
                        browserUrl = QUrl(m.captured(1));
                    // Ending the wait when the process stops means a crashed browser does not hold
                    // the test for the full 30 s.
                    return m.hasMatch() || m_process.state() == QProcess::NotRunning;
                },
                30000) ||
            !browserUrl.isValid()) {
            qWarning().noquote() << "chromium did not start:" << err;
            return false;
        }
        const test::HttpAnswer list = test::httpRequest(
            "GET", QUrl(QStringLiteral("http://127.0.0.1:%1/json/list").arg(browserUrl.port())));
        QUrl pageUrl;
        // If several page targets are listed, the last one wins.
        for (const QJsonValue& t : QJsonDocument::fromJson(list.body).array()) {
            if (t["type"].toString() == "page")
                pageUrl = QUrl(t["webSocketDebuggerUrl"].toString());
        }
        // Replies carry the id of their request and are filed in m_results. Messages without an id
        // are events, queued in arrival order for waitEvent.
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, &m_socket, [this](const QString& text) {
            const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
            if (message.contains("id"))
                m_results.insert(message["id"].toInt(), message);
            else
                m_events.append(message);
        });
        m_socket.open(pageUrl);
        if (!QTest::qWaitFor([&] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 10000))
            return false;
        call("Page.enable");
        call("Runtime.enable");
        // A phone-sized window.
        call("Emulation.setDeviceMetricsOverride",
             {{"width", 412}, {"height", 860}, {"deviceScaleFactor", 1}, {"mobile", true}});
        return true;
    }

    ~Browser() {
        m_socket.close();
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    // Ids rise from 1, so each reply matches one request. If no reply comes within 15 s, take()
    // yields an empty object, and so does "result".
    QJsonObject call(const QString& method, const QJsonObject& params = {}) {
        const int id = m_nextId++;
        m_socket.sendTextMessage(QString::fromUtf8(
            QJsonDocument(QJsonObject{{"id", id}, {"method", method}, {"params", params}}).toJson()));
        (void)QTest::qWaitFor([&] { return m_results.contains(id); }, 15000);
        return m_results.take(id)["result"].toObject();
    }

    QJsonValue evaluate(const QString& script) {
        const QJsonObject result =
            call("Runtime.evaluate", {{"expression", script}, {"returnByValue", true}});
        return result["result"].toObject()["value"];
    }

    // The next event of that method (and forgets the ones before it).
    std::optional<QJsonObject> waitEvent(const QString& method, int timeoutMs = 15000) {
        std::optional<QJsonObject> found;
        (void)QTest::qWaitFor(
            [&] {
                while (!m_events.isEmpty()) {
                    const QJsonObject e = m_events.takeFirst();
                    if (e["method"].toString() == method) {
                        found = e["params"].toObject();
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    void open(const QString& url) {
        // Clearing old events first stops a load event from an earlier page from satisfying the
        // wait below.
        m_events.clear();
        call("Page.navigate", {{"url", url}});
        QVERIFY(waitEvent("Page.loadEventFired"));
    }

    // Real input: a click in the middle of the element, then the text typed.
    void click(const QString& id) {
        // Scrolling the element to the centre keeps the computed point inside the 412x860
        // viewport. For example, a box at x=20 with width 100 is clicked at x=70.
        const QJsonObject box =
            evaluate(QStringLiteral("(() => { const e = document.getElementById('%1');"
                                    " e.scrollIntoView({block: 'center'});"
                                    " const r = e.getBoundingClientRect();"
                                    " return {x: r.x + r.width / 2, y: r.y + r.height / 2}; })()")
                         .arg(id))
                .toObject();
        // A press followed by a release at the same point makes one left click, as a user's would.
        for (const char* type : {"mousePressed", "mouseReleased"})
            call("Input.dispatchMouseEvent", {{"type", type},
                                              {"x", box["x"].toDouble()},
                                              {"y", box["y"].toDouble()},
                                              {"button", "left"},
                                              {"clickCount", 1}});
    }
    void type(const QString& id, const QString& text) {
        click(id);
        // Selecting the current text lets the insertion replace it. This matters when the PIN
        // field is typed a second time after the wrong attempt.
        evaluate(QStringLiteral("document.getElementById('%1').select()").arg(id));
        // The text arrives as one insertion, not as key events, so letters beyond ASCII reach the
        // field unchanged.
        call("Input.insertText", {{"text", text}});
    }
    QString value(const QString& id) {
        return evaluate(QStringLiteral("document.getElementById('%1').value").arg(id)).toString();
    }

    void screenshot(const QString& name) {
        // Chromium returns the PNG as Base64 in "data".
        const QByteArray png =
            QByteArray::fromBase64(call("Page.captureScreenshot")["data"].toString().toLatin1());
        QFile file(test::screenshotDir() + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png);
    }

private:
    QProcess m_process;
    QTemporaryDir m_profile;
    QWebSocket m_socket;
    int m_nextId = 1;
    // Replies by request id, removed as call() reads them.
    QHash<int, QJsonObject> m_results;
    // Events not yet consumed by waitEvent, oldest first.
    QList<QJsonObject> m_events;
};

// The fixture sees one interface, eth0, with one address, so the screen builds its code from that
// address alone.
AppOptions oneAddress() {
    AppOptions o;
    o.interfaces = [] {
        NetworkInterfaceInfo eth;
        eth.name = "eth0";
        eth.addresses << QHostAddress("192.168.77.5");
        return InterfaceListing{QList{eth}, {}};
    };
    return o;
}

} // namespace

class TestQrSetupBrowser : public QObject {
    Q_OBJECT
private slots:
    void formFilledInTheBrowser_data();
    void formFilledInTheBrowser();
};

void TestQrSetupBrowser::formFilledInTheBrowser_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("xtream");
    QTest::addColumn<QStringList>("fields"); // name, then the address or server, user, password
    QTest::addColumn<QString>("wrongPinAlert");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Turkish, M3U") << "tr" << false
                                  << QStringList{"Çocuk Odası ğşİ",
                                                 "http://liste.örnek.example/ğ/list.m3u?k=ş"}
                                  << "Hatalı veya geçersiz PIN kodu girdiniz."
                                  << "http://liste.örnek.example/ğ/list.m3u?k=ş";
    QTest::newRow("English, Xtream") << "en" << true
                                     << QStringList{"Wohnzimmer äöü", "http://tv.örnek.example:8080/",
                                                    "kullanıcı", "Şifre€ñ✓"}
                                     << "Incorrect or invalid PIN code entered."
                                     << "xtream://http://tv.örnek.example:8080:::kullanıcı:::Şifre€ñ✓";
}

void TestQrSetupBrowser::formFilledInTheBrowser() {
    QFETCH(QString, language);
    QFETCH(bool, xtream);
    QFETCH(QStringList, fields);
    QFETCH(QString, wrongPinAlert);
    QFETCH(QString, stored);
    test::AppFixture f(oneAddress());
    // Turkish is used unless another language is asked for.
    if (language != "tr")
        f.context->changeLanguage(language);
    // The editor is opened first with a reset placement, and the QR screen is opened on top of it.
    f.context->routes().openEditor({}, Routes::Placement::Reset);
    f.context->routes().openQrSetup();
    QrSetupScreen* screen = f.currentAs<QrSetupScreen>();
    QVERIFY(screen && test::waitIdle(screen));
    QCOMPARE(screen->phase(), QrSetupScreen::Showing);

    Browser browser;
    QVERIFY(browser.start());
    // The code's address with its key, at the address the test server listens on.
    QUrl page(screen->qrContent());
    // The host is swapped for loopback, where the test server listens. The key stays in the
    // fragment "k=…", which the browser does not send to the server.
    page.setHost(QStringLiteral("127.0.0.1"));
    QVERIFY(page.fragment().startsWith("k="));
    browser.open(page.toString());
    QCOMPARE(browser.evaluate("document.documentElement.lang").toString(), language);
    if (xtream)
        browser.click("tab-xtream");
    QCOMPARE(browser.evaluate("document.getElementById('type').value").toString(), xtream ? "xtream" : "m3u");
    // The chosen PIN always differs from the screen's real one.
    const QString wrong = screen->pinCode() == "1000" ? "1001" : "1000";
    browser.type("pin", wrong);
    browser.type("name", fields[0]);
    const QStringList ids = xtream ? QStringList{"server", "user", "pass"} : QStringList{"m3uUrl"};
    for (int i = 0; i < ids.size(); ++i) {
        browser.type(ids[i], fields[i + 1]);
        QCOMPARE(browser.value(ids[i]), fields[i + 1]);
    }
    browser.screenshot("qr_page_form_" + language + ".png");

    // A wrong PIN: the page shows the server's answer in its own language.
    browser.click("submit");
    // The page reports the rejection with a JavaScript dialog. Accepting it unblocks the page for
    // the retry.
    const auto alert = browser.waitEvent("Page.javascriptDialogOpening");
    QVERIFY(alert);
    QCOMPARE((*alert)["message"].toString(), wrongPinAlert);
    browser.call("Page.handleJavaScriptDialog", {{"accept", true}});
    // A rejected submission must store no profile.
    QVERIFY(f.storedProfiles().isEmpty());

    browser.type("pin", screen->pinCode());
    browser.click("submit");
    // The screen first records the received profile, then the page switches to its success title,
    // which depends on the language.
    QVERIFY(QTest::qWaitFor([&] { return screen->received(); }, 15000));
    const QString title = language == "tr" ? "Profil Gönderildi!" : "Profile Sent!";
    QVERIFY(QTest::qWaitFor([&] { return browser.evaluate("document.title").toString() == title; }, 10000));
    QVERIFY(browser.evaluate("document.body.innerText").toString().contains("\u2713"));
    browser.screenshot("qr_page_success_" + language + ".png");

    const QList<ProfileRecord> profiles = f.storedProfiles();
    QCOMPARE(profiles.size(), 1);
    QCOMPARE(profiles.first().name, fields[0]);
    QCOMPARE(profiles.first().url, stored);
    // After success the app moves on to the dashboard.
    QTRY_VERIFY_WITH_TIMEOUT(f.currentAs<DashboardScreen>(), 5000);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // The check runs before any test, so a machine without Chromium gets a skip and not a failure.
    if (QStandardPaths::findExecutable("chromium").isEmpty()) {
        std::fputs("SKIP: headless Chromium (Debian package chromium) is not installed\n", stderr);
        return 77; // CTest reports the test as skipped
    }
    TestQrSetupBrowser test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_qr_setup_browser.moc"
