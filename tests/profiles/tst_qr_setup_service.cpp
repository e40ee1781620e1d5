// The phone set-up server on a free port, driven by a real HTTP client:
// paths, pages, sealed submissions, the PIN's limits, the request and
// connection limits, requests of other sites, the log lines, and where it
// listens.
#include "platform/clock.h"
#include "platform/network_interfaces.h"
#include "profiles/qr_setup_service.h"
#include "profiles/qr_setup_submission.h"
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

#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

using namespace korvala;

namespace {

// The PIN every Running service is started with. Submissions that carry it pass the PIN check, and
// any other value counts as a wrong PIN. The sealing test also passes it to readSetupSubmission as
// the expected PIN.
const QString kPin = QStringLiteral("4826");

// A running service on a free port of 127.0.0.1 with its request log kept.
struct Running {
    // A fixed clock that the service only receives when ownClock is true. The tests that move time
    // forward with advanceMs use it, so that connection deadlines follow the test rather than the
    // wall clock.
    FixedClock clock{QDateTime(QDate(2026, 12, 16), QTime(20, 0), Qt::UTC)};
    // Port 0 lets the listening socket take a free port. The empty second argument leaves the
    // interface listing unset. The clock is handed in only when ownClock is set, and nullptr
    // otherwise.
    QrSetupService service;
    // One entry for each line the service passes to the request-log callback, in arrival order.
    // logLinesHoldNothingSecret indexes into this list by request order.
    QStringList requestLog;
    // Filled by every call of the start callback, including calls whose answer was false.
    // aSavedProfileThatCouldNotBeKeptIsAServerError therefore counts a refused profile here too.
    QList<QPair<QString, QString>> profiles; // name, url as handed on
    // The value the start callback returns, read at the moment of each call, so a test can change
    // it between submissions. False makes the service answer 500 and keep the PIN.
    bool accept = true;

    explicit Running(const QString& language = QStringLiteral("tr"),
                     const HttpRequestLimits& limits = HttpRequestLimits{}, bool ownClock = false)
        : service(0, {}, ownClock ? &clock : nullptr) {
        // The limits are set before startServer, so they are already in place while the server
        // listens.
        service.setLimits(limits);
        service.setRequestLog([this](const QString& line) { requestLog << line; });
        // The arguments are the listen address, the PIN, the page language and the callback that
        // receives each accepted name and url.
        const auto start =
            service.startServer("127.0.0.1", kPin, language, [this](const QString& name, const QString& url) {
                profiles.append({name, url});
                return accept;
            });
        // QVERIFY2 in a constructor records the failure and returns early. The test then goes on
        // with a service that is not listening, and its own checks fail.
        QVERIFY2(start.ok, qPrintable(start.error));
    }
    QUrl url(const QString& pathAndQuery) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(service.port()).arg(pathAndQuery));
    }
    // Seals the fields with this service's own key. The result is a JSON body with nonce, data and
    // tag members, which the sealing test takes apart.
    QByteArray sealed(const QJsonObject& fields) const { return test::qrSeal(fields, service.key()); }
    // Every POST from the helpers goes to /submit and is labelled application/json. The
    // requestsOfOtherSites test varies the content type separately.
    test::HttpAnswer post(const QByteArray& body) const {
        return test::httpRequest("POST", url("/submit"), body, "application/json");
    }
    test::HttpAnswer submit(const QJsonObject& fields) const { return post(sealed(fields)); }
    // One request as raw bytes on a connection of its own; what came back
    // until the server closed it (or the time limit).
    QByteArray raw(const QByteArray& request) const {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, service.port());
        if (!socket.waitForConnected(3000))
            return {};
        socket.write(request);
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                got += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
        // A final readAll picks up bytes that arrived between the last poll and the close.
        return got + socket.readAll();
    }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(service.port()); }
};

// An M3U submission named "Ev" unless a name is given. Callers pass the PIN and link untrimmed, so
// trimming and validation are left to the service.
QJsonObject m3uSubmission(const QString& pin, const QString& link,
                          const QString& name = QStringLiteral("Ev")) {
    return QJsonObject{{"pin", pin}, {"type", "m3u"}, {"name", name}, {"m3uUrl", link}};
}

// Builds one listing entry. By default it is neither loopback nor down, and each string becomes a
// QHostAddress in the given order.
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

// Each private slot is one Qt Test case, and a slot ending in _data supplies the rows for the slot
// of the same name.
class TestQrSetupService : public QObject {
    Q_OBJECT
private slots:
    void localAddress_data();
    void localAddress();
    void sealing_data();
    void sealing();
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
    void listensOnTheCodesAddressOnlyAndStopsAtOnce();
    void oneRequestPerConnection();
    void aClientThatNeverReadsIsDropped();
    void slowConnectionsAreCappedAndTimed();
    void requestsOfOtherSites_data();
    void requestsOfOtherSites();
    void replayedSubmissions();
    void aTakenPortIsAnError();
};

