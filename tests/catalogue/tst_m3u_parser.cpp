// The playlist parser: its rules case by case, its agreement with a plain
// line-by-line reading of the rules on random playlists, streaming in pieces,
// and bad input.
#include "catalogue/m3u_parser.h"
#include "catalogue/text_clean.h"
#include "support/testsupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>
#include <QtConcurrent>

using namespace korvala;

namespace {

// One line per entry: name|tvgName|tvgId|url|logo|category|type.
QString describe(const Catalogue& c) {
    // Builds one line per entry so that a failed QCOMPARE prints the whole catalogue as readable
    // text instead of a bare "lists differ".
    QStringList lines;
    for (const ChannelEntry& e : c.channels) {
        QStringList f;
        // Only the fields in kBaseFields are printed, in that order. Request headers, catchup
        // values and tvgShift never appear, so two catalogues can describe alike and still differ.
        for (ChannelEntry::Field field : ChannelEntry::kBaseFields)
            f << e.value(field);
        lines << f.join(u'|');
    }
    // An empty catalogue joins to an empty string. That compares equal to the QString() that rows
    // expecting no entries give.
    return lines.join(u'\n');
}

// The rules read literally, on text decoded as a whole: the yardstick for the
// byte-level parser. One deliberate difference from a naive reading: an
// #EXTINF line ends the search for the previous item's address, so that the
// address goes to the item it follows.
Catalogue referenceParse(const QByteArray& bytes) {
    // Splits on line feed only. A carriage return before it stays at the line's end for _cleanText
    // to remove, and a lone carriage return never starts a new line. Decoding everything at once
    // puts the same replacement characters where the byte-level parser meets broken UTF-8.
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    const qsizetype n = lines.size();
    Catalogue out;
    // The header is sought only in the first ten lines, indexes 0 to 9. The loop stops at the
    // first line that starts with "#EXTM3U" after cleaning, even if that line has no guide
    // address, so a later header is never read. The prefix test is case-sensitive.
    for (qsizetype i = 0; i < qMin<qsizetype>(10, n); ++i) {
        const QString c = _cleanText(lines[i]);
        if (!c.startsWith(u"#EXTM3U"))
            continue;
        const QRegularExpressionMatch m = _reEpgUrl().match(c);
        // With no match, epgUrl stays null. A captured value that is empty after trimming also
        // compares equal to QString().
        out.epgUrl = m.hasMatch() ? m.captured(1).trimmed() : QString();
        break;
    }
    static const QStringList prefixes = {u"http://"_qs, u"https://"_qs, u"rtsp://"_qs, u"rtmp://"_qs,
                                         u"mms://"_qs,  u"mmsh://"_qs,  u"udp://"_qs,  u"rtp://"_qs};
    qsizetype i = 0;
    // i moves past each consumed address, so an address line is never scanned again as the start
    // of an item.
    while (i < n) {
        const QString line = _cleanText(lines[i]);
        if (!line.startsWith(u"#EXTINF")) {
            ++i;
            continue;
        }
        // Finds the first key="…" anywhere in the cleaned line. That includes inside a longer key
        // such as xtvg-id and after the title comma. The value runs to the next quote and is
        // trimmed. With no closing quote the fallback is returned, so `group-title="Spor,A` yields
        // the fallback.
        auto attr = [&](const QString& key, const QString& fallback) {
            const qsizetype at = line.indexOf(key + u"=\""_qs);
            if (at < 0)
                return fallback;
            // Skips the key and its two characters =". For key "tvg-id" (6 characters) found at
            // index 11, the value starts at 19.
            const qsizetype start = at + key.size() + 2;
            const qsizetype end = line.indexOf(u'"', start);
            return end < 0 ? fallback : line.mid(start, end - start).trimmed();
        };
        // A missing, unterminated or all-blank group-title all end up as "Genel". A blank value
        // trims to empty and is replaced on the next line.
        QString category = attr(u"group-title"_qs, u"Genel"_qs);
        if (category.isEmpty())
            category = u"Genel"_qs;
        const QString tvgName = attr(u"tvg-name"_qs, {});
        const QString tvgId = attr(u"tvg-id"_qs, {});
        const QString logo = attr(u"tvg-logo"_qs, {}).replace(u' ', u"%20"_qs);
        // The title is what follows the last comma, so commas inside attributes or the name itself
        // fall to earlier parts: "Film, Uzun, Adı " gives "Adı". The line is already cleaned, so a
        // comma followed only by what _cleanText strips is the last character and gets the default
        // title.
        const qsizetype comma = line.lastIndexOf(u',');
        const QString title = (comma < 0 || comma == line.size() - 1) ? u"Bilinmeyen İçerik"_qs
                                                                      : _cleanText(line.mid(comma + 1));
        QString url;
        qsizetype j = -1;
        // Looks at most four lines past the #EXTINF. Blank and '#' lines are skipped, the first
        // other line is the address, and a new #EXTINF ends the search.
        for (qsizetype k = 1; k <= 4 && i + k < n; ++k) {
            const QString c = _cleanText(lines[i + k]);
            if (c.startsWith(u"#EXTINF"))
                break;
            if (c.isEmpty() || c.startsWith(u'#'))
                continue;
            url = c;
            j = i + k;
            break;
        }
        // No address found: only one line is skipped, so an #EXTINF inside the window starts its
        // own item and the first item gives way to it.
        if (j < 0) {
            ++i;
            continue;
        }
        const QString lower = url.toLower();
        // A line with an unaccepted scheme still counts as this item's address. The item is
        // dropped, and scanning resumes after that line.
        if (std::none_of(prefixes.begin(), prefixes.end(),
                         [&](const QString& p) { return lower.startsWith(p); })) {
            i = j + 1;
            continue;
        }
        // The type test uses the folded category and whichever of title and tvg-name is longer,
        // with ties going to the title. A short name "Doğa" with tvg-name "Doğa 2. Bölüm" is
        // therefore judged by the guide name.
        const QString folded = _normalizeTurkish(category);
        const QString typeTitle = title.size() < tvgName.size() ? tvgName : title;
        const QString type = _determineType(typeTitle, folded, _reVodExt().match(lower).hasMatch(),
                                            _reCatVod().match(folded).hasMatch());
        // Builds the entry from the seven base fields only. This is why the parser's output must
        // go through withoutHeaders before comparing.
        out.channels.append(ChannelEntry{{ChannelEntry::Field::Name, title},
                                         {ChannelEntry::Field::TvgName, tvgName},
                                         {ChannelEntry::Field::TvgId, tvgId},
                                         {ChannelEntry::Field::Url, url},
                                         {ChannelEntry::Field::Logo, logo},
                                         {ChannelEntry::Field::Category, category},
                                         {ChannelEntry::Field::Type, type}});
        // Resume after the address, even when it sat below skipped option lines.
        i = j + 1;
    }
    return out;
}

// Pieces that make playlists hard: marks, carriage returns, odd white space,
// broken UTF-8, quotes and commas in odd places, every scheme and type word.
const char* const kTokens[] = {
    "#EXTM3U",
    " url-tvg=\"http://g.example/1.xml\"",
    " x-tvg-url=\" http://g.example/2 \"",
    "#EXTINF:-1",
    "#EXTINF",
    " group-title=\"",
    " tvg-name=\"",
    " tvg-id=\"",
    " tvg-logo=\"",
    "tvg-name=",
    "TR DİZİ",
    "tr-sinema",
    "Yabancı Filmler",
    "Belgesel",
    "ANİME",
    "VOD",
    "Yeşilçam",
    "\"",
    ",",
    ", ",
    "Kurtlar Vadisi S01E02",
    "Dizi 1x02",
    "Sezon 2 Bölüm 3",
    "5. BÖLÜM",
    "a b",
    "\n",
    "\n",
    "\n",
    "\r\n",
    "\r",
    "\xEF\xBB\xBF",
    "\xE2\x80\x8E",
    "\xE2\x80\x8F",
    " ",
    "\t",
    "\xC2\xA0",
    "\xE3\x80\x80",
    "\xE2\x80\x80",
    "#EXTVLCOPT:http-user-agent=x",
    "#EXTGRP:Film",
    "http://h.example/live/u/p/1.ts",
    "HTTPS://H.example/B.MKV?x=1",
    "http://h.example/a.mp4",
    "rtmp://h.example/live",
    "udp://@239.0.0.1:1234",
    "mmsh://h.example/x.avi",
    "ftp://h.example/a.mp4",
    "file:///a.mkv",
    "srt://h.example:9000",
    "\xFF",
    "\xC3",
    "\xE2\x80",
    "\xED\xA0\x80",
    "\xF0\x9F\x8E\xAC",
    "İ",
    "ı",
    ".m4v?",
    ".AVI",
    "=\"",
};

// Uniform choice among the given literals.
QByteArray pick(QRandomGenerator& rng, std::initializer_list<const char*> options) {
    return QByteArray(options.begin()[rng.bounded(int(options.size()))]);
}

// Between 0 and most random tokens inclusive, hence bounded(most + 1).
QByteArray tokens(QRandomGenerator& rng, int most) {
    QByteArray out;
    for (int i = int(rng.bounded(most + 1)); i > 0; --i)
        out += kTokens[rng.bounded(int(std::size(kTokens)))];
    return out;
}

// Mostly well-formed lines (items, addresses, option lines, headers) with
// noise from kTokens at their ends and inside, so that many items survive and
// every rule gets exercised.
QByteArray randomLine(QRandomGenerator& rng) {
    // Kinds 0–3 (40%) build #EXTINF items, 4–6 (30%) addresses, 7 (10%) option and header lines,
    // and 8–9 (20%) pure noise.
    QByteArray line;
    const int kind = int(rng.bounded(10));
    if (kind < 4) {
        line = pick(rng, {"#EXTINF:-1", "#EXTINF:0", "#EXTINF"});
        for (const char* key : {" tvg-id=\"", " tvg-name=\"", " tvg-logo=\"", " group-title=\""}) {
            // Each attribute is left out one time in three. Its closing quote is left off one time
            // in eight, which exercises the unterminated-value fallback.
            if (rng.bounded(3) == 0)
                continue;
            line += key + tokens(rng, 3);
            if (rng.bounded(8) != 0)
                line += '"';
        }
        // One item in six has no comma part, so the default title is also produced.
        if (rng.bounded(6) != 0)
            line += pick(rng, {",", ", ", ",,"}) + tokens(rng, 4);
    } else if (kind < 7) {
        // Mixes accepted and rejected schemes with extensions that do and do not count as film
        // files. "" and ".mov/x" give addresses with no film extension at the end.
        line = pick(rng, {"http://h/", "HTTPS://h/", "rtmp://h/", "udp://@", "ftp://h/", "file:///", "h/",
                          "mms://"}) +
               tokens(rng, 2) + pick(rng, {".ts", ".mkv", ".Mp4", ".avi?x=1", ".m4v", "", ".mov/x", ".mp4?"});
    } else if (kind < 8) {
        line =
            pick(rng, {"#EXTVLCOPT:x", "#EXTGRP:Film", "#", "", "#EXTM3U", "#EXTM3U url-tvg=\"http://g/"}) +
            tokens(rng, 2);
    } else {
        line = tokens(rng, 6);
    }
    // Up to one noise token on each side can put marks, white space or stray line breaks around an
    // otherwise well-formed line.
    return tokens(rng, 1) + line + tokens(rng, 1);
}

QByteArray randomPlaylist(QRandomGenerator& rng) {
    // At most 39 lines. Line feeds outweigh CRLF three to one, and an empty playlist is possible.
    QByteArray out;
    for (int i = int(rng.bounded(40)); i > 0; --i)
        out += randomLine(rng) + pick(rng, {"\n", "\n", "\n", "\r\n"});
    return out;
}

// The entries without the request headers their option lines name and the
// archive their attributes name (the reference reading knows neither;
// tst_request_headers and tst_catchup cover them).
QList<ChannelEntry> withoutHeaders(QList<ChannelEntry> entries) {
    // Removes the keys the reference parse never sets, so the remaining entries can be compared
    // with == field for field.
    for (ChannelEntry& e : entries) {
        for (const char* key : {"userAgent", "referrer", "httpHeaders", "catchup", "catchupDays",
                                "catchupSource", "catchupCorrection"})
            e.remove(QString::fromLatin1(key));
    }
    return entries;
}

// Feeds slices of 1 to 40 bytes, capped at what remains. Line ends, CRLF pairs and multi-byte
// UTF-8 sequences are split across calls, and finish() must yield the same catalogue as parsing
// the whole buffer.
Catalogue parseInPieces(const QByteArray& bytes, QRandomGenerator& rng) {
    M3uParser parser;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        const qsizetype n = qMin<qsizetype>(bytes.size() - pos, 1 + rng.bounded(40));
        parser.feed(QByteArrayView(bytes).sliced(pos, n));
        pos += n;
    }
    return parser.finish();
}

