// Playlist loading against the real lab servers: HTTP, HTTPS with a
// self-signed certificate, local files, failures and the guide start.
#include "loader_env.h"

#include "support/labserver.h"
#include "support/localhttpserver.h"
#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTest>

using namespace korvala;
using test::LabServer;
using test::LoaderEnv;
using test::LogCapture;
using test::TempDataDir;

namespace {

// These are the user-facing messages in the default language. Every test compares them literally,
// so a change to the texts must change them here too.
const QString kCertificate =
    QStringLiteral("SSL sertifika hatası. IPTV sunucunuzun URL'sini kontrol edin (http:// deneyin).");
const QString kTimeout =
    QStringLiteral("Bağlantı zaman aşımı. Sunucu yanıt vermiyor, daha sonra tekrar deneyin.");
// kUnreachable ends with a newline and an opening parenthesis: a network error's own text follows
// on its own line, and a ')' closes it.
const QString kUnreachable =
    QStringLiteral("Sunucuya ulaşılamıyor. İnternet bağlantınızı ve URL'yi kontrol edin.\n(");
const QString kFormat = QStringLiteral("Geçersiz URL formatı. URL'yi kontrol edin.");
const QString kConnectionError = QStringLiteral("Bağlantı hatası. İnternetinizi kontrol edin.");

} // namespace

// The lab and local servers are started once in initTestCase and shared by every slot. Slots that
// count requests therefore call requests({}, true) before loading.
class TestPlaylistLoader : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loads_data();
    void loads();
    void sendsPlaylistHeaders();
    void failures_data();
    void failures();
    void legacyCharacterSets_data();
    void legacyCharacterSets();
    void guideAddress_data();
    void guideAddress();
    void newLoadDropsTheOlderOne();
    void closingMidLoadIsSilent_data();
    void closingMidLoadIsSilent();
    void buildErrorMsg_data();
    void buildErrorMsg();
    void errorMessagesFollowTheLanguage();

private:
    LabServer m_lab;
    test::LocalHttpServer m_local;
};

void TestPlaylistLoader::initTestCase() {
    // If the lab does not start, the whole test case stops with its error. The /endless route
    // serves 64LL << 20 bytes, which is 64 MiB and far over the 1 MiB limit that failures sets, so
    // that load can only end on the size limit.
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
    // An answer without end, as a live channel typed in as a playlist gives.
    m_local.setRoute(QStringLiteral("/endless"), test::HttpRoute::large(64LL << 20, false));
}

void TestPlaylistLoader::loads_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("trusted"); // addresses of stored profiles
    QTest::addColumn<int>("live");
    QTest::addColumn<int>("movie");
    QTest::addColumn<int>("series");
    QTest::addColumn<QString>("epgUrl");

    const QString small = m_lab.http(QStringLiteral("/m3u/small.m3u")).toString();
    const QString guide = m_lab.http(QStringLiteral("/epg/guide.xml")).toString();
    // small.m3u gives 27 live, 15 movie and 60 series items, 102 in all. Every way of reaching it
    // must give the same counts and guide address.
    QTest::newRow("http") << small << QStringList() << 27 << 15 << 60 << guide;
    const QString secure = m_lab.https(QStringLiteral("/m3u/small.m3u")).toString();
    // The https address is allowed only because a stored profile names the same host under another
    // path; that is what lets its self-signed certificate through.
    QTest::newRow("https, self-signed, host of a stored profile")
        << secure << QStringList{m_lab.https(QStringLiteral("/m3u/other.m3u")).toString()} << 27 << 15 << 60
        << m_lab.https(QStringLiteral("/epg/guide.xml")).toString();
    const QString file = QUrl::fromLocalFile(m_lab.localFile(QStringLiteral("small.m3u"))).toString();
    QTest::newRow("file://") << file << QStringList() << 27 << 15 << 60 << guide;
    QTest::newRow("BOM and CRLF") << m_lab.http(QStringLiteral("/m3u/crlf-bom.m3u")).toString()
                                  << QStringList() << 27 << 15 << 60 << guide;
    // Bad or empty content is a loaded, empty catalogue, never a failure.
    QTest::newRow("only #EXTM3U") << m_lab.http(QStringLiteral("/m3u/empty.m3u")).toString() << QStringList()
                                  << 0 << 0 << 0 << QString();
    QTest::newRow("zero bytes") << m_lab.http(QStringLiteral("/m3u/blank.m3u")).toString() << QStringList()
                                << 0 << 0 << 0 << QString();
    QTest::newRow("HTML page") << m_lab.http(QStringLiteral("/m3u/html.m3u")).toString() << QStringList() << 0
                               << 0 << 0 << QString();
}

