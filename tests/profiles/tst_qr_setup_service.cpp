// The phone set-up server on a free port, driven by a real HTTP client:
// paths, pages, the challenge, the PIN's limits, the request limits, the
// log lines, and where it listens.
#include "platform/network_interfaces.h"
#include "profiles/qr_setup_service.h"
#include "support/http_client.h"
#include "support/logcapture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <qcoro/qcorotask.h>

using namespace korvala;

namespace {

const QString kWord = QStringLiteral("korvala");
const QString kPin = QStringLiteral("4826");

// A running service on a free port with its request log kept.
struct Running {
    QrSetupService service{0, kWord};
    QStringList requestLog;
    QList<QPair<QString, QString>> profiles; // name, url as handed on
    bool accept = true;

    explicit Running(const QString& language = QStringLiteral("tr"),
                     const HttpRequestLimits& limits = HttpRequestLimits{}) {
        service.setLimits(limits);
        service.setRequestLog([this](const QString& line) { requestLog << line; });
        const auto start =
            service.startServer(kPin, language, [this](const QString& name, const QString& url) {
                profiles.append({name, url});
                return accept;
            });
        QVERIFY2(start.ok, qPrintable(start.error));
    }
    QUrl url(const QString& pathAndQuery) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(service.port()).arg(pathAndQuery));
    }
    test::HttpAnswer submit(const QJsonObject& body) const {
        return test::httpRequest("POST", url("/submit"), QJsonDocument(body).toJson(QJsonDocument::Compact),
                                 "application/json");
    }
};

QJsonObject m3uSubmission(const QString& pin, const QString& link,
                          const QString& name = QStringLiteral("Ev")) {
    return QJsonObject{{"challenge", test::qrEncipher(kWord, pin)},
                       {"type", "m3u"},
                       {"name", name},
                       {"m3uUrl", test::qrEncipher(link, pin)}};
}

NetworkInterfaceInfo iface(const QString& name, const QStringList& addresses, bool loopback = false,
                           bool up = true) {
    NetworkInterfaceInfo i;
    i.name = name;
    i.loopback = loopback;
    i.up = up;
    for (const QString& a : addresses)
        i.addresses << QHostAddress(a);
    return i;
}

} // namespace

class TestQrSetupService : public QObject {
    Q_OBJECT
private slots:
    void localAddress_data();
    void localAddress();
    void decrypt_data();
    void decrypt();
    void paths_data();
    void paths();
    void pagesInTheirLanguage_data();
    void pagesInTheirLanguage();
    void submissionsAndTheirAnswers_data();
    void submissionsAndTheirAnswers();
    void aSavedProfileThatCouldNotBeKeptIsAServerError();
    void tenWrongPinsDropThePin();
    void largeBodiesAreRefusedUnread_data();
    void largeBodiesAreRefusedUnread();
    void idleConnectionsAreClosed();
    void logLinesHoldNothingSecret();
    void listensOnIpv4OnlyAndStopsAtOnce();
    void aTakenPortIsAnError();
};

void TestQrSetupService::localAddress_data() {
    QTest::addColumn<QList<NetworkInterfaceInfo>>("interfaces");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("address"); // empty: none
    QTest::newRow("first private address in listing order")
        << QList<NetworkInterfaceInfo>{iface("lo", {"127.0.0.1"}, true), iface("tun0", {"8.8.4.4"}),
                                       iface("eth0", {"fe80::1", "172.20.0.2", "192.168.1.2"}),
                                       iface("wlan0", {"10.0.0.7"})}
        << ""
        << "172.20.0.2";
    QTest::newRow("only 172.x") << QList<NetworkInterfaceInfo>{iface("eth0", {"172.31.255.1"})} << ""
                                << "172.31.255.1";
    QTest::newRow("only 192.0.2.2: the first address of the first interface")
        << QList<NetworkInterfaceInfo>{iface("lo", {"127.0.0.1", "::1"}, true),
                                       iface("eth0", {"2001:db8::2", "192.0.2.2"})}
        << ""
        << "192.0.2.2";
    QTest::newRow("loopback and link-local only")
        << QList<NetworkInterfaceInfo>{iface("lo", {"127.0.0.1"}, true), iface("eth0", {"169.254.10.2"}),
                                       iface("eth1", {"127.0.0.2"})}
        << ""
        << "";
    QTest::newRow("an interface that is down")
        << QList<NetworkInterfaceInfo>{iface("eth0", {"10.1.1.1"}, false, false)} << ""
        << "";
    QTest::newRow("nothing") << QList<NetworkInterfaceInfo>{} << ""
                             << "";
    QTest::newRow("listing fails") << QList<NetworkInterfaceInfo>{iface("eth0", {"10.1.1.1"})}
                                   << "no permission"
                                   << "";
}