// Each row is a listing and its error text, plus the address getLocalIp should give. An empty
// address means it should give none at all.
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
    // With no private address anywhere, the IPv4 address of the first non-loopback interface is
    // taken. The IPv6 2001:db8::2 listed before it is passed over.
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
    // The address is private, but the interface is marked down, so nothing is found.
    QTest::newRow("an interface that is down")
        << QList<NetworkInterfaceInfo>{iface("eth0", {"10.1.1.1"}, false, false)} << ""
        << "";
    QTest::newRow("nothing") << QList<NetworkInterfaceInfo>{} << ""
                             << "";
    // When the listing reports an error, a usable interface in the same listing is ignored and
    // only the error is logged.
    QTest::newRow("listing fails") << QList<NetworkInterfaceInfo>{iface("eth0", {"10.1.1.1"})}
                                   << "no permission"
                                   << "";
}

// The service gets an injected listing function instead of the system's. getLocalIp is a coroutine
// task that QCoro::waitFor runs to completion here.
void TestQrSetupService::localAddress() {
    QFETCH(QList<NetworkInterfaceInfo>, interfaces);
    QFETCH(QString, error);
    QFETCH(QString, address);
    // The lambda captures copies of the row data, so it stays valid for the whole service
    // lifetime.
    QrSetupService service(0, [interfaces, error] { return InterfaceListing{interfaces, error}; });
    test::LogCapture log;
    const std::optional<QString> found = QCoro::waitFor(service.getLocalIp());
    QCOMPARE(found.value_or(QString()), address);
    // Checked separately from the value, so an empty string held in the optional would fail where
    // nullopt is expected.
    QCOMPARE(found.has_value(), !address.isEmpty());
    // Exactly one line, carrying the listing's error text, is logged on failure. A listing without
    // error logs nothing, even when no address is found.
    QCOMPARE(log.lines(),
             error.isEmpty() ? QStringList{} : QStringList{"[QR Setup] IP tespit hatası: " + error});
}

// What a submission captured on the network gives someone without the key
// of the code: nothing to read, nothing to change, nothing to send again.
void TestQrSetupService::sealing_data() {
    // Outcomes are stored and compared as ints of SetupSubmission::Outcome.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("outcome");
    using O = SetupSubmission::Outcome;
    QTest::newRow("as sealed") << "" << int(O::Accepted);
    QTest::newRow("opened with another key") << "other key" << int(O::Unsealed);
    QTest::newRow("a bit of the text changed") << "data" << int(O::Unsealed);
    QTest::newRow("a bit of the tag changed") << "tag" << int(O::Unsealed);
    QTest::newRow("another nonce") << "nonce" << int(O::Unsealed);
    QTest::newRow("the tag left out") << "no tag" << int(O::Unsealed);
    QTest::newRow("a short nonce") << "short nonce" << int(O::Unsealed);
    QTest::newRow("the fields in plain, as before") << "plain" << int(O::Unsealed);
    QTest::newRow("sealed without a PIN") << "no pin" << int(O::NoPin);
    QTest::newRow("sealed with another PIN") << "wrong pin" << int(O::WrongPin);
}

// Each change is applied either before sealing (the two PIN rows) or to the sealed envelope
// afterwards (the rest). The envelope is then read back with readSetupSubmission.
void TestQrSetupService::sealing() {
    QFETCH(QString, change);
    QFETCH(int, outcome);
    // A fresh key each run, so no key value is built into the test.
    const QByteArray key = newSetupKey();
    const QString password = QStringLiteral("gizli-şifre-42");
    QJsonObject fields{{"pin", kPin},   {"type", "xtream"},
                       {"name", "Ev"},  {"server", "http://panel.example:8080"},
                       {"user", "ali"}, {"pass", password}};
    if (change == "no pin")
        fields.remove("pin");
    if (change == "wrong pin")
        fields["pin"] = "4827";
    // Sealed here with the test helper, the same way the Running helpers do.
    QByteArray body = test::qrSeal(fields, key);
    // Nothing of the fields is readable in what travels.
    for (const QString& secret : {kPin, password, QStringLiteral("panel.example"), QStringLiteral("ali"),
                                  QString::fromLatin1(key.toBase64()), setupKeyText(key)})
        QVERIFY2(!body.contains(secret.toUtf8()), qPrintable(secret));
    QJsonObject sealed = QJsonDocument::fromJson(body).object();
    // Decodes one base64 member, flips the lowest bit of its middle byte and encodes it again. For
    // a 12-byte value, byte 6 changes.
    const auto flipped = [&sealed](const char* name) {
        QByteArray bytes = QByteArray::fromBase64(sealed.value(name).toString().toLatin1());
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x01);
        sealed[name] = QString::fromLatin1(bytes.toBase64());
    };
    // The same key is used unless the row opens with another one.
    QByteArray openWith = key;
    if (change == "other key")
        openWith = newSetupKey();
    else if (change == "data" || change == "tag" || change == "nonce")
        flipped(change.toLatin1().constData());
    else if (change == "no tag")
        sealed.remove("tag");
    else if (change == "short nonce")
        sealed["nonce"] = QString::fromLatin1(QByteArray(8, 'n').toBase64());
    else if (change == "plain")
        sealed = fields;
    body = QJsonDocument(sealed).toJson();
    // The arguments are the body, the key to open it with and the expected PIN. The PIN rows show
    // that a good seal with a missing or different PIN gives NoPin or WrongPin rather than
    // Unsealed.
    const SetupSubmission read = readSetupSubmission(body, openWith, kPin);
    QCOMPARE(int(read.outcome), outcome);
    // Only an Accepted outcome carries a url. Every refusal leaves it empty.
    QCOMPARE(read.url.isEmpty(), outcome != int(SetupSubmission::Outcome::Accepted));
    if (outcome == int(SetupSubmission::Outcome::Accepted))
        QCOMPARE(read.url, "xtream://http://panel.example:8080:::ali:::" + password);
}

