// The QR set-up screen with its server on port 8765, a real HTTP client and a
// real preferences file: what each submission leaves stored, when the
// dashboard opens, and what the screen shows when it cannot go on.
#include "browse/dashboard_screen.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/qr_setup_screen.h"
#include "profiles/qr_setup_service.h"
#include "profiles/qr_setup_submission.h"
#include "profiles/welcome_screen.h"
#include "support/app_fixture.h"
#include "support/http_client.h"
#include "support/labserver.h"
#include "support/logcapture.h"
#include "ui/navigator.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace korvala;

namespace {

const QString kAddress = QStringLiteral("192.168.77.5");

InterfaceLister listing(const QStringList& addresses) {
    return [addresses] {
        NetworkInterfaceInfo eth;
        eth.name = QStringLiteral("eth0");
        for (const QString& a : addresses)
            eth.addresses << QHostAddress(a);
        return InterfaceListing{addresses.isEmpty() ? QList<NetworkInterfaceInfo>{} : QList{eth}, {}};
    };
}

// Only the interface lister is replaced, so the screen takes its address from the list chosen by
// the test rather than from the machine running it.
AppOptions withInterfaces(const InterfaceLister& lister) {
    AppOptions options;
    options.interfaces = lister;
    return options;
}

// Stored before each Qr opens, so a successful submission has to append after it. submissions
// checks a size of 2 with this record first and unchanged.
const ProfileRecord kOld{"Eski", "http://127.0.0.1:9/old.m3u", "58163", "FFC107", "", {}};

// The editor of a first start, then the QR screen on top of it.
struct Qr : test::AppFixture {
    // Null until the constructor finds the QR screen on top of the navigator.
    QrSetupScreen* screen = nullptr;

