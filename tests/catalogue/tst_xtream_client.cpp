// The Xtream Codes client against the lab's accounts: the whole load, the
// progress per stage and slice, the failure table, encodings and masking.
#include "loader_env.h"

#include "catalogue/xtream_client.h"
#include "support/labserver.h"
#include "support/logcapture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace korvala;
using test::LabServer;
using test::LoaderEnv;
using test::LogCapture;

namespace {

// Shared message for every credential-related login failure; four rows of loginFailures expect it,
// as does the row whose address has too few ":::" parts.
const QString kAuthError = QStringLiteral("Xtream giriş bilgileri hatalı. Lütfen kontrol edin.");

// Linear scan that returns the first entry whose URL ends with the given suffix, or nullptr. The
// pointer points into catalogue.channels, so it is valid only while that catalogue is unchanged.
// Callers check it with QVERIFY before they dereference it.
const ChannelEntry* findByUrlEnd(const Catalogue& catalogue, const QString& end) {
    for (const ChannelEntry& entry : catalogue.channels)
        if (entry.url().endsWith(end))
            return &entry;
    return nullptr;
}

// Compares the lists element by element. 1 is added to both sides because qFuzzyCompare is
// relative and fails for values at or next to zero, such as the first expected step 0 against an
// actual 0. Lists of different sizes never match.
bool sameSteps(const QList<double>& a, const QList<double>& b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!qFuzzyCompare(1 + a[i], 1 + b[i]))
            return false;
    return true;
}

// Concurrent requests log in the order their answers arrive.
QStringList sorted(QStringList lines) {
    // Sorting the actual lines makes the comparison independent of arrival order. The expected
    // list must therefore already be in sorted order; the badcats lines are built in the order
    // live, series, vod, which is also their sorted order.
    lines.sort();
    return lines;
}

// Used only in failure messages, with six significant digits per step, so a mismatch in sameSteps
// shows every step actually seen.
QString stepsText(const QList<double>& steps) {
    QStringList parts;
    for (double s : steps)
        parts << QString::number(s, 'g', 6);
    return parts.join(QStringLiteral(", "));
}

} // namespace

// One LabServer serves every test function. It starts once in initTestCase, and its request log is
// shared, so tests that count requests reset it before their load.
class TestXtreamClient : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void loadsAccountWithProgress();
    void accountsThatLoad_data();
    void accountsThatLoad();
    void partialFailuresAreSkipped();
    void loginFailures_data();
    void loginFailures();
    void episodeNames_data();
    void episodeNames();
    void decodesByCharacterSet_data();
    void decodesByCharacterSet();
    void accountInWindows1254();
    void accountAddress();

private:
    // Lives for the whole run; its accounts (demo, quirks, cp1254, …) decide what each load
    // receives.
    LabServer m_lab;
};

// Fails the whole suite at once, with the server's own error text, if the lab cannot start.
void TestXtreamClient::initTestCase() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
}