void TestPlaylistLoader::loads() {
    QFETCH(QString, address);
    QFETCH(QStringList, trusted);
    QFETCH(int, live);
    QFETCH(int, movie);
    QFETCH(int, series);
    QFETCH(QString, epgUrl);

    LoaderEnv env;
    env.trustProfiles(trusted);
    // The checks run right after load and expect it finished, with no error message.
    env.load(address);
    QCOMPARE(env.loader.errorMessage(), QString());
    QVERIFY(!env.loader.loading());
    QCOMPARE(env.loader.liveCount(), live);
    QCOMPARE(env.loader.movieCount(), movie);
    QCOMPARE(env.loader.seriesCount(), series);
    QCOMPARE(env.loader.catalogue().channels.size(), live + movie + series);
    QCOMPARE(env.loader.hasChannels(), live + movie + series > 0);
    QCOMPARE(env.loader.epgUrl(), epgUrl);
    // Progress goes through exactly 0, 0.1 and 1.0, with no other steps.
    QCOMPARE(env.progressSteps(), (QList<double>{0, 0.1, 1.0}));
    // The view switches only once everything is counted.
    QVERIFY(env.snapshots.last().progress == 1.0 && !env.snapshots.last().loading);
}

void TestPlaylistLoader::sendsPlaylistHeaders() {
    LoaderEnv env;
    // The lab's record of requests is reset first, so exactly one request to this path can be
    // counted.
    m_lab.requests({}, true);
    env.load(m_lab.http(QStringLiteral("/m3u/small-noguide.m3u")).toString());
    const QJsonArray seen = m_lab.requests(QStringLiteral("/m3u/small-noguide.m3u"));
    QCOMPARE(seen.size(), 1);
    const QJsonObject headers = seen.first().toObject().value(QStringLiteral("headers")).toObject();
    // Header names are compared without regard to case, whatever spelling the lab stored.
    auto header = [&headers](const QString& name) {
        for (auto it = headers.begin(); it != headers.end(); ++it)
            if (it.key().compare(name, Qt::CaseInsensitive) == 0)
                return it.value().toString();
        return QString();
    };
    QCOMPARE(header(QStringLiteral("User-Agent")),
             QStringLiteral("Mozilla/5.0 (Linux; Android 9; TV) AppleWebKit/537.36 (KHTML, like Gecko) "
                            "Chrome/91.0.4472.101 Safari/537.36"));
    QCOMPARE(header(QStringLiteral("Accept")), QStringLiteral("*/*"));
    // The value is lowered first, so any capitalisation of keep-alive passes.
    QCOMPARE(header(QStringLiteral("Connection")).toLower(), QStringLiteral("keep-alive"));
}