    // By default one profile is stored and one LAN address is listed. The editor is opened with
    // Reset placement, as at a first start, and the QR screen goes on top of it; receivedProfile
    // later expects the dashboard to replace both, leaving a depth of 1.
    explicit Qr(const QList<ProfileRecord>& stored = {kOld},
                const InterfaceLister& lister = listing({kAddress}))
        : test::AppFixture(withInterfaces(lister), stored) {
        context->routes().openEditor({}, Routes::Placement::Reset);
        context->routes().openQrSetup();
        screen = currentAs<QrSetupScreen>();
        QVERIFY(screen);
        QVERIFY(test::waitIdle(screen));
    }
    QString pin() const { return screen->pinCode(); }
    static QUrl url(const QString& path) { return QUrl("http://127.0.0.1:8765" + path); }
    QByteArray fileBytes() const {
        QFile f(dir.file("preferences.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    // The PIN is passed as given, so callers can send wrong PINs. With no "type" field the
    // submission is treated as M3U, as the M3U row of submissions also relies on.
    QJsonObject submission(const QString& pin, const QString& link, const QString& name = "Salon") const {
        return {{"pin", pin}, {"type", "m3u"}, {"name", name}, {"m3uUrl", link}};
    }
    // Sealed as the page seals it, with the key of the code on the screen.
    test::HttpAnswer post(const QJsonObject& fields) const {
        // The fields are sealed with the key of the running service, so the seal passes and only
        // the PIN and the fields decide the answer.
        return test::httpRequest("POST", url("/submit"), test::qrSeal(fields, screen->service()->key()),
                                 "application/json");
    }
    // The stored list as JSON, without unscrambling.
    QJsonArray storedArray() const {
        // The raw preference string is read as is, so URLs stay scrambled. That is why submissions
        // compares them against _encodeUrl and not against the plain address.
        return QJsonDocument::fromJson(prefs().stringOr(keys::kProfiles).toUtf8()).array();
    }
};

// Json means the fields are sealed and sent through httpRequest. RawBody sends the bytes unchanged
// as the body. Raw writes the whole request on a bare socket, for requests the HTTP client would
// not produce, such as a 1 GiB length with a single body byte.
enum Kind { Json, RawBody, Raw };

} // namespace

class TestQrSetupScreen : public QObject {
    Q_OBJECT
private slots:
    void submissions_data();
    void submissions();
    void pinIsUsedUpByTheFirstProfileOrByTenWrongOnes();
    void receivedProfileOpensItsDashboardAfterTwoSeconds();
    void storedListsAreKept();
    void failedSaveTellsThePhone();
    void pinAndCode();
    void noNetwork();
    void portTaken();
    void closingStopsTheServer_data();
    void closingStopsTheServer();
    void pageInTheLanguageOfTheOpening();

private:
    // Serves the playlist that the dashboard test loads; only that test starts it.
    test::LabServer m_lab;
};

// Each row is one request and its expected status and body. An empty storedName means the file
// must stay byte for byte the same and the screen must stay Showing and on top.
void TestQrSetupScreen::submissions_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    // The fields of a submission the test seals with the code's key; "%PIN%"
    // stands for the screen's PIN.
    QTest::addColumn<QJsonObject>("body");
    QTest::addColumn<QByteArray>("raw"); // the body (RawBody) or the whole request (Raw)
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("storedName"); // empty: nothing stored
    QTest::addColumn<QString>("storedUrl");
    const QByteArray none;
    const QJsonObject noJson;
    // The name " Salon " is stored trimmed as "Salon".
    QTest::newRow("M3U") << int(Json) << QByteArray("POST") << "/submit"
                         << QJsonObject{{"pin", "%PIN%"},
                                        {"name", " Salon "},
                                        {"m3uUrl", "http://127.0.0.1:9/l.m3u"}}
                         << none << 200 << ""
                         << "Salon"
                         << "http://127.0.0.1:9/l.m3u";
    QTest::newRow("Xtream") << int(Json) << QByteArray("POST") << "/submit"
                            << QJsonObject{{"pin", "%PIN%"}, {"type", "xtream"},
                                           {"name", "X"},    {"server", "http://127.0.0.1:9/"},
                                           {"user", "ali"},  {"pass", "p4ss"}}
                            << none << 200 << ""
                            << "X"
                            << "xtream://http://127.0.0.1:9:::ali:::p4ss";
    // With no name given, the default "TV QR Profil" is stored.
    QTest::newRow("no name") << int(Json) << QByteArray("POST") << "/submit"
                             << QJsonObject{{"pin", "%PIN%"}, {"m3uUrl", "https://127.0.0.1:9/a"}} << none
                             << 200 << ""
                             << "TV QR Profil"
                             << "https://127.0.0.1:9/a";
    QTest::newRow("non-ASCII name, address and password")
        << int(Json) << QByteArray("POST") << "/submit"
        << QJsonObject{{"pin", "%PIN%"},
                       {"type", "xtream"},
                       {"name", "Çocuk Odası ğüşİ"},
                       {"server", "http://örnek.example:8080"},
                       {"user", "kullanıcı"},
                       {"pass", "şİfre€✓"}}
        << none << 200 << ""
        << "Çocuk Odası ğüşİ"
        << "xtream://http://örnek.example:8080:::kullanıcı:::şİfre€✓";
    // The three bodies the phone is shown: a bad or used PIN, bad fields, and a server-side
    // failure.
    const QString badPin = "Hatalı veya geçersiz PIN kodu girdiniz.";
    const QString bad = "Eksik veya hatalı bilgi girdiniz.";
    const QString server = "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin.";
    QTest::newRow("wrong PIN") << int(Json) << QByteArray("POST") << "/submit"
                               << QJsonObject{{"pin", "wrong"}, {"m3uUrl", "http://127.0.0.1:9/a"}} << none
                               << 400 << badPin << ""
                               << "";
    QTest::newRow("empty PIN") << int(Json) << QByteArray("POST") << "/submit"
                               << QJsonObject{{"pin", ""}, {"m3uUrl", "http://127.0.0.1:9/a"}} << none << 400
                               << badPin << ""
                               << "";
    // A plain JSON body is refused as bad input, not as a wrong PIN. The PIN "1234" therefore
    // cannot pass even if it happens to be the screen's PIN, because the missing seal decides
    // first.
    QTest::newRow("unsealed") << int(RawBody) << QByteArray("POST") << "/submit" << noJson
                              << QByteArray(R"({"pin":"1234","m3uUrl":"http://127.0.0.1:9/a"})") << 400 << bad
                              << ""
                              << "";
    // A seal made with a fresh key fails the tag check against the screen's key, which gives the
    // same 400 answer as an unsealed body.
    QTest::newRow("sealed with another key")
        << int(RawBody) << QByteArray("POST") << "/submit" << noJson
        << test::qrSeal(QJsonObject{{"pin", "1234"}, {"m3uUrl", "http://127.0.0.1:9/a"}}, newSetupKey())
        << 400 << bad << ""
        << "";
    QTest::newRow("empty Xtream password") << int(Json) << QByteArray("POST") << "/submit"
                                           << QJsonObject{{"pin", "%PIN%"},
                                                          {"type", "xtream"},
                                                          {"server", "http://127.0.0.1:9"},
                                                          {"user", "u"},
                                                          {"pass", ""}}
                                           << none << 400 << bad << ""
                                           << "";
    QTest::newRow("file address") << int(Json) << QByteArray("POST") << "/submit"
                                  << QJsonObject{{"pin", "%PIN%"}, {"m3uUrl", "file:///home/u/list.m3u"}}
                                  << none << 400 << bad << ""
                                  << "";
    QTest::newRow("non-string field")
        << int(Json) << QByteArray("POST") << "/submit"
        << QJsonObject{{"pin", "%PIN%"}, {"m3uUrl", QJsonArray{1}}} << none << 400 << bad << ""
        << "";
    // Bodies that are not a JSON object get 500 with the server message here, not the 400 given
    // for bad fields.
    QTest::newRow("not JSON") << int(RawBody) << QByteArray("POST") << "/submit" << noJson
                              << QByteArray("name=x&m3uUrl=y") << 500 << server << ""
                              << "";
    QTest::newRow("JSON array") << int(RawBody) << QByteArray("POST") << "/submit" << noJson
                                << QByteArray("[{\"nonce\":\"x\"}]") << 500 << server << ""
                                << "";
    // One MiB of spaces is refused with 413.
    QTest::newRow("1 MiB body") << int(RawBody) << QByteArray("POST") << "/submit" << noJson
                                << QByteArray(1024 * 1024, ' ') << 413 << bad << ""
                                << "";
    // Only "{" follows the header, so the 413 has to come from the announced length alone, without
    // waiting for the body.
    QTest::newRow("announcing 1 GiB")
        << int(Raw) << QByteArray() << "" << noJson
        << QByteArray("POST /submit HTTP/1.1\r\nHost: x\r\nContent-Length: 1073741824\r\n\r\n{") << 413 << bad
        << ""
        << "";
    // A wrong method or a path with an extra trailing slash gets the 404 page text, even when the
    // sealed body is valid.
    QTest::newRow("GET /submit") << int(RawBody) << QByteArray("GET") << "/submit" << noJson << none << 404
                                 << "Sayfa bulunamadı."
                                 << ""
                                 << "";
    QTest::newRow("PUT /submit") << int(Json) << QByteArray("PUT") << "/submit"
                                 << QJsonObject{{"pin", "%PIN%"}, {"m3uUrl", "http://127.0.0.1:9/a"}} << none
                                 << 404 << "Sayfa bulunamadı."
                                 << ""
                                 << "";
    QTest::newRow("unknown path") << int(Json) << QByteArray("POST") << "/submit/"
                                  << QJsonObject{{"pin", "%PIN%"}, {"m3uUrl", "http://127.0.0.1:9/a"}} << none
                                  << 404 << "Sayfa bulunamadı."
                                  << ""
                                  << "";
}

// Builds a fresh screen, sends the row's request, then checks the status, the body, the
// preferences file and where the navigator stands.
void TestQrSetupScreen::submissions() {
    QFETCH(int, kind);
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(QJsonObject, body);
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, storedName);
    QFETCH(QString, storedUrl);
    Qr qr;
    QCOMPARE(qr.screen->phase(), QrSetupScreen::Showing);
    const QByteArray fileBefore = qr.fileBytes();
    const QString pin = qr.pin();
    // The "%PIN%" placeholder is swapped for this opening's PIN, which is only known once the
    // screen exists.
    if (body.value("pin") == "%PIN%")
        body["pin"] = pin;
    int gotStatus = 0;
    QString gotBody;
    // Waits until the received bytes end with the expected body, so the whole answer is in before
    // the status and body are cut out of it.
    if (kind == Raw) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, 8765);
        QVERIFY(socket.waitForConnected(3000));
        socket.write(raw);
        QByteArray got;
        QVERIFY(QTest::qWaitFor([&] {
            got += socket.readAll();
            return got.endsWith(answer.toUtf8());
        }));
        // Bytes 9 to 11 of the status line hold the code: "HTTP/1.1 413 …".mid(9, 3) gives "413".
        gotStatus = got.mid(9, 3).toInt();
        gotBody = QString::fromUtf8(got.mid(got.indexOf("\r\n\r\n") + 4));
    } else {
        const QByteArray data = kind == Json ? test::qrSeal(body, qr.screen->service()->key()) : raw;
        const test::HttpAnswer a = test::httpRequest(method, Qr::url(path), data, "application/json");
        gotStatus = a.status;
        gotBody = QString::fromUtf8(a.body);
    }
    QCOMPARE(gotStatus, status);
    // Leaves time for a queued preferences write to run, so the byte comparison below would see
    // it.
    QTest::qWait(50); // a scheduled write would happen now
    if (storedName.isEmpty()) {
        QCOMPARE(gotBody, answer);
        QCOMPARE(qr.fileBytes(), fileBefore); // byte for byte
        QCOMPARE(qr.screen->phase(), QrSetupScreen::Showing);
        QCOMPARE(qr.nav()->current(), qr.screen);
        return;
    }
    // On success the answer page names the profile as sent, and the screen moves to Received while
    // saving.
    QVERIFY(gotBody.contains("Profil Gönderildi!"));
    QCOMPARE(qr.screen->phase(), QrSetupScreen::Received);
    QCOMPARE(qr.screen->statusText(), "Profil başarıyla alındı! Kaydediliyor...");
    const QJsonArray stored = qr.storedArray();
    QCOMPARE(stored.size(), 2);
    const QString scrambled = test::defaultScrambler()._encodeUrl(storedUrl);
    // The new record holds only name and scrambled url, and it becomes the active profile.
    QCOMPARE(stored.at(1).toObject(), (QJsonObject{{"name", storedName}, {"url", scrambled}}));
    QCOMPARE(qr.prefs().stringOr(keys::kActiveProfileUrl), scrambled);
    QCOMPARE(qr.storedProfiles().first(), kOld); // the earlier profile as it was
    QCOMPARE(test::defaultScrambler()._decodeUrl(scrambled), storedUrl);
    QVERIFY(qr.context->http().allowedHosts().contains(
        QUrl(storedUrl.section(":::", 0, 0).remove("xtream://")).host()));
}