// Takes name, category, type and url first, with the rest defaulting to empty. It joins them in
// describe's order: name|tvgName|tvgId|url|logo|category|type.
QString entryLine(const char* name, const char* category, const char* type, const char* url,
                  const char* tvgName = "", const char* tvgId = "", const char* logo = "") {
    return QStringList{QString::fromUtf8(name), QString::fromUtf8(tvgName), QString::fromUtf8(tvgId),
                       QString::fromUtf8(url),  QString::fromUtf8(logo),    QString::fromUtf8(category),
                       QString::fromUtf8(type)}
        .join(u'|');
}

} // namespace

class TestM3uParser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls each X_data slot to build rows and then runs X once per row, fetching the
    // columns with QFETCH.
    void cleanText_data();
    void cleanText();
    void normalizeTurkish_data();
    void normalizeTurkish();
    void determineType_data();
    void determineType();
    void guideAddress_data();
    void guideAddress();
    void guideShift();
    void entries_data();
    void entries();
    void agreesWithTheRulesOnRandomPlaylists();
    void badInputKeepsGoodEntries_data();
    void badInputKeepsGoodEntries();
    void realWorldFixture();
    void lineOfHundredsOfMegabytes();
    void parsesOnWorkerThreads();
};

void TestM3uParser::cleanText_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("marks and carriage returns anywhere")
        << QString::fromUtf8("\xEF\xBB\xBF  TRT\r 1\xE2\x80\x8E HD\xE2\x80\x8F \r") << u"TRT 1 HD"_qs;
    QTest::newRow("Unicode spaces trimmed, inner kept")
        << QString::fromUtf8("\xC2\xA0\xE3\x80\x80 a\xC2\xA0 b\t\xE2\x80\xA8")
        << QString::fromUtf8("a\xC2\xA0 b");
    QTest::newRow("a mark between spaces still lets them trim")
        << QString::fromUtf8(" \xE2\x80\x8F x \xEF\xBB\xBF ") << u"x"_qs;
    // Input that cleans to nothing must come back empty.
    QTest::newRow("empty after cleaning") << QString::fromUtf8("\r\xEF\xBB\xBF \r") << QString();
}