// Only GET or POST of "/" or "/index.html" serve the form, with any query ignored. /submit by any
// other method, and any other or deeper path, get the plain-text 404.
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

// Running defaults to "tr", which is why the 404 text checked is the Turkish one.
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
    // None of these rows is an accepted submission, so the callback must never run.
    QVERIFY(r.profiles.isEmpty());
}

// An unknown code like "xx" falls back to English. The hostile row checks that the code still
// reaches the page escaped, while its texts are the English ones.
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
    // The expected attribute escapes the code as toHtmlEscaped does and also turns apostrophes
    // into &#39;. For example, "\"><script>" becomes "&quot;&gt;&lt;script&gt;".
    QVERIFY(page.contains("<html lang=\"" + language.toHtmlEscaped().replace("'", "&#39;") + "\">"));
    QVERIFY(page.contains("<p class=\"sub\">" + heading + "</p>"));
    QVERIFY(page.contains(">" + button + "</button>"));
    // The raw tag must appear nowhere, not just in the lang attribute.
    QVERIFY(!page.contains("<script>alert"));
    // Self-contained: the phone may have no internet.
    for (const char* outside : {"src=", "href=", "@import", "url(", "//fonts"})
        QVERIFY2(!page.contains(outside), outside);
    // The page seals with the key of its own address; the key is never in it.
    QVERIFY(page.contains("function seal(text, key)"));
    // setupKeyText is the same form the sealing test searches for in the body.
    QVERIFY(!page.contains(setupKeyText(r.service.key())));

    // The success page in the same language.
    const QJsonObject ok = m3uSubmission(kPin, "http://127.0.0.1:9/a.m3u");
    const QString success = QString::fromUtf8(r.submit(ok).body);
    // Exactly one of the three headings appears: "tr" and "de" get their own, and every other code
    // gets English.
    QCOMPARE(success.contains("Profil Gönderildi!"), language == "tr");
    QCOMPARE(success.contains("Profile Sent!"), language != "tr" && language != "de");
    QCOMPARE(success.contains("Profil Gesendet!"), language == "de");
    QVERIFY(success.contains("\u2713"));
}

// Each row carries either fields to seal with the service key or raw bytes to send as they are. It
// also gives the status, the exact plain-text answer and the profile expected at the callback.
void TestQrSetupService::submissionsAndTheirAnswers_data() {
    // What the service answers and hands on; the stored result of each case
    // is checked through the screen (tst_qr_setup_screen).
    QTest::addColumn<QJsonObject>("fields"); // sealed with the service's key
    QTest::addColumn<QByteArray>("raw");     // sent as is instead, when not empty
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("handedOn"); // name + "|" + url; empty: nothing
    // An empty array in the raw column means "seal the fields"; the name reads that way in the
    // rows.
    const QByteArray sealed;
    // The fields for rows that send raw bytes instead.
    const QJsonObject none;
    const QString bad = QStringLiteral("Eksik veya hatalı bilgi girdiniz.");
    const QString badPin = QStringLiteral("Hatalı veya geçersiz PIN kodu girdiniz.");
    const QString server = QStringLiteral("Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin.");
    // The spaces around both the link and the name are trimmed before the profile is handed on.
    QTest::newRow("M3U") << m3uSubmission(kPin, " http://127.0.0.1:9/l.m3u ", " Ev ") << sealed << 200 << ""
                         << "Ev|http://127.0.0.1:9/l.m3u";
    QTest::newRow("Xtream, server loses trailing slashes")
        << QJsonObject{{"pin", kPin}, {"type", "xtream"},
                       {"name", "X"}, {"server", "http://s.example:8080//"},
                       {"user", "u"}, {"pass", "p"}}
        << sealed << 200 << ""
        << "X|xtream://http://s.example:8080:::u:::p";
    QTest::newRow("no type counts as M3U")
        << QJsonObject{{"pin", kPin}, {"name", "N"}, {"m3uUrl", "https://a.example/x"}} << sealed << 200 << ""
        << "N|https://a.example/x";
    // A missing name takes the default "TV QR Profil".
    QTest::newRow("no name") << QJsonObject{{"pin", kPin}, {"m3uUrl", "http://a.example/x"}} << sealed << 200
                             << ""
                             << "TV QR Profil|http://a.example/x";
    // A name that is only spaces is refused, rather than replaced by the default as a missing one
    // is.
    QTest::newRow("blank name") << m3uSubmission(kPin, "http://a.example/x", "  ") << sealed << 400 << bad
                                << "";
    QTest::newRow("wrong PIN") << m3uSubmission("4827", "http://a.example/x") << sealed << 400 << badPin
                               << "";
    // A missing PIN gets the PIN message. A PIN sent as a JSON number gets the general one
    // instead.
    QTest::newRow("no PIN") << QJsonObject{{"m3uUrl", "http://a.example/x"}} << sealed << 400 << badPin << "";
    QTest::newRow("PIN as a number") << QJsonObject{{"pin", 4826}, {"m3uUrl", "http://a.example/x"}} << sealed
                                     << 400 << bad << "";
    // A password of spaces counts as missing.
    QTest::newRow("Xtream without password") << QJsonObject{{"pin", kPin},
                                                            {"type", "xtream"},
                                                            {"server", "http://s.example"},
                                                            {"user", "u"},
                                                            {"pass", "  "}}
                                             << sealed << 400 << bad << "";
    QTest::newRow("Xtream server without scheme") << QJsonObject{{"pin", kPin},
                                                                 {"type", "xtream"},
                                                                 {"server", "s.example:8080"},
                                                                 {"user", "u"},
                                                                 {"pass", "p"}}
                                                  << sealed << 400 << bad << "";
    // The password may not hold ":::", the separator that joins the parts of the handed-on url.
    QTest::newRow("separator in the password") << QJsonObject{{"pin", kPin},
                                                              {"type", "xtream"},
                                                              {"server", "http://s.example"},
                                                              {"user", "u"},
                                                              {"pass", "a:::b"}}
                                               << sealed << 400 << bad << "";
    // A file: url is refused as a profile link.
    QTest::newRow("file address") << m3uSubmission(kPin, "file:///etc/passwd") << sealed << 400 << bad << "";
    QTest::newRow("number as name") << QJsonObject{{"pin", kPin},
                                                   {"name", 5},
                                                   {"m3uUrl", "http://a.example/x"}}
                                    << sealed << 400 << bad << "";
    // Unsealed or wrongly keyed bodies are client errors, 400 with the general message, not server
    // errors.
    QTest::newRow("the fields in plain, unsealed")
        << none << QJsonDocument(m3uSubmission(kPin, "http://a.example/x")).toJson() << 400 << bad << "";
    QTest::newRow("sealed with another key")
        << none << test::qrSeal(m3uSubmission(kPin, "http://a.example/x"), newSetupKey()) << 400 << bad << "";
    // Bodies that are not a JSON object, including one of just whitespace, answer 500. They are
    // the only rows that log a "[QR Setup]" line.
    QTest::newRow("not JSON") << none << QByteArray("{nonce") << 500 << server << "";
    QTest::newRow("JSON array") << none << QByteArray("[1,2]") << 500 << server << "";
    QTest::newRow("empty body") << none << QByteArray(" ") << 500 << server << "";
}

