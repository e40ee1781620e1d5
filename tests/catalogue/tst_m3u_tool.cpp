// korvala-tool m3u, run as a user runs it, on a small playlist with a
// byte-order mark, CRLF, direction marks and characters that JSON escapes.
#include "catalogue/m3u_parser.h"
#include "catalogue/playlist_charset.h"
#include "support/testsupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Run = korvala::test::ToolRun;
using korvala::test::runTool;

} // namespace

// Each slot calls runTool and checks the exit status, the printed output and the error text, in
// the way a user would see them.
class TestM3uTool : public QObject {
    Q_OBJECT

private slots:
    void printsEveryField_data();
    void printsEveryField();
    void summary();
    void readsLargeFilesInPieces();
    void readsWindows1254AsThePlayerDoes();
    void errors_data();
    void errors();
};

// There is one row per entry and field, named like "0 name", so a failure points at a single
// field: 3 entries × 7 fields give 21 rows, and userAgent is checked apart in printsEveryField.
void TestM3uTool::printsEveryField_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    auto row = [](int index, const char* field, const QString& value) {
        QTest::addRow("%d %s", index, field) << index << QString::fromLatin1(field) << value;
    };
    // The expected name holds a double quote and a backslash, which the JSON output must escape.
    // Comparing after parsing proves they come back unchanged.
    row(0, "name", u"TRT 1 \"HD\" \\ Canlı"_qs);
    row(0, "tvgName", u"TRT 1"_qs);
    row(0, "tvgId", u"trt1.tr"_qs);
    row(0, "url", u"http://h.example.net/live/u/p/1.ts"_qs);
    // The logo must come out with its %20 as written, since the value is compared as a plain
    // string.
    row(0, "logo", u"http://logo.example.com/trt%201.png"_qs);
    row(0, "category", u"Ulusal"_qs);
    row(0, "type", u"Live"_qs);
    row(1, "name", u"Çalgı Çengi (2011)"_qs);
    row(1, "tvgName", u"Çalgı Çengi (2011)"_qs);
    // An empty QString still expects the key to be present with an empty string value, because
    // printsEveryField requires isString() for every field and a missing key would read as
    // undefined.
    row(1, "tvgId", QString());
    row(1, "url", u"http://h.example.net/movie/u/p/2.mp4"_qs);
    row(1, "logo", QString());
    row(1, "category", u"Yerli Filmler"_qs);
    row(1, "type", u"Movie"_qs);
    row(2, "name", u"Sezon 2 Bölüm 7"_qs);
    row(2, "tvgName", QString());
    row(2, "tvgId", QString());
    // The \t is a real tab inside the address, which the JSON output has to escape and the parser
    // has to give back.
    row(2, "url", u"https://h.example.net/series/u/p/3.mkv?token=a\tb"_qs);
    row(2, "logo", QString());
    row(2, "category", u"Genel"_qs); // an empty group-title reads as none
    row(2, "type", u"Series"_qs);
}

void TestM3uTool::printsEveryField() {
    QFETCH(int, index);
    QFETCH(QString, field);
    QFETCH(QString, value);
    // Every row runs the tool again on the same fixture and checks the whole document before its
    // one field, so each row stands alone.
    const Run r = runTool({u"m3u"_qs, korvala::test::fixturePath(u"m3u/small.m3u"_qs)});
    QCOMPARE(r.status, 0);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonObject root = doc.object();
    // QJsonObject::keys() comes sorted, so this demands exactly these two top-level keys and no
    // other.
    QCOMPARE(root.keys(), QStringList({u"channels"_qs, u"epgUrl"_qs}));
    QCOMPARE(root.value(u"epgUrl").toString(), u"http://epg.example.net/küçük.xml"_qs);
    const QJsonArray channels = root.value(u"channels").toArray();
    QCOMPARE(channels.size(), 3);
    const QJsonObject entry = channels.at(index).toObject();
    // Exactly the seven fields, every one a string; the second entry's
    // #EXTVLCOPT line adds its user agent.
    QCOMPARE(entry.size(), index == 1 ? 8 : 7);
    // Entry 1 is the only one allowed an eighth member, and that member must be a string user
    // agent.
    if (index == 1)
        QVERIFY(entry.value(u"userAgent").isString());
    QVERIFY(entry.value(field).isString());
    QCOMPARE(entry.value(field).toString(), value);
}

void TestM3uTool::summary() {
    // With --summary the tool prints text lines, not JSON. The first five lines come in a fixed
    // order, while the dropped-item lines may appear anywhere.
    const Run r = runTool({u"m3u"_qs, u"--summary"_qs, korvala::test::fixturePath(u"m3u/real_world.m3u"_qs)});
    QCOMPARE(r.status, 0);
    const QStringList lines = QString::fromUtf8(r.out).split(u'\n', Qt::SkipEmptyParts);
    // The raw output is the failure message, so a short answer shows what the tool printed.
    QVERIFY2(lines.size() >= 5, r.out.constData());
    QCOMPARE(lines.at(0), u"epgUrl: http://epg.example.net/guide.xml.gz"_qs);
    // The 8 entries are the sum of the type lines that follow: 4 Live + 2 Movie + 2 Series.
    QCOMPARE(lines.at(1), u"entries: 8"_qs);
    QCOMPARE(lines.at(2), u"Live: 4"_qs);
    QCOMPARE(lines.at(3), u"Movie: 2"_qs);
    QCOMPARE(lines.at(4), u"Series: 2"_qs);
    QVERIFY(lines.contains(u"dropped, no address line after #EXTINF: 1"_qs));
    QVERIFY(lines.contains(u"dropped, unsupported address scheme: 1"_qs));
}

