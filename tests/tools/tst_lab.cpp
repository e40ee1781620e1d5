// The local lab as the other suites use it: started through LabServer, read
// over HTTP and HTTPS with a plain QNetworkAccessManager.

#include "support/labserver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslError>
#include <QStringDecoder>
#include <QTimer>
#include <QtTest>

#include <zlib.h>

using korvala::test::LabServer;

namespace {

// The parts of one reply that the tests compare. status is 0 when no HTTP status arrived, and
// declaredLength is -1 when there was no Content-Length header.
struct Fetched {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray contentRange;
    qint64 declaredLength = -1;
    QList<QSslError> sslErrors;
};

// Selects whether fetch accepts the lab's self-signed certificate or trusts nothing beyond the
// system defaults.
enum class Trust { LabCertificate, Nothing };

// One GET, waited for in a local event loop. With Trust::LabCertificate only
// the expected complaint about the lab's self-signed certificate is ignored.
Fetched fetch(const QUrl& url, Trust trust = Trust::LabCertificate,
              const QList<QPair<QByteArray, QByteArray>>& headers = {}, int transferTimeoutMs = 30000) {
    // The lab's certificate is loaded once per test program from the lab's default work folder. If
    // the file is missing, the list stays empty and no error is ignored.
    static const QList<QSslCertificate> labCert = [] {
        return QSslCertificate::fromPath(LabServer::defaultWorkDir() + QStringLiteral("/certs/cert.pem"));
    }();
    QNetworkAccessManager nam;
    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    for (const auto& [name, value] : headers)
        request.setRawHeader(name, value);
    QNetworkReply* reply = nam.get(request);
    Fetched out;
    // ignoreSslErrors is called before the event loop runs, so the handshake that follows already
    // accepts the self-signed complaint for this one certificate. Any other error, such as a host
    // name mismatch, still fails.
    if (trust == Trust::LabCertificate && !labCert.isEmpty())
        reply->ignoreSslErrors({QSslError(QSslError::SelfSignedCertificate, labCert.first())});
    QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                     [&out](const QList<QSslError>& errors) { out.sslErrors = errors; });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The local loop runs until the reply finishes, with an error or a time-out included, so fetch
    // is synchronous for the tests.
    loop.exec();
    out.error = reply->error();
    out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // After some failures the reply is no longer open, so the body is only read while it is.
    if (reply->isOpen())
        out.body = reply->readAll();
    out.contentType = reply->rawHeader("Content-Type");
    out.contentRange = reply->rawHeader("Content-Range");
    if (reply->hasRawHeader("Content-Length"))
        out.declaredLength = reply->rawHeader("Content-Length").toLongLong();
    reply->deleteLater();
    return out;
}

QByteArray gunzip(const QByteArray& data) {
    z_stream zs{};
    // 16 + MAX_WBITS tells zlib to expect a gzip header and trailer rather than a raw zlib stream.
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK)
        return {};
    QByteArray out;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = uInt(data.size());
    char buf[65536];
    int rc = Z_OK;
    // Output is taken in 64 KiB pieces until inflate stops returning Z_OK. Only Z_STREAM_END
    // counts as success; truncated or corrupt data gives an empty array.
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof buf;
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, qsizetype(sizeof buf - zs.avail_out));
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

} // namespace

// The lab is started once for all tests in initTestCase and stopped in cleanupTestCase, so every
// test reads the same running lab.
class TestLab : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endpoints_data();
    void endpoints();
    void guideGzipMatchesPlain();
    void rangeRequests_data();
    void rangeRequests();
    void certificateCoversBothHostNames_data();
    void certificateCoversBothHostNames();
    void failureEndpoints_data();
    void failureEndpoints();
    void refusingAddress();
    void localFiles();
    void requestLogShowsHeaders();
    void largeXtreamAccount();
    void cleanupTestCase();

private:
    LabServer m_lab;
};

void TestLab::initTestCase() {
    QElapsedTimer timer;
    timer.start();
    // A lab that fails to start fails the test case with the lab's own error text.
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
    qInfo("lab ready in %lld ms on %s and %s", timer.elapsed(), qPrintable(m_lab.http().toString()),
          qPrintable(m_lab.https().toString()));
}

