// Request headers a playlist names for its streams: how the parser reads each
// form (whole text and in pieces), what it ignores, and what a request for an
// entry finally carries.
#include "catalogue/header_options.h"
#include "catalogue/m3u_parser.h"
#include "catalogue/request_headers.h"
#include "support/logcapture.h"

#include <QTest>

using namespace korvala;

namespace {

// "userAgent|referrer|httpHeaders" of each entry, a line each; "-" for an
// absent field.
QString headerFields(const Catalogue& c) {
    // Builds one line per entry in catalogue order, reading each of the three keys through its
    // Latin-1 constant; a missing key prints "-", so an absent field stays distinct from an empty
    // one. For example, an entry A holding only a user agent "vlc" gives "A: vlc|-|-".
    QStringList lines;
    for (const ChannelEntry& e : c.channels) {
        QStringList f;
        for (const char* key : {kUserAgentField, kReferrerField, kHttpHeadersField})
            f << (e.contains(QString::fromLatin1(key)) ? e.value(QString::fromLatin1(key)) : u"-"_qs);
        lines << e.name() + u": "_qs + f.join(u'|');
    }
    return lines.join(u'\n');
}

// Feeds the bytes in slices of at most `piece` bytes, and qMin shortens the last slice so sliced()
// never runs past the end: 10 bytes with piece 3 give slices at 0, 3, 6 and 9 of lengths 3, 3, 3
// and 1. finish() comes after the last feed and returns the catalogue; empty input feeds nothing.
Catalogue parseInPieces(const QByteArray& bytes, qsizetype piece) {
    M3uParser parser;
    for (qsizetype pos = 0; pos < bytes.size(); pos += piece)
        parser.feed(QByteArrayView(bytes).sliced(pos, qMin(piece, bytes.size() - pos)));
    return parser.finish();
}

// Writes each header as "name: value", decoding the bytes as UTF-8, one per line in the order
// streamRequestHeaders returns them, so the comparisons check order as well as content.
QString headerText(const RequestHeaders& headers) {
    QStringList out;
    for (const auto& [name, value] : headers)
        out << QString::fromUtf8(name + ": " + value);
    return out.join(u'\n');
}

} // namespace

// Each private slot runs as a test function, and a slot ending in _data supplies the rows for the
// slot of the same name.
class TestRequestHeaders : public QObject {
    Q_OBJECT
private slots:
    void parsedHeaders_data();
    void parsedHeaders();
    void entriesWithoutOptionsKeepTheirFields();
    void largeAndHostileValues();
    void sentHeaders_data();
    void sentHeaders();
};