void TestM3uParser::cleanText() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(_cleanText(in), out);
}

void TestM3uParser::normalizeTurkish_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("dotted capital I is one plain i") << u"TR DİZİ"_qs << u"tr dizi"_qs;
    // Each of the six Turkish letters folds to one plain ASCII letter in both cases.
    QTest::newRow("all six letters, both cases") << u"ıIŞşĞğÇçÖöÜü"_qs << u"iissggccoouu"_qs;
    QTest::newRow("other letters only lower-cased") << u"Ärger ÉTÉ"_qs << u"ärger été"_qs;
    // Eight letters in and eight out: every special letter maps to exactly one character.
    QTest::newRow("length unchanged") << u"YEŞİLÇAM"_qs << u"yesilcam"_qs;
}

void TestM3uParser::normalizeTurkish() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(_normalizeTurkish(in), out);
}

// From these rows, a title with episode numbers alone does not change the result when there is
// neither a film extension nor a film category. "tr dizi" and "tr-sinema" stay Live without a film
// extension even though their category counts as film-like.
void TestM3uParser::determineType_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("folded");
    QTest::addColumn<bool>("vodExt");
    QTest::addColumn<bool>("vodCat");
    QTest::addColumn<QString>("type");
    QTest::newRow("live series channel") << u"x"_qs << u"tr dizi"_qs << false << true << u"Live"_qs;
    QTest::newRow("live film channel") << u"x"_qs << u"tr-sinema"_qs << false << true << u"Live"_qs;
    QTest::newRow("same category, film file") << u"x"_qs << u"tr dizi"_qs << true << true << u"Series"_qs;
    QTest::newRow("no film signs") << u"x S01E02"_qs << u"haber"_qs << false << false << u"Live"_qs;
    QTest::newRow("series beats movie words") << u"x"_qs << u"film dizi"_qs << false << true << u"Series"_qs;
    QTest::newRow("anime is series only with a film sign")
        << u"x"_qs << u"anime"_qs << true << false << u"Series"_qs;
    QTest::newRow("movie word") << u"x S01E02"_qs << u"yabanci filmler"_qs << false << true << u"Movie"_qs;
    QTest::newRow("title decides: S E")
        << u"Yol S01 E02"_qs << u"belgesel"_qs << false << true << u"Series"_qs;
    QTest::newRow("title decides: Sezon Bölüm")
        << u"Yol Sezon 2 - 3. bölüm"_qs << u"vod"_qs << false << true << u"Series"_qs;
    QTest::newRow("title decides: 1x02") << u"Yol 1x02"_qs << u"boxset"_qs << true << false << u"Series"_qs;
    QTest::newRow("title without episode") << u"Yol (2020)"_qs << u"vod"_qs << true << true << u"Movie"_qs;
}