// The first block shows that one accepted profile uses up the PIN. The second shows that
// kMaxWrongPins wrong tries lock the screen, after which even the right PIN gets the wrong-PIN
// answer.
void TestQrSetupScreen::pinIsUsedUpByTheFirstProfileOrByTenWrongOnes() {
    {
        Qr qr;
        QCOMPARE(qr.post(qr.submission(qr.pin(), "http://127.0.0.1:9/first.m3u", "Bir")).status, 200);
        const QByteArray after = qr.fileBytes();
        // A second phone, and a replay of the first: refused, nothing stored.
        for (const QJsonObject& again : {qr.submission(qr.pin(), "http://127.0.0.1:9/second.m3u", "İki"),
                                         qr.submission(qr.pin(), "http://127.0.0.1:9/first.m3u", "Bir")}) {
            const test::HttpAnswer a = qr.post(again);
            QCOMPARE(a.status, 400);
            QCOMPARE(QString::fromUtf8(a.body), "Hatalı veya geçersiz PIN kodu girdiniz.");
        }
        QTest::qWait(50);
        QCOMPARE(qr.fileBytes(), after);
        QCOMPARE(qr.storedProfiles().size(), 2);
        // After the refused posts the dashboard still opens exactly once, from the first profile.
        QTRY_VERIFY_WITH_TIMEOUT(qr.currentAs<DashboardScreen>(), 5000);
        QCOMPARE(qr.nav()->depth(), 1); // the dashboard opened once, alone
    }
    Qr qr;
    const QByteArray before = qr.fileBytes();
    // PINs are four digits from 1000 up, so "1000" is wrong unless the PIN is 1000 itself, in
    // which case "1001" is used.
    const QString wrong = qr.pin() == "1000" ? "1001" : "1000";
    for (int i = 0; i < QrSetupService::kMaxWrongPins; ++i)
        QCOMPARE(qr.post(qr.submission(wrong, "http://127.0.0.1:9/a.m3u")).status, 400);
    QCOMPARE(qr.screen->phase(), QrSetupScreen::LockedOut);
    // Once locked out, neither the code nor the PIN is shown.
    QVERIFY(!qr.screen->showCode());
    QVERIFY(qr.screen->failed());
    QCOMPARE(qr.screen->statusText(),
             "Çok fazla hatalı PIN girildi.\nYeni bir PIN için bu ekranı kapatıp yeniden açın.");
    const test::HttpAnswer right = qr.post(qr.submission(qr.pin(), "http://127.0.0.1:9/a.m3u"));
    QCOMPARE(right.status, 400);
    QCOMPARE(QString::fromUtf8(right.body), "Hatalı veya geçersiz PIN kodu girdiniz.");
    QTest::qWait(50);
    // Neither the wrong tries nor the late right PIN changed the file.
    QCOMPARE(qr.fileBytes(), before);
}