void TestQrSetupService::submissionsAndTheirAnswers() {
    QFETCH(QJsonObject, fields);
    QFETCH(QByteArray, raw);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, handedOn);
    Running r;
    test::LogCapture log;
    // The fields are sealed with this service's key unless the row supplies raw bytes.
    const test::HttpAnswer a = r.post(raw.isEmpty() ? r.sealed(fields) : raw);
    QCOMPARE(a.status, status);
    if (status == 200) {
        QCOMPARE(a.contentType, QByteArray("text/html; charset=utf-8"));
        QVERIFY(a.body.contains("Profil Gönderildi!"));
    } else {
        QCOMPARE(QString::fromUtf8(a.body), answer);
        QCOMPARE(a.contentType, QByteArray("text/plain; charset=utf-8"));
    }
    // At most one profile is handed on per request, and none on any refusal.
    QCOMPARE(r.profiles.size(), handedOn.isEmpty() ? 0 : 1);
    if (!handedOn.isEmpty())
        QCOMPARE(r.profiles.first().first + "|" + r.profiles.first().second, handedOn);
    // The error line names the error only.
    const QStringList lines = log.matching("^\\[QR Setup\\]");
    QCOMPARE(lines.size(), status == 500 ? 1 : 0);
    for (const QString& line : lines)
        QVERIFY2(line.startsWith("[QR Setup] İstek işleme hatası: ") && !line.contains("nonce"),
                 qPrintable(line));
    // Every refusal here leaves the PIN in place, including a single wrong PIN. Only an accepted
    // profile consumes it.
    QCOMPARE(r.service.hasPin(), status != 200); // an accepted profile uses the PIN up
}