void TestPlaylistLoader::failures_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("logLines"); // exactly these, first
    QTest::addColumn<QString>("logPattern");   // then one more line, as a pattern
    QTest::addColumn<bool>("messageIsPrefix");

    const QString port = QString::number(m_lab.httpsPort());
    // A status error puts the HTTP code and a dash before the connection message.
    QTest::newRow("404") << m_lab.http(QStringLiteral("/status/404")).toString()
                         << QStringLiteral("HTTP 404 — ") + kConnectionError
                         << QStringList{QStringLiteral("[M3U] Sunucu hatası: HTTP 404")} << QString()
                         << false;
    // The profile's host is 127.0.0.1; the same server named localhost is
    // another host and its certificate is refused.
    QTest::newRow("self-signed, host of no profile")
        << m_lab.httpsLocalhost(QStringLiteral("/m3u/small.m3u")).toString() << kCertificate
        << QStringList{QStringLiteral("[SSL] Sertifika reddi: localhost:") + port +
                       QStringLiteral(" — izin verilmeyen sunucu")}
        << QStringLiteral("^\\[M3U\\] Yükleme hatası: .+") << false;
    // /hang never answers, so the 500 ms playlistMs limit ends it. The log cuts the address to
    // scheme and host followed by "/…".
    const QString hang = m_lab.http(QStringLiteral("/hang")).toString();
    QTest::newRow("never answers") << hang << kTimeout
                                   << QStringList{QStringLiteral(
                                                      "[M3U] Yükleme hatası: İstek zaman aşımına uğradı: ") +
                                                  m_lab.http().toString() + u"/…"_qs}
                                   << QString() << false;
    // The refused connection's own text sits inside the parentheses, so only the start and the
    // closing ')' are checked (messageIsPrefix).
    QTest::newRow("connection refused")
        << LabServer::refusingAddress(QStringLiteral("/m3u/small.m3u")).toString() << kUnreachable
        << QStringList{QStringLiteral("[M3U] Yükleme hatası: Connection refused")} << QString() << true;
    // An address without a scheme is a format error, and it is logged whole.
    QTest::newRow("no scheme") << QStringLiteral("127.0.0.1/m3u/small.m3u") << kFormat
                               << QStringList{QStringLiteral(
                                      "[M3U] Yükleme hatası: Geçersiz adres: 127.0.0.1/m3u/small.m3u")}
                               << QString() << false;
    QTest::newRow("unsupported scheme")
        << QStringLiteral("ftp://127.0.0.1/list.m3u") << kFormat
        << QStringList{QStringLiteral("[M3U] Yükleme hatası: Geçersiz adres: ftp://127.0.0.1/…")} << QString()
        << false;
    const QString endless = m_local.url(QStringLiteral("/endless")).toString();
    // The 1048576 in the log line is 1 << 20, the playlistMaxBytes set in failures.
    QTest::newRow("answer past the size limit")
        << endless << kConnectionError
        << QStringList{QStringLiteral("[M3U] Yükleme hatası: Liste 1048576 bayttan büyük: ") +
                       m_local.url(QString()).toString() + u"/…"_qs}
        << QString() << false;
    const QString missing = QUrl::fromLocalFile(m_lab.localFile(QStringLiteral("missing.m3u"))).toString();
    // There is no fixed line: the full path of the missing file differs per machine, so only its
    // ending is matched.
    QTest::newRow("missing file") << missing << kConnectionError << QStringList()
                                  << QStringLiteral("^\\[M3U\\] Yükleme hatası: .+missing\\.m3u$") << false;
}

void TestPlaylistLoader::failures() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    QFETCH(QStringList, logLines);
    QFETCH(QString, logPattern);
    QFETCH(bool, messageIsPrefix);

    LoaderEnv env;
    // Limits are short so that failures end quickly: 500 ms for the playlist, 1 MiB for its size,
    // and both settle values at zero.
    LoaderLimits limits;
    limits.playlistMs = 500;
    limits.playlistMaxBytes = 1 << 20;
    limits.settleFirstMs = limits.settleSecondMs = 0;
    env.loader.setLimits(limits);
    // Only the https host of this address is trusted, which makes the localhost row fail on its
    // certificate.
    env.trustProfiles({m_lab.https(QStringLiteral("/m3u/small.m3u")).toString()});

    LogCapture log;
    env.load(address);
    const QStringList lines = log.lines();
    // The log must hold exactly the listed lines, plus one more when a pattern is given.
    QVERIFY2(lines.size() == logLines.size() + (logPattern.isEmpty() ? 0 : 1), log.describe());
    QCOMPARE(lines.mid(0, logLines.size()), logLines);
    if (!logPattern.isEmpty())
        QVERIFY2(QRegularExpression(logPattern).match(lines.last()).hasMatch(), log.describe());
    QVERIFY(!env.loader.loading());
    QVERIFY(env.loader.failed());
    if (messageIsPrefix)
        QVERIFY2(env.loader.errorMessage().startsWith(message) && env.loader.errorMessage().endsWith(u')'),
                 qPrintable(env.loader.errorMessage()));
    else
        QCOMPARE(env.loader.errorMessage(), message);
    // A failed load leaves no channels, so the three counts add up to zero.
    QVERIFY(!env.loader.hasChannels());
    QCOMPARE(env.loader.liveCount() + env.loader.movieCount() + env.loader.seriesCount(), 0);
}