enum class Base { Http, Https, HttpsLocalhost };
Q_DECLARE_METATYPE(Base)

void TestLab::endpoints_data() {
    // Each row names the base address, the path with query, the expected status, the start of the
    // Content-Type, and a piece of text the body must contain.
    QTest::addColumn<Base>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("contains");

    const QByteArray m3u = "audio/x-mpegurl";
    const QByteArray json = "application/json";
    const QString api = QStringLiteral("/player_api.php?username=demo&password=demo");
    QTest::newRow("playlist over http")
        << Base::Http << "/m3u/small.m3u" << 200 << m3u << QByteArray("group-title=\"SPOR\"");
    QTest::newRow("playlist over https")
        << Base::Https << "/m3u/small.m3u" << 200 << m3u << QByteArray("#EXTVLCOPT:");
    QTest::newRow("playlist over https as localhost")
        << Base::HttpsLocalhost << "/m3u/small.m3u" << 200 << m3u << QByteArray("Yabancı Diziler");
    QTest::newRow("generated playlist")
        << Base::Http << "/m3u/generated.m3u?live=3&movies=2&series=1&episodes=2" << 200 << m3u
        << QByteArray("S01E02");
    QTest::newRow("empty playlist") << Base::Http << "/m3u/empty.m3u" << 200 << m3u << QByteArray("#EXTM3U");
    QTest::newRow("guide") << Base::Https << "/epg/guide.xml" << 200 << QByteArray("application/xml")
                           << QByteArray("<programme start=");
    QTest::newRow("xtream login") << Base::Http << api << 200 << json << QByteArray("\"user_info\":{");
    QTest::newRow("xtream categories") << Base::Https << api + "&action=get_live_categories" << 200 << json
                                       << QByteArray("\"category_name\":\"SPOR\"");
    QTest::newRow("xtream films") << Base::Http << api + "&action=get_vod_streams" << 200 << json
                                  << QByteArray("\"container_extension\":\"mkv\"");
    QTest::newRow("xtream episodes") << Base::Http << api + "&action=get_series_info&series_id=3001" << 200
                                     << json << QByteArray("\"episodes\":{\"1\":[");
    QTest::newRow("xtream guide") << Base::Http << "/xmltv.php?username=demo&password=demo" << 200
                                  << QByteArray("application/xml") << QByteArray("channel=\"trt1.tr\"");
    QTest::newRow("xtream wrong password") << Base::Http << "/player_api.php?username=demo&password=nope"
                                           << 200 << json << QByteArray("{\"user_info\":{\"auth\":0}}");
    QTest::newRow("xtream login without user_info")
        << Base::Http << "/player_api.php?username=noinfo&password=noinfo" << 200 << json
        << QByteArray("\"server_info\"");
    QTest::newRow("xtream password with separator")
        << Base::Http << "/player_api.php?username=kolon&password=gizli" << 200 << json
        << QByteArray("\"auth\":1");
    QTest::newRow("xtream html instead of json")
        << Base::Http << "/player_api.php?username=html&password=html" << 200 << QByteArray("text/html")
        << QByteArray("<html>");
    QTest::newRow("xtream categories not an array")
        << Base::Http << "/player_api.php?username=badcats&password=badcats&action=get_vod_categories" << 200
        << json << QByteArray("{\"10\":\"Aksiyon Filmleri\"");
    QTest::newRow("live stream address")
        << Base::Http << "/live/demo/demo/1001.m3u8" << 200 << QByteArray("application/vnd.apple.mpegurl")
        << QByteArray("#EXT-X-MEDIA-SEQUENCE:");
    QTest::newRow("status 404") << Base::Http << "/status/404" << 404 << QByteArray("text/plain")
                                << QByteArray("404");
    QTest::newRow("status 503 over https")
        << Base::Https << "/status/503" << 503 << QByteArray("text/plain") << QByteArray("503");
    // The path asks the lab to wait 0.3 s before answering the empty playlist.
    QTest::newRow("delayed answer") << Base::Http << "/delay/0.3/m3u/empty.m3u" << 200 << m3u
                                    << QByteArray("#EXTM3U");
    // The body must contain the start of the PNG signature.
    QTest::newRow("logo") << Base::Https << "/logo/live-1001.png" << 200 << QByteArray("image/png")
                          << QByteArray("\x89PNG");
}