void TestQrSetupService::localAddress() {
    QFETCH(QList<NetworkInterfaceInfo>, interfaces);
    QFETCH(QString, error);
    QFETCH(QString, address);
    QrSetupService service(0, kWord, [interfaces, error] { return InterfaceListing{interfaces, error}; });
    test::LogCapture log;
    const std::optional<QString> found = QCoro::waitFor(service.getLocalIp());
    QCOMPARE(found.value_or(QString()), address);
    QCOMPARE(found.has_value(), !address.isEmpty());
    QCOMPARE(log.lines(),
             error.isEmpty() ? QStringList{} : QStringList{"[QR Setup] IP tespit hatası: " + error});
}

void TestQrSetupService::decrypt_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("plain"); // "<none>": fails
    QTest::newRow("ASCII") << test::qrEncipher("http://iptv.example/a.m3u", "1234") << "1234"
                           << "http://iptv.example/a.m3u";
    QTest::newRow("Turkish and emoji") << test::qrEncipher("Şifre-ğüİı 📺", "9999") << "9999"
                                       << "Şifre-ğüİı 📺";
    QTest::newRow("empty") << ""
                           << "1234"
                           << "";
    QTest::newRow("another PIN gives other text") << test::qrEncipher("korvala", "1234") << "1235"
                                                  << "korwala";
    QTest::newRow("not Base64") << "**not base64**"
                                << "1234"
                                << "<none>";
    QTest::newRow("URL-safe alphabet is not standard Base64") << "-_-_"
                                                              << "1234"
                                                              << "<none>";
    QTest::newRow("non-ASCII text") << "ŞŞŞŞ"
                                    << "1234"
                                    << "<none>";
    QTest::newRow("invalid UTF-8 after deciphering")
        << test::qrEncipherBytes("\xC3\x28\xFF", "1234") << "1234"
        << "<none>";
    QTest::newRow("no PIN") << test::qrEncipher("x", "1234") << ""
                            << "<none>";
}

void TestQrSetupService::decrypt() {
    QFETCH(QString, data);
    QFETCH(QString, pin);
    QFETCH(QString, plain);
    const std::optional<QString> result = QrSetupService::decrypt(data, pin);
    QCOMPARE(result.value_or("<none>"), plain);
}

void TestQrSetupService::paths_data() {
    QTest::addColumn<QByteArray>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::newRow("root") << QByteArray("GET") << "/" << 200 << QByteArray("text/html; charset=utf-8");
    QTest::newRow("root with a query")
        << QByteArray("GET") << "/?from=qr&x=%20" << 200 << QByteArray("text/html; charset=utf-8");
    QTest::newRow("index.html") << QByteArray("GET") << "/index.html" << 200
                                << QByteArray("text/html; charset=utf-8");
    QTest::newRow("root by POST") << QByteArray("POST") << "/" << 200
                                  << QByteArray("text/html; charset=utf-8");
    QTest::newRow("GET /submit") << QByteArray("GET") << "/submit" << 404
                                 << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("PUT /submit") << QByteArray("PUT") << "/submit" << 404
                                 << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("unknown path") << QByteArray("GET") << "/favicon.ico" << 404
                                  << QByteArray("text/plain; charset=utf-8");
    QTest::newRow("deeper path") << QByteArray("GET") << "/index.html/x" << 404
                                 << QByteArray("text/plain; charset=utf-8");
}