void TestQrSetupScreen::receivedProfileOpensItsDashboardAfterTwoSeconds() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
    Qr qr;
    const QString playlist = m_lab.http("/m3u/small.m3u").toString();
    QElapsedTimer clock;
    QObject::connect(qr.nav(), &Navigator::currentChanged, qr.nav(), [&] {
        if (qr.currentAs<DashboardScreen>() && clock.isValid())
            qInfo("dashboard after %lld ms", clock.elapsed());
    });
    const test::HttpAnswer a = qr.post(qr.submission(qr.pin(), playlist, "Lab"));
    // The clock starts only after the answer has returned, and the profile was stored before that.
    // The measured time is therefore a lower bound, and the check below allows 5 ms of timer
    // slack.
    clock.start(); // the profile was stored before the answer left
    QCOMPARE(a.status, 200);
    QCOMPARE(qr.nav()->current(), qr.screen);
    QTRY_VERIFY_WITH_TIMEOUT(qr.currentAs<DashboardScreen>(), 5000);
    QVERIFY2(clock.elapsed() >= QrSetupScreen::kNavigateDelayMs - 5,
             qPrintable(QString::number(clock.elapsed())));
    DashboardScreen* dashboard = qr.currentAs<DashboardScreen>();
    QCOMPARE(dashboard->profileUrl(), playlist);
    QCOMPARE(qr.nav()->depth(), 1); // in place of the editor and the QR screen
    // The dashboard has to load the lab playlist with real HTTP within 20 s and find at least one
    // live entry.
    QTRY_COMPARE_WITH_TIMEOUT(int(dashboard->viewState()), int(DashboardScreen::MainView), 20000);
    QVERIFY(dashboard->liveCount() > 0);
    QVERIFY(test::refusesConnections("127.0.0.1", 8765)); // the QR screen closed with its server
    // Back from the dashboard asks to leave; it does not return to set-up.
    dashboard->goBack();
    QTRY_COMPARE(qr.shown.value(qr.shown.size() - 1), "ConfirmDialog.qml");
    QCOMPARE(qr.nav()->current(), dashboard);
}

