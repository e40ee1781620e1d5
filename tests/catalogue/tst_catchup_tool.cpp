// korvala-tool catchup, run as a user runs it, on the lab's archive lists and
// its Xtream Codes account: the address printed is the one the lab answers.
#include "support/http_client.h"
#include "support/labserver.h"
#include "support/testsupport.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {

using Run = korvala::test::ToolRun;
using korvala::test::httpRequest;
using korvala::test::runTool;

// Formats a time as UTC ISO 8601 text, the form the tool's --start, --end and --now options take;
// a time of 12:00 at UTC+3 becomes 09:00 with a trailing Z.
QString iso(const QDateTime& t) {
    return t.toUTC().toString(Qt::ISODate);
}

// Unix seconds as decimal text, the form the expected addresses and the vod catchup id carry.
QString secs(const QDateTime& t) {
    return QString::number(t.toSecsSinceEpoch());
}

} // namespace

// Each slot runs korvala-tool as a separate process against one lab server that initTestCase
// starts. The lists fetched from the lab are kept in m_dir, so later slots reuse the same files.
class TestCatchupTool : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachForm_data();
    void eachForm();
    void xtreamAccount();
    void printsTheArchiveFields();
    void outsideTheLabsArchive();
    void refusals_data();
    void refusals();

private:
    // The lab's list of one mode, saved as a file the way a user keeps one.
    QString list(const QString& mode);
    // Reads the lab's log of archive requests and clears it, because the query asks for that. Each
    // check calls it once to empty the log, makes a single request, then calls it again to see
    // only that request. An unreadable body yields an empty array.
    QJsonArray labRequests();

    // Started once in initTestCase; every expected address is built from its http() base, so the
    // printed address is the one this server answers.
    korvala::test::LabServer m_lab;
    // Holds the downloaded lists and the refusals' own.m3u for the run.
    QTemporaryDir m_dir;
    // A programme of an hour that began two hours ago (whole minutes, as
    // guides give them), asked for now: inside the lab's three days.
    QDateTime m_now, m_start, m_end;
};

// Times are fixed once, so every row of every slot asks about the same programme.
void TestCatchupTool::initTestCase() {
    QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString()));
    m_now = QDateTime::currentDateTimeUtc();
    // Integer division floors now to a whole minute before two hours are taken off. For example,
    // now 10:37:45 UTC gives a start of 08:37:00 and an end of 09:37:00. The xc form names only
    // hours and minutes, so a start with seconds would not come back equal from the lab.
    m_start = QDateTime::fromSecsSinceEpoch(m_now.toSecsSinceEpoch() / 60 * 60 - 7200, QTimeZone::utc());
    m_end = m_start.addSecs(3600);
}

// Fetches the lab's list for one mode only when no file exists yet, so the first caller pays for
// the download. A non-200 answer or a short write gives an empty path, which callers check.
QString TestCatchupTool::list(const QString& mode) {
    const QString path = m_dir.filePath(mode + u".m3u"_qs);
    if (!QFile::exists(path)) {
        const korvala::test::HttpAnswer answer =
            httpRequest("GET", m_lab.http(u"/m3u/catchup.m3u?mode="_qs + mode));
        if (answer.status != 200)
            return {};
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(answer.body) != answer.body.size())
            return {};
    }
    return path;
}

QJsonArray TestCatchupTool::labRequests() {
    return QJsonDocument::fromJson(httpRequest("GET", m_lab.http(u"/lab/catchup-requests?clear=1"_qs)).body)
        .array();
}