void TestXtreamClient::loadsAccountWithProgress() {
    LoaderEnv env;
    // The call with true comes before the load, so the later count of get_series_info requests
    // refers only to this load.
    m_lab.requests({}, true);
    env.load(m_lab.xtreamAddress(QStringLiteral("demo"), QStringLiteral("demo")));
    QCOMPARE(env.loader.errorMessage(), QString());
    // 27 live streams, 15 films and 60 episodes taken from 12 series; the catalogue has 102
    // entries in all.
    QCOMPARE(env.loader.liveCount(), 27);
    QCOMPARE(env.loader.movieCount(), 15);
    QCOMPARE(env.loader.seriesCount(), 60);

    // 12 series in slices of 5: 5, 10, then all 12.
    const QList<double> expected{0,    0.05, 0.35, 0.65, 0.65 + 5.0 / 12 * 0.33, 0.65 + 10.0 / 12 * 0.33,
                                 0.98, 1.0};
    // Login reaches 0.05, live 0.35, films 0.65, and the series stage spans 0.33 up to 0.98. It
    // moves on per finished slice: 5/12·0.33 gives 0.7875, 10/12 gives 0.925, and all 12 give
    // 0.98, then 1.0 at the end.
    QVERIFY2(sameSteps(env.progressSteps(), expected), qPrintable(stepsText(env.progressSteps())));
    // The counts rise stage by stage while the view still shows loading.
    bool liveBeforeFilms = false, filmsBeforeSeries = false;
    // The flags are OR-ed across every snapshot, so a single snapshot taken in the right state is
    // enough. That snapshot must still be loading, with a later stage's count still zero.
    for (const LoaderEnv::Snapshot& s : env.snapshots) {
        liveBeforeFilms |= s.loading && s.live == 27 && s.movie == 0;
        filmsBeforeSeries |= s.loading && s.movie == 15 && s.series == 0;
    }
    QVERIFY(liveBeforeFilms && filmsBeforeSeries);

    const Catalogue& catalogue = env.loader.catalogue();
    // Order: live streams, films, episodes.
    QCOMPARE(catalogue.channels.first().type(), typeLive());
    QCOMPARE(catalogue.channels.at(27).type(), typeMovie());
    QCOMPARE(catalogue.channels.last().type(), typeSeries());
    // The lab's HTTP root. Stream URLs and logos must be absolute addresses on it, not relative
    // paths.
    const QString base = m_lab.http().toString();
    const ChannelEntry* live = findByUrlEnd(catalogue, QStringLiteral("/live/demo/demo/1001.ts"));
    QVERIFY(live);
    QCOMPARE(live->category(), QStringLiteral("ULUSAL"));
    QCOMPARE(live->tvgId(), QStringLiteral("trt1.tr"));
    QCOMPARE(live->url(), base + QStringLiteral("/live/demo/demo/1001.ts"));
    const ChannelEntry* film = findByUrlEnd(catalogue, QStringLiteral("/movie/demo/demo/2004.mp4"));
    QVERIFY2(film, "a film without extension gets .mp4");
    QCOMPARE(film->name(), QStringLiteral("Matrix 1080p"));
    // Films carry a tvg-id field, while episodes built from series info do not (checked at the
    // end).
    QVERIFY(film->has(ChannelEntry::Field::TvgId));
    const ChannelEntry* episode = findByUrlEnd(catalogue, QStringLiteral("/series/demo/demo/3001101.mkv"));
    QVERIFY(episode);
    QCOMPARE(episode->name(), QStringLiteral("Dark S01E01")); // empty title: no " - "
    // The episode's logo is the series' logo, turned into an absolute URL on the lab.
    QCOMPARE(episode->logo(), base + QStringLiteral("/logo/series-3001.png"));
    const ChannelEntry* withoutExtension =
        findByUrlEnd(catalogue, QStringLiteral("/series/demo/demo/3001102.mp4"));
    QVERIFY(withoutExtension);
    QCOMPARE(withoutExtension->name(), QStringLiteral("Dark S01E02 - Karanlık Şehir"));
    QVERIFY(!episode->has(ChannelEntry::Field::TvgId));

    // Matches every get_series_info request of this account. The expected 12 is one per series;
    // none is repeated and none is skipped.
    const QJsonArray episodeRequests =
        m_lab.requests(QStringLiteral("/player_api.php?username=demo&password=demo&action=get_series_info"));
    QCOMPARE(episodeRequests.size(), 12);
    // The guide of the account is started after the load.
    QTRY_VERIFY_WITH_TIMEOUT(env.epg.isLoaded(), 20000);
    // The guide address is xmltv.php on the same server, with the account's credentials in the
    // query.
    QCOMPARE(env.epg.loadedUrl(), base + QStringLiteral("/xmltv.php?username=demo&password=demo"));
}

// Each row loads a whole lab account. The first player_api request must carry sentPassword, and
// stream 1011 must land in liveCategory.
void TestXtreamClient::accountsThatLoad_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("sentPassword"); // as the login query carries it
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("liveCategory"); // of stream 1011

    // Only the part before the first ":::" is the password.
    QTest::newRow("password with :::") << "kolon"
                                       << "gizli:::sifre"
                                       << "gizli" << 102 << "HABER";
    // A '+' must arrive as '+', not as a blank.
    QTest::newRow("password with +") << "arti"
                                     << "gizli+sifre"
                                     << "gizli%2Bsifre" << 102 << "HABER";
    // The row name is the Content-Type this account answers with, charset included.
    QTest::newRow("text/html; charset=UTF-8") << "panel"
                                              << "panel"
                                              << "panel" << 102 << "HABER";
    // JSON labelled without a character set is UTF-8, not Latin-1.
    QTest::newRow("text/html without charset") << "oldpanel"
                                               << "oldpanel"
                                               << "oldpanel" << 102 << "HABER";
    // Category maps that are objects: every item falls back to its kind.
    QTest::newRow("category maps not arrays") << "badcats"
                                              << "badcats"
                                              << "badcats" << 102 << "Live";
    // Every list of this account is empty; the test stops after the login check because no stream
    // 1011 exists.
    QTest::newRow("every list empty") << "empty"
                                      << "empty"
                                      << "empty" << 0 << QString();
}