void TestQrSetupService::paths() {
    QFETCH(QByteArray, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    Running r;
    const test::HttpAnswer a = test::httpRequest(method, r.url(path));
    QCOMPARE(a.status, status);
    QTEST(a.contentType, "contentType");
    if (status == 404)
        QCOMPARE(QString::fromUtf8(a.body), "Sayfa bulunamadı.");
    else
        QVERIFY(a.body.contains("<form id=\"setup\">"));
    QVERIFY(r.profiles.isEmpty());
}

void TestQrSetupService::pagesInTheirLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("button");
    QTest::newRow("tr") << "tr"
                        << "Bilgilerinizi girip televizyonunuza anında aktarın"
                        << "Televizyona Gönder";
    QTest::newRow("de") << "de"
                        << "Geben Sie Ihre Daten ein und senden Sie sie sofort an Ihren Fernseher"
                        << "An Fernseher senden";
    QTest::newRow("xx: English") << "xx"
                                 << "Enter your credentials and send them to your TV instantly"
                                 << "Send to TV";
    QTest::newRow("a hostile code is escaped") << "\"><script>alert(1)</script>"
                                               << "Enter your credentials and send them to your TV instantly"
                                               << "Send to TV";
}

void TestQrSetupService::pagesInTheirLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, heading);
    QFETCH(QString, button);
    Running r(language);
    const QString page = QString::fromUtf8(test::httpRequest("GET", r.url("/")).body);
    QVERIFY(page.contains("<html lang=\"" + language.toHtmlEscaped().replace("'", "&#39;") + "\">"));
    QVERIFY(page.contains("<p class=\"sub\">" + heading + "</p>"));
    QVERIFY(page.contains(">" + button + "</button>"));
    QVERIFY(!page.contains("<script>alert"));
    // Self-contained: the phone may have no internet.
    for (const char* outside : {"src=", "href=", "@import", "url(", "//fonts"})
        QVERIFY2(!page.contains(outside), outside);
    QVERIFY(page.contains("var CHALLENGE = \"korvala\";"));

    // The success page in the same language.
    const QJsonObject ok = m3uSubmission(kPin, "http://127.0.0.1:9/a.m3u");
    const QString success = QString::fromUtf8(r.submit(ok).body);
    QCOMPARE(success.contains("Profil Gönderildi!"), language == "tr");
    QCOMPARE(success.contains("Profile Sent!"), language != "tr" && language != "de");
    QCOMPARE(success.contains("Profil Gesendet!"), language == "de");
    QVERIFY(success.contains("\u2713"));
}

