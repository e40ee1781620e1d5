// What a log line keeps of an address: its scheme, host and port, never a
// user name, password or token, wherever the address form carries them.
#include "platform/log.h"

#include <QTest>

using namespace korvala;

class TestLog : public QObject {
    Q_OBJECT
private slots:
    void addressesInLogLines_data();
    void addressesInLogLines();
};

void TestLog::addressesInLogLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("logged");
    QTest::newRow("Xtream live stream") << u"Error opening http://panel.example:8080/live/ali/s3cret/12.ts"_qs
                                        << u"Error opening http://panel.example:8080/…"_qs;
    QTest::newRow("Xtream film and series") << u"https://p.example/movie/ali/s3cret/7.mkv and "
                                               u"http://p.example/series/ali/s3cret/9.mp4"_qs
                                            << u"https://p.example/… and http://p.example/…"_qs;
    QTest::newRow("short form /USER/PASS/ID")
        << u"x http://p.example:81/ali/s3cret/123"_qs << u"x http://p.example:81/…"_qs;
    QTest::newRow("user and password before the host")
        << u"failed: https://ali:s3cret@cdn.example/hls/index.m3u8"_qs << u"failed: https://cdn.example/…"_qs;
    QTest::newRow("user only, at sign in the password")
        << u"ftp://ali:p@ss@files.example"_qs << u"ftp://files.example"_qs;
    QTest::newRow("token in the query") << u"GET http://cdn.example/a.m3u8?token=abc123&exp=9 failed"_qs
                                        << u"GET http://cdn.example/… failed"_qs;
    QTest::newRow("get.php") << u"http://h:1/get.php?username=ali&password=s3cret&type=m3u_plus"_qs
                             << u"http://h:1/…"_qs;
    QTest::newRow("player_api.php in Qt's error text")
        << u"Error transferring http://h:1/player_api.php?username=ali&password=a%2Bb&action=get_series - "
           u"server replied: Not Found"_qs
        << u"Error transferring http://h:1/… - server replied: Not Found"_qs;
    QTest::newRow("credentials in a query without an address")
        << u"get.php?username=ali&password=s3cret&type=m3u"_qs
        << u"get.php?username=***&password=***&type=m3u"_qs;
    QTest::newRow("an address in quotes")
        << u"loading \"http://h/live/u/p/1.ts\" failed"_qs << u"loading \"http://h/…\" failed"_qs;
    QTest::newRow("to the end of the line only")
        << u"a http://h/u/p/5 b\nnext line"_qs << u"a http://h/… b\nnext line"_qs;
    QTest::newRow("only the host") << u"http://h:8080"_qs << u"http://h:8080"_qs;
    QTest::newRow("an IPv6 host") << u"http://[::1]:8080/live/u/p/1.ts"_qs << u"http://[::1]:8080/…"_qs;
    QTest::newRow("no address") << u"Connection refused"_qs << u"Connection refused"_qs;
}

void TestLog::addressesInLogLines() {
    QFETCH(QString, text);
    QFETCH(QString, logged);
    QCOMPARE(sanitizeUrlForLog(text), logged);
}

QTEST_GUILESS_MAIN(TestLog)
#include "tst_log.moc"