// For badcats the three category requests fail as "not a JSON array". The log names only the
// server followed by "/…", never the path or query that carries the credentials.
void TestXtreamClient::accountsThatLoad() {
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, sentPassword);
    QFETCH(int, total);
    QFETCH(QString, liveCategory);

    LoaderEnv env;
    QStringList logLines;
    if (user == QLatin1String("badcats")) {
        for (const char* action : {"get_live_categories", "get_series_categories", "get_vod_categories"})
            logLines << QStringLiteral(
                            "[Xtream] Kategori çekme hatası (%1): Yanıt bir JSON dizisi değil: %2/…")
                            .arg(QLatin1String(action), m_lab.http().toString());
    }
    m_lab.requests({}, true);
    // Created just before the load, so it records only this load's lines.
    LogCapture log;
    env.load(m_lab.xtreamAddress(user, password));
    QCOMPARE(sorted(log.lines()), logLines);
    QCOMPARE(env.loader.errorMessage(), QString());
    QVERIFY(!env.loader.loading());
    QCOMPARE(env.loader.catalogue().channels.size(), total);
    // The three counts must add up to the catalogue size, so no entry is counted twice and none is
    // left out.
    QCOMPARE(env.loader.liveCount() + env.loader.movieCount() + env.loader.seriesCount(), total);
    QCOMPARE(env.loader.hasChannels(), total > 0);

    const QJsonArray logins = m_lab.requests(QStringLiteral("/player_api.php"));
    QVERIFY(!logins.isEmpty());
    // The first player_api request is the login. Its query shows how the password was cut at ":::"
    // or percent-encoded: "+" becomes %2B.
    QCOMPARE(logins.first().toObject().value(QStringLiteral("path")).toString(),
             QStringLiteral("/player_api.php?username=") + user + QStringLiteral("&password=") +
                 sentPassword);
    if (total == 0)
        return;
    const ChannelEntry* cnn = findByUrlEnd(env.loader.catalogue(), QStringLiteral("/1011.ts"));
    QVERIFY(cnn);
    QCOMPARE(cnn->name(), QStringLiteral("CNN Türk"));
    QCOMPARE(cnn->category(), liveCategory);
}

// The answers with status 500 stop nothing: the load still ends without an error message. Only the
// unreadable answers produce log lines.
void TestXtreamClient::partialFailuresAreSkipped() {
    // quirks: numeric category ids, films answer 500, series 3001 answers
    // 500, 3002 has "episodes": [], 3003 answers HTML.
    LoaderEnv env;
    // The log names the server only, never the path and query with the account.
    const QString api = m_lab.http().toString() + u"/…"_qs;
    LogCapture log;
    env.load(m_lab.xtreamAddress(QStringLiteral("quirks"), QStringLiteral("quirks")));
    // The answers with status 500 are skipped without a line; the two
    // unreadable episode answers are logged, one line each.
    const QStringList lines = sorted(log.lines());
    QVERIFY2(lines.size() == 2, log.describe());
    QCOMPARE(lines[0], QStringLiteral("[Xtream] Bölüm çekme hatası: \"episodes\" bir nesne değil: ") + api);
    // The parser's own error detail varies, so ".+" stands for it; only the prefix and the masked
    // address are fixed.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\[Xtream\\] Bölüm çekme hatası: Yanıt JSON değil .+: ") +
                                QRegularExpression::escape(api) + u'$')
                 .match(lines[1])
                 .hasMatch(),
             qPrintable(lines[1]));
    QCOMPARE(env.loader.errorMessage(), QString());
    // Every film request failed, so there are no films, but live and series entries are still
    // loaded.
    QCOMPARE(env.loader.movieCount(), 0);
    QVERIFY(env.loader.liveCount() > 0);
    QVERIFY(env.loader.seriesCount() > 0);
    // The flags are OR-ed over all live entries. A numeric category id still resolves to its name
    // (ULUSAL), and an id with no category falls back to the kind's name.
    bool numericCategoryMatched = false, unknownFallsBack = false;
    for (const ChannelEntry& entry : env.loader.catalogue().channels) {
        if (entry.type() != typeLive())
            continue;
        numericCategoryMatched |= entry.category() == QLatin1String("ULUSAL");
        unknownFallsBack |= entry.category() == typeLive();
    }
    QVERIFY(numericCategoryMatched);
    QVERIFY(unknownFallsBack);
    // Series 3001 (status 500) and 3002 (empty episode list) contribute no entry at all.
    for (const ChannelEntry& entry : env.loader.catalogue().channels)
        QVERIFY2(!entry.url().contains(QLatin1String("/series/quirks/quirks/3001")) &&
                     !entry.url().contains(QLatin1String("/series/quirks/quirks/3002")),
                 qPrintable(entry.url()));
}