void TestQrSetupService::submissionsAndTheirAnswers_data() {
    // What the service answers and hands on; the stored result of each case
    // is checked through the screen (tst_qr_setup_screen).
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("handedOn"); // name + "|" + url; empty: nothing
    const auto json = [](const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact); };
    const QString c = test::qrEncipher(kWord, kPin);
    const auto e = [](const QString& s) { return test::qrEncipher(s, kPin); };
    QTest::newRow("M3U") << json(m3uSubmission(kPin, " http://127.0.0.1:9/l.m3u ", " Ev ")) << 200 << ""
                         << "Ev|http://127.0.0.1:9/l.m3u";
    QTest::newRow("Xtream, server loses trailing slashes") << json({{"challenge", c},
                                                                    {"type", "xtream"},
                                                                    {"name", "X"},
                                                                    {"server", e("http://s.example:8080//")},
                                                                    {"user", e("u")},
                                                                    {"pass", e("p")}})
                                                           << 200 << ""
                                                           << "X|xtream://http://s.example:8080:::u:::p";
    QTest::newRow("no type counts as M3U")
        << json({{"challenge", c}, {"name", "N"}, {"m3uUrl", e("https://a.example/x")}}) << 200 << ""
        << "N|https://a.example/x";
    QTest::newRow("no name") << json({{"challenge", c}, {"m3uUrl", e("http://a.example/x")}}) << 200 << ""
                             << "TV QR Profil|http://a.example/x";
    QTest::newRow("blank name") << json(m3uSubmission(kPin, "http://a.example/x", "  ")) << 400
                                << "Eksik veya hatalı bilgi girdiniz."
                                << "";
    QTest::newRow("wrong PIN") << json(m3uSubmission("4827", "http://a.example/x")) << 400
                               << "Hatalı veya geçersiz PIN kodu girdiniz."
                               << "";
    QTest::newRow("no challenge") << json({{"m3uUrl", e("http://a.example/x")}}) << 400
                                  << "Hatalı veya geçersiz PIN kodu girdiniz."
                                  << "";
    QTest::newRow("challenge not Base64") << json({{"challenge", "%%%"}, {"m3uUrl", e("http://a.example/x")}})
                                          << 400 << "Hatalı veya geçersiz PIN kodu girdiniz."
                                          << "";
    QTest::newRow("field not Base64")
        << json({{"challenge", c}, {"m3uUrl", "%%%"}}) << 400 << "Eksik veya hatalı bilgi girdiniz."
        << "";
    QTest::newRow("field not UTF-8") << json({{"challenge", c},
                                              {"m3uUrl", test::qrEncipherBytes("\xFF", kPin)}})
                                     << 400 << "Eksik veya hatalı bilgi girdiniz."
                                     << "";
    QTest::newRow("Xtream without password") << json({{"challenge", c},
                                                      {"type", "xtream"},
                                                      {"server", e("http://s.example")},
                                                      {"user", e("u")},
                                                      {"pass", e("  ")}})
                                             << 400 << "Eksik veya hatalı bilgi girdiniz."
                                             << "";
    QTest::newRow("Xtream server without scheme") << json({{"challenge", c},
                                                           {"type", "xtream"},
                                                           {"server", e("s.example:8080")},
                                                           {"user", e("u")},
                                                           {"pass", e("p")}})
                                                  << 400 << "Eksik veya hatalı bilgi girdiniz."
                                                  << "";
    QTest::newRow("separator in the password") << json({{"challenge", c},
                                                        {"type", "xtream"},
                                                        {"server", e("http://s.example")},
                                                        {"user", e("u")},
                                                        {"pass", e("a:::b")}})
                                               << 400 << "Eksik veya hatalı bilgi girdiniz."
                                               << "";
    QTest::newRow("file address") << json(m3uSubmission(kPin, "file:///etc/passwd")) << 400
                                  << "Eksik veya hatalı bilgi girdiniz."
                                  << "";
    QTest::newRow("number as name") << json({{"challenge", c},
                                             {"name", 5},
                                             {"m3uUrl", e("http://a.example/x")}})
                                    << 400 << "Eksik veya hatalı bilgi girdiniz."
                                    << "";
    QTest::newRow("object as challenge")
        << json({{"challenge", QJsonObject{}}}) << 400 << "Eksik veya hatalı bilgi girdiniz."
        << "";
    QTest::newRow("not JSON") << QByteArray("{challenge") << 500
                              << "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin."
                              << "";
    QTest::newRow("JSON array") << QByteArray("[1,2]") << 500
                                << "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin."
                                << "";
    QTest::newRow("empty body") << QByteArray() << 500
                                << "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin."
                                << "";
}

void TestQrSetupService::submissionsAndTheirAnswers() {
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, handedOn);
    Running r;
    test::LogCapture log;
    const test::HttpAnswer a = test::httpRequest("POST", r.url("/submit"), body, "application/json");
    QCOMPARE(a.status, status);
    if (status == 200) {
        QCOMPARE(a.contentType, QByteArray("text/html; charset=utf-8"));
        QVERIFY(a.body.contains("Profil Gönderildi!"));
    } else {
        QCOMPARE(QString::fromUtf8(a.body), answer);
        QCOMPARE(a.contentType, QByteArray("text/plain; charset=utf-8"));
    }
    QCOMPARE(r.profiles.size(), handedOn.isEmpty() ? 0 : 1);
    if (!handedOn.isEmpty())
        QCOMPARE(r.profiles.first().first + "|" + r.profiles.first().second, handedOn);
    // The error line names the error only.
    const QStringList lines = log.matching("^\\[QR Setup\\]");
    QCOMPARE(lines.size(), status == 500 ? 1 : 0);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith("[QR Setup] İstek işleme hatası: ") && !line.contains("challenge"),
                 qPrintable(line));
    QCOMPARE(r.service.hasPin(), status != 200); // an accepted profile uses the PIN up
}