// Two cases are tried. Broken text is moved into one "iptv_profiles.unreadable-*" file and
// replaced by the new profile alone. A valid array keeps its non-object element and its unknown
// keys, and the new record is appended.
void TestQrSetupScreen::storedListsAreKept() {
    // An unreadable list is kept aside by the shared reader and replaced by
    // the new profile alone; records that are not objects stay as they were.
    for (const QByteArray& stored :
         {QByteArray("{broken"), QByteArray("[7,{\"name\":\"A\",\"url\":\"http://a.example/x\",\"k\":1}]")}) {
        // Starts with no stored profiles, so the string written next is the only list there is.
        Qr qr(QList<ProfileRecord>{});
        qr.prefs().setString(keys::kProfiles, QString::fromUtf8(stored));
        QVERIFY(qr.prefs().flush());
        QCOMPARE(qr.post(qr.submission(qr.pin(), "http://127.0.0.1:9/n.m3u", "Yeni")).status, 200);
        const QString text = qr.prefs().stringOr(keys::kProfiles);
        const QString added = QStringLiteral("{\"name\":\"Yeni\",\"url\":\"%1\"}")
                                  .arg(test::defaultScrambler()._encodeUrl("http://127.0.0.1:9/n.m3u"));
        if (stored.startsWith('{')) {
            QCOMPARE(text, "[" + added + "]");
            const QStringList aside = QDir(qr.dir.path()).entryList({"iptv_profiles.unreadable-*"});
            QCOMPARE(aside.size(), 1);
            QFile kept(qr.dir.file(aside.first()));
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), stored);
        } else {
            // chopped(1) drops the closing "]", so "[7,{…,\"k\":1}]" becomes "[7,{…,\"k\":1},"
            // followed by the new record and "]".
            QCOMPARE(text, QString::fromUtf8(stored).chopped(1) + "," + added + "]");
        }
    }
}