// A profile the callback refuses costs neither the PIN nor the phone's chance to try again.
void TestQrSetupService::aSavedProfileThatCouldNotBeKeptIsAServerError() {
    Running r;
    r.accept = false;
    const test::HttpAnswer failed = r.submit(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(failed.status, 500);
    QCOMPARE(QString::fromUtf8(failed.body), "Sunucuda bir hata meydana geldi. Lütfen tekrar deneyin.");
    QVERIFY(r.service.hasPin()); // the phone may try again
    r.accept = true;
    QCOMPARE(r.submit(m3uSubmission(kPin, "http://a.example/x")).status, 200);
    // The same fields, submitted after the PIN was used, get the PIN message.
    const test::HttpAnswer replay = r.submit(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(replay.status, 400);
    QCOMPARE(QString::fromUtf8(replay.body), "Hatalı veya geçersiz PIN kodu girdiniz.");
    // The callback ran for the refused profile and for the kept one. The last submission never
    // reached it.
    QCOMPARE(r.profiles.size(), 2); // the refused one and the kept one; not the replay
}

// The PIN is dropped after kMaxWrongPins wrong tries, and pinLockedOut is emitted once, on the
// last of them. After that even the right PIN is refused.
void TestQrSetupService::tenWrongPinsDropThePin() {
    Running r;
    QSignalSpy locked(&r.service, &QrSetupService::pinLockedOut);
    for (int i = 0; i < QrSetupService::kMaxWrongPins; ++i) {
        QCOMPARE(locked.count(), 0);
        // Each try uses a different wrong PIN, 1000 + i.
        QCOMPARE(r.submit(m3uSubmission(QString::number(1000 + i), "http://a.example/x")).status, 400);
    }
    QCOMPARE(locked.count(), 1);
    QVERIFY(!r.service.hasPin());
    const test::HttpAnswer right = r.submit(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(right.status, 400);
    QCOMPARE(QString::fromUtf8(right.body), "Hatalı veya geçersiz PIN kodu girdiniz.");
    QVERIFY(r.profiles.isEmpty());
    // Later refusals do not emit the signal again.
    QCOMPARE(locked.count(), 1);

    // Nine wrong ones and then the right one still pass.
    Running again;
    for (int i = 0; i < QrSetupService::kMaxWrongPins - 1; ++i)
        QCOMPARE(again.submit(m3uSubmission("0000", "http://a.example/x")).status, 400);
    QCOMPARE(again.submit(m3uSubmission(kPin, "http://a.example/x")).status, 200);
}

// The sent column is in MiB and is scaled at the start of the test. The announced Content-Length
// and the bytes actually sent differ in the 1 GiB row, which sends 256 MiB.
void TestQrSetupService::largeBodiesAreRefusedUnread_data() {
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qint64>("sent"); // body bytes the client tries to send
    QTest::addColumn<int>("status");
    QTest::newRow("1 MiB body") << QByteArray("Content-Length: 1048576\r\n") << qint64(1) << 413;
    QTest::newRow("announcing 1 GiB") << QByteArray("Content-Length: 1073741824\r\n") << qint64(256) << 413;
    QTest::newRow("chunked, 1 MiB") << QByteArray("Transfer-Encoding: chunked\r\n") << qint64(1) << 413;
    // A single header line of 20000 bytes, past the 16 KiB head limit, with no body.
    QTest::newRow("head over 16 KiB")
        << QByteArray("X-Fill: " + QByteArray(20000, 'a') + "\r\n") << qint64(0) << 431;
}

void TestQrSetupService::largeBodiesAreRefusedUnread() {
    QFETCH(QByteArray, head);
    QFETCH(qint64, sent);
    QFETCH(int, status);
    // Converts MiB to bytes. For example, 256 becomes 268435456.
    sent *= 1024 * 1024;
    Running r;
    // Resident memory is measured before the request, to compare with after.
    const qint64 before = test::residentKiB();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, r.service.port());
    QVERIFY(socket.waitForConnected(3000));
    // Only the head is written here, and the body follows in the loop.
    socket.write("POST /submit HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + head +
                 "\r\n");
    // Keep sending while the server lets us: what it refuses it must not keep.
    const bool chunked = head.startsWith("Transfer");
    // 64 KiB pieces. For chunked requests each one is framed with its hex size "10000" (65536). A
    // 1 MiB row therefore takes 16 pieces in either form.
    const QByteArray piece =
        chunked ? "10000\r\n" + QByteArray(0x10000, 'x') + "\r\n" : QByteArray(0x10000, 'x');
    qint64 written = 0;
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    // Writes until the target is reached or the server closes the connection, for at most 20 s.
    while (clock.elapsed() < 20000 && socket.state() == QAbstractSocket::ConnectedState) {
        // No more than four pieces are allowed to wait in the client buffer, so the client's own
        // memory stays small while the server refuses.
        if (written < sent && socket.bytesToWrite() < 4 * piece.size()) {
            socket.write(piece);
            written += piece.size();
        }
        socket.waitForBytesWritten(10);
        QCoreApplication::processEvents();
        answer += socket.readAll();
        // Stops once everything is written and the answer's head has arrived.
        if (written >= sent && answer.contains("\r\n\r\n"))
            break;
    }
    // Waits until the whole plain-text body of the refusal has arrived.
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
    // The refused connection is closed within 5 s.
    QTRY_COMPARE_WITH_TIMEOUT(r.service.openConnections(), 0, 5000);
    // The refusal is still logged with its method, path and status.
    QVERIFY(r.requestLog.last().contains(" POST /submit " + QString::number(status) + " "));
}

// A connection that sends nothing and one with an unfinished head are both closed after idleMs of
// 300. Neither leaves a request-log line.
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
    // Both connections count as open before the idle limit closes them.
    QTRY_COMPARE(r.service.openConnections(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(quiet.state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE_WITH_TIMEOUT(partial.state(), QAbstractSocket::UnconnectedState, 3000);
    QTRY_COMPARE(r.service.openConnections(), 0);
    QVERIFY(r.requestLog.isEmpty());
}

// Five requests carry the PIN, a token, the key and the name in every place a request can. The log
// keeps only their shape and nothing of what they held.
void TestQrSetupService::logLinesHoldNothingSecret() {
    Running r;
    test::LogCapture log;
    const QString link = QStringLiteral("http://geheim-host.example/pl?token=sekret42");
    // Sealed first but posted last. The one wrong PIN before it does not drop the PIN, so it is
    // still accepted.
    const QByteArray body = r.sealed(m3uSubmission(kPin, link, "Salonİsim"));
    r.submit(m3uSubmission("1111", link, "Salonİsim"));
    // Log index 1: its query holds the PIN and a token.
    test::httpRequest("GET", r.url("/?pin=4826&q=sekret42"));
    // Log index 2: a body that is not JSON, which answers 500.
    test::httpRequest("POST", r.url("/submit?token=sekret42"), "not json", "application/json");
    // Log index 3: the path holds the PIN, so it is logged as "-".
    test::httpRequest("GET", r.url("/" + kPin + "/sekret42")); // a path of the client's own
    QCOMPARE(r.post(body).status, 200);
    QCOMPARE(r.requestLog.size(), 5);
    // time, peer, method, path without query, status, body size
    const QRegularExpression shape(
        R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3} 127\.0\.0\.1 (GET|POST) (/|/submit|-) \d{3} \d+$)");
    for (const QString& line : r.requestLog)
        QVERIFY2(shape.match(line).hasMatch(), qPrintable(line));
    QVERIFY(r.requestLog.at(1).contains(" GET / 200 "));
    QVERIFY(r.requestLog.at(3).contains(" GET - 404 "));
    QVERIFY(r.requestLog.at(4).contains(" POST /submit 200 "));
    // Searches the request log together with every captured log line and warning.
    QStringList everything = r.requestLog + log.lines() + log.warnings();
    const QString all = everything.join('\n');
    const QJsonObject sealed = QJsonDocument::fromJson(body).object();
    for (const QString& secret :
         {kPin, link, QStringLiteral("sekret42"), QStringLiteral("geheim"), QStringLiteral("Salonİsim"),
          sealed.value("data").toString(), sealed.value("tag").toString(), setupKeyText(r.service.key())})
        QVERIFY2(!all.contains(secret), qPrintable(secret));
    // The wrong-PIN request leaves no "[QR Setup]" line.
    QCOMPARE(log.matching("^\\[QR Setup\\]").size(), 1); // the one body that was not JSON
}

// The server is bound to the address it was started with alone, and stopServer closes open
// connections as well as the listening socket.
void TestQrSetupService::listensOnTheCodesAddressOnlyAndStopsAtOnce() {
    Running r;
    const quint16 port = r.service.port();
    QVERIFY(!test::refusesConnections("127.0.0.1", port));
    // The whole 127.x range reaches this machine, so a server bound to every address would accept
    // here.
    QVERIFY(test::refusesConnections("127.0.0.2", port)); // another address of this machine
    QVERIFY(test::refusesConnections("::1", port));       // no IPv6
    QTcpSocket open;
    open.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(open.waitForConnected(3000));
    // The open connection counts before the stop.
    QTRY_COMPARE(r.service.openConnections(), 1);
    r.service.stopServer();
    QVERIFY(!r.service.isListening());
    // The open connection is closed by the stop, not left to time out.
    QTRY_COMPARE_WITH_TIMEOUT(open.state(), QAbstractSocket::UnconnectedState, 2000);
    QVERIFY(test::refusesConnections("127.0.0.1", port));
    r.service.stopServer(); // nothing to stop
}

void TestQrSetupService::aTakenPortIsAnError() {
    QTcpServer other;
    // Another listener holds a free port, which is then given to the service.
    QVERIFY(other.listen(QHostAddress::Any, 0));
    QrSetupService service(other.serverPort());
    const QrSetupService::Start start =
        service.startServer("127.0.0.1", kPin, "tr", [](const QString&, const QString&) { return true; });
    QVERIFY(!start.ok);
    // A port in use is reported by its own flag, alongside an error text.
    QVERIFY(start.portInUse);
    QVERIFY(!start.error.isEmpty());
    QVERIFY(!service.isListening());
    // The failed start leaves the other listener untouched.
    QVERIFY(other.isListening());
}

// Two requests written together get a single 400, so the second one is never answered.
void TestQrSetupService::oneRequestPerConnection() {
    Running r;
    // Two requests at once on one connection: the second is refused with
    // the connection, and nothing is answered twice.
    const QByteArray get = "GET / HTTP/1.1\r\nHost: " + r.host() + "\r\n\r\n";
    const QByteArray both = r.raw(get + get);
    QCOMPARE(both.count("HTTP/1.1 "), 1);
    QVERIFY(both.startsWith("HTTP/1.1 400 "));
    // One request: its answer says the connection closes, and it does.
    const QByteArray one = r.raw(get);
    QVERIFY2(one.startsWith("HTTP/1.1 200 "), one.left(100).constData());
    QVERIFY(one.contains("\r\nConnection: close\r\n"));
    QVERIFY(one.contains("<form id=\"setup\">"));
    QTRY_COMPARE(r.service.openConnections(), 0);
}

// A client that sends requests as fast as it can and reads nothing: the
// server keeps neither its requests nor its answers.
void TestQrSetupService::aClientThatNeverReadsIsDropped() {
    // Uses its own clock, so that lingerMs can be passed by advancing time.
    Running r("tr", HttpRequestLimits{}, true);
    const qint64 before = test::residentKiB();
    QTcpSocket greedy;
    // With a one-byte read buffer, the kernel receive buffer fills and the server's writes back
    // up.
    greedy.setReadBufferSize(1); // reads nothing: the system's buffers fill up
    greedy.connectToHost(QHostAddress::LocalHost, r.service.port());
    QVERIFY(greedy.waitForConnected(3000));
    const QByteArray get = "GET / HTTP/1.1\r\nHost: " + r.host() + "\r\n\r\n";
    // Writes ten requests per round, for at most 2000 rounds or until the server closes the
    // connection.
    for (int i = 0; i < 2000 && greedy.state() == QAbstractSocket::ConnectedState; ++i) {
        greedy.write(get.repeated(10));
        greedy.waitForBytesWritten(5);
        QCoreApplication::processEvents();
    }
    // Moves the service clock one millisecond past the default lingerMs.
    r.clock.advanceMs(HttpRequestLimits{}.lingerMs + 1);
    QTRY_COMPARE_WITH_TIMEOUT(r.service.openConnections(), 0, 5000);
    const qint64 after = test::residentKiB();
    qInfo("resident memory %lld -> %lld KiB", before, after);
    // Growth must stay under 8 MiB (8 * 1024 KiB).
    QVERIFY2(after - before < 8 * 1024, qPrintable(QString::number(after - before)));
    // Thousands of requests went out, yet there is a single log line.
    QCOMPARE(r.requestLog.size(), 1); // the refusal, logged once
}

// 200 connections that send a request slowly, from 25 addresses: the server
// holds at most its limits of them, closes each at the deadline however
// busy it keeps itself, and then answers a phone.
void TestQrSetupService::slowConnectionsAreCappedAndTimed() {
    // Default limits, so maxConnections and deadlineMs are the service's own.
    const HttpRequestLimits limits;
    Running r("tr", limits, true);
    std::vector<std::unique_ptr<QTcpSocket>> slow;
    for (int i = 0; i < 200; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QVERIFY(socket->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + i % 25))));
        socket->connectToHost(QHostAddress::LocalHost, r.service.port());
        slow.push_back(std::move(socket));
    }
    const auto connected = [&slow] {
        return std::count_if(slow.begin(), slow.end(),
                             [](const auto& s) { return s->state() == QAbstractSocket::ConnectedState; });
    };
    // Waits up to 10 s until no socket is still connecting.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return std::none_of(slow.begin(), slow.end(),
                                [](const auto& s) { return s->state() == QAbstractSocket::ConnectingState; });
        },
        10000));
    // Only the request line is sent, so every head stays unfinished.
    for (auto& s : slow)
        s->write("GET / HTTP/1.1\r\n");
    // The ones over the limits are closed at once.
    QTRY_COMPARE_WITH_TIMEOUT(connected(), qsizetype(limits.maxConnections), 10000);
    QCOMPARE(r.service.openConnections(), limits.maxConnections);
    // A phone now finds no room ...
    QTcpSocket phone;
    QVERIFY(phone.bind(QHostAddress(QStringLiteral("127.0.0.99"))));
    phone.connectToHost(QHostAddress::LocalHost, r.service.port());
    QTRY_COMPARE_WITH_TIMEOUT(phone.state(), QAbstractSocket::UnconnectedState, 5000);
    // ... while the slow ones trickle a header line in now and then, never idle.
    for (qint64 at = 0; at + 5000 < limits.deadlineMs; at += 5000) {
        r.clock.advanceMs(5000);
        for (auto& s : slow) {
            // Each step, every socket still open adds a header line.
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write("X-Slow: 1\r\n");
        }
        QTest::qWait(50);
        // No slow connection is closed before the deadline.
        QCOMPARE(r.service.openConnections(), limits.maxConnections);
    }
    // This step takes the clock to the first multiple of 5000 at or past deadlineMs, which is
    // 15000 in the example above.
    r.clock.advanceMs(5000); // past the deadline
    QTRY_COMPARE_WITH_TIMEOUT(connected(), qsizetype(0), 5000);
    QTRY_COMPARE(r.service.openConnections(), 0);
    // Once the slow connections are gone, a fresh request is served.
    const QByteArray form = r.raw("GET / HTTP/1.1\r\nHost: " + r.host() + "\r\n\r\n");
    QVERIFY2(form.startsWith("HTTP/1.1 200 "), form.left(100).constData());
    QVERIFY(r.profiles.isEmpty());
}