// Each row pairs a catchup mode of the lab's list with the address the tool must print for it.
// Placeholders are replaced textually in eachForm.
void TestCatchupTool::eachForm_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>(
        "pathAndQuery"); // %1 start, %2 end, %3 now in Unix seconds, %4 Istanbul's calendar
    QTest::newRow("default") << u"default"_qs << u"/catchup/default/1001.ts?start=%1&end=%2"_qs;
    // 3600 is the programme's length in seconds, end minus start.
    QTest::newRow("append") << u"append"_qs << u"/catchup/append/1001.ts?start=%1&duration=3600"_qs;
    QTest::newRow("shift") << u"shift"_qs << u"/catchup/shift/1001.ts?utc=%1&lutc=%3"_qs;
    QTest::newRow("flussonic") << u"flussonic"_qs << u"/catchup/flussonic/1001/timeshift_abs-%1.ts"_qs;
    // The start is given on Istanbul's calendar (%4), not in Unix seconds, so the row checks the
    // zone correction the list declares.
    QTest::newRow("xc, corrected to the panel's zone")
        << u"xc"_qs << u"/timeshift/demo/demo/60/%4/1001.ts"_qs;
    // The address is built from the id given with --catchup-id, not from the times.
    QTest::newRow("vod") << u"vod"_qs << u"/catchup/vod/trt1.tr-%1.ts"_qs;
}

// Checks the printed address, then fetches it from the lab. The lab must serve an MPEG-TS stream
// and must decode the same start and mode back, which shows the address form agrees on both sides.
void TestCatchupTool::eachForm() {
    QFETCH(QString, mode);
    QFETCH(QString, pathAndQuery);
    const QString playlist = list(mode);
    QVERIFY(!playlist.isEmpty());
    QStringList args{u"catchup"_qs, playlist,    u"--channel"_qs, u"trt1.tr"_qs, u"--start"_qs,
                     iso(m_start),  u"--end"_qs, iso(m_end),      u"--now"_qs,   iso(m_now)};
    // Only the vod form needs the guide's archive id; it is built here as the channel id followed
    // by the start in seconds.
    if (mode == u"vod")
        args << u"--catchup-id"_qs << u"trt1.tr-"_qs + secs(m_start);
    const Run r = runTool(args);
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    const QString istanbul =
        m_start.toTimeZone(QTimeZone("Europe/Istanbul")).toString(u"yyyy-MM-dd:HH-mm"_qs);
    // Replacing on a copy keeps the fetched row value intact; unused placeholders stay absent
    // because each row names only its own.
    const QString expected = m_lab.http().toString() + QString(pathAndQuery)
                                                           .replace(u"%1"_qs, secs(m_start))
                                                           .replace(u"%2"_qs, secs(m_end))
                                                           .replace(u"%3"_qs, secs(m_now))
                                                           .replace(u"%4"_qs, istanbul);
    QCOMPARE(QString::fromUtf8(r.out), expected + u'\n');

    // Empties the lab's log so the count below sees only this fetch.
    labRequests();
    const korvala::test::HttpAnswer answer = httpRequest("GET", QUrl(expected));
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.contentType, QByteArray("video/mp2t"));
    const QJsonArray seen = labRequests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].toObject().value(u"start").toInteger(), m_start.toSecsSinceEpoch());
    QCOMPARE(seen[0].toObject().value(u"mode").toString(), mode);
}

// Uses an account address in place of a playlist file and finds the channel by its name. --now is
// left out, so the tool falls back on its own clock, which is still after the end.
void TestCatchupTool::xtreamAccount() {
    // The account's panel keeps its archive in Istanbul's time; the address
    // names that, and the lab reads the same start back.
    const QString account = m_lab.xtreamAddress(u"demo"_qs, u"demo"_qs);
    const Run r = runTool({u"catchup"_qs, account, u"--channel"_qs, u"Kanal D HD"_qs, u"--start"_qs,
                           iso(m_start), u"--end"_qs, iso(m_end.addSecs(30))});
    QCOMPARE(r.err, QByteArray());
    QCOMPARE(r.status, 0);
    const QString istanbul =
        m_start.toTimeZone(QTimeZone("Europe/Istanbul")).toString(u"yyyy-MM-dd:HH-mm"_qs);
    const QString expected = m_lab.http(u"/timeshift/demo/demo/61/%1/1002.ts"_qs.arg(istanbul)).toString();
    QCOMPARE(QString::fromUtf8(r.out), expected + u'\n');
    labRequests();
    QCOMPARE(httpRequest("GET", QUrl(expected)).status, 200);
    const QJsonArray seen = labRequests();
    QCOMPARE(seen.size(), 1);
    // The lab converts the Istanbul calendar time back and must land on the same Unix start.
    QCOMPARE(seen[0].toObject().value(u"start").toInteger(), m_start.toSecsSinceEpoch());

    // A channel of the account without an archive.
    const Run none = runTool({u"catchup"_qs, account, u"--channel"_qs, u"ntv.tr"_qs, u"--start"_qs,
                              iso(m_start), u"--end"_qs, iso(m_end)});
    // A channel with no archive is refused with status 1 and a single line on stderr.
    QCOMPARE(none.status, 1);
    QCOMPARE(none.err, QByteArray("korvala-tool catchup: This channel keeps no archive\n"));
}