void TestLab::endpoints() {
    QFETCH(Base, base);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contains);

    // The same path is sent to the HTTP address, the HTTPS address by IP, or the HTTPS address by
    // the name localhost.
    const QUrl url = base == Base::Http    ? m_lab.http(path)
                     : base == Base::Https ? m_lab.https(path)
                                           : m_lab.httpsLocalhost(path);
    const Fetched r = fetch(url);
    QCOMPARE(r.status, status);
    // startsWith lets a charset parameter follow the media type.
    QVERIFY2(r.contentType.startsWith(contentType), r.contentType.constData());
    QVERIFY2(r.body.contains(contains), r.body.left(300).constData());
    // Addresses inside the answers point back at the server and host name asked.
    if (path.startsWith(QStringLiteral("/m3u/small")))
        QVERIFY(
            r.body.contains(url.toString(QUrl::RemovePath | QUrl::RemoveQuery).toUtf8() + "/stream/live/"));
}

void TestLab::guideGzipMatchesPlain() {
    Fetched plain, packed;
    // The two fetches can straddle a half-hour boundary and get different guides, so the pair is
    // fetched at most twice.
    for (int attempt = 0; attempt < 2; ++attempt) { // the guide moves on at every half hour
        plain = fetch(m_lab.http(QStringLiteral("/epg/guide.xml")));
        packed = fetch(m_lab.http(QStringLiteral("/epg/guide.xml.gz")));
        if (gunzip(packed.body) == plain.body)
            break;
    }
    QCOMPARE(plain.status, 200);
    QCOMPARE(packed.status, 200);
    // The gzip magic bytes show that the lab sent compressed data and not plain text.
    QVERIFY(packed.body.startsWith("\x1f\x8b"));
    // The comparison is repeated after the loop, so a mismatch on both attempts fails the test.
    QCOMPARE(gunzip(packed.body), plain.body);
}

void TestLab::rangeRequests_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    // -3 is a suffix range counted back from the end; a length of -1 means up to the end.
    QTest::addColumn<qint64>("first"); // -1: whole file; -2: none
    QTest::addColumn<qint64>("length");

    for (const QString& path :
         {QStringLiteral("/vod/2001.mp4"), QStringLiteral("/movie/demo/demo/2002.mkv")}) {
        const QByteArray tag = path.toUtf8();
        QTest::newRow((tag + " whole").constData())
            << path << QByteArray() << 200 << qint64(-1) << qint64(-1);
        QTest::newRow((tag + " first bytes").constData())
            << path << QByteArray("bytes=0-99") << 206 << qint64(0) << qint64(100);
        QTest::newRow((tag + " open end").constData())
            << path << QByteArray("bytes=1000-") << 206 << qint64(1000) << qint64(-1);
        QTest::newRow((tag + " suffix").constData())
            << path << QByteArray("bytes=-500") << 206 << qint64(-3) << qint64(500);
        QTest::newRow((tag + " past the end").constData())
            << path << QByteArray("bytes=999999999-") << 416 << qint64(-2) << qint64(0);
    }
}

void TestLab::rangeRequests() {
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, first);
    QFETCH(qint64, length);

    // The whole file is fetched over HTTP as the reference, and the ranges are then fetched over
    // HTTPS, so both schemes must serve the same bytes.
    const Fetched whole = fetch(m_lab.http(path));
    QCOMPARE(whole.status, 200);
    const qint64 size = whole.body.size();
    // Files over 100000 bytes keep the ranges used here (bytes 0 to 99, from 1000, and the last
    // 500) inside the file.
    QVERIFY(size > 100000);

    QList<QPair<QByteArray, QByteArray>> headers;
    if (!range.isEmpty())
        headers.append({"Range", range});
    const Fetched r = fetch(m_lab.https(path), Trust::LabCertificate, headers);
    QCOMPARE(r.status, status);
    if (first == -2) {
        QCOMPARE(r.contentRange, QByteArray("bytes */") + QByteArray::number(size));
        return;
    }
    // For example, a 200000-byte file with "bytes=-500" gives start 199500 and count 500, and the
    // expected Content-Range is "bytes 199500-199999/200000". With "bytes=1000-", start is 1000
    // and count is 199000.
    const qint64 start = first == -1 ? 0 : first == -3 ? size - length : first;
    const qint64 count = length == -1 ? size - start : length;
    QCOMPARE(qint64(r.body.size()), count);
    QCOMPARE(r.body, whole.body.mid(start, count));
    if (status == 206)
        QCOMPARE(r.contentRange, QByteArray("bytes %1-%2/%3")
                                     .replace("%1", QByteArray::number(start))
                                     .replace("%2", QByteArray::number(start + count - 1))
                                     .replace("%3", QByteArray::number(size)));
}