// A page of another site that the phone (or this machine) has open may send
// requests to the set-up server: they are refused, and no PIN is counted.
void TestQrSetupService::requestsOfOtherSites_data() {
    QTest::addColumn<QByteArray>("method");
    // Rows write "%H%" where the host or origin is the server's own.
    QTest::addColumn<QByteArray>("host");   // "%H%": the code's own
    QTest::addColumn<QByteArray>("origin"); // empty: none sent
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::newRow("the page's own") << QByteArray("POST") << QByteArray("%H%") << QByteArray()
                                    << QByteArray("application/json") << 200;
    QTest::newRow("the page's own origin")
        << QByteArray("POST") << QByteArray("%H%") << QByteArray("http://%H%")
        << QByteArray("application/json") << 200;
    // A charset parameter on application/json is still accepted.
    QTest::newRow("JSON with its character set") << QByteArray("POST") << QByteArray("%H%") << QByteArray()
                                                 << QByteArray("application/json; charset=utf-8") << 200;
    QTest::newRow("a foreign origin")
        << QByteArray("POST") << QByteArray("%H%") << QByteArray("http://evil.example")
        << QByteArray("application/json") << 403;
    // An origin on the same address but another port counts as foreign.
    QTest::newRow("the origin on another port")
        << QByteArray("POST") << QByteArray("%H%") << QByteArray("http://127.0.0.1:1")
        << QByteArray("application/json") << 403;
    QTest::newRow("another host name") << QByteArray("POST") << QByteArray("rebound.example:8765")
                                       << QByteArray() << QByteArray("application/json") << 403;
    // A Host without the port is refused.
    QTest::newRow("the host without its port") << QByteArray("POST") << QByteArray("127.0.0.1")
                                               << QByteArray() << QByteArray("application/json") << 403;
    QTest::newRow("no host") << QByteArray("POST") << QByteArray() << QByteArray()
                             << QByteArray("application/json") << 403;
    // Content types other than JSON answer 415.
    QTest::newRow("a form post") << QByteArray("POST") << QByteArray("%H%") << QByteArray()
                                 << QByteArray("application/x-www-form-urlencoded") << 415;
    QTest::newRow("plain text") << QByteArray("POST") << QByteArray("%H%") << QByteArray()
                                << QByteArray("text/plain") << 415;
    QTest::newRow("no type") << QByteArray("POST") << QByteArray("%H%") << QByteArray() << QByteArray()
                             << 415;
    // The form page itself is refused for a foreign Host.
    QTest::newRow("the form for another host name")
        << QByteArray("GET") << QByteArray("rebound.example:8765") << QByteArray() << QByteArray() << 403;
}