void TestPlaylistLoader::legacyCharacterSets_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("lettersRight");
    QTest::addColumn<QString>("logged"); // the one log line, empty: none

    // The count in parentheses comes from the fixture, so the file and the HTTP answer without a
    // charset must log the same line.
    const QString fallback =
        QStringLiteral("[M3U] Liste UTF-8 değil (35 bozuk dizi); Windows-1254 olarak okundu");
    QTest::newRow("Windows-1254 file")
        << QUrl::fromLocalFile(m_lab.localFile(QStringLiteral("cp1254.m3u"))).toString() << true << fallback;
    QTest::newRow("Windows-1254 over HTTP, no charset")
        << m_lab.http(QStringLiteral("/m3u/cp1254.m3u?charset=none")).toString() << true << fallback;
    // A declared charset is used and logged in the server's spelling; the unhinted rows instead
    // log the fallback.
    QTest::newRow("charset=windows-1254")
        << m_lab.http(QStringLiteral("/m3u/cp1254.m3u")).toString() << true
        << QStringLiteral("[M3U] Liste UTF-8 değil; sunucunun bildirdiği windows-1254 ile okundu");
    QTest::newRow("charset=iso-8859-9 wins")
        << m_lab.http(QStringLiteral("/m3u/cp1254.m3u?charset=iso-8859-9")).toString() << true
        << QStringLiteral("[M3U] Liste UTF-8 değil; sunucunun bildirdiği ISO-8859-9 ile okundu");
    // A declared utf-8 wins over the bytes: letters become U+FFFD and no [M3U] line is logged.
    QTest::newRow("charset=utf-8 wins")
        << m_lab.http(QStringLiteral("/m3u/cp1254.m3u?charset=utf-8")).toString() << false << QString();
}

void TestPlaylistLoader::legacyCharacterSets() {
    QFETCH(QString, address);
    QFETCH(bool, lettersRight);
    QFETCH(QString, logged);
    LogCapture log;
    LoaderEnv env;
    env.load(address);
    QVERIFY(!env.loader.failed());
    const QList<ChannelEntry>& channels = env.loader.catalogue().channels;
    QCOMPARE(channels.size(), 7);
    QStringList names;
    for (const ChannelEntry& entry : channels)
        names << entry.name() + u'|' + entry.category();
    if (lettersRight) {
        QCOMPARE(names.mid(0, 3), (QStringList{u"TRT Çocuk|ÇOCUK"_qs, u"Habertürk|HABER"_qs,
                                               u"Şampiyonlar Ligi Özel|SPOR"_qs}));
        QCOMPARE(names.last(), u"Diriliş Ertuğrul S01E02 - Ağır Bedel|Yerli Diziler"_qs);
    } else {
        // Under utf-8 the first entry's opening letter is replaced in both the name and the
        // category.
        QCOMPARE(names.first(), u"TRT \uFFFDocuk|\uFFFDOCUK"_qs);
    }
    // Only lines starting with [M3U] are compared, so lines the guide logs in the meantime do not
    // count.
    QCOMPARE(log.matching(QStringLiteral("^\\[M3U\\]")),
             logged.isEmpty() ? QStringList() : QStringList{logged});

    // The playlist's guide is ISO-8859-9 and declares it.
    QTRY_VERIFY_WITH_TIMEOUT(!env.epg.isLoading(), 30000);
    QVERIFY2(env.epg.isLoaded(), qPrintable(env.epg.error()));
    // All the channel's programmes, not today's: late in the evening today's
    // few may hold neither title.
    QString titles;
    // programmesOf gives a pointer, and it is checked for null before the loop.
    const QList<EpgProgram>* programmes = env.epg.programmesOf(QStringLiteral("trtspor.tr"));
    QVERIFY(programmes);
    for (const EpgProgram& p : *programmes)
        titles += p.title + u'|';
    QVERIFY2(titles.contains(u"Maç Önü"_qs) || titles.contains(u"Şampiyonlar Ligi Özetleri"_qs),
             qPrintable(titles));
    // Not a single replacement character may appear in any title of the guide.
    QVERIFY(!titles.contains(QChar(0xFFFD)));
}