// When the save fails, the phone gets 500 and the TV shows a snack. The screen stays Showing with
// the PIN still valid, and it does not navigate. Once the folder is back, the same PIN succeeds
// and the profile is stored once.
void TestQrSetupScreen::failedSaveTellsThePhone() {
    Qr qr;
    // The data folder becomes a file: no write can succeed, for root as well.
    QVERIFY(QDir(qr.dir.path()).removeRecursively());
    QFile blocker(qr.dir.path());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const test::HttpAnswer a = qr.post(qr.submission(qr.pin(), "http://127.0.0.1:9/n.m3u"));
    QCOMPARE(a.status, 500);
    QCOMPARE(QString::fromUtf8(a.body), "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin.");
    QVERIFY(qr.snacks.contains(qr.context->t("save_failed")));
    QCOMPARE(qr.screen->phase(), QrSetupScreen::Showing); // the phone may try again
    QCOMPARE(qr.storedProfiles(), QList<ProfileRecord>{kOld});
    // Waits past the navigation delay to show that no dashboard is opened after a failed save.
    QTest::qWait(QrSetupScreen::kNavigateDelayMs + 200);
    QCOMPARE(qr.nav()->current(), qr.screen);
    QVERIFY(QFile::remove(qr.dir.path()));
    QVERIFY(QDir().mkpath(qr.dir.path()));
    QCOMPARE(qr.post(qr.submission(qr.pin(), "http://127.0.0.1:9/n.m3u")).status, 200);
    QCOMPARE(qr.storedProfiles().size(), 2); // once, not twice
}

// The first block checks what the code carries and how the server listens. The second makes 200
// screens and checks the range and spread of their PINs.
void TestQrSetupScreen::pinAndCode() {
    {
        Qr qr;
        QCOMPARE(qr.screen->address(), kAddress);
        // The key of this opening after "#": 16 bytes in Base64url, never sent by a browser.
        QCOMPARE(qr.screen->qrContent(),
                 "http://" + kAddress + ":8765/#k=" + setupKeyText(qr.screen->service()->key()));
        QCOMPARE(qr.screen->service()->key().size(), kSetupKeyBytes);
        // 16 bytes in unpadded Base64url take ceil(16 × 4 / 3) = 22 characters.
        QCOMPARE(setupKeyText(qr.screen->service()->key()).size(), 22);
        QVERIFY(qr.screen->showCode());
        QVERIFY(test::refusesConnections("::1", 8765)); // IPv4 only
        QVERIFY(!test::refusesConnections("127.0.0.1", 8765));
        QCOMPARE(qr.screen->statusText(), "Ağınızdaki bir cihazdan (telefon/tablet) bu QR kodu taratın.");
        QCOMPARE(qr.screen->steps(),
                 (QStringList{"Telefonunuzun kamerasını açıp QR kodu taratın.",
                              "Açılan form sayfasına TV'deki PIN kodunu ve IPTV bilgilerinizi girin.",
                              "\"Televizyona Gönder\" butonuna basın."}));
    }
    // Many openings: always four digits, never below 1000, and not one fixed PIN.
    QSet<QString> pins;
    // The screens are built directly on a fixture that lists no interface, only to read their
    // PINs.
    test::AppFixture f(withInterfaces(listing({})));
    for (int i = 0; i < 200; ++i) {
        QrSetupScreen screen(f.context.get());
        const QString pin = screen.pinCode();
        QVERIFY2(pin.size() == 4 && pin.toInt() >= 1000 && pin.toInt() <= 9999, qPrintable(pin));
        pins << pin;
    }
    // There are 9000 possible PINs, and 200 even draws collide about 200 × 199 / 2 / 9000 ≈ 2.2
    // times. The threshold of 150 tolerates that but fails for a fixed or narrow PIN source.
    QVERIFY(pins.size() > 150);
}

// With only loopback listed, the screen shows the no-network text, builds no QR content and leaves
// port 8765 closed.
void TestQrSetupScreen::noNetwork() {
    Qr qr({kOld}, listing({"127.0.0.1"}));
    QCOMPARE(qr.screen->phase(), QrSetupScreen::NoNetwork);
    QVERIFY(qr.screen->failed());
    QVERIFY(!qr.screen->showCode());
    QVERIFY(qr.screen->qrContent().isEmpty());
    QCOMPARE(qr.screen->statusText(),
             "Ağ bağlantısı tespit edilemedi.\nLütfen TV'nizin internete bağlı olduğundan emin olun.");
    QVERIFY(!qr.screen->service()->isListening());
    QVERIFY(test::refusesConnections("127.0.0.1", 8765));
}