void TestM3uParser::determineType() {
    QFETCH(QString, title);
    QFETCH(QString, folded);
    QFETCH(bool, vodExt);
    QFETCH(bool, vodCat);
    QFETCH(QString, type);
    QCOMPARE(_determineType(title, folded, vodExt, vodCat), type);
}

// Each playlist ends with one plain item, so the guide address is read alongside real entries.
void TestM3uParser::guideAddress_data() {
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<QString>("epgUrl");
    const QByteArray item = "#EXTINF:-1,A\nhttp://h/1.ts\n";
    QTest::newRow("no header") << item << QString();
    QTest::newRow("url-tvg, trimmed")
        << "#EXTM3U url-tvg=\" http://g/a.xml \"\n" + item << u"http://g/a.xml"_qs;
    QTest::newRow("x-tvg-url") << "#EXTM3U x-tvg-url=\"http://g/b\"\n" + item << u"http://g/b"_qs;
    // x-tvg-url comes first in the text and wins, so whichever key appears first is used.
    QTest::newRow("first of the two wins")
        << "#EXTM3U x-tvg-url=\"http://g/x\" url-tvg=\"http://g/u\"\n" + item << u"http://g/x"_qs;
    QTest::newRow("on line 3 after blank lines")
        << "\n\n#EXTM3U url-tvg=\"http://g/3\"\n" + item << u"http://g/3"_qs;
    QTest::newRow("on line 12: not read")
        << QByteArray(11, '\n') + "#EXTM3U url-tvg=\"http://g/12\"\n" + item << QString();
    // Nine line feeds put the header on the tenth line, the last one searched.
    QTest::newRow("on line 10: read") << QByteArray(9, '\n') + "#EXTM3U url-tvg=\"http://g/10\"\n"
                                      << u"http://g/10"_qs;
    QTest::newRow("second #EXTM3U is not looked at")
        << "#EXTM3U\n#EXTM3U url-tvg=\"http://g/2\"\n" + item << QString();
    QTest::newRow("byte-order mark and CRLF")
        << "\xEF\xBB\xBF#EXTM3U url-tvg=\"http://g/bom\"\r\n" + item << u"http://g/bom"_qs;
    QTest::newRow("empty value") << "#EXTM3U url-tvg=\"\"\n" + item << QString();
    QTest::newRow("lower-case header is no header") << "#extm3u url-tvg=\"http://g/l\"\n" + item << QString();
}