void TestPlaylistLoader::guideAddress_data() {
    QTest::addColumn<QString>("overrideAddress");
    QTest::addColumn<QString>("expected");
    QTest::newRow("announced by the playlist")
        << QString() << m_lab.http(QStringLiteral("/epg/guide.xml")).toString();
    QTest::newRow("override wins") << m_lab.http(QStringLiteral("/epg/guide.xml.gz")).toString()
                                   << m_lab.http(QStringLiteral("/epg/guide.xml.gz")).toString();
}

void TestPlaylistLoader::guideAddress() {
    QFETCH(QString, overrideAddress);
    QFETCH(QString, expected);
    LoaderEnv env;
    // The override goes into preferences under epg_url_override before the load starts.
    if (!overrideAddress.isEmpty())
        env.preferences.setString(QStringLiteral("epg_url_override"), overrideAddress);
    m_lab.requests({}, true);
    env.load(m_lab.http(QStringLiteral("/m3u/small.m3u")).toString());
    // Started, not awaited: the catalogue is final before the guide is in.
    QVERIFY(!env.loader.loading());
    QTRY_VERIFY_WITH_TIMEOUT(env.epg.isLoaded(), 20000);
    QCOMPARE(env.epg.loadedUrl(), expected);
    // There is one request under /epg/ in either row, so only the chosen guide is fetched and only
    // once.
    QCOMPARE(m_lab.requests(QStringLiteral("/epg/")).size(), 1);
}

void TestPlaylistLoader::newLoadDropsTheOlderOne() {
    LoaderEnv env;
    // The slower load is started as a task and not awaited. Its /delay/ path answers later, which
    // !slow.isReady() confirms once the newer load has ended.
    QCoro::Task<> slow =
        env.loader._fetchM3UOnce(m_lab.http(QStringLiteral("/delay/1/m3u/small.m3u")).toString());
    env.load(QUrl::fromLocalFile(m_lab.localFile(QStringLiteral("empty.m3u"))).toString());
    // The snapshots are counted after the newer load, so any change made by the older one would
    // show as a larger count.
    const qsizetype changesOfTheNewerLoad = env.snapshots.size();
    QVERIFY(!slow.isReady());
    // The older load ends once its answer is in, without changing anything.
    QCoro::waitFor(slow);
    QCOMPARE(env.snapshots.size(), changesOfTheNewerLoad);
    QVERIFY(!env.loader.loading());
    QVERIFY(!env.loader.failed());
    // The result of empty.m3u stands: zero counts and no channels, not the 102 items of small.m3u.
    QCOMPARE(env.loader.liveCount(), 0);
    QVERIFY(!env.loader.hasChannels());
}

void TestPlaylistLoader::closingMidLoadIsSilent_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("requested"); // the lab has seen this request at the close
    QTest::addColumn<double>("progress");   // reached at the close
    QTest::addColumn<bool>("ownClient");    // none passed: the loader makes its own

    const QString hang = m_lab.http(QStringLiteral("/hang")).toString();
    // Progress 0.0 is reached at once, so these rows close as soon as the lab has seen the
    // request.
    QTest::newRow("while the request waits") << hang << "/hang" << 0.0 << false;
    QTest::newRow("while the request waits, loader's own client") << hang << "/hang" << 0.0 << true;
    // large.m3u closes after progress 0.1, while loading() is still true.
    QTest::newRow("after the download")
        << m_lab.http(QStringLiteral("/m3u/large.m3u")).toString() << "/m3u/large.m3u" << 0.1 << false;
    QTest::newRow("Xtream Codes, login never answers")
        << m_lab.xtreamAddress(QStringLiteral("stall"), QStringLiteral("stall")) << "/player_api.php" << 0.0
        << false;
    // The live list of this account answers 2 s late.
    QTest::newRow("Xtream Codes, mid-sequence")
        << m_lab.xtreamAddress(QStringLiteral("slow"), QStringLiteral("slow"))
        << "/player_api.php?username=slow&password=slow&action=get_live_streams" << 0.05 << false;
}