void TestLab::certificateCoversBothHostNames_data() {
    QTest::addColumn<bool>("localhost");
    QTest::newRow("127.0.0.1") << false;
    QTest::newRow("localhost") << true;
}

void TestLab::certificateCoversBothHostNames() {
    QFETCH(bool, localhost);
    const QString path = QStringLiteral("/m3u/small.m3u");
    const QUrl url = localhost ? m_lab.httpsLocalhost(path) : m_lab.https(path);

    // Untrusted: the handshake fails, and only because the certificate is
    // self-signed, not because of the host name.
    const Fetched refused = fetch(url, Trust::Nothing);
    // With Trust::Nothing the reply must fail in the handshake, and every reported SSL error must
    // be the self-signed one. This proves both host names are in the certificate.
    QCOMPARE(refused.error, QNetworkReply::SslHandshakeFailedError);
    QVERIFY(refused.body.isEmpty());
    QVERIFY(!refused.sslErrors.isEmpty());
    for (const QSslError& e : refused.sslErrors)
        QVERIFY2(e.error() == QSslError::SelfSignedCertificate, qPrintable(e.errorString()));

    // The same address is then accepted once only the self-signed complaint is ignored.
    const Fetched accepted = fetch(url, Trust::LabCertificate);
    QCOMPARE(accepted.error, QNetworkReply::NoError);
    QCOMPARE(accepted.status, 200);
}

void TestLab::failureEndpoints_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("transferTimeoutMs");
    QTest::addColumn<QNetworkReply::NetworkError>("error");

    // A transfer time-out ends as "Operation canceled" in Qt.
    QTest::newRow("never answers") << "/hang" << 700 << QNetworkReply::OperationCanceledError;
    QTest::newRow("headers, then nothing") << "/hang/headers" << 700 << QNetworkReply::OperationCanceledError;
    QTest::newRow("xtream login that never answers")
        << "/player_api.php?username=stall&password=stall" << 700 << QNetworkReply::OperationCanceledError;
    // This row keeps a 30 s time-out, so the error comes from the server closing the connection
    // and not from the transfer timer.
    QTest::newRow("closed mid-body") << "/cut/m3u/small.m3u" << 30000 << QNetworkReply::RemoteHostClosedError;
}

void TestLab::failureEndpoints() {
    QFETCH(QString, path);
    QFETCH(int, transferTimeoutMs);
    QFETCH(QNetworkReply::NetworkError, error);

    const Fetched r = fetch(m_lab.http(path), Trust::LabCertificate, {}, transferTimeoutMs);
    QCOMPARE(r.error, error);
    // When a length was announced, a shorter body shows the connection really ended mid-body.
    if (r.declaredLength >= 0)
        QVERIFY(r.body.size() < r.declaredLength);
}

void TestLab::refusingAddress() {
    // This address is static and does not use the running lab, so the connection attempt is
    // refused outright.
    const Fetched r = fetch(LabServer::refusingAddress(QStringLiteral("/m3u/small.m3u")));
    QCOMPARE(r.error, QNetworkReply::ConnectionRefusedError);
}