// Another listener holds 8765 on all IPv4 addresses, so the screen's server cannot start. The
// screen must show no code and must log the failure exactly once.
void TestQrSetupScreen::portTaken() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::AnyIPv4, 8765));
    test::LogCapture log;
    Qr qr;
    QCOMPARE(qr.screen->phase(), QrSetupScreen::ServerFailed);
    QVERIFY(qr.screen->portInUse());
    QVERIFY(qr.screen->failed());
    QVERIFY(!qr.screen->showCode()); // no code, PIN or steps: the phone must not reach the other program
    QCOMPARE(qr.screen->statusText(), "8765 numaralı port başka bir program tarafından kullanılıyor.\nO "
                                      "programı kapatıp bu ekranı yeniden açın.");
    QCOMPARE(log.matching("^\\[QR Setup\\] Sunucu başlatılamadı: ").size(), 1);
    qr.screen->goBack();
    // Back from the failed screen leads to the welcome screen, not to the editor under it.
    QTRY_VERIFY(qr.currentAs<WelcomeScreen>());
    QVERIFY(other.isListening());
    // No pending connection on the other listener shows that nothing from the screen reached it.
    QVERIFY(!other.hasPendingConnections());
    QCOMPARE(qr.storedProfiles(), QList<ProfileRecord>{kOld});
}

// The three ways the screen closes, and each has to end open connections and free the port.
void TestQrSetupScreen::closingStopsTheServer_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("back") << "back";
    QTest::newRow("the dashboard") << "dashboard";
    QTest::newRow("quitting") << "quit";
}

void TestQrSetupScreen::closingStopsTheServer() {
    QFETCH(QString, way);
    // Held in a unique_ptr so the "quit" row can destroy the whole fixture in the middle of the
    // test.
    auto qr = std::make_unique<Qr>();
    QTcpSocket open;
    open.connectToHost(QHostAddress::LocalHost, 8765);
    QVERIFY(open.waitForConnected(3000));
    // An idle connection that has sent nothing already counts as open.
    QTRY_COMPARE(qr->screen->service()->openConnections(), 1);
    if (way == "back") {
        qr->screen->goBack();
        QTRY_VERIFY(qr->currentAs<WelcomeScreen>());
    } else if (way == "dashboard") {
        QCOMPARE(qr->post(qr->submission(qr->pin(), "http://127.0.0.1:9/a.m3u")).status, 200);
        // A submission does not close other connections; they end only when the screen closes with
        // its server.
        QCOMPARE(open.state(), QAbstractSocket::ConnectedState); // open until the screen closes
        QTRY_VERIFY_WITH_TIMEOUT(qr->currentAs<DashboardScreen>(), 5000);
    } else {
        qr.reset();
    }
    // However the screen closed, the idle client is dropped within 2 s and the port refuses new
    // connections.
    QTRY_COMPARE_WITH_TIMEOUT(open.state(), QAbstractSocket::UnconnectedState, 2000);
    QVERIFY(test::refusesConnections("127.0.0.1", 8765));
}

// The language is switched before the screen opens. The status text, the served page and the last
// step are then all in German, with the button label matching in the page and in the step.
void TestQrSetupScreen::pageInTheLanguageOfTheOpening() {
    test::AppFixture f(withInterfaces(listing({kAddress})));
    f.context->changeLanguage("de"); // rebuilds from the start-up decider
    f.context->routes().openQrSetup();
    auto* screen = f.currentAs<QrSetupScreen>();
    QVERIFY(screen && test::waitIdle(screen));
    QCOMPARE(screen->statusText(),
             "Scannen Sie diesen QR-Code mit einem Gerät (Telefon/Tablet) in Ihrem Netzwerk.");
    const QString page = QString::fromUtf8(test::httpRequest("GET", Qr::url("/")).body);
    QVERIFY(page.contains("<html lang=\"de\">"));
    QVERIFY(page.contains(">An Fernseher senden</button>"));
    QCOMPARE(screen->steps().last(), "Drücken Sie die Schaltfläche \"An Fernseher senden\".");
}

QTEST_MAIN(TestQrSetupScreen)
#include "tst_qr_setup_screen.moc"