void TestXtreamClient::loginFailures_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<int>("requests"); // player_api.php requests the lab saw

    const QString api = m_lab.http().toString() + u"/…"_qs;
    // Only server and user: the address is rejected before any request and without a log line.
    QTest::newRow("fewer than three parts")
        << QStringLiteral("xtream://") + m_lab.http().toString() + QStringLiteral(":::demo") << kAuthError
        << QString() << 0;
    QTest::newRow("no user_info") << m_lab.xtreamAddress(QStringLiteral("noinfo"), QStringLiteral("noinfo"))
                                  << kAuthError
                                  << QStringLiteral("[Xtream] user_info alanı boş — kimlik bilgileri hatalı")
                                  << 1;
    QTest::newRow("user_info null")
        << m_lab.xtreamAddress(QStringLiteral("nullinfo"), QStringLiteral("nullinfo")) << kAuthError
        << QStringLiteral("[Xtream] user_info alanı boş — kimlik bilgileri hatalı") << 1;
    QTest::newRow("status 401") << m_lab.xtreamAddress(QStringLiteral("denied"), QStringLiteral("x"))
                                << kAuthError << QStringLiteral("[Xtream] Auth başarısız HTTP 401") << 1;
    QTest::newRow("wrong password (auth 0)")
        << m_lab.xtreamAddress(QStringLiteral("demo"), QStringLiteral("yanlis")) << kAuthError
        << QStringLiteral("[Xtream] Giriş reddedildi (auth 0) — kimlik bilgileri hatalı") << 1;
    QTest::newRow("HTML instead of JSON")
        << m_lab.xtreamAddress(QStringLiteral("html"), QStringLiteral("html"))
        << QStringLiteral("Geçersiz URL formatı. URL'yi kontrol edin.")
        << QStringLiteral("[Xtream] Genel bağlantı hatası: Yanıt JSON değil (illegal value, konum 1): ") + api
        << 1;
    QTest::newRow("login never answers")
        << m_lab.xtreamAddress(QStringLiteral("stall"), QStringLiteral("stall"))
        << QStringLiteral("Bağlantı zaman aşımı. Sunucu yanıt vermiyor, daha sonra tekrar deneyin.")
        << QStringLiteral("[Xtream] Genel bağlantı hatası: İstek zaman aşımına uğradı: ") + api << 1;
    // The refusing address is not the lab, so the lab sees 0 requests. The "(Connection refused)"
    // part of the message is the network error text.
    const QUrl refusing = LabServer::refusingAddress();
    QTest::newRow("unreachable server")
        << QStringLiteral("xtream://") + refusing.toString() + QStringLiteral(":::demo:::demo")
        << QStringLiteral(
               "Sunucuya ulaşılamıyor. İnternet bağlantınızı ve URL'yi kontrol edin.\n(Connection refused)")
        << QStringLiteral("[Xtream] Genel bağlantı hatası: Connection refused") << 0;
}

void TestXtreamClient::loginFailures() {
    QFETCH(QString, address);
    QFETCH(QString, message);
    QFETCH(QString, logLine);
    QFETCH(int, requests);

    LoaderEnv env;
    LoaderLimits limits;
    // A 500 ms login limit makes the "stall" row time out in half a second; the settle delays are
    // zeroed so the load ends without waiting.
    limits.xtreamLoginMs = 500;
    limits.settleFirstMs = limits.settleSecondMs = 0;
    env.loader.setLimits(limits);
    m_lab.requests({}, true);
    LogCapture log;
    env.load(address);
    // One line, or none where the row names none.
    QCOMPARE(log.lines(), logLine.isEmpty() ? QStringList() : QStringList{logLine});
    QVERIFY(!env.loader.loading());
    QCOMPARE(env.loader.errorMessage(), message);
    QVERIFY(!env.loader.hasChannels());
    // Nothing after a failed login.
    QCOMPARE(m_lab.requests(QStringLiteral("/player_api.php")).size(), requests);
}