void TestLab::localFiles() {
    QFile cp1254(m_lab.localFile(QStringLiteral("cp1254.m3u")));
    QVERIFY(cp1254.open(QIODevice::ReadOnly));
    const QByteArray bytes = cp1254.readAll();
    QVERIFY(bytes.contains("#EXTINF"));
    // The byte is checked raw, because the file is not UTF-8.
    QVERIFY(bytes.contains("\xfe")); // "ş" in Windows-1254
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString decoded = utf8(bytes);
    // Decoding the file as UTF-8 must report an error and leave a replacement character, which
    // shows the file is not valid UTF-8.
    QVERIFY(utf8.hasError());
    QVERIFY(decoded.contains(QChar(0xFFFD)));

    QFile bom(m_lab.localFile(QStringLiteral("crlf-bom.m3u")));
    QVERIFY(bom.open(QIODevice::ReadOnly));
    const QByteArray text = bom.readAll();
    // The file must start with the UTF-8 byte order mark right before the header, and use CRLF
    // line ends.
    QVERIFY(text.startsWith("\xef\xbb\xbf#EXTM3U"));
    QVERIFY(text.contains("\r\n"));

    // Local playlists point at this lab's own streams.
    QFile small(m_lab.localFile(QStringLiteral("small.m3u")));
    QVERIFY(small.open(QIODevice::ReadOnly));
    // The local playlist must contain the lab's HTTP stream address for this run, including its
    // port.
    QVERIFY(small.readAll().contains(m_lab.http(QStringLiteral("/stream/live/")).toString().toUtf8()));
}

void TestLab::requestLogShowsHeaders() {
    // The count of 2 at the end assumes that this first call, with true, leaves no earlier
    // requests in the log.
    m_lab.requests({}, true);
    const QString path = QStringLiteral("/player_api.php?username=demo&password=demo&action=get_series");
    QCOMPARE(fetch(m_lab.http(path), Trust::LabCertificate, {{"User-Agent", "LabProbe/1"}}).status, 200);
    QCOMPARE(fetch(m_lab.https(QStringLiteral("/m3u/empty.m3u"))).status, 200);

    // The prefix matches only the first request of this test, so exactly one entry is expected,
    // and it carries the full path with its query.
    const QJsonArray seen = m_lab.requests(QStringLiteral("/player_api.php?username=demo&"));
    QCOMPARE(seen.size(), 1);
    const QJsonObject entry = seen.first().toObject();
    QCOMPARE(entry.value("path").toString(), path);
    QCOMPARE(entry.value("scheme").toString(), QStringLiteral("http"));
    QCOMPARE(entry.value("headers").toObject().value("User-Agent").toString(), QStringLiteral("LabProbe/1"));
    QCOMPARE(m_lab.requests().size(), 2);
}

void TestLab::largeXtreamAccount() {
    struct List {
        const char* action;
        qsizetype atLeast;
    };
    // Each list must parse as a JSON array of at least the given size. An answer that is not an
    // array yields an empty array and fails the size check.
    for (const List& list :
         {List{"get_live_streams", 20000}, List{"get_vod_streams", 20000}, List{"get_series", 500}}) {
        QElapsedTimer timer;
        timer.start();
        const Fetched r =
            fetch(m_lab.http(QStringLiteral("/player_api.php?username=big&password=big&action=") +
                             QLatin1String(list.action)));
        const qint64 ms = timer.elapsed();
        QCOMPARE(r.status, 200);
        QJsonParseError parseError;
        const QJsonArray items = QJsonDocument::fromJson(r.body, &parseError).array();
        QCOMPARE(parseError.error, QJsonParseError::NoError);
        QVERIFY(items.size() >= list.atLeast);
        // The item count, byte count and time are printed to show how large the account is; they
        // are not checked.
        qInfo("%s: %lld items, %lld bytes in %lld ms", list.action, qlonglong(items.size()),
              qlonglong(r.body.size()), ms);
    }
}

void TestLab::cleanupTestCase() {
    // The files folder is taken before stop, so the test can check afterwards that stopping
    // removed it.
    const QString files = m_lab.filesDir();
    m_lab.stop();
    QVERIFY(!m_lab.isRunning());
    QVERIFY2(!QFile::exists(files), "the lab leaves its run files behind");
}

QTEST_GUILESS_MAIN(TestLab)
#include "tst_lab.moc"