// Each row gives the playlist bytes, the headerFields text expected from them and the number of
// ignored-option log lines.
void TestRequestHeaders::parsedHeaders_data() {
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("logLines"); // "[M3U]" lines about ignored options

    // Every row that uses this line starts with one #EXTINF naming entry A, so its expected text
    // begins "A: ".
    const QByteArray item = "#EXTINF:-1,A\n";
    QTest::newRow("#EXTVLCOPT user agent")
        << item + "#EXTVLCOPT:http-user-agent=VLC/3.0 (Linux)\nhttp://h/1\n"
        << u"A: VLC/3.0 (Linux)|-|-"_qs << 0;
    QTest::newRow("#EXTVLCOPT referrer, both spellings, the later wins")
        << item + "#EXTVLCOPT:http-referrer=http://a/\n#EXTVLCOPT:http-referer=http://b/\nhttp://h/1\n"
        << u"A: -|http://b/|-"_qs << 0;
    QTest::newRow("#EXTVLCOPT origin, and an option that is no header")
        << item + "#EXTVLCOPT:http-origin=http://o\n#EXTVLCOPT:network-caching=1000\nhttp://h/1\n"
        << u"A: -|-|Origin: http://o"_qs << 0;
    // The User-Agent key fills the userAgent field; any other key goes into httpHeaders and keeps
    // its spelling, here "cookie".
    QTest::newRow("#EXTHTTP object")
        << item + "#EXTHTTP:{\"cookie\":\"s=1; t=2\",\"User-Agent\":\"Box\"}\nhttp://h/1\n"
        << u"A: Box|-|cookie: s=1; t=2"_qs << 0;
    // Manifest and stream headers both count, and values are percent-decoded after the split on
    // '&', so "a%26b" becomes "a&b" instead of a second pair. The license_type line is not a
    // header option and is not logged.
    QTest::newRow("#KODIPROP stream and manifest headers, percent-encoded")
        << item + "#KODIPROP:inputstream.adaptive.manifest_headers=Referer=http%3A%2F%2Fr%2F&X-Key=a%26b\n"
                  "#KODIPROP:inputstream.adaptive.stream_headers=User-Agent=K%20P\n"
                  "#KODIPROP:inputstream.adaptive.license_type=clearkey\nhttp://h/1\n"
        << u"A: K P|http://r/|X-Key: a&b"_qs << 0;
    QTest::newRow("address options, percent-decoded; the address ends at the bar")
        << item + "http://h/1.mp4|User-Agent=Mozilla%2F5.0&Referer=http://r/&Cookie=a%3Db\n"
        << u"A: Mozilla/5.0|http://r/|Cookie: a=b"_qs << 0;
    QTest::newRow("a bar without values") << item + "http://h/1|\n" << u"A: -|-|-"_qs << 0;
    // Traced in file order, the user agent goes vlc, json, kodi, and then bar from the address.
    // X-Token "1" from the JSON is replaced by x-token "2", and the later spelling is the one
    // kept; Referer "r" comes from the address.
    QTest::newRow("every form on one entry: the later wins, names without case")
        << item + "#EXTVLCOPT:http-user-agent=vlc\n"
                  "#EXTHTTP:{\"user-agent\":\"json\",\"X-Token\":\"1\"}\n"
                  "#KODIPROP:inputstream.adaptive.stream_headers=x-token=2&USER-AGENT=kodi\n"
                  "http://h/1|user-agent=bar&Referer=r\n"
        << u"A: bar|r|x-token: 2"_qs << 0;
    // Each of the four lines is logged once and sets nothing: an option without '=', a truncated
    // JSON object, a pair without '=' inside a list, and a lone "%" in an address option. The
    // entry itself survives.
    QTest::newRow("malformed options are ignored, the entry stays")
        << item + "#EXTVLCOPT:http-user-agent\n"
                  "#EXTHTTP:{\"cookie\": \n"
                  "#KODIPROP:inputstream.adaptive.stream_headers=A=1&B\n"
                  "http://h/1|Referer=50%\n"
        << u"A: -|-|-"_qs << 4;
    // Only the JSON array is rejected and logged, and the referrer from the earlier line still
    // applies.
    QTest::newRow("a malformed option leaves the others")
        << item + "#EXTVLCOPT:http-referrer=http://r/\n#EXTHTTP:[1]\nhttp://h/1\n"
        << u"A: -|http://r/|-"_qs << 1;
    // B has no option lines, so nothing carries over from A.
    QTest::newRow("options belong to their own item")
        << QByteArray("#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=a\nhttp://h/1\n#EXTINF:-1,B\nhttp://h/2\n")
        << u"A: a|-|-\nB: -|-|-"_qs << 0;
    // Identical option text on consecutive items is read again for each item, and D, which has no
    // #EXTVLCOPT line, ends up with no user agent.
    QTest::newRow("items repeating the option text of the one before")
        << QByteArray("#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=a\nhttp://h/1|Referer=r\n"
                      "#EXTINF:-1,B\n#EXTVLCOPT:http-user-agent=a\nhttp://h/2|Referer=r\n"
                      "#EXTINF:-1,C\n#EXTVLCOPT:http-user-agent=a\nhttp://h/3|Referer=s\n"
                      "#EXTINF:-1,D\nhttp://h/4|Referer=s\n")
        << u"A: a|r|-\nB: a|r|-\nC: a|s|-\nD: -|s|-"_qs << 0;
    // The log count is 2, not 1: a repeated bad option is not collapsed into a single report.
    QTest::newRow("a repeated malformed option is reported for each item")
        << QByteArray("#EXTINF:-1,A\n#EXTHTTP:[1]\nhttp://h/1\n#EXTINF:-1,B\n#EXTHTTP:[1]\nhttp://h/2\n")
        << u"A: -|-|-\nB: -|-|-"_qs << 2;
    // With four tag lines between #EXTINF and the address, no entry is produced, so headerFields
    // yields the empty string, and nothing is logged as ignored.
    QTest::newRow("an option line beyond the window: the item has no address")
        << QByteArray("#EXTINF:-1,A\n#EXTVLCOPT:http-user-agent=a\n#EXTVLCOPT:http-referrer=r\n#EXTGRP:x\n"
                      "#EXTHTTP:{}\nhttp://h/1\n")
        << QString() << 0;
    // parsedHeaders checks that F's type is Movie, which this row expects to be read from the
    // address before the bar.
    QTest::newRow("the address ends at the bar, also for the type")
        << QByteArray("#EXTINF:-1 group-title=\"Filmler\",F\nhttp://h/f.mkv|User-Agent=u\n") << u"F: u|-|-"_qs
        << 0;
}