// number is a QJsonValue because episode_num may arrive as a number or a string. The season key is
// the season as text.
void TestXtreamClient::episodeNames_data() {
    QTest::addColumn<QString>("season");
    QTest::addColumn<QJsonValue>("number");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("name");
    QTest::newRow("with title") << "1" << QJsonValue(3) << "Secrets"
                                << "Dark S01E03 - Secrets";
    QTest::newRow("empty title") << "1" << QJsonValue(3) << ""
                                 << "Dark S01E03";
    // The episode number is zero-padded to two digits and is never cut, so 12 stays 12 and 100
    // stays 100.
    QTest::newRow("two digits stay") << "12" << QJsonValue(QStringLiteral("12")) << ""
                                     << "Dark S12E12";
    QTest::newRow("three digits stay") << "2" << QJsonValue(100) << ""
                                       << "Dark S02E100";
}

// Calls episodeItems directly, without the network. The series' numeric category_id 7 must find
// the map key "7", giving "Dram".
void TestXtreamClient::episodeNames() {
    QFETCH(QString, season);
    QFETCH(QJsonValue, number);
    QFETCH(QString, title);
    QFETCH(QString, name);
    const XtreamAccount account{QStringLiteral("http://h:1"), QStringLiteral("u"), QStringLiteral("p")};
    const QJsonObject series{{QStringLiteral("name"), QStringLiteral("Dark")},
                             {QStringLiteral("category_id"), 7}};
    const QJsonObject info{
        {QStringLiteral("episodes"), QJsonObject{{season, QJsonArray{QJsonObject{
                                                              {QStringLiteral("id"), QStringLiteral("55")},
                                                              {QStringLiteral("episode_num"), number},
                                                              {QStringLiteral("title"), title},
                                                          }}}}}};
    const EpisodeList list =
        episodeItems(series, info, account, {{QStringLiteral("7"), QStringLiteral("Dram")}});
    QVERIFY(!list.error);
    QCOMPARE(list.items.size(), 1);
    QCOMPARE(list.items[0].name(), name);
    QCOMPARE(list.items[0].tvgName(), name);
    QCOMPARE(list.items[0].category(), QStringLiteral("Dram"));
    // No container extension is given, so the episode URL ends in id 55 plus ".mp4", under the
    // account's server, user and password.
    QCOMPARE(list.items[0].url(), QStringLiteral("http://h:1/series/u/p/55.mp4"));
}

// name is the expected value of the first element's "name"; an empty name means decodeJsonAnswer
// must return an error.
void TestXtreamClient::decodesByCharacterSet_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("name"); // empty: an error
    const QByteArray utf8 = QStringLiteral("[{\"name\":\"Türk\"}]").toUtf8();
    const QByteArray latin1 = QStringLiteral("[{\"name\":\"Türk\"}]").toLatin1();
    QTest::newRow("json, UTF-8 bytes") << utf8 << QByteArray("application/json") << "Türk";
    QTest::newRow("html without charset, UTF-8 bytes") << utf8 << QByteArray("text/html") << "Türk";
    // Latin-1 bytes with no declared set still decode, per this row, to the same text as the UTF-8
    // row.
    QTest::newRow("no charset, Latin-1 bytes") << latin1 << QByteArray("text/html") << "Türk";
    QTest::newRow("named Latin-1") << latin1 << QByteArray("application/json; charset=ISO-8859-1") << "Türk";
    QTest::newRow("quoted UTF-8") << utf8 << QByteArray("text/html; charset=\"utf-8\"") << "Türk";
    // Sets Qt knows only through ICU; ı and ş are 0xFD and 0xFE in both.
    const QByteArray turkish("[{\"name\":\"K\xfd\xfe \xddzmir\"}]");
    QTest::newRow("named windows-1254")
        << turkish << QByteArray("application/json; charset=windows-1254") << "Kış İzmir";
    QTest::newRow("named ISO-8859-9")
        << turkish << QByteArray("text/html; charset=ISO-8859-9") << "Kış İzmir";
    // A set name that cannot be resolved is treated as no set, so the UTF-8 bytes decode normally.
    QTest::newRow("unknown set read as none") << utf8 << QByteArray("text/html; charset=x-nothing") << "Türk";
    // A declared UTF-8 set with Latin-1 bytes must fail rather than fall back to another set.
    QTest::newRow("malformed in the named set")
        << latin1 << QByteArray("text/html; charset=UTF-8") << QString();
    QTest::newRow("not JSON") << QByteArray("<html></html>") << QByteArray("text/html") << QString();
}