void TestQrSetupService::aSavedProfileThatCouldNotBeKeptIsAServerError() {
    Running r;
    r.accept = false;
    const test::HttpAnswer failed = r.submit(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(failed.status, 500);
    QCOMPARE(QString::fromUtf8(failed.body), "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin.");
    QVERIFY(r.service.hasPin()); // the phone may try again
    r.accept = true;
    QCOMPARE(r.submit(m3uSubmission(kPin, "http://a.example/x")).status, 200);
    const test::HttpAnswer replay = r.submit(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(replay.status, 400);
    QCOMPARE(QString::fromUtf8(replay.body), "Hatalı veya geçersiz PIN kodu girdiniz.");
    QCOMPARE(r.profiles.size(), 2); // the refused one and the kept one; not the replay
}

void TestQrSetupService::tenWrongPinsDropThePin() {
    Running r;
    QSignalSpy locked(&r.service, &QrSetupService::pinLockedOut);
    for (int i = 0; i < QrSetupService::kMaxWrongPins; ++i) {
        QCOMPARE(locked.count(), 0);
        QCOMPARE(r.submit(m3uSubmission(QString::number(1000 + i), "http://a.example/x")).status, 400);
    }
    QCOMPARE(locked.count(), 1);
    QVERIFY(!r.service.hasPin());
    const test::HttpAnswer right = r.submit(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(right.status, 400);
    QCOMPARE(QString::fromUtf8(right.body), "Hatalı veya geçersiz PIN kodu girdiniz.");
    QVERIFY(r.profiles.isEmpty());
    QCOMPARE(locked.count(), 1);

    // Nine wrong ones and then the right one still pass.
    Running again;
    for (int i = 0; i < QrSetupService::kMaxWrongPins - 1; ++i)
        QCOMPARE(again.submit(m3uSubmission("0000", "http://a.example/x")).status, 400);
    QCOMPARE(again.submit(m3uSubmission(kPin, "http://a.example/x")).status, 200);
}

void TestQrSetupService::largeBodiesAreRefusedUnread_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("sent"); // body bytes the client tries to send
    QTest::addColumn<int>("status");
    QTest::newRow("1 MiB body") << QByteArray("Content-Length: 1048576\r\n") << qint64(1) << 413;
    QTest::newRow("announcing 1 GiB") << QByteArray("Content-Length: 1073741824\r\n") << qint64(256) << 413;
    QTest::newRow("chunked, 1 MiB") << QByteArray("Transfer-Encoding: chunked\r\n") << qint64(1) << 413;
    QTest::newRow("head over 16 KiB")
        << QByteArray("X-Fill: " + QByteArray(20000, 'a') + "\r\n") << qint64(0) << 431;
}

void TestQrSetupService::largeBodiesAreRefusedUnread() {
    QFETCH(QByteArray, head);
    QFETCH(qint64, sent);
    QFETCH(int, status);
    sent *= 1024 * 1024;
    Running r;
    const qint64 before = test::residentKiB();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, r.service.port());
    QVERIFY(socket.waitForConnected(3000));
    socket.write("POST /submit HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + head +
                 "\r\n");
    // Keep sending while the server lets us: what it refuses it must not keep.
    const bool chunked = head.startsWith("Transfer");
    const QByteArray piece =
        chunked ? "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n" : QByteArray(0x10000, 'x');
    qint64 written = 0;
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 20000 && socket.state() == QAbstractSocket::ConnectedState) {
        if (written < sent && socket.bytesToWrite() < 4 * piece.size()) {
            socket.write(piece);
            written += piece.size();
        }
        socket.waitForBytesWritten(10);
        QCoreApplication::processEvents();
        answer += socket.readAll();
        if (written >= sent && answer.contains("\r\n\r\n"))
            break;
    }
    QVERIFY(QTest::qWaitFor([&] {
        answer += socket.readAll();
        return answer.endsWith("Eksik veya hatalı bilgi girdiniz.");
    }));
    const qint64 after = test::residentKiB();
    qInfo("%s: sent %lld KiB, resident memory %lld -> %lld KiB", QTest::currentDataTag(), written / 1024,
          before, after);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + " "), answer.left(200).constData());
    QVERIFY(answer.contains("Connection: close\r\n"));
    QVERIFY(r.profiles.isEmpty());
    // Nothing the size of the request was kept (its body alone is 1 MiB or more).
    QVERIFY2(after - before < 16 * 1024, qPrintable(QString::number(after - before)));
    QTRY_COMPARE_WITH_TIMEOUT(r.service.openConnections(), 0, 5000);
    QVERIFY(r.requestLog.last().contains(" POST /submit " + QString::number(status) + " "));
}

