/*
 * Drives the guide service against a local HTTP server that serves XMLTV fixtures and documents
 * built in the tests. A Fixture bundles that server, the HTTP client factory, a fixed clock and
 * the localised texts, and its load() runs the loadEpg coroutine to the end with QCoro::waitFor,
 * so each test reads the state after a finished load. The tests cover when an address is loaded
 * again, the exact failure messages and sizes, trusted hosts, kept snapshots, merging of several
 * sources, the daily window around midnight and clock changes, time shifts, manual channel matches
 * and programme progress. main sets the process zone to Europe/Berlin before anything reads it, so
 * the local "today" has days of 23 and 25 hours.
 */
#include "guide/epg_service.h"
#include "i18n/localisation.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "support/localhttpserver.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <qcoro/qcorotask.h>

#include <cstdio>
#include <ctime>

using namespace korvala;
using test::HttpRoute;

namespace {

// Every Fixture clock starts at this instant; 18:00 UTC is 19:00 local time in Berlin in January.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2024-01-05T18:00:00Z"), Qt::ISODate);

QByteArray readFixture(const QString& name) {
    return test::readFixture(QStringLiteral("xmltv/") + name);
}

// XMLTV time of a local date and time.
QByteArray xmltvTime(const QDateTime& t) {
    // Writes the instant in UTC with a "+0000" suffix, so the text does not depend on the local
    // zone: 19:00 Berlin on 5 January becomes "20240105180000 +0000".
    return t.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// Builds one programme element; channel and title are inserted as given, without escaping.
QByteArray programme(const QByteArray& channel, const QDateTime& start, const QDateTime& end,
                     const QByteArray& title) {
    return "<programme start=\"" + xmltvTime(start) + "\" stop=\"" + xmltvTime(end) + "\" channel=\"" +
           channel + "\"><title>" + title + "</title></programme>\n";
}

// Generic message for a request that fails at the network level, compared exactly.
const QString kLoadFailed =
    QStringLiteral("EPG yüklenirken hata oluştu. İnternet bağlantınızı kontrol edin.");
// Message for any body that cannot be read as XMLTV: malformed, truncated gzip, empty, or in an
// unknown encoding.
const QString kParseFailed =
    QStringLiteral("EPG verisi parse edilemedi. Geçerli bir XMLTV dosyası olduğundan emin olun.");

QStringList titles(const QList<EpgProgram>& list) {
    QStringList out;
    for (const EpgProgram& p : list)
        out << p.title;
    return out;
}

// An absent programme gives an empty title, so rows can write "" for "none".
QString titleOf(const std::optional<EpgProgram>& p) {
    return p ? p->title : QString();
}

} // namespace

class TestEpgService : public QObject {
    Q_OBJECT

    struct Fixture {
        // The members are built in declaration order: service comes last, so the factory and clock
        // it receives exist first and outlive it.
        test::LocalHttpServer server;
        HttpClientFactory factory;
        FixedClock clock{kNow};
        Localisation texts; // Turkish until a test changes it
        EpgService service{&factory, &clock};