void TestXtreamClient::decodesByCharacterSet() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, name);
    const JsonAnswer answer = decodeJsonAnswer(body, contentType);
    // An error must be present exactly when the row's name is empty; every error expected here is
    // of kind Format.
    QCOMPARE(!answer.error, !name.isEmpty());
    if (answer.error) {
        QCOMPARE(answer.error->kind, LoadError::Kind::Format);
        return;
    }
    QCOMPARE(answer.document.array().at(0).toObject().value(QStringLiteral("name")).toString(), name);
}

void TestXtreamClient::accountInWindows1254() {
    // Every answer of this account is Windows-1254 and says so.
    LoaderEnv env;
    LogCapture log;
    env.load(m_lab.xtreamAddress(QStringLiteral("cp1254"), QStringLiteral("cp1254")));
    // The log must be empty: no request or decoding of this account may complain.
    QVERIFY2(log.lines().isEmpty(), log.describe());
    QCOMPARE(env.loader.errorMessage(), QString());
    const Catalogue& catalogue = env.loader.catalogue();
    QCOMPARE(catalogue.channels.size(), 102);
    const ChannelEntry* music = findByUrlEnd(catalogue, QStringLiteral("/live/cp1254/cp1254/1051.ts"));
    QVERIFY(music);
    QCOMPARE(music->category(), QStringLiteral("MÜZİK"));
    const ChannelEntry* film = findByUrlEnd(catalogue, QStringLiteral("/movie/cp1254/cp1254/2011.mkv"));
    QVERIFY(film);
    QCOMPARE(film->name(), QStringLiteral("Kış Uykusu (2014)"));
    QCOMPARE(film->category(), QStringLiteral("Yerli Filmler"));
    // The episode's extension is not fixed, so the search matches the path up to the "."; the loop
    // keeps the last match.
    const ChannelEntry* episode = nullptr;
    for (const ChannelEntry& entry : catalogue.channels)
        if (entry.url().contains(QLatin1String("/series/cp1254/cp1254/3007101.")))
            episode = &entry;
    QVERIFY(episode);
    QCOMPARE(episode->name(), QStringLiteral("Diriliş Ertuğrul S01E01 - Sırlar"));
    QCOMPARE(episode->category(), QStringLiteral("Yerli Diziler"));
}

void TestXtreamClient::accountAddress() {
    const auto account = XtreamAccount::fromAddress(
        QStringLiteral("xtream://https://p.example:8443:::ali veli:::a&b#c/d+e:::x"));
    QVERIFY(account);
    QCOMPARE(account->server, QStringLiteral("https://p.example:8443"));
    QCOMPARE(account->password, QStringLiteral("a&b#c/d+e"));
    // Values read back FullyDecoded must equal the originals, so apiUrl encodes every character
    // that would otherwise split or end the query.
    const QUrlQuery query(account->apiUrl(QStringLiteral("get_series")));
    QCOMPARE(query.queryItemValue(QStringLiteral("username"), QUrl::FullyDecoded),
             QStringLiteral("ali veli"));
    QCOMPARE(query.queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
             QStringLiteral("a&b#c/d+e"));
    QCOMPARE(query.queryItemValue(QStringLiteral("action")), QStringLiteral("get_series"));
    // In the path a blank becomes %20, '#' becomes %23 and '/' becomes %2F, while '&' and '+' stay
    // literal.
    QCOMPARE(account->streamUrl(QStringLiteral("live"), QStringLiteral("7.ts")),
             QStringLiteral("https://p.example:8443/live/ali%20veli/a&b%23c%2Fd+e/7.ts"));
}

QTEST_GUILESS_MAIN(TestXtreamClient)
#include "tst_xtream_client.moc"