void TestM3uTool::readsLargeFilesInPieces() {
    // Several read pieces, items cut at every possible place, and one line
    // longer than a piece.
    QByteArray playlist = "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g/x.xml\"\r\n";
    // The list opens with a UTF-8 byte-order mark and uses CRLF throughout. 30000 entries of
    // growing length make a file of several megabytes, so it spans several read pieces and items
    // fall at varying offsets from their edges.
    for (int i = 0; i < 30000; ++i) {
        playlist += "#EXTINF:-1 tvg-id=\"c" + QByteArray::number(i) + "\" group-title=\"Grup " +
                    QByteArray::number(i % 7) + "\",Kanal " + QByteArray::number(i) + "\r\n";
        // Every fifth entry (i = 0, 5, 10, …) gets an #EXTVLCOPT line, so items differ in line
        // count as well as length.
        if (i % 5 == 0)
            playlist += "#EXTVLCOPT:http-user-agent=x\r\n";
        // After entry 12345 comes a single 1536 KiB comment line; the count of 30000 checked below
        // shows the entries around it survive.
        if (i == 12345)
            playlist += "#" + QByteArray(1536 * 1024, 'x') + "\r\n";
        // i % 3 is zero for i = 0, 3, 6, …, which get .mp4; the other two of every three get .ts.
        playlist += "http://h.example/live/u/p/" + QByteArray::number(i) + (i % 3 ? ".ts" : ".mp4") + "\r\n";
    }
    // QTemporaryDir removes the file and its folder when the slot returns.
    QTemporaryDir dir;
    QFile file(dir.filePath(u"big.m3u"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(playlist);
    file.close();
    // The tool reads the file from disk, while the reference below parses the same bytes in
    // memory.
    const Run r = runTool({u"m3u"_qs, file.fileName()});
    QCOMPARE(r.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    // The output must equal _parseM3U applied to the whole array at once, so reading in pieces may
    // not change any field of any entry.
    QCOMPARE(root, korvala::_parseM3U(playlist).toJsonObject());
    QCOMPARE(root.value(u"channels").toArray().size(), 30000);
}

void TestM3uTool::readsWindows1254AsThePlayerDoes() {
    // Several read pieces of a list saved by an old Windows editor.
    QString text = u"#EXTM3U\n"_qs;
    for (int i = 0; i < 20000; ++i)
        text += u"#EXTINF:-1 group-title=\"Yerli Diziler\",Diriliş Ertuğrul S01E%1 - Ağır Bedel\n"
                "http://h.example/series/u/p/%1.mp4\n"_qs.arg(i);
    // The encoder turns each Turkish letter into a single windows-1254 byte, so the file is not
    // valid UTF-8.
    QStringEncoder encoder("windows-1254");
    const QByteArray playlist = encoder.encode(text);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"eski.m3u"_qs));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(playlist);
    file.close();
    const Run r = runTool({u"m3u"_qs, file.fileName()});
    QCOMPARE(r.status, 0);
    const QJsonObject root = QJsonDocument::fromJson(r.out).object();
    // readPlaylist gets a callback that feeds the whole array in one call, plus an empty served
    // charset. Its result is the reference the tool's pieced read must match.
    const auto whole = korvala::readPlaylist(
        [&](korvala::M3uParser& parser) {
            parser.feed(playlist);
            return true;
        },
        {});
    // readPlaylist gives an optional, so it is checked before whole-> is used.
    QVERIFY(whole);
    QCOMPARE(root, whole->toJsonObject());
    const QJsonArray channels = root.value(u"channels").toArray();
    QCOMPARE(channels.size(), 20000);
    // toJson() yields UTF-8 bytes, so the first name is found only if every letter was decoded
    // right. On failure the entry's JSON is printed.
    QVERIFY2(
        QJsonDocument(channels.first().toObject()).toJson().contains("Diriliş Ertuğrul S01E0 - Ağır Bedel"),
        QJsonDocument(channels.first().toObject()).toJson().constData());
    // The fallback is reported in the error text, while the JSON goes to the output that was
    // parsed above.
    QVERIFY2(r.err.contains("Windows-1254 olarak okundu"), r.err.constData());
}

// Status 1 means the file could not be read, and 2 means the command line is wrong. The message
// only has to appear somewhere in the error text.
void TestM3uTool::errors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing file") << QStringList{u"m3u"_qs, u"/nonexistent/list.m3u"_qs} << 1
                                  << u"cannot read /nonexistent/list.m3u"_qs;
    QTest::newRow("no file") << QStringList{u"m3u"_qs, u"--summary"_qs} << 2 << u"usage"_qs;
    QTest::newRow("unknown option") << QStringList{u"m3u"_qs, u"--fast"_qs, u"x.m3u"_qs} << 2 << u"--fast"_qs;
}

void TestM3uTool::errors() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run r = runTool(args);
    QCOMPARE(r.status, status);
    // The output stays empty on each of these failures, so no partial JSON is printed.
    QVERIFY(r.out.isEmpty());
    QVERIFY2(QString::fromUtf8(r.err).contains(message), r.err.constData());
}

QTEST_GUILESS_MAIN(TestM3uTool)
#include "tst_m3u_tool.moc"