        Fixture() {
            // Gives the service its texts, then routes the plain and gzip fixtures that most tests
            // load.
            service.setTexts(&texts);
            server.setRoute(QStringLiteral("/guide.xml"),
                            HttpRoute::ok(readFixture("guide.xml"), "text/xml"));
            server.setRoute(QStringLiteral("/guide.xml.gz"),
                            HttpRoute::ok(readFixture("guide.xml.gz"), "application/octet-stream"));
        }
        QString url(const QString& path) const { return server.url(path).toString(); }
        // Blocks in an event loop until the coroutine has finished, so the assertions that follow
        // see the final state.
        void load(const QString& address) { QCoro::waitFor(service.loadEpg(address)); }
    };

private slots:
    void loadsPlainAndGzip_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << "/guide.xml";
        // /data is routed in loadsPlainAndGzip to gzip bytes labelled text/plain, so gzip has to
        // be recognised from the bytes themselves.
        QTest::newRow("gzip, named like plain") << "/data";
    }
    // The kept guide of the profile shows at once on the next start and stays
    // when the download fails; a later refresh replaces it.
    void keptGuideShowsFirstAndOutlivesAFailure() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("profile.guide"));
        const QString profile = QStringLiteral("http://panel.example/list.m3u");
        Fixture f;
        const QString address = f.url(QStringLiteral("/guide.xml"));
        // The snapshot path and profile are set before the load, so the downloaded guide is kept
        // under them.
        f.service.setSnapshot(path, profile);
        f.load(address);
        QVERIFY(f.service.isLoaded());
        QCOMPARE(f.service.updatedMs(), kNow.toMSecsSinceEpoch());
        // The file is written after the load returns, so the test polls for it.
        QTRY_VERIFY(QFile::exists(path));
        const QList<EpgProgram> today = f.service.getTodayPrograms(QStringLiteral("trt1.tr"));
        QVERIFY(!today.isEmpty());

        // The source now answers 500 and an hour passes. A new service with the same snapshot must
        // still show the kept guide, with the old update time and an error.
        f.server.setRoute(QStringLiteral("/guide.xml"), HttpRoute::withStatus(500));
        f.clock.advanceMs(3600 * 1000);
        EpgService next{&f.factory, &f.clock};
        next.setTexts(&f.texts);
        next.setSnapshot(path, profile);
        QCoro::waitFor(next.loadEpg(address));
        QVERIFY(next.isLoaded());
        QVERIFY(!next.isLoading());
        QVERIFY(!next.error().isEmpty());
        QCOMPARE(next.updatedMs(), kNow.toMSecsSinceEpoch());
        QCOMPARE(next.getTodayPrograms(QStringLiteral("trt1.tr")), today);
        QCOMPARE(titleOf(next.getCurrentProgram(QStringLiteral("trt1.tr"))),
                 titleOf(f.service.getCurrentProgram(QStringLiteral("trt1.tr"))));

        f.server.setRoute(QStringLiteral("/guide.xml"), HttpRoute::ok(readFixture("guide.xml"), "text/xml"));
        QCoro::waitFor(next.refresh());
        QCOMPARE(next.error(), QString());
        // The successful refresh moves updatedMs to the clock's current time, one hour after kNow.
        QCOMPARE(next.updatedMs(), kNow.addSecs(3600).toMSecsSinceEpoch());
        QVERIFY(next.hasData(QStringLiteral("trt1.tr")));
    }

    void loadsPlainAndGzip() {
        QFETCH(QString, path);
        Fixture f;
        f.server.setRoute(QStringLiteral("/data"), HttpRoute::ok(readFixture("guide.xml.gz"), "text/plain"));
        QSignalSpy loading(&f.service, &EpgService::isLoadingChanged);
        QSignalSpy loaded(&f.service, &EpgService::isLoadedChanged);
        QSignalSpy error(&f.service, &EpgService::errorChanged);

        f.load(f.url(path));

        QVERIFY(f.service.isLoaded());
        QVERIFY(!f.service.isLoading());
        QCOMPARE(f.service.error(), QString());
        QCOMPARE(f.service.loadedUrl(), f.url(path));
        // isLoadingChanged fires on and off once each, isLoadedChanged once, and errorChanged
        // never on success.
        QCOMPARE(loading.count(), 2); // on, off
        QCOMPARE(loaded.count(), 1);
        QCOMPARE(error.count(), 0);
        QVERIFY(f.service.hasData(QStringLiteral("trt1.tr")));
        QVERIFY(!f.service.hasData(QStringLiteral("old.tr")));
        QCOMPARE(titleOf(f.service.getCurrentProgram(QStringLiteral("trt1.tr"))),
                 QStringLiteral("Akşam Haberleri"));
        QCOMPARE(f.service.getCurrentProgram(QStringLiteral("trt1.tr"))->desc,
                 QStringLiteral("Gündem & spor, <canlı>"));
        QCOMPARE(titleOf(f.service.getNextProgram(QStringLiteral("trt1.tr"))), QStringLiteral("Dizi & Film"));

        QCOMPARE(f.server.requests().size(), 1);
        // A single request with the User-Agent the service sends. Afterwards the factory trusts
        // exactly the guide's host.
        QCOMPARE(f.server.requests().first().header("User-Agent"), QByteArray("Mozilla/5.0"));
        QCOMPARE(f.factory.allowedHosts(), QStringList{QStringLiteral("127.0.0.1")});
    }

    // The guide's host joins the trusted hosts only for a web address, and
    // leaves them with the guide.
    void guideHostIsTrustedOnlyForAWebAddress_data() {
        QTest::addColumn<QString>("address"); // "" for the local server's guide
        QTest::addColumn<QStringList>("trusted");
        QTest::newRow("web address") << "" << QStringList{"127.0.0.1"};
        QTest::newRow("file address on a host") << "file://192.0.2.1/guide.xml" << QStringList{};
        QTest::newRow("another scheme") << "ftp://192.0.2.1/guide.xml" << QStringList{};
        QTest::newRow("no scheme") << "192.0.2.1/guide.xml" << QStringList{};
    }
    void guideHostIsTrustedOnlyForAWebAddress() {
        QFETCH(QString, address);
        QFETCH(QStringList, trusted);
        Fixture f;
        using Source = HttpClientFactory::TrustSource;
        // A guide loaded before: its host goes as soon as another is asked for.
        f.load(f.url(QStringLiteral("/guide.xml")));
        QCOMPARE(f.factory.allowedHosts(Source::Guide), QStringList{"127.0.0.1"});
        f.service.reset();
        QCOMPARE(f.factory.allowedHosts(Source::Guide), QStringList{});
        f.server.setRoute(QStringLiteral("/other.xml"), HttpRoute::ok(readFixture("guide.xml"), "text/xml"));
        // An empty row uses /other.xml on the same server. Every other row is not a web address,
        // so no host is added.
        f.load(address.isEmpty() ? f.url(QStringLiteral("/other.xml")) : address);
        QCOMPARE(f.factory.allowedHosts(Source::Guide), trusted);
        f.service.reset();
        QCOMPARE(f.factory.allowedHosts(Source::Guide), QStringList{});
    }

    void loadsAnAddressOnlyOnceUntilReset() {
        Fixture f;
        const QString url = f.url(QStringLiteral("/guide.xml"));
        f.load(url);
        QVERIFY(f.service.isLoaded());
        // A second load of the same address makes no request: the count stays 1 until reset().
        f.load(url);
        QCOMPARE(f.server.requestCount(QStringLiteral("/guide.xml")), 1);

        // reset() forgets the data, the flags and the loaded address, so every query answers
        // nothing.
        f.service.reset();
        QVERIFY(!f.service.isLoaded());
        QVERIFY(!f.service.hasData(QStringLiteral("trt1.tr")));
        QVERIFY(!f.service.getCurrentProgram(QStringLiteral("trt1.tr")));
        QVERIFY(!f.service.getNextProgram(QStringLiteral("trt1.tr")));
        QVERIFY(f.service.getTodayPrograms(QStringLiteral("trt1.tr")).isEmpty());
        QCOMPARE(f.service.loadedUrl(), QString());

        f.load(url);
        QVERIFY(f.service.isLoaded());
        QCOMPARE(f.server.requestCount(QStringLiteral("/guide.xml")), 2);
    }

    void failedAddressIsTriedAgain() {
        Fixture f;
        f.server.setRoute(QStringLiteral("/flaky"), HttpRoute::withStatus(503));
        const QString url = f.url(QStringLiteral("/flaky"));
        // A failed address is not remembered as loaded, so the same address requests again and a
        // success clears the error.
        f.load(url);
        QCOMPARE(f.service.error(), QStringLiteral("EPG sunucusu yanıt vermedi (HTTP 503)."));
        QVERIFY(!f.service.isLoaded());

        f.server.setRoute(QStringLiteral("/flaky"), HttpRoute::ok(readFixture("guide.xml")));
        f.load(url);
        QVERIFY(f.service.isLoaded());
        QCOMPARE(f.service.error(), QString());
        QCOMPARE(f.server.requestCount(QStringLiteral("/flaky")), 2);
    }

    // A failed load of another address drops the old guide; the old address
    // must then load again rather than count as already loaded.
    void previousAddressLoadsAgainAfterAFailedSwitch() {
        Fixture f;
        const QString good = f.url(QStringLiteral("/guide.xml"));
        f.load(good);
        // /missing has no route and fails. The failure drops the guide loaded before it, so "good"
        // is requested a second time.
        f.load(f.url(QStringLiteral("/missing")));
        QVERIFY(!f.service.isLoaded());
        QVERIFY(!f.service.hasData(QStringLiteral("trt1.tr")));
        f.load(good);
        QVERIFY(f.service.isLoaded());
        QCOMPARE(f.server.requestCount(QStringLiteral("/guide.xml")), 2);
    }

    void reportsFailures_data() {
        // An address that starts with '/' is a path on the test server, routed to the row's route
        // under /x; any other address is used as it stands.
        QTest::addColumn<QString>("address"); // a path on the test server, or a whole address
        QTest::addColumn<HttpRoute>("route");
        QTest::addColumn<QString>("error");

        const QString tooLarge =
            QStringLiteral("EPG dosyası çok büyük (>%1 MB). Daha küçük bir EPG kaynağı deneyin.");
        QTest::newRow("no scheme") << "epg.example/guide.xml" << HttpRoute() << "Geçersiz EPG URL formatı.";
        QTest::newRow("unparsable") << "http://[::1" << HttpRoute() << "Geçersiz EPG URL formatı.";
        QTest::newRow("404") << "/x" << HttpRoute::withStatus(404)
                             << "EPG sunucusu yanıt vermedi (HTTP 404).";
        // A body that is a valid guide does not help: a non-2xx status fails before the body is
        // read.
        QTest::newRow("500 with a guide body") << "/x" << [] {
            HttpRoute r = HttpRoute::ok(readFixture("guide.xml"));
            r.status = 500;
            return r;
        }() << "EPG sunucusu yanıt vermedi (HTTP 500).";
        // The size is given in MiB and truncated: 60,000,000 / 1,048,576 ≈ 57.2, which shows 57;
        // 52,428,801 is 50 MiB plus one byte, which shows 50.
        QTest::newRow("60,000,000 bytes") << "/x" << HttpRoute::large(60000000) << tooLarge.arg(57);
        QTest::newRow("one byte over") << "/x" << HttpRoute::large(52428801) << tooLarge.arg(50);
        // Without a length the figure is what had arrived when the limit
        // tripped: "*" stands for any whole number from 50 to 57.
        QTest::newRow("over, no length given")
            << "/x" << HttpRoute::large(60000000, false) << tooLarge.arg("*");
        QTest::newRow("not well-formed") << "/x" << HttpRoute::ok("<tv><programme></tv>") << kParseFailed;
        QTest::newRow("truncated gzip")
            << "/x" << HttpRoute::ok(readFixture("guide.xml.gz").left(400)) << kParseFailed;
        QTest::newRow("empty body") << "/x" << HttpRoute::ok({}) << kParseFailed;
        // The log line naming the encoding is checked with the reader.
        QTest::newRow("an encoding nobody knows")
            << "/x"
            << HttpRoute::ok(programme("c", kNow, kNow.addSecs(3600), "Haber \xDE")
                                 .prepend("<?xml version=\"1.0\" encoding=\"X-NOBODY-9\"?><tv>")
                                 .append("</tv>"))
            << kParseFailed;
        // Its only programme is two to three days old, so nothing falls in the kept window.
        QTest::newRow("all outside the window")
            << "/x"
            << HttpRoute::ok(
                   programme("c", kNow.addDays(-3), kNow.addDays(-2), "Eski").prepend("<tv>").append("</tv>"))
            << Localisation::lookup(QStringLiteral("tr"), QStringLiteral("epg_outside_window"));
        // The only programme has no stop attribute, so no programme has a stop time.
        QTest::newRow("no stop times")
            << "/x"
            << HttpRoute::ok(
                   "<tv><programme start=\"20240105180000\" channel=\"c\"><title>T</title></programme>"
                   "</tv>")
            << Localisation::lookup(QStringLiteral("tr"), QStringLiteral("epg_no_stop_times"));
        // Nothing is asked for an address that is no web address.
        QTest::newRow("local file refused")
            << QUrl::fromLocalFile(test::fixturePath(QStringLiteral("xmltv/guide.xml"))).toString()
            << HttpRoute() << Localisation::lookup(QStringLiteral("tr"), QStringLiteral("epg_bad_scheme"));
    }
    void reportsFailures() {
        QFETCH(QString, address);
        QFETCH(HttpRoute, route);
        QFETCH(QString, error);
        Fixture f;
        f.server.setRoute(QStringLiteral("/x"), route);
        // Expands a path into a full address on the test server.
        const QString url = address.startsWith(QLatin1Char('/')) ? f.url(address) : address;
        QSignalSpy errors(&f.service, &EpgService::errorChanged);

        f.load(url);

        // For the "*" row, the prefix and suffix around the star must match. The number's length
        // is the actual length minus the template length plus one, because "*" is one character:
        // "57" in place of "*" makes the actual text one longer and gives 2.
        if (const qsizetype star = error.indexOf(QLatin1Char('*')); star >= 0) {
            const QString actual = f.service.error();
            QVERIFY2(actual.startsWith(error.left(star)) && actual.endsWith(error.mid(star + 1)),
                     qPrintable(actual));
            const int mb = actual.mid(star, actual.size() - error.size() + 1).toInt();
            QVERIFY2(mb >= 50 && mb <= 57, qPrintable(actual));
        } else {
            QCOMPARE(f.service.error(), error);
        }
        // Each failure changes the error exactly once and leaves nothing loaded and no loaded
        // address.
        QCOMPARE(errors.count(), 1);
        QVERIFY(!f.service.isLoaded());
        QVERIFY(!f.service.isLoading());
        QCOMPARE(f.service.loadedUrl(), QString());
    }

    void messagesFollowTheLanguage() {
        Fixture f;
        // Switching the language to English changes the message of the same 404.
        f.texts.setAppLanguage(QStringLiteral("en"));
        f.server.setRoute(QStringLiteral("/x"), HttpRoute::withStatus(404));
        f.load(f.url(QStringLiteral("/x")));
        QCOMPARE(f.service.error(), QStringLiteral("The EPG server did not respond (HTTP 404)."));
    }

    void acceptsExactlyTheSizeLimit() {
        Fixture f;
        QByteArray body = readFixture("guide.xml");
        // The comment inserted before "<tv " adds n + 7 bytes ("<!--" plus "-->"), so n =
        // kMaxBytes − size − 7 makes the body exactly kMaxBytes. A body of exactly the limit must
        // load.
        body.insert(body.indexOf("<tv "),
                    "<!--" + QByteArray(EpgService::kMaxBytes - body.size() - 7, 'x') + "-->");
        QCOMPARE(body.size(), EpgService::kMaxBytes);
        f.server.setRoute(QStringLiteral("/big"), HttpRoute::ok(body));
        f.load(f.url(QStringLiteral("/big")));
        QCOMPARE(f.service.error(), QString());
        QVERIFY(f.service.isLoaded());
    }

    // Failures of the request itself end in the generic message and a log
    // line without any web address.
    void requestFailuresGiveTheGenericMessage_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("connection refused") << "refused";
        QTest::newRow("time limit") << "hang";
    }
    void requestFailuresGiveTheGenericMessage() {
        QFETCH(QString, kind);
        Fixture f;
        // A 300 ms limit makes the /hang row fail quickly.
        f.service.setRequestTimeoutMs(300);
        f.server.setRoute(QStringLiteral("/hang"), HttpRoute::hang());
        QString url;
        if (kind == QLatin1String("refused")) {
            QTcpServer closed;
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            // The query carries "user=secret", which must not reach the log.
            url = QStringLiteral("http://127.0.0.1:%1/guide.xml?user=secret").arg(closed.serverPort());
        } else {
            url = f.url(QStringLiteral("/hang"));
        }
        test::LogCapture log;

        f.load(url);

        const QStringList lines = log.lines();
        QVERIFY2(lines.size() == 1, log.describe());
        // Of an address only the server is named: no path, no query.
        QVERIFY2(QRegularExpression(
                     QStringLiteral("^\\[EpgService\\] Yükleme hatası: (?!.*https?://[^/\\s]*/[^…])"))
                     .match(lines.first())
                     .hasMatch(),
                 log.describe());
        QCOMPARE(f.service.error(), kLoadFailed);
        QVERIFY(!f.service.isLoaded());
        QVERIFY(!f.service.isLoading());
    }

    // The service ends with its owner; a download still running is aborted
    // and its load ends instead of waiting for ever.
    void deletedServiceEndsItsLoad() {
        test::LocalHttpServer server;
        server.setRoute(QStringLiteral("/hang"), HttpRoute::hang());
        HttpClientFactory factory;
        FixedClock clock{kNow};
        // Owned by raw pointer so the test can delete it while its download is still hanging.
        auto* service = new EpgService(&factory, &clock);
        QCoro::Task<> load = service->loadEpg(server.url(QStringLiteral("/hang")).toString());
        // Waits until the request has reached the server, so the delete hits a running download.
        QTRY_COMPARE(server.requestCount(QStringLiteral("/hang")), 1);
        test::LogCapture log;
        delete service;
        // The task must finish within 10 s after the delete, and it must do so without any log
        // line.
        QTRY_VERIFY_WITH_TIMEOUT(load.isReady(), 10000);
        QVERIFY2(log.lines().isEmpty(), log.describe());
    }

    void ignoresCallsWhileLoading() {
        Fixture f;
        HttpRoute slow = HttpRoute::ok(readFixture("guide.xml"));
        slow.delayMs = 200;
        f.server.setRoute(QStringLiteral("/slow"), slow);
        QCoro::Task<> first = f.service.loadEpg(f.url(QStringLiteral("/slow")));
        QVERIFY(f.service.isLoading());
        // A load requested while another runs returns at once and sends no request, so the slow
        // load's address wins.
        f.load(f.url(QStringLiteral("/guide.xml"))); // returns at once
        QVERIFY(f.service.isLoading());
        QCoro::waitFor(std::move(first));
        QCOMPARE(f.service.loadedUrl(), f.url(QStringLiteral("/slow")));
        QCOMPARE(f.server.requestCount(QStringLiteral("/guide.xml")), 0);
    }

    // reset() while a download runs: the late result must not overwrite the
    // load that started after the reset.
    void resetDropsALoadInFlight() {
        Fixture f;
        HttpRoute slow = HttpRoute::ok(readFixture("guide.xml"));
        slow.delayMs = 300;
        f.server.setRoute(QStringLiteral("/slow"), slow);
        QCoro::Task<> first = f.service.loadEpg(f.url(QStringLiteral("/slow")));
        // reset() clears the loading state at once. The load after it must end as the final state,
        // even though the slow one finishes later.
        f.service.reset();
        QVERIFY(!f.service.isLoading());
        f.load(f.url(QStringLiteral("/guide.xml")));
        QCoro::waitFor(std::move(first));
        QCOMPARE(f.service.loadedUrl(), f.url(QStringLiteral("/guide.xml")));
        QVERIFY(f.service.isLoaded());
        QVERIFY(!f.service.isLoading());
    }

    // Programmes of 12 March 2024: one from 23:00 the day before to 01:00, 09:05–10:30,
    // 23:30–00:30 into the next day, and 00:00–01:00 the next day. Each row gives the clock time
    // and the expected current and next titles.
    void queriesAroundMidnight_data() {
        QTest::addColumn<QTime>("now");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");

        QTest::newRow("00:30, inside the night programme") << QTime(0, 30) << "Gece"
                                                           << "Sabah";
        QTest::newRow("09:05, exactly at a start") << QTime(9, 5) << ""
                                                   << "Gece Yarısı";
        QTest::newRow("10:00") << QTime(10, 0) << "Sabah"
                               << "Gece Yarısı";
        QTest::newRow("10:30, exactly at an end") << QTime(10, 30) << ""
                                                  << "Gece Yarısı";
        // "Yarın" overlaps "Gece Yarısı"; at 23:45 it is the next programme because it starts at
        // 00:00.
        QTest::newRow("23:45") << QTime(23, 45) << "Gece Yarısı"
                               << "Yarın";
    }
    void queriesAroundMidnight() {
        QFETCH(QTime, now);
        QFETCH(QString, current);
        QFETCH(QString, next);
        Fixture f;
        const QDate today(2024, 3, 12);
        const auto at = [](QDate d, int h, int m) { return QDateTime(d, QTime(h, m)); };
        const QByteArray guide =
            "<tv>" + programme("c", at(today.addDays(-1), 23, 0), at(today, 1, 0), "Gece") +
            programme("c", at(today, 9, 5), at(today, 10, 30), "Sabah") +
            programme("c", at(today, 23, 30), at(today.addDays(1), 0, 30), "Gece Yarısı") +
            programme("c", at(today.addDays(1), 0, 0), at(today.addDays(1), 1, 0), "Yarın") + "</tv>";
        f.server.setRoute(QStringLiteral("/day"), HttpRoute::ok(guide));
        f.clock.set(at(today, 0, 30)); // the window is fixed at load time
        f.load(f.url(QStringLiteral("/day")));
        QVERIFY(f.service.isLoaded());

        // Only the query time moves; the window stays where it was fixed at 00:30.
        f.clock.set(QDateTime(today, now));
        QCOMPARE(titleOf(f.service.getCurrentProgram(QStringLiteral("c"))), current);
        QCOMPARE(titleOf(f.service.getNextProgram(QStringLiteral("c"))), next);
        // Today's list holds the programmes that overlap local 12 March, including the one begun
        // the evening before and the one ending after midnight, but not "Yarın".
        QCOMPARE(titles(f.service.getTodayPrograms(QStringLiteral("c"))),
                 (QStringList{"Gece", "Sabah", "Gece Yarısı"}));
        QVERIFY(f.service.getTodayPrograms(QStringLiteral("unknown")).isEmpty());
        QVERIFY(!f.service.getCurrentProgram(QString()));
        // The time range is local hours and minutes of start and end.
        QCOMPARE(f.service.getTodayPrograms(QStringLiteral("c")).at(1).timeRange(),
                 QStringLiteral("09:05 - 10:30"));
    }

    // Today runs from local midnight to the next, 23 hours on the day the
    // clocks go forward and 25 on the day they go back (Berlin, where the
    // suite runs: see main).
    void todayOnClockChangeDays_data() {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<int>("hours");
        QTest::newRow("clocks forward") << QDate(2024, 3, 31) << 23;
        QTest::newRow("clocks back") << QDate(2024, 10, 27) << 25;
    }
    void todayOnClockChangeDays() {
        QFETCH(QDate, day);
        QFETCH(int, hours);
        const QDateTime midnight(day, QTime(0, 0));
        const QDateTime next(day.addDays(1), QTime(0, 0));
        // Checks that the zone really makes this day 23 or 25 hours long before the guide is
        // tested.
        QCOMPARE(midnight.secsTo(next), hours * 3600);
        Fixture f;
        // The guide holds a programme across the first midnight, the last hour split in two halves
        // up to the next local midnight, and two programmes from that midnight on.
        const QByteArray guide =
            "<tv>" + programme("c", midnight.addSecs(-1800), midnight.addSecs(1800), "Gece") +
            programme("c", next.addSecs(-3600), next.addSecs(-1800), "Son Yarım Saat Öncesi") +
            programme("c", next.addSecs(-1800), next, "Son Yarım Saat") +
            programme("c", next, next.addSecs(1800), "Yarın") +
            programme("c", next.addSecs(1800), next.addSecs(3600), "Yarın Gece") + "</tv>";
        f.server.setRoute(QStringLiteral("/day"), HttpRoute::ok(guide));
        f.clock.set(midnight.addSecs(900)); // the window is fixed at load time
        f.load(f.url(QStringLiteral("/day")));
        QVERIFY(f.service.isLoaded());
        f.clock.set(QDateTime(day, QTime(12, 0)));
        // A programme starting exactly at the next midnight is not today, so the window ends at
        // the true local midnight whatever the day's length.
        QCOMPARE(titles(f.service.getTodayPrograms(QStringLiteral("c"))),
                 (QStringList{"Gece", "Son Yarım Saat Öncesi", "Son Yarım Saat"}));
    }

    // Sources load together; each channel comes from the first source, in
    // list order, with programmes for it in the kept window. A failing source
    // and a refused address are named while the rest shows.
    void mergesSources() {
        Fixture f;
        const QDateTime now = kNow;
        const QByteArray first = "<tv>" + programme("a", now.addSecs(-600), now.addSecs(600), "A1") +
                                 programme("trt1.tr", now.addSecs(-600), now.addSecs(600), "T from first") +
                                 // Only last week here: the channel does not count for this source.
                                 programme("show.tr", now.addDays(-7), now.addDays(-7).addSecs(600), "Old") +
                                 "</tv>";
        f.server.setRoute(QStringLiteral("/first.xml"), HttpRoute::ok(first, "text/xml"));
        f.server.setRoute(QStringLiteral("/broken"), HttpRoute::withStatus(500));
        QSignalSpy errorChanged(&f.service, &EpgService::errorChanged);

        // The list has commas, semicolons and blanks between four addresses: a failing one,
        // first.xml, a local file that is refused, and the gzip fixture.
        const QString list = f.url(QStringLiteral("/broken")) + QStringLiteral(" , ;") +
                             f.url(QStringLiteral("/first.xml")) + QStringLiteral("; file:///etc/hosts,") +
                             f.url(QStringLiteral("/guide.xml.gz"));
        f.load(list);

        QVERIFY(f.service.isLoaded());
        QCOMPARE(f.service.loadedUrls().size(), 4); // the blank entries are skipped
        QCOMPARE(titleOf(f.service.getCurrentProgram(QStringLiteral("a"))), QStringLiteral("A1"));
        // trt1.tr appears in first.xml and in the gzip fixture; only the earlier source counts.
        QCOMPARE(titles(f.service.getTodayPrograms(QStringLiteral("trt1.tr"))), QStringList{"T from first"});
        // show.tr's only programme in first.xml is a week old, so the channel comes from the gzip
        // fixture.
        QCOMPARE(titleOf(f.service.getNextProgram(QStringLiteral("show.tr"))), QStringLiteral("Gece Filmi"));
        QCOMPARE(f.service.error(), QString());
        const QString host = QStringLiteral("127.0.0.1");
        QCOMPARE(
            f.service.sourceErrors(),
            (QStringList{
                QStringLiteral("Rehber kaynağı 1 (%1): EPG sunucusu yanıt vermedi (HTTP 500).").arg(host),
                QStringLiteral("Rehber kaynağı 3 (file:///…): ") +
                    f.texts.t(QStringLiteral("epg_bad_scheme"))}));
        QVERIFY(errorChanged.count() >= 1);
        // Three requests: the failing source, first.xml and the gzip fixture.
        QCOMPARE(f.server.requests().size(), 3); // nothing asked for the refused address

        // Every source failing: nothing loaded, each named.
        f.service.reset();
        f.load(f.url(QStringLiteral("/broken")) + QStringLiteral(",ftp://x.example/g.xml"));
        QVERIFY(!f.service.isLoaded());
        // With every source failing, the error has one line per source.
        QCOMPARE(f.service.error().split(QLatin1Char('\n')).size(), 2);
    }

    void refusesAddressesThatAreNoWebAddress_data() {
        QTest::addColumn<QString>("address");
        // key is the localisation key guideAddressProblem must return; empty means the address is
        // usable.
        QTest::addColumn<QString>("key"); // empty: usable
        QTest::newRow("http") << "http://g.example/guide.xml"
                              << "";
        QTest::newRow("https, upper case") << "HTTPS://g.example/guide.xml.gz"
                                           << "";
        QTest::newRow("local file") << "file:///home/u/guide.xml"
                                    << "epg_bad_scheme";
        QTest::newRow("bare path") << "/home/u/guide.xml"
                                   << "epg_invalid_url";
        QTest::newRow("data") << "data:text/xml,<tv/>"
                              << "epg_bad_scheme";
        // A web scheme without a host is refused as a bad scheme, not as an invalid URL.
        QTest::newRow("no host") << "http:///guide.xml"
                                 << "epg_bad_scheme";
    }
    void refusesAddressesThatAreNoWebAddress() {
        QFETCH(QString, address);
        QFETCH(QString, key);
        QCOMPARE(guideAddressProblem(address).value_or(QString()), key);
    }

    void splitsAddressLists_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        // Splits on commas, semicolons and any whitespace, drops empty pieces and repeats, and
        // keeps first-seen order.
        QTest::newRow("one") << " http://a/g.xml " << QStringList{"http://a/g.xml"};
        QTest::newRow("commas and semicolons, blanks")
            << "http://a/1.xml, ;;http://b/2.xml.gz ;\n http://c/3"
            << QStringList{"http://a/1.xml", "http://b/2.xml.gz", "http://c/3"};
        QTest::newRow("repeated once") << "http://a/1,http://a/1" << QStringList{"http://a/1"};
        QTest::newRow("blank") << " , ; " << QStringList{};
    }
    void splitsAddressLists() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        QCOMPARE(splitGuideAddresses(text), expected);
    }

    // The header's shift is the list's own correction for every channel, an
    // entry's replaces it for the channel its tvg-id names, and the user's
    // offset adds to either.
    void combinesShifts_data() {
        // header and entryShift are hours as text. offsetMinutes is the user's offset. xMinutes is
        // the expected shift for channel "x", or −1 when x has no entry of its own.
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("entryShift"); // of the entry with tvg-id "x"
        QTest::addColumn<int>("offsetMinutes");
        QTest::addColumn<qint64>("defaultMinutes");
        QTest::addColumn<qint64>("xMinutes"); // -1: x takes the default
        QTest::newRow("none") << ""
                              << "" << 0 << qint64(0) << qint64(-1);
        QTest::newRow("header") << "+2"
                                << "" << 0 << qint64(120) << qint64(-1);
        // The entry's −1.5 h (−90 min) replaces the header's 2 h for x alone.
        QTest::newRow("entry wins over header") << "2"
                                                << "-1.5" << 0 << qint64(120) << qint64(-90);
        QTest::newRow("profile only") << ""
                                      << "" << -330 << qint64(-330) << qint64(-1);
        // A decimal comma is accepted: 0.5 h + 60 min gives 90 for x, and 1 h + 60 gives 120 for
        // the rest.
        QTest::newRow("both add") << "1"
                                  << "0,5" << 60 << qint64(120) << qint64(90);
        // A header shift that is not a number is ignored, and so is an entry shift of 99 hours;
        // only the user's 30 minutes remain.
        QTest::newRow("nonsense shift ignored") << "abc"
                                                << "99" << 30 << qint64(30) << qint64(-1);
    }
    void combinesShifts() {
        QFETCH(QString, header);
        QFETCH(QString, entryShift);
        QFETCH(int, offsetMinutes);
        QFETCH(qint64, defaultMinutes);
        QFETCH(qint64, xMinutes);
        ChannelEntry x{{ChannelEntry::Field::Name, "X"}, {ChannelEntry::Field::TvgId, "x"}};
        if (!entryShift.isEmpty())
            x.setValue(QStringLiteral("tvgShift"), entryShift);
        const ChannelEntry other{{ChannelEntry::Field::Name, "Y"}, {ChannelEntry::Field::TvgId, "y"}};
        // The offset is passed in milliseconds; y has no shift of its own, so it must not appear
        // in byChannelMs.
        const XmlTvShift shift = guideShiftFor({other, x}, header, qint64(offsetMinutes) * 60000);
        QCOMPARE(shift.defaultMs, defaultMinutes * 60000);
        QCOMPARE(shift.byChannelMs.contains("x"), xMinutes != -1);
        if (xMinutes != -1)
            QCOMPARE(shift.byChannelMs.value("x"), xMinutes * 60000);
        QVERIFY(!shift.byChannelMs.contains("y"));
    }

    // The shift moves the programmes as they are read; a clock change
    // between them changes nothing (instants, not wall-clock times).
    void shiftedGuideAcrossAClockChange() {
        Fixture f;
        // Europe's spring change is at 01:00 UTC on 31 March 2024.
        const QDateTime change = QDateTime::fromString(QStringLiteral("2024-03-31T01:00:00Z"), Qt::ISODate);
        f.clock.set(change);
        f.server.setRoute(
            QStringLiteral("/dst"),
            HttpRoute::ok("<tv>" + programme("c", change.addSecs(-5400), change.addSecs(-1800), "Gece") +
                          programme("c", change.addSecs(-1800), change.addSecs(1800), "Geçiş") + "</tv>"));
        // A one-hour default shift applies to every channel. It is set before the load because
        // programmes are moved as they are read.
        XmlTvShift shift;
        shift.defaultMs = 3600 * 1000;
        f.service.setShift(shift);
        f.load(f.url(QStringLiteral("/dst")));
        // Written an hour early: "Gece" runs now, "Geçiş" starts in half an hour and lasts an hour.
        QCOMPARE(titleOf(f.service.getCurrentProgram(QStringLiteral("c"))), QStringLiteral("Gece"));
        const std::optional<EpgProgram> next = f.service.getNextProgram(QStringLiteral("c"));
        QCOMPARE(titleOf(next), QStringLiteral("Geçiş"));
        // Written from −90 to −30 and −30 to +30 minutes around the change, the shift puts the
        // second programme at change + 1800 s, lasting 3600 s.
        QCOMPARE(next->start.toUTC(), change.addSecs(1800));
        QCOMPARE(next->start.secsTo(next->end), 3600);
    }

    // A hand-made match wins over the tvg-id and the name, lasts across
    // loads, and goes when removed.
    void manualMatchWins() {
        Fixture f;
        f.load(f.url(QStringLiteral("/guide.xml")));
        const ChannelEntry entry{{ChannelEntry::Field::Name, "TRT 1"},
                                 {ChannelEntry::Field::TvgId, "trt1.tr"},
                                 {ChannelEntry::Field::Category, "Ulusal"}};
        // Without a manual match, the entry's tvg-id decides.
        QCOMPARE(f.service.channelFor(entry), QStringLiteral("trt1.tr"));
        QSignalSpy matched(&f.service, &EpgService::channelsMatched);
        // The match is keyed by matchKey(entry). Setting it emits channelsMatched once and
        // overrides lookups by entry or by id and name.
        f.service.setManualMatches({{EpgService::matchKey(entry), QStringLiteral("show.tr")}});
        QCOMPARE(matched.count(), 1);
        QCOMPARE(f.service.channelFor(entry), QStringLiteral("show.tr"));
        QCOMPARE(f.service.channelFor(QStringLiteral("trt1.tr"), QStringLiteral("TRT 1")),
                 QStringLiteral("show.tr"));
        // The manual match survives reset() and a new load; an empty set restores the tvg-id
        // match.
        f.service.reset();
        f.load(f.url(QStringLiteral("/guide.xml.gz")));
        QCOMPARE(f.service.channelFor(entry), QStringLiteral("show.tr"));
        f.service.setManualMatches({});
        QCOMPARE(f.service.channelFor(entry), QStringLiteral("trt1.tr"));
        // Entries without an id are known by category and name.
        QCOMPARE(EpgService::matchKey(QString(), QStringLiteral("Ulusal"), QStringLiteral("TRT 1")),
                 QStringLiteral("name:Ulusal/TRT 1"));
        // The channels to choose from, by name.
        const auto channels = f.service.channelList();
        // The gzip fixture, loaded last, has two channels.
        QCOMPARE(channels.size(), 2);
    }

    // 20,000 channels, each with overlapping programmes, one without stop
    // and one of no length: all of them kept, every channel listed.
    void guideOfManyChannels() {
        Fixture f;
        QByteArray doc = "<tv>";
        const QByteArray start = xmltvTime(kNow.addSecs(-1800));
        const QByteArray later = xmltvTime(kNow.addSecs(1800));
        const QByteArray end = xmltvTime(kNow.addSecs(3600));
        // Each channel gets a programme of 90 minutes, one without a stop, and one of zero length
        // starting at kNow + 30 min.
        for (int i = 0; i < 20000; ++i) {
            const QByteArray id = "ch" + QByteArray::number(i);
            doc += "<channel id=\"" + id + "\"><display-name>Kanal " + QByteArray::number(i) +
                   "</display-name></channel><programme start=\"" + start + "\" stop=\"" + end +
                   "\" channel=\"" + id + "\"><title>Uzun</title></programme><programme start=\"" + start +
                   "\" channel=\"" + id + "\"><title>Açık</title></programme><programme start=\"" + later +
                   "\" stop=\"" + later + "\" channel=\"" + id + "\"><title>Sıfır</title></programme>";
        }
        doc += "</tv>";
        f.server.setRoute(QStringLiteral("/many"), HttpRoute::ok(doc));
        f.load(f.url(QStringLiteral("/many")));
        QVERIFY(f.service.isLoaded());
        QCOMPARE(f.service.channelList().size(), 20000);
        for (const QString& id : {QStringLiteral("ch0"), QStringLiteral("ch19999")}) {
            const QList<EpgProgram> all = f.service.programsBetween(id, kNow.addDays(-1), kNow.addDays(1));
            QCOMPARE(titles(all), (QStringList{"Uzun", "Açık", "Sıfır"}));
            // The open programme ends where the next one on the channel starts.
            QCOMPARE(all[1].end, kNow.addSecs(1800)); // ends where the next starts
            QCOMPARE(titleOf(f.service.getCurrentProgram(id)), QStringLiteral("Uzun"));
        }
    }

    void programsBetweenATimeRange() {
        Fixture f;
        f.server.setRoute(QStringLiteral("/r"),
                          HttpRoute::ok("<tv>" + programme("c", kNow.addSecs(-3600), kNow, "A") +
                                        programme("c", kNow.addSecs(-1800), kNow.addSecs(3600), "Long") +
                                        programme("c", kNow, kNow.addSecs(1800), "B") +
                                        programme("c", kNow.addSecs(1800), kNow.addSecs(3600), "C") +
                                        "</tv>"));
        f.load(f.url(QStringLiteral("/r")));
        // Programmes that overlap [kNow, kNow + 30 min): "A" ends exactly at kNow and "C" starts
        // exactly at the end, so neither is included.
        QCOMPARE(titles(f.service.programsBetween(QStringLiteral("c"), kNow, kNow.addSecs(1800))),
                 (QStringList{"Long", "B"}));
        QCOMPARE(titles(f.service.programsBetween(QStringLiteral("none"), kNow, kNow.addSecs(1800))),
                 QStringList());
    }

    void notLoadedAnswersNothing() {
        Fixture f;
        QVERIFY(!f.service.hasData(QStringLiteral("trt1.tr")));
        QVERIFY(!f.service.getCurrentProgram(QStringLiteral("trt1.tr")));
        QVERIFY(!f.service.getNextProgram(QStringLiteral("trt1.tr")));
        QVERIFY(f.service.getTodayPrograms(QStringLiteral("trt1.tr")).isEmpty());
        // An empty address starts no load and sends no request.
        f.load(QString()); // an empty address changes nothing
        QVERIFY(!f.service.isLoading());
        QCOMPARE(f.server.requests().size(), 0);
    }

    void progress_data() {
        QTest::addColumn<int>("startMin");
        QTest::addColumn<int>("endMin");
        QTest::addColumn<int>("nowMin");
        // Times in minutes from kNow; expected is the share of the programme elapsed.
        QTest::addColumn<double>("expected");

        QTest::newRow("before the start") << 10 << 70 << 0 << 0.0;
        QTest::newRow("at the start") << 10 << 70 << 10 << 0.0;
        // (40 − 10) / (70 − 10) = 0.5.
        QTest::newRow("half way") << 10 << 70 << 40 << 0.5;
        QTest::newRow("at the end") << 10 << 70 << 70 << 1.0;
        // Outside the programme, and for zero or negative length, progress is 0; only the exact
        // end gives 1.
        QTest::newRow("after the end is 0") << 10 << 70 << 71 << 0.0;
        QTest::newRow("no duration") << 10 << 10 << 10 << 0.0;
        QTest::newRow("start after end") << 70 << 10 << 40 << 0.0;
    }
    void progress() {
        QFETCH(int, startMin);
        QFETCH(int, endMin);
        QFETCH(int, nowMin);
        QFETCH(double, expected);
        EpgProgram p{QStringLiteral("t"), kNow.addSecs(startMin * 60), kNow.addSecs(endMin * 60), {}};
        QCOMPARE(p.progress(kNow.addSecs(nowMin * 60)), expected);
    }
};

// The guide's "today" is local time: the suite runs in a zone with clock
// changes, set before anything reads the zone.
int main(int argc, char** argv) {
    // TZ is set and tzset() called before the application exists, so everything that reads the
    // zone sees Berlin.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    QCoreApplication app(argc, argv);
    // On 31 March 2024 at noon, Berlin is two hours ahead of UTC. Any other offset means the zone
    // did not take effect, and the run stops with status 1 rather than passing the clock-change
    // tests by chance.
    if (QDateTime(QDate(2024, 3, 31), QTime(12, 0)).offsetFromUtc() != 2 * 3600) {
        std::fputs("tst_epg_service: the zone Europe/Berlin is not in effect\n", stderr);
        return 1;
    }
    TestEpgService test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_epg_service.moc"