void TestM3uParser::guideAddress() {
    QFETCH(QByteArray, playlist);
    QFETCH(QString, epgUrl);
    // Parses the whole buffer at once.
    QCOMPARE(_parseM3U(playlist).epgUrl, epgUrl);
}

// The header's tvg-shift is the list's; an entry's own is kept with it
// (beside its request headers), entries without one carry none.
void TestM3uParser::guideShift() {
    // The header's url-tvg holds a comma-separated list and is kept verbatim. tvg-shift from the
    // header and from each entry is stored apart from the base fields, beside the user agent named
    // by #EXTVLCOPT.
    const Catalogue c =
        _parseM3U(QByteArray("#EXTM3U url-tvg=\"http://g/1.xml,http://g/2.xml\" tvg-shift=\"+2\"\n"
                             "#EXTINF:-1 tvg-id=\"a\" tvg-shift=\"-1.5\",A\n"
                             "#EXTVLCOPT:http-user-agent=Agent\nhttp://h/a\n"
                             "#EXTINF:-1 tvg-id=\"b\",B\nhttp://h/b\n"));
    QCOMPARE(c.epgUrl, u"http://g/1.xml,http://g/2.xml"_qs);
    QCOMPARE(c.epgShift, u"+2"_qs);
    QCOMPARE(c.channels.size(), 2);
    QCOMPARE(c.channels[0].value(u"tvgShift"), u"-1.5"_qs);
    QCOMPARE(c.channels[0].value(u"userAgent"), u"Agent"_qs);
    // Entry B has no tvg-shift, so it must not inherit the header's "+2".
    QVERIFY(!c.channels[1].contains(u"tvgShift"));
}