void TestQrSetupService::idleConnectionsAreClosed() {
    HttpRequestLimits limits;
    limits.idleMs = 300;
    Running r("tr", limits);
    QTcpSocket quiet, partial;
    for (QTcpSocket* s : {&quiet, &partial}) {
        s->connectToHost(QHostAddress::LocalHost, r.service.port());
        QVERIFY(s->waitForConnected(3000));
    }
    partial.write("GET / HTTP/1.1\r\nHost: x\r\n"); // never finished
    QTRY_COMPARE(r.service.openConnections(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(quiet.state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(partial.state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE(r.service.openConnections(), 0);
    QVERIFY(r.requestLog.isEmpty());
    // A busy connection is not idle: requests keep it open past the limit.
    QTcpSocket busy;
    busy.connectToHost(QHostAddress::LocalHost, r.service.port());
    QVERIFY(busy.waitForConnected(3000));
    for (int i = 0; i < 5; ++i) {
        busy.write("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
        QByteArray got;
        QTRY_VERIFY2((got += busy.readAll()).contains("Sayfa bulunamad"), got.constData());
        QTest::qWait(150);
    }
    QCOMPARE(busy.state(), QAbstractSocket::ConnectedState);
}

void TestQrSetupService::logLinesHoldNothingSecret() {
    Running r;
    test::LogCapture log;
    const QString link = QStringLiteral("http://geheim-host.example/pl?token=sekret42");
    QJsonObject body = m3uSubmission(kPin, link, "Salonİsim");
    r.submit(m3uSubmission("1111", link, "Salonİsim"));
    test::httpRequest("GET", r.url("/?pin=4826&q=sekret42"));
    test::httpRequest("POST", r.url("/submit?token=sekret42"), "not json", "application/json");
    test::httpRequest("GET", r.url("/" + kPin + "/sekret42")); // a path of the client's own
    QCOMPARE(r.submit(body).status, 200);
    QCOMPARE(r.requestLog.size(), 5);
    // time, peer, method, path without query, status, body size
    const QRegularExpression shape(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} 127\.0\.0\.1 (GET|POST) (/|/submit|-) \d{3} \d+$)");
    for (const QString& line : r.requestLog)
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    QVERIFY(r.requestLog.at(1).contains(" GET / 200 "));
    QVERIFY(r.requestLog.at(3).contains(" GET - 404 "));
    QVERIFY(r.requestLog.at(4).contains(" POST /submit 200 "));
    QStringList everything = r.requestLog + log.lines() + log.warnings();
    const QString all = everything.join('\n');
    for (const QString& secret :
         {kPin, link, QStringLiteral("sekret42"), QStringLiteral("geheim"), QStringLiteral("Salonİsim"),
          body.value("challenge").toString(), body.value("m3uUrl").toString()})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
    QCOMPARE(log.matching("^\\[QR Setup\\]").size(), 1); // the one body that was not JSON
}

void TestQrSetupService::listensOnIpv4OnlyAndStopsAtOnce() {
    Running r;
    const quint16 port = r.service.port();
    QVERIFY(!test::refusesConnections("127.0.0.1", port));
    QVERIFY(test::refusesConnections("::1", port)); // no IPv6
    QTcpSocket open;
    open.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(open.waitForConnected(3000));
    QTRY_COMPARE(r.service.openConnections(), 1);
    r.service.stopServer();
    QVERIFY(!r.service.isListening());
    QTRY_COMPARE_WITH_TIMEOUT(open.state(), QAbstractSocket::UnconnectedState, 2000);
    QVERIFY(test::refusesConnections("127.0.0.1", port));
    r.service.stopServer(); // nothing to stop
}

void TestQrSetupService::aTakenPortIsAnError() {
    QTcpServer other;
    QVERIFY(other.listen(QHostAddress::Any, 0));
    QrSetupService service(other.serverPort(), kWord);
    const QrSetupService::Start start =
        service.startServer(kPin, "tr", [](const QString&, const QString&) { return true; });
    QVERIFY(!start.ok);
    QVERIFY(start.portInUse);
    QVERIFY(!start.error.isEmpty());
    QVERIFY(!service.isListening());
    QVERIFY(other.isListening());
}

QTEST_GUILESS_MAIN(TestQrSetupService)
#include "tst_qr_setup_service.moc"