// The m3u subcommand prints the parsed list as JSON. Archive attributes come through as strings,
// so days and correction compare as "3", not as numbers. The xc list carries no catchupSource. The
// vod list keeps its template with {catchup-id} unfilled.
void TestCatchupTool::printsTheArchiveFields() {
    const Run r = runTool({u"m3u"_qs, list(u"xc"_qs)});
    QCOMPARE(r.status, 0);
    const QJsonArray channels = QJsonDocument::fromJson(r.out).object().value(u"channels").toArray();
    QVERIFY(!channels.isEmpty());
    const QJsonObject first = channels.first().toObject();
    QCOMPARE(first.value(u"catchup").toString(), u"xc"_qs);
    QCOMPARE(first.value(u"catchupDays").toString(), u"3"_qs);
    QCOMPARE(first.value(u"catchupCorrection").toString(), u"3"_qs);
    QVERIFY(!first.contains(u"catchupSource"));
    const Run vod = runTool({u"m3u"_qs, list(u"vod"_qs)});
    const QJsonObject vodFirst =
        QJsonDocument::fromJson(vod.out).object().value(u"channels").toArray().first().toObject();
    QCOMPARE(vodFirst.value(u"catchupSource").toString(),
             m_lab.http().toString() + u"/catchup/vod/{catchup-id}.ts"_qs);
}

// Because --now is the programme's own end five days ago, the tool's window check passes and an
// address is printed. The refusal must then come from the lab, which answers 404 and logs that
// status for exactly one request.
void TestCatchupTool::outsideTheLabsArchive() {
    // Built as if it were five days ago, so the tool's window lets it pass:
    // the lab's archive does not reach that far back.
    const QDateTime then = m_now.addDays(-5);
    const Run r = runTool({u"catchup"_qs, list(u"shift"_qs), u"--channel"_qs, u"trt1.tr"_qs, u"--start"_qs,
                           iso(then.addSecs(-3600)), u"--end"_qs, iso(then), u"--now"_qs, iso(then)});
    QCOMPARE(r.status, 0);
    labRequests();
    QCOMPARE(httpRequest("GET", QUrl(QString::fromUtf8(r.out).trimmed())).status, 404);
    const QJsonArray seen = labRequests();
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen[0].toObject().value(u"status").toInt(), 404);
}