void TestM3uParser::entries_data() {
    QTest::addColumn<QByteArray>("playlist");
    QTest::addColumn<QString>("expected");

    // The tvg-name value is trimmed, and the logo's spaces become %20.
    QTest::newRow("all four attributes")
        << QByteArray("#EXTINF:-1 tvg-id=\"trt1.tr\" tvg-name=\" TRT 1 \" tvg-logo=\"http://l/a b c.png\" "
                      "group-title=\"ULUSAL\",TRT 1 HD\nhttp://h/live/1.ts\n")
        << entryLine("TRT 1 HD", "ULUSAL", "Live", "http://h/live/1.ts", "TRT 1", "trt1.tr",
                     "http://l/a%20b%20c.png");
    QTest::newRow("no group-title: Genel")
        << QByteArray("#EXTINF:-1,A\nhttp://h/1\n") << entryLine("A", "Genel", "Live", "http://h/1");
    QTest::newRow("blank group-title: Genel, as a missing one")
        << QByteArray("#EXTINF:-1 group-title=\"  \",A\nhttp://h/1\n")
        << entryLine("A", "Genel", "Live", "http://h/1");
    QTest::newRow("empty group-title: Genel, as a missing one")
        << QByteArray("#EXTINF:-1 tvg-id=\"a.tr\" group-title=\"\",A\nhttp://h/1\n")
        << entryLine("A", "Genel", "Live", "http://h/1", "", "a.tr");
    QTest::newRow("unterminated attribute: default")
        << QByteArray("#EXTINF:-1 group-title=\"Spor,A\nhttp://h/1\n")
        << entryLine("A", "Genel", "Live", "http://h/1");
    // The attribute is found after the comma, and the title still keeps the attribute text.
    QTest::newRow("attribute after the title comma counts")
        << QByteArray("#EXTINF:-1,A group-title=\"Haber\"\nhttp://h/1\n")
        << entryLine("A group-title=\"Haber\"", "Haber", "Live", "http://h/1");
    QTest::newRow("key inside a longer name matches too")
        << QByteArray("#EXTINF:-1 xtvg-id=\"x1\",A\nhttp://h/1\n")
        << entryLine("A", "Genel", "Live", "http://h/1", "", "x1");
    QTest::newRow("title after the last comma")
        << QByteArray("#EXTINF:-1 group-title=\"a,b\",Film, Uzun, Adı \nhttp://h/1\n")
        << entryLine("Adı", "a,b", "Live", "http://h/1");
    QTest::newRow("line ending in a comma") << QByteArray("#EXTINF:-1,\nhttp://h/1\n")
                                            << entryLine("Bilinmeyen İçerik", "Genel", "Live", "http://h/1");
    QTest::newRow("no comma") << QByteArray("#EXTINF:-1\nhttp://h/1\n")
                              << entryLine("Bilinmeyen İçerik", "Genel", "Live", "http://h/1");
    QTest::newRow("only blanks and marks after the comma")
        << QByteArray("#EXTINF:-1, \xE2\x80\x8E \nhttp://h/1\n")
        << entryLine("Bilinmeyen İçerik", "Genel", "Live", "http://h/1");
    QTest::newRow("option lines and blanks skipped")
        << QByteArray("#EXTINF:-1,A\n#EXTVLCOPT:x\n\n#EXTGRP:y\nhttp://h/1\n")
        << entryLine("A", "Genel", "Live", "http://h/1");
    // A's window covers "#1" and "#2" and stops at B's #EXTINF. B's window skips "#4" and finds
    // the address.
    QTest::newRow("address on the fifth line: dropped, then found by the next item")
        << QByteArray("#EXTINF:-1,A\n#1\n#2\n#EXTINF:-1,B\n#4\nhttp://h/5\n")
        << entryLine("B", "Genel", "Live", "http://h/5");
    // A's four-line window holds only '#' lines, and no later #EXTINF reaches the address, so the
    // result is empty.
    QTest::newRow("address on the fifth line and nothing else")
        << QByteArray("#EXTINF:-1,A\n#1\n#2\n#3\n#4\nhttp://h/5\n") << QString();
    QTest::newRow("an #EXTINF without address gives way to the next")
        << QByteArray("#EXTINF:-1,A\n#EXTINF:-1,B\nhttp://h/1\n")
        << entryLine("B", "Genel", "Live", "http://h/1");
    QTest::newRow("...also after option lines")
        << QByteArray("#EXTINF:-1,A\n#EXTVLCOPT:x\n#EXTINF:-1,B\n#EXTVLCOPT:y\nhttp://h/"
                      "1\n#EXTINF:-1,C\nhttp://h/2\n")
        << entryLine("B", "Genel", "Live", "http://h/1") + u'\n' +
               entryLine("C", "Genel", "Live", "http://h/2");
    QTest::newRow("address line with a bad scheme ends the item")
        << QByteArray("#EXTINF:-1,A\nftp://h/1\n#EXTINF:-1,B\nhttp://h/2\n")
        << entryLine("B", "Genel", "Live", "http://h/2");
    // The last address has no scheme at all, so all three items are dropped.
    QTest::newRow("file and srt dropped")
        << QByteArray("#EXTINF:-1,A\nfile:///a.ts\n#EXTINF:-1,B\nsrt://h:1\n#EXTINF:-1,C\nh/x.ts\n")
        << QString();
    QTest::newRow("every accepted scheme, any case")
        << QByteArray(
               "#EXTINF:-1,1\nHTTP://h/1\n#EXTINF:-1,2\nhttps://h\n#EXTINF:-1,3\nRtsp://h\n#EXTINF:-1,4\n"
               "rtmp://h\n#EXTINF:-1,5\nmms://h\n#EXTINF:-1,6\nmmsh://h\n#EXTINF:-1,7\nudp://"
               "@h\n#EXTINF:-1,8\nrtp://h\n")
        << QStringList{entryLine("1", "Genel", "Live", "HTTP://h/1"),
                       entryLine("2", "Genel", "Live", "https://h"),
                       entryLine("3", "Genel", "Live", "Rtsp://h"),
                       entryLine("4", "Genel", "Live", "rtmp://h"),
                       entryLine("5", "Genel", "Live", "mms://h"),
                       entryLine("6", "Genel", "Live", "mmsh://h"),
                       entryLine("7", "Genel", "Live", "udp://@h"),
                       entryLine("8", "Genel", "Live", "rtp://h")}
               .join(u'\n');
    QTest::newRow("TR DİZİ live with .ts, series with .mkv")
        << QByteArray("#EXTINF:-1 group-title=\"TR DİZİ\",A\nhttp://h/1.ts\n"
                      "#EXTINF:-1 group-title=\"TR DİZİ\",B\nhttp://h/2.MKV\n")
        << entryLine("A", "TR DİZİ", "Live", "http://h/1.ts") + u'\n' +
               entryLine("B", "TR DİZİ", "Series", "http://h/2.MKV");
    QTest::newRow("Yabancı Filmler with .ts is a film")
        << QByteArray("#EXTINF:-1 group-title=\"Yabancı Filmler\",A\nhttp://h/1.ts\n")
        << entryLine("A", "Yabancı Filmler", "Movie", "http://h/1.ts");
    QTest::newRow("Belgesel with an episode title is a series")
        << QByteArray("#EXTINF:-1 group-title=\"Belgesel\",Doğa S01E02\nhttp://h/1.ts\n")
        << entryLine("Doğa S01E02", "Belgesel", "Series", "http://h/1.ts");
    QTest::newRow("longer guide name decides the title test")
        << QByteArray("#EXTINF:-1 tvg-name=\"Doğa 2. Bölüm\" group-title=\"VOD\",Doğa\nhttp://h/1\n")
        << entryLine("Doğa", "VOD", "Series", "http://h/1", "Doğa 2. Bölüm");
    // The film extension counts at the end or before '?': "a.mp4x" is Live, while "a.mp4?token=1"
    // and "a.m4v" are Movie.
    QTest::newRow("film extension with a query, none in the path")
        << QByteArray("#EXTINF:-1,A\nhttp://h/a.mp4?token=1\n#EXTINF:-1,B\nhttp://h/a.mp4x\n"
                      "#EXTINF:-1,C\nhttp://h/a.m4v\n")
        << QStringList{entryLine("A", "Genel", "Movie", "http://h/a.mp4?token=1"),
                       entryLine("B", "Genel", "Live", "http://h/a.mp4x"),
                       entryLine("C", "Genel", "Movie", "http://h/a.m4v")}
               .join(u'\n');
    QTest::newRow("CRLF, byte-order mark and direction marks change nothing")
        << QByteArray("\xEF\xBB\xBF#EXTINF:-1 group-title=\"Belgesel\r\",\xE2\x80\x8F"
                      "Doğa S01E02\xE2\x80\x8E\r\n"
                      "\xE2\x80\x8Ehttp://h/1.ts\r\n")
        << entryLine("Doğa S01E02", "Belgesel", "Series", "http://h/1.ts");
    // The trailing #EXTINF has no following line and yields nothing.
    QTest::newRow("ends right after #EXTINF") << QByteArray("#EXTINF:-1,A\nhttp://h/1\n#EXTINF:-1,B")
                                              << entryLine("A", "Genel", "Live", "http://h/1");
    QTest::newRow("no final line feed")
        << QByteArray("#EXTINF:-1,A\nhttp://h/1") << entryLine("A", "Genel", "Live", "http://h/1");
}