// The same checks run twice: once on the whole text and once on 3-byte pieces, with the log reset
// in between. Each run must give the same fields and the same number of ignored-option reports.
void TestRequestHeaders::parsedHeaders() {
    QFETCH(QByteArray, playlist);
    QFETCH(QString, expected);
    QFETCH(int, logLines);
    test::LogCapture log;
    // The captured log lines are counted only when they start with "[M3U] ignored a header
    // option".
    const Catalogue whole = _parseM3U(playlist);
    QCOMPARE(headerFields(whole), expected);
    QCOMPARE(log.matching(u"^\\[M3U\\] ignored a header option"_qs).size(), logLines);
    for (const ChannelEntry& e : whole.channels) {
        // No entry keeps address options in its URL.
        QVERIFY(!e.url().contains(u'|'));
        if (e.name() == u"F")
            QCOMPARE(e.type(), u"Movie"_qs);
    }
    // Pieces split lines anywhere and make the parser look at items again;
    // each option is still read once.
    log.clear();
    const Catalogue pieces = parseInPieces(playlist, 3);
    QCOMPARE(headerFields(pieces), expected);
    QCOMPARE(log.matching(u"^\\[M3U\\] ignored a header option"_qs).size(), logLines);
}

void TestRequestHeaders::entriesWithoutOptionsKeepTheirFields() {
    // Only entries that name headers carry more than the seven fields, and
    // entries with the same headers share their text.
    const Catalogue c = _parseM3U(QByteArray("#EXTINF:-1,A\n#EXTGRP:x\nhttp://h/1\n"
                                             "#EXTINF:-1,B\n#EXTVLCOPT:http-user-agent=u\nhttp://h/2\n"
                                             "#EXTINF:-1,C\n#EXTVLCOPT:http-user-agent=u\nhttp://h/3\n"));
    QCOMPARE(c.channels.size(), 3);
    // The exact keys and their order for an entry with no header options; the #EXTGRP line adds no
    // key.
    QCOMPARE(c.channels[0].keys(),
             QStringList({"name", "tvgName", "tvgId", "url", "logo", "category", "type"}));
    QVERIFY(!c.channels[0].hasOtherFields());
    // B gains exactly one key, userAgent.
    QCOMPARE(c.channels[1].keys().size(), 8);
    // Comparing data pointers shows that B and C share one string's storage, not merely equal
    // text.
    QCOMPARE(c.channels[1].value(u"userAgent").constData(), c.channels[2].value(u"userAgent").constData());
}

void TestRequestHeaders::largeAndHostileValues() {
    test::LogCapture log;
    // A 1 MiB run of 'x', used for both a user agent and a referrer; both values are expected to
    // be dropped.
    const QByteArray huge(1024 * 1024, 'x');
    const Catalogue c = _parseM3U(
        "#EXTINF:-1,Huge\n#EXTVLCOPT:http-user-agent=" + huge + "\nhttp://h/1|Referer=" + huge +
        "\n"
        "#EXTINF:-1,Breaks\nhttp://h/2|User-Agent=a%0D%0AX-Injected: 1&Referer=r%0Ax&Cookie=c%00d&X-Ok=1\n"
        "#EXTINF:-1,Json\n#EXTHTTP:{\"User-Agent\":\"a\\r\\nHost: evil\",\"X-Tab\":\"a\\tb\"}\nhttp://h/3\n"
        "#EXTINF:-1,Names\nhttp://h/4|Bad Name=1&X%0AY=2&:=3&Good=4\n"
        "#EXTINF:-1,Empty left\n|User-Agent=u\n"
        "#EXTINF:-1,Blank left\n   |User-Agent=u\n");
    // Breaks loses its user agent (CR LF), its referrer (LF) and its cookie (NUL), keeping only
    // X-Ok. Json loses both of its values (CR LF and a tab). Names keeps only Good, because a
    // space, a decoded LF or a bare ":" disqualifies a name. The two entries whose text before the
    // bar is empty or blank produce no entry at all.
    QCOMPARE(headerFields(c), u"Huge: -|-|-\n"
                              "Breaks: -|-|X-Ok: 1\n"
                              "Json: -|-|-\n"
                              "Names: -|-|Good: 4"_qs);
    // Nothing of a dropped value reaches the log.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(u"xxxx") && !line.contains(u"evil") && !line.contains(u"Injected"),
                 qPrintable(line));
    // A fresh parser shows that an item whose address is only "|Referer=r" is counted in
    // stats().withoutAddress and left out, so only B remains.
    M3uParser parser;
    parser.feed("#EXTINF:-1,A\n|Referer=r\n#EXTINF:-1,B\nhttp://h/1\n");
    QCOMPARE(parser.finish().channels.size(), 1);
    QCOMPARE(parser.stats().withoutAddress, 1);
}