// Each row holds the playlist text, the arguments after the playlist and the message expected
// after the tool's prefix. An empty text means the lab's shift list is used.
void TestCatchupTool::refusals_data() {
    QTest::addColumn<QString>("playlistText"); // empty: the lab's shift list
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString start = iso(m_start), end = iso(m_end);
    const QStringList channel{u"--channel"_qs, u"trt1.tr"_qs};
    QTest::newRow("end before start")
        << QString() << channel + QStringList{u"--start"_qs, end, u"--end"_qs, start}
        << u"--end must be after --start"_qs;
    QTest::newRow("end at start") << QString()
                                  << channel + QStringList{u"--start"_qs, start, u"--end"_qs, start}
                                  << u"--end must be after --start"_qs;
    QTest::newRow("not a time") << QString()
                                << channel + QStringList{u"--start"_qs, u"yesterday"_qs, u"--end"_qs, end}
                                << u"--start is not an ISO 8601 time: 'yesterday'"_qs;
    QTest::newRow("no such channel") << QString() << QStringList{u"--channel"_qs, u"yok.tr"_qs, u"--start"_qs,
                                                                 start,           u"--end"_qs,  end}
                                     << u"no channel with the tvg-id or name 'yok.tr'"_qs;
    // Four days back lies past the three days the lab's list declares.
    QTest::newRow("older than the archive")
        << QString()
        << channel + QStringList{u"--start"_qs, iso(m_now.addDays(-4)), u"--end"_qs,
                                 iso(m_now.addDays(-4).addSecs(60))}
        << u"This programme is older than the channel's archive"_qs;
    // The programme starts ten minutes after now, so it is refused before any address is made.
    QTest::newRow("not aired yet") << QString()
                                   << channel + QStringList{u"--start"_qs, iso(m_now.addSecs(600)),
                                                            u"--end"_qs, iso(m_now.addSecs(4200))}
                                   << u"This programme has not aired yet"_qs;
    // Without --channel, the tool prints its usage line as the error.
    QTest::newRow("missing option")
        << QString() << QStringList{u"--start"_qs, start, u"--end"_qs, end}
        << u"usage: korvala-tool catchup PLAYLIST --channel KEY --start ISO --end ISO "
           "[--now ISO] [--catchup-id ID]"_qs;
    // %1 takes the channel's archive attributes. The channel is found as "a" by tvg-id in some
    // rows and as "A" by its name in others.
    const QString line = u"#EXTM3U\n#EXTINF:-1 tvg-id=\"a\" %1,A\nhttp://127.0.0.1:9/live/u/p/1.ts\n"_qs;
    QTest::newRow("vod without id")
        << line.arg(uR"(catchup="vod" catchup-source="http://127.0.0.1:9/{catchup-id}")"_qs)
        << QStringList{u"--channel"_qs, u"a"_qs, u"--start"_qs, start, u"--end"_qs, end}
        << u"The guide gives no archive id for this programme"_qs;
    // The absurd day count does not stop the row from reaching the source check. The source is
    // refused for its scheme, since only http and https are accepted.
    QTest::newRow("absurd days and a source naming another scheme")
        << line.arg(uR"(catchup="default" catchup-days="1e9" catchup-source="file:///etc/passwd#{utc}")"_qs)
        << QStringList{u"--channel"_qs, u"A"_qs, u"--start"_qs, start, u"--end"_qs, end}
        << u"The channel's archive address cannot be opened: only http and https addresses are accepted"_qs;
    // A source of one mebibyte of 'x' with non-numeric days must fail while the address is being
    // made, and is reported with its own message.
    QTest::newRow("a source of a megabyte")
        << line.arg(
               uR"(catchup="default" catchup-days="text" catchup-source="http://made.up.example/%1")"_qs.arg(
                   QString(1024 * 1024, u'x')))
        << QStringList{u"--channel"_qs, u"A"_qs, u"--start"_qs, start, u"--end"_qs, end}
        << u"The channel's archive address cannot be made"_qs;
    // By the row's name, -3 days is read as a span of a week, not as a window into the future. A
    // start eight days back is still too old.
    QTest::newRow("negative days: a week, not the past")
        << line.arg(uR"(catchup="shift" catchup-days="-3")"_qs)
        << QStringList{u"--channel"_qs,        u"a"_qs,     u"--start"_qs,
                       iso(m_now.addDays(-8)), u"--end"_qs, iso(m_now.addDays(-8).addSecs(60))}
        << u"This programme is older than the channel's archive"_qs;
    // With no attributes, the channel has no catchup at all.
    QTest::newRow("no archive") << line.arg(QString())
                                << QStringList{u"--channel"_qs, u"a"_qs,     u"--start"_qs,
                                               start,           u"--end"_qs, end}
                                << u"This channel keeps no archive"_qs;
}

// Every row must fail with status 1, print nothing on stdout and print exactly one prefixed line
// on stderr.
void TestCatchupTool::refusals() {
    QFETCH(QString, playlistText);
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QString playlist = list(u"shift"_qs);
    if (!playlistText.isEmpty()) {
        // Truncate makes each row's text replace the previous row's file, since all rows share one
        // path.
        playlist = m_dir.filePath(u"own.m3u"_qs);
        QFile file(playlist);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(playlistText.toUtf8());
    }
    const Run r = runTool(QStringList{u"catchup"_qs, playlist} + args);
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QByteArray());
    QCOMPARE(QString::fromUtf8(r.err), u"korvala-tool catchup: "_qs + message + u'\n');
}

QTEST_GUILESS_MAIN(TestCatchupTool)
#include "tst_catchup_tool.moc"