// Both parsers must give the expected text. The reference check keeps a mistyped expectation from
// passing against a parser that shares the same mistake.
void TestM3uParser::entries() {
    QFETCH(QByteArray, playlist);
    QFETCH(QString, expected);
    QCOMPARE(describe(_parseM3U(playlist)), expected);
    // The yardstick must read the case the same way, or the case is wrong.
    QCOMPARE(describe(referenceParse(playlist)), expected);
}

void TestM3uParser::agreesWithTheRulesOnRandomPlaylists() {
    // A fixed seed makes every failing playlist reproducible. The same generator then picks the
    // split points for parseInPieces.
    QRandomGenerator rng(20251216);
    for (int round = 0; round < 4000; ++round) {
        const QByteArray playlist = randomPlaylist(rng);
        const Catalogue expected = referenceParse(playlist);
        const Catalogue whole = _parseM3U(playlist);
        const Catalogue pieces = parseInPieces(playlist, rng);
        // Entries are compared whole, not by description. On a mismatch the playlist is printed
        // and the descriptions are compared for a readable diff. If even those agree, the final
        // QVERIFY2 fails.
        if (withoutHeaders(whole.channels) != expected.channels || whole.epgUrl != expected.epgUrl ||
            withoutHeaders(pieces.channels) != expected.channels || pieces.epgUrl != expected.epgUrl) {
            qWarning() << "playlist:" << playlist;
            QCOMPARE(whole.epgUrl, expected.epgUrl);
            QCOMPARE(describe(whole), describe(expected));
            QCOMPARE(pieces.epgUrl, expected.epgUrl);
            QCOMPARE(describe(pieces), describe(expected));
            QVERIFY2(false, "entries differ in a way the description does not show");
        }
    }
}

void TestM3uParser::badInputKeepsGoodEntries_data() {
    QTest::addColumn<QByteArray>("junk");
    // The binary row is drawn once with a fixed seed, so every run sees the same 64 KiB.
    QRandomGenerator rng(7);
    QByteArray binary(64 * 1024, Qt::Uninitialized);
    for (char& c : binary)
        c = char(rng.bounded(256));
    QTest::newRow("binary junk") << binary;
    QTest::newRow("nothing") << QByteArray();
    // Six MiB on one line inside an open attribute value, with no line feed to end it.
    QTest::newRow("several megabytes without a line feed")
        << "#EXTINF:-1 group-title=\"" + QByteArray(6 * 1024 * 1024, 'x');
    // With no line feed this is a single line for the reference parse.
    QTest::newRow("carriage returns only") << QByteArray("#EXTINF:-1,A\rhttp://h/1\r#EXTINF:-1,B\r");
    QTest::newRow("invalid UTF-8") << QByteArray("\xC3\x28\xA0\xA1\xE2\x82\xF0\x28\x8C\xBC\xFF\xFE\n");
    QTest::newRow("unfinished #EXTINF") << QByteArray("#EXTINF:-1 tvg-name=\"");
}

// Junk may produce entries of its own, so only the bounds and the exact agreement with the
// reference are checked, not the counts.
void TestM3uParser::badInputKeepsGoodEntries() {
    QFETCH(QByteArray, junk);
    const QByteArray good1 = "#EXTINF:-1 group-title=\"Haber\",Önce\nhttp://h/1.ts\n";
    const QByteArray good2 = "#EXTINF:-1 group-title=\"Haber\",Sonra\nhttp://h/2.ts\n";
    // Alone, at the end of a playlist, and between two good entries.
    QCOMPARE(_parseM3U(junk).channels, referenceParse(junk).channels);
    const Catalogue after = _parseM3U(good1 + junk);
    QVERIFY(after.channels.size() >= 1);
    QCOMPARE(after.channels.first().name(), u"Önce"_qs);
    // The line feeds end the junk's last partial line, so good2's #EXTINF starts on a line of its
    // own.
    const QByteArray sandwich = good1 + junk + "\n\n\n\n\n" + good2;
    const Catalogue both = _parseM3U(sandwich);
    QVERIFY(both.channels.size() >= 2);
    QCOMPARE(both.channels.first().name(), u"Önce"_qs);
    QCOMPARE(both.channels.last().name(), u"Sonra"_qs);
    QCOMPARE(both.channels, referenceParse(sandwich).channels);
}