// Each row gives the stored fields as a map and the header text expected when the program's own
// user agent is "Default/1".
void TestRequestHeaders::sentHeaders_data() {
    QTest::addColumn<QVariantMap>("fields");
    QTest::addColumn<QString>("expected");
    // When no usable userAgent field exists, the program's user agent is sent as the first header.
    const QString base = u"User-Agent: Default/1"_qs;
    QTest::newRow("no header fields: the program's own") << QVariantMap{} << base;
    // The order is User-Agent, then Referer, then each httpHeaders line as stored, with names
    // keeping their case.
    QTest::newRow("all three") << QVariantMap{{"userAgent", "Box/2"},
                                              {"referrer", "http://r/"},
                                              {"httpHeaders", "Origin: http://o\ncookie: a=b"}}
                               << u"User-Agent: Box/2\nReferer: http://r/\nOrigin: http://o\ncookie: a=b"_qs;
    // A stored record may have been edited by hand.
    QTest::newRow("values with line breaks or control characters are dropped")
        << QVariantMap{{"userAgent", "a\r\nX-Evil: 1"},
                       {"referrer", "r\u0001"},
                       {"httpHeaders", "A: 1\rB: 2\nC: 3"}}
        << base + u"\nC: 3"_qs;
    // Lines without a colon, with an empty name or with a space in the name are dropped, as are
    // Host and Content-Length. Any case of User-Agent or Referer is dropped too. "X-Ok:  v " is
    // trimmed to "v", and "X-Empty:" with no value is left out.
    QTest::newRow("lines that are not headers, framing headers, and duplicates of the first two")
        << QVariantMap{{"httpHeaders", "no colon\n: empty\nBad Name: 1\nHost: h\nContent-Length: 5\n"
                                       "user-agent: x\nReferer: y\nX-Ok:  v \nX-Empty:"}}
        << base + u"\nX-Ok: v"_qs;
    // Headers that would change what the answer is or who reads the request on the way.
    for (const char* refused :
         {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Range", "range", "Accept-Encoding",
          "TE", "te", "Expect", "Upgrade", "Proxy-Authorization", "proxy-connection", "Proxy-X", "Cookie2"})
        QTest::newRow(refused) << QVariantMap{{"httpHeaders",
                                               QString::fromLatin1(refused) + u": 1\nX-Ok: 2"_qs}}
                               << base + u"\nX-Ok: 2"_qs;
    // These names are close to refused ones but are sent, so refusal matches whole names or the
    // "Proxy-" prefix only: "Proxy", "X-Range", "Ranges" and "TE2" pass.
    for (const char* kept :
         {"Cookie", "Authorization", "Origin", "Proxy", "X-Range", "Ranges", "TE2", "Accept"})
        QTest::newRow(kept) << QVariantMap{{"httpHeaders", QString::fromLatin1(kept) + u": 1"_qs}}
                            << base + u"\n"_qs + QString::fromLatin1(kept) + u": 1"_qs;
    // This row tests the limit's edge: a value of exactly kMaxHeaderValue characters is sent,
    // while one character more drops the value and brings back the default user agent.
    QTest::newRow("a value over the limit is dropped")
        << QVariantMap{{"userAgent", QString(kMaxHeaderValue + 1, u'u')},
                       {"referrer", QString(kMaxHeaderValue, u'r')}}
        << base + u"\nReferer: "_qs + QString(kMaxHeaderValue, u'r');
}

void TestRequestHeaders::sentHeaders() {
    QFETCH(QVariantMap, fields);
    QFETCH(QString, expected);
    ChannelEntry entry = ChannelEntry::fromVariantMap(fields);
    // The entry is given an address before its headers are derived.
    entry.setValue(ChannelEntry::Field::Url, u"http://h/1"_qs);
    QCOMPARE(headerText(streamRequestHeaders(entry, "Default/1")), expected);
    // Through a stored record and back (favourites, history).
    QCOMPARE(
        headerText(streamRequestHeaders(ChannelEntry::fromJsonObject(entry.toJsonObject()), "Default/1")),
        expected);
}

// Supplies main() and runs every slot without a GUI application; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestRequestHeaders)
#include "tst_request_headers.moc"