void TestQrSetupService::requestsOfOtherSites() {
    QFETCH(QByteArray, method);
    QFETCH(QByteArray, host);
    QFETCH(QByteArray, origin);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    Running r;
    // Replaces "%H%" with the running server's host, including its port.
    host.replace("%H%", r.host());
    origin.replace("%H%", r.host());
    // Only POST rows carry a sealed body with the right PIN.
    const QByteArray body =
        method == "POST" ? r.sealed(m3uSubmission(kPin, "http://a.example/x")) : QByteArray();
    // POST rows go to /submit and GET rows to /.
    QByteArray request = method + (method == "POST" ? " /submit" : " /") + " HTTP/1.1\r\n";
    if (!host.isEmpty())
        request += "Host: " + host + "\r\n";
    if (!origin.isEmpty())
        request += "Origin: " + origin + "\r\n";
    if (!contentType.isEmpty())
        request += "Content-Type: " + contentType + "\r\n";
    // A GET also sends "Content-Length: 0".
    request += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    const QByteArray answer = r.raw(request);
    QVERIFY2(answer.startsWith("HTTP/1.1 " + QByteArray::number(status) + " "), answer.left(100).constData());
    // Only an accepted POST hands a profile on.
    QCOMPARE(r.profiles.size(), status == 200 && method == "POST" ? 1 : 0);
    // The PIN is kept exactly while no profile has been handed on, so no refusal here consumed it.
    QCOMPARE(r.service.hasPin(), r.profiles.isEmpty());
}