// A name of 256 MiB arriving in the 1 MiB pieces of a download: read whole
// (the line must be held until it ends), and the items around it stay.
void TestM3uParser::lineOfHundredsOfMegabytes() {
    // "ş" is two bytes in UTF-8. 128 << 20 copies make 268,435,456 bytes, which is 256 MiB.
    const QByteArray name = QByteArray("ş").repeated(128 << 20);
    M3uParser parser;
    // The second item's #EXTINF starts here, and its name continues through every slice fed below.
    parser.feed("#EXTM3U\n#EXTINF:-1,Önce\nhttp://h/1.ts\n#EXTINF:-1 group-title=\"Haber\",");
    for (qsizetype at = 0; at < name.size(); at += 1 << 20)
        parser.feed(QByteArrayView(name).sliced(at, std::min<qsizetype>(1 << 20, name.size() - at)));
    parser.feed("\nhttp://h/2.ts\n#EXTINF:-1,Sonra\nhttp://h/3.ts\n");
    const Catalogue catalogue = parser.finish();
    // Önce, the huge item and Sonra. None is lost around the long line.
    QCOMPARE(catalogue.channels.size(), 3);
    // Compared as UTF-8 bytes, by size and content.
    const ChannelEntry::Utf8Text huge = catalogue.channels[1].utf8(ChannelEntry::Field::Name);
    QCOMPARE(huge.size(), name.size());
    QVERIFY(huge.equals(name));
    QCOMPARE(catalogue.channels[1].url(), u"http://h/2.ts"_qs);
    QCOMPARE(catalogue.channels[2].name(), u"Sonra"_qs);
}

void TestM3uParser::realWorldFixture() {
    QFile file(test::fixturePath(u"m3u/real_world.m3u"_qs));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const Catalogue c = _parseM3U(bytes);
    QCOMPARE(c.epgUrl, u"http://epg.example.net/guide.xml.gz"_qs);
    // The fixture must read exactly as the rules read it, once its header fields are stripped.
    QCOMPARE(withoutHeaders(c.channels), referenceParse(bytes).channels);
    QCOMPARE(c.channels.size(), 8);
    int live = 0, movie = 0, series = 0;
    for (const ChannelEntry& e : c.channels) {
        live += e.type() == u"Live";
        movie += e.type() == u"Movie";
        series += e.type() == u"Series";
    }
    QCOMPARE(live, 4);
    QCOMPARE(movie, 2);
    QCOMPARE(series, 2);
    const ChannelEntry& first = c.channels.first();
    QCOMPARE(first.name(), u"TR: TRT 1 HD"_qs);
    QCOMPARE(first.tvgId(), u"trt1.tr"_qs);
    QCOMPARE(first.category(), u"TR | ULUSAL"_qs);
    QCOMPARE(first.url(), u"http://iptv.example.net:8080/live/kullanici/Sifre123/1001.ts"_qs);
    // A poster address with spaces and a long query survives whole.
    const ChannelEntry& film = c.channels.at(4);
    QCOMPARE(film.name(), u"Kış Uykusu (2014)"_qs);
    QVERIFY(
        film.logo().startsWith(u"https://image.example.org/t/p/w600_and_h900_bestv2/Kış%20Uykusu%20afiş.jpg"
                               "?size=original&token=d4b2"_qs));
    // The logo was kept past 400 characters, so it was not cut.
    QVERIFY(film.logo().size() > 400);
    QCOMPARE(film.type(), u"Movie"_qs);
}

void TestM3uParser::parsesOnWorkerThreads() {
    // 2000 items, each with an episode-style title and a .mp4 address, so every one should be a
    // Series.
    QByteArray playlist = "#EXTM3U\n";
    for (int i = 0; i < 2000; ++i)
        playlist += "#EXTINF:-1 group-title=\"Yerli Diziler\" tvg-logo=\"http://l/p/" +
                    QByteArray::number(i) + ".jpg\",Dizi S01E" + QByteArray::number(i) +
                    "\nhttp://h/series/u/p/" + QByteArray::number(i) + ".mp4\n";
    // Two parses run at once on the global thread pool, each lambda holding its own captured
    // playlist.
    QFuture<Catalogue> a = QtConcurrent::run([playlist] { return _parseM3U(playlist); });
    QFuture<Catalogue> b = QtConcurrent::run([playlist] { return _parseM3U(playlist); });
    const Catalogue ca = a.result();
    const Catalogue cb = b.result();
    QCOMPARE(ca.channels.size(), 2000);
    // Equal results show that concurrent parses do not disturb each other's output.
    QCOMPARE(ca.channels, cb.channels);
    QCOMPARE(ca.channels.at(1999).url(), u"http://h/series/u/p/1999.mp4"_qs);
    QCOMPARE(ca.channels.at(1999).type(), u"Series"_qs);
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestM3uParser)
#include "tst_m3u_parser.moc"