void TestPlaylistLoader::closingMidLoadIsSilent() {
    // The dashboard deletes its loader when it closes: the requests still on
    // their way are aborted, the load ends, and nothing more is asked,
    // changed or logged.
    QFETCH(QString, address);
    QFETCH(QString, requested);
    QFETCH(double, progress);
    QFETCH(bool, ownClient);
    // The services the loader uses live on this stack frame. The loader itself is created with new
    // so that it can be deleted in the middle of a load.
    TempDataDir dir;
    Preferences preferences(dir.path());
    HttpClientFactory http;
    Localisation texts;
    // The program's client outlives its screens.
    std::unique_ptr<QNetworkAccessManager> network(http.create(nullptr));
    // With ownClient the loader gets no network manager and makes its own; otherwise it borrows
    // network, which outlives it.
    auto* loader = new CatalogueLoader({&http, &texts, ownClient ? nullptr : network.get()});
    int changes = 0;
    connect(loader, &CatalogueLoader::changed, this, [&changes] { ++changes; });
    LogCapture log;
    m_lab.requests({}, true);
    QCoro::Task<> load = loader->_fetchM3UOnce(address);
    // Waits up to 20 s until the lab has seen the row's request and progress has reached the row's
    // value.
    QTRY_VERIFY_WITH_TIMEOUT(!m_lab.requests(requested).isEmpty() && loader->loadProgress() >= progress,
                             20000);
    // Asking the lab runs the event loop: first that, then the state.
    const qsizetype requestsAtClose = m_lab.requests().size();
    QVERIFY(loader->loading());
    QVERIFY(!load.isReady());
    const int changesAtClose = changes;
    // Deleting the loader must end the task within 10 s, with no further change signal, no log
    // line and no new request.
    delete loader;
    QTRY_VERIFY_WITH_TIMEOUT(load.isReady(), 10000);
    QCOMPARE(changes, changesAtClose);
    QVERIFY2(log.lines().isEmpty(), log.describe());
    QCOMPARE(m_lab.requests().size(), requestsAtClose);
}

void TestPlaylistLoader::buildErrorMsg_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    using K = LoadError::Kind;
    // Kinds go through the table as int and are turned back into LoadError::Kind in buildErrorMsg.
    QTest::newRow("TLS") << int(K::Certificate) << QStringLiteral("SSL handshake failed") << kCertificate;
    // CERTIFICATE or HANDSHAKE in upper case selects the certificate message whatever the kind,
    // even Timeout. The lower-case row shows that case matters.
    QTest::newRow("CERTIFICATE in any text wins over time-out")
        << int(K::Timeout) << QStringLiteral("CERTIFICATE_VERIFY_FAILED") << kCertificate;
    QTest::newRow("HANDSHAKE in any text")
        << int(K::Other) << QStringLiteral("HANDSHAKE_FAILURE") << kCertificate;
    QTest::newRow("lower-case words are not matched")
        << int(K::Other) << QStringLiteral("certificate handshake") << kConnectionError;
    QTest::newRow("time-out") << int(K::Timeout) << QStringLiteral("x") << kTimeout;
    // A network error appends its own text after kUnreachable and closes it with ')'.
    QTest::newRow("network, text shown on its own line")
        << int(K::Network) << QStringLiteral("Host not found")
        << kUnreachable + QStringLiteral("Host not found)");
    QTest::newRow("format") << int(K::Format) << QStringLiteral("x") << kFormat;
    QTest::newRow("anything else") << int(K::Other) << QStringLiteral("x") << kConnectionError;
}

void TestPlaylistLoader::buildErrorMsg() {
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, message);
    Localisation texts;
    QCOMPARE(_buildErrorMsg(LoadError{LoadError::Kind(kind), text}, texts), message);
}

void TestPlaylistLoader::errorMessagesFollowTheLanguage() {
    Localisation texts;
    // With the language set to en, the same kinds give the English texts, and the network text
    // still follows on its own line in parentheses.
    texts.setAppLanguage(QStringLiteral("en"));
    QCOMPARE(_buildErrorMsg(LoadError{LoadError::Kind::Network, QStringLiteral("Host not found")}, texts),
             QStringLiteral("Cannot reach the server. Check your internet connection and the URL.\n"
                            "(Host not found)"));
    QCOMPARE(_buildErrorMsg(LoadError{LoadError::Kind::Timeout, QStringLiteral("x")}, texts),
             QStringLiteral("Connection timed out. The server does not respond, please try again later."));
}

QTEST_GUILESS_MAIN(TestPlaylistLoader)
#include "tst_playlist_loader.moc"