// A submission seen before is refused, whatever it carried: a replay of a
// wrong PIN counts once, a replay of the accepted one stores nothing again.
void TestQrSetupService::replayedSubmissions() {
    Running r;
    QSignalSpy locked(&r.service, &QrSetupService::pinLockedOut);
    const QByteArray wrong = r.sealed(m3uSubmission("1111", "http://a.example/x"));
    // The first sending of the wrong PIN gets the PIN message.
    QCOMPARE(QString::fromUtf8(r.post(wrong).body), "Hatalı veya geçersiz PIN kodu girdiniz.");
    // The same bytes sent twice kMaxWrongPins times get only the general message. pinLockedOut
    // never fires, so none of these counts as a wrong PIN.
    for (int i = 0; i < 2 * QrSetupService::kMaxWrongPins; ++i) {
        const test::HttpAnswer again = r.post(wrong);
        QCOMPARE(again.status, 400);
        QCOMPARE(QString::fromUtf8(again.body), "Eksik veya hatalı bilgi girdiniz.");
    }
    QCOMPARE(locked.count(), 0);
    const QByteArray right = r.sealed(m3uSubmission(kPin, "http://a.example/x"));
    QCOMPARE(r.post(right).status, 200);
    // Sending identical accepted bytes again is refused with 400, and the callback sees only one
    // profile.
    QCOMPARE(r.post(right).status, 400);
    QCOMPARE(r.profiles.size(), 1);
}

// A test main that runs without a GUI. The moc include is needed for the Q_OBJECT class declared
// in this .cpp.
QTEST_GUILESS_MAIN(TestQrSetupService)
#include "tst_qr_setup_service.moc"
