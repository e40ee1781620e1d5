/*
 * Tests the XMLTV guide parser against fixture files and generated documents. Most documents go
 * through several paths: a plain byte array, a gzip-compressed array, a list of uneven pieces, a
 * seekable QBuffer and a read-once sequential device, and each path must give the same result.
 * Local helpers build programmes and whole guides, compress with zlib, cut data into pieces and
 * flatten a guide into text lines, so a failed comparison shows every programme. A fixed current
 * time anchors the window of kept programmes, so every expected row depends on it. The tests cover
 * time parsing, encodings, malformed input, filling in missing stop times, time shifts, merging
 * sources and limits on hostile input.
 */
#include "guide/xmltv_parser.h"
#include "support/logcapture.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QFile>
#include <QStringEncoder>
#include <QTest>

#include <zlib.h>

using namespace korvala;

namespace {

// Fixed "now" handed to every parse. In the guide.xml expectations, the kept programmes run from
// one ending at 15:00 (three hours earlier) to one starting at 2024-01-07 18:00 (two days later),
// so moving this value changes which rows survive.
const QDateTime kNow = QDateTime::fromString(QStringLiteral("2024-01-05T18:00:00Z"), Qt::ISODate);

// Fixtures for this parser live under the "xmltv/" subdirectory of the shared test fixtures.
QByteArray readFixture(const QString& name) {
    return test::readFixture(QStringLiteral("xmltv/") + name);
}

// Produces one complete gzip member in a single deflate call. Window bits of 15 + 16 make zlib
// write a gzip header and trailer instead of the zlib wrapper. Concatenating two results gives a
// multi-member gzip stream, which later tests rely on.
QByteArray gzip(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // The buffer is sized from deflateBound plus 64 spare bytes, so a single Z_FINISH call can
    // emit the whole stream without a second pass.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))) + 64, Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    // Trims the uninitialized tail down to the bytes deflate actually wrote.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// One line per programme: "channel|title|desc|start|end", channels sorted,
// programmes in list order; a failing comparison shows the whole guide.
QStringList flatten(const XmlTvGuide& guide) {
    // Channel ids are sorted so the output order does not depend on the container's key order.
    QStringList ids = guide.channels().keys();
    ids.sort();
    QStringList lines;
    for (const QString& id : ids) {
        for (const XmlTvProgramme& p : guide.channels().value(id)) {
            // Title and description are decoded from UTF-8, and both times are rendered as ISO
            // UTC, so lines compare as plain text.
            lines << QStringLiteral("%1|%2|%3|%4|%5")
                         .arg(id, QString::fromUtf8(p.title), QString::fromUtf8(p.desc))
                         .arg(QDateTime::fromMSecsSinceEpoch(p.startMs, Qt::UTC).toString(Qt::ISODate))
                         .arg(QDateTime::fromMSecsSinceEpoch(p.endMs, Qt::UTC).toString(Qt::ISODate));
        }
    }
    return lines;
}

// The data cut as a network reply might hand it over: a first piece of one
// byte (half the gzip magic), then uneven sizes.
QList<QByteArray> inPieces(const QByteArray& data) {
    QList<QByteArray> pieces;
    qsizetype at = 0;
    // Piece sizes grow as size*7+3: 1, 10, 73, 514, 3601 and so on. The first one-byte piece
    // splits the two-byte gzip magic. The last piece can be shorter, because mid clips at the end
    // of the data.
    for (qsizetype size = 1; at < data.size(); size = size * 7 + 3) {
        pieces << data.mid(at, size);
        at += size;
    }
    return pieces;
}

// A device that can be read only once, as a pipe.
class OneWayDevice : public QIODevice {
public:
    // The device opens itself read-only at construction, so the parser receives an already open
    // device.
    explicit OneWayDevice(const QByteArray& data) : m_data(data) { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    // Adds the bytes QIODevice has already buffered to the unread tail of m_data, so callers see
    // the full count still readable.
    qint64 bytesAvailable() const override { return m_data.size() - m_at + QIODevice::bytesAvailable(); }

protected:
    // Copies up to size bytes from the current offset and advances it. Once m_data is exhausted it
    // returns 0.
    qint64 readData(char* data, qint64 size) override {
        const qint64 n = qMin(size, qint64(m_data.size() - m_at));
        memcpy(data, m_data.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    // Writing is refused with -1.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    // Only ever moves forward, and there is no seek, so each byte can be read exactly once.
    qsizetype m_at = 0;
};

// A whole guide in a character set, declaring it (or declaring `declared`).
QByteArray guideIn(const char* charset, const QString& title, const QByteArray& declared = {}) {
    // The encoding attribute names `charset` unless `declared` is given, which lets a row label
    // the bytes with a different or unknown name than the one used to encode them.
    const QString doc =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n<tv>\n"
                       "<programme start=\"20240105180000 +0000\" stop=\"20240105190000 +0000\" "
                       "channel=\"c1\"><title>%2</title></programme>\n</tv>\n")
            .arg(QString::fromLatin1(declared.isEmpty() ? QByteArray(charset) : declared), title);
    // UTF-16 output gets a byte-order mark, so a guide declared only as "UTF-16" still tells the
    // reader its byte order.
    QStringEncoder encoder(charset, QByteArray(charset).startsWith("UTF-16") ? QStringEncoder::Flag::WriteBom
                                                                             : QStringEncoder::Flag::Default);
    return encoder.encode(doc);
}

// Wraps programmes in a root element with no encoding declaration, so the parser must use its
// default reading.
QByteArray tv(const QByteArray& programmes) {
    return "<?xml version=\"1.0\"?>\n<tv>\n" + programmes + "</tv>\n";
}

// Every programme from this helper runs 18:00–19:00 UTC on 2024-01-05, which starts exactly at
// kNow. A null desc leaves out the desc element, while an empty non-null desc would write an empty
// one.
QByteArray programme(const QByteArray& title, const QByteArray& desc = {}, const QByteArray& channel = "c1") {
    return "<programme start=\"20240105180000 +0000\" stop=\"20240105190000 +0000\" channel=\"" + channel +
           "\"><title>" + title + "</title>" + (desc.isNull() ? QByteArray() : "<desc>" + desc + "</desc>") +
           "</programme>\n";
}

} // namespace

// Each private slot is one test. A slot ending in _data supplies rows to the slot of the same name
// without the suffix.
class TestXmlTvParser : public QObject {
    Q_OBJECT

private slots:
    // Worked cases: "20240105203000 +0300" is 20:30 minus 3 hours, giving 17:30Z. "-0130" adds
    // 1:30, giving 22:00Z. Month 13 rolls into January of the next year. The rows show that 14,
    // 12, 10 and 8 leading digits are accepted, while 13, 9 and 7 are rejected.
    void parsesTimes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // ISO UTC, empty = nothing

        QTest::newRow("offset +0300") << "20240105203000 +0300"
                                      << "2024-01-05T17:30:00Z";
        QTest::newRow("no offset is UTC") << "20240105203000"
                                          << "2024-01-05T20:30:00Z";
        QTest::newRow("offset with colon") << "20240105203000 +03:00"
                                           << "2024-01-05T17:30:00Z";
        QTest::newRow("negative half hour") << "20240105203000 -0130"
                                            << "2024-01-05T22:00:00Z";
        QTest::newRow("lone Z ignored") << "20240105203000 Z"
                                        << "2024-01-05T20:30:00Z";
        QTest::newRow("short offset ignored") << "20240105203000 +03"
                                              << "2024-01-05T20:30:00Z";
        QTest::newRow("zone name ignored") << "20240105203000 GMT+3"
                                           << "2024-01-05T20:30:00Z";
        QTest::newRow("surrounding space") << "  20240105203000 \t +0300  "
                                           << "2024-01-05T17:30:00Z";
        QTest::newRow("extra digits ignored") << "20240105203000123 +0300"
                                              << "2024-01-05T17:30:00Z";
        QTest::newRow("day crosses backwards") << "20240101010000 +0300"
                                               << "2023-12-31T22:00:00Z";
        QTest::newRow("month 13 rolls over") << "20241305000000"
                                             << "2025-01-05T00:00:00Z";
        QTest::newRow("leap day") << "20240229120000"
                                  << "2024-02-29T12:00:00Z";
        QTest::newRow("13 characters") << "2024010520300"
                                       << "";
        QTest::newRow("minutes, no seconds") << "202401052030 +0300"
                                             << "2024-01-05T17:30:00Z";
        QTest::newRow("hours only") << "2024010520"
                                    << "2024-01-05T20:00:00Z";
        QTest::newRow("date only, with offset") << "20240105 +0100"
                                                << "2024-01-04T23:00:00Z";
        QTest::newRow("9 digits") << "202401052"
                                  << "";
        QTest::newRow("7 digits") << "2024010"
                                  << "";
        QTest::newRow("letter in the date") << "2024O105203000 +0300"
                                            << "";
        QTest::newRow("signed field") << "2024+105203000"
                                      << "";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("only space") << "   "
                                    << "";
    }
    // Each row checks _parseXmlTvTime on its own, outside any document.
    void parsesTimes() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const std::optional<QDateTime> t = _parseXmlTvTime(text);
        if (expected.isEmpty()) {
            // An empty expectation requires no value at all. Any value the parser does return is
            // printed in the failure message.
            QVERIFY2(!t, qPrintable(t ? t->toString(Qt::ISODate) : QString()));
        } else {
            QVERIFY(t.has_value());
            // The result is compared after conversion to UTC, so the parser may return the time in
            // any offset.
            QCOMPARE(t->toUTC().toString(Qt::ISODate), expected);
        }
    }

    void keepsTheWindowAndTheTitleRules() {
        const QStringList expected = {
            "show.tr|Gece Filmi||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z",
            "trt1.tr|Ends exactly at the edge|Kept|2024-01-05T14:30:00Z|2024-01-05T15:00:00Z",
            "trt1.tr|Written with an offset||2024-01-05T15:00:00Z|2024-01-05T17:00:00Z",
            "trt1.tr|Akşam Haberleri|Gündem & spor, <canlı>|2024-01-05T17:00:00Z|2024-01-05T18:30:00Z",
            "trt1.tr|Dizi & Film||2024-01-05T18:30:00Z|2024-01-05T19:30:00Z",
            "trt1.tr|Starts exactly at the far edge||2024-01-07T18:00:00Z|2024-01-07T19:00:00Z",
        };
        // The fixture mixes channels, entities, offsets and programmes at both edges of the
        // window. The six expected lines are everything it should keep.
        QCOMPARE(flatten(_parseXmlTv(readFixture("guide.xml"), kNow)), expected);
    }

    void gzipAndPlainGiveTheSameGuide() {
        const QStringList plain = flatten(_parseXmlTv(readFixture("guide.xml"), kNow));
        QVERIFY(!plain.isEmpty());
        // The compressed fixture must flatten to exactly the plain result.
        QCOMPARE(flatten(_parseXmlTv(readFixture("guide.xml.gz"), kNow)), plain);
        // Several gzip members in a row are one stream, as gzip reads them.
        const QByteArray xml = readFixture("guide.xml");
        // The split point is an arbitrary byte, so it can fall inside a tag or a multi-byte
        // character. Each half becomes its own gzip member.
        const qsizetype half = xml.size() / 2;
        QCOMPARE(flatten(_parseXmlTv(gzip(xml.left(half)) + gzip(xml.mid(half)), kNow)), plain);
        QFile file(test::fixturePath(QStringLiteral("xmltv/guide.xml.gz")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Reads the compressed fixture from an open file rather than from a byte array.
        QCOMPARE(flatten(parseXmlTvDevice(&file, kNow)), plain);
    }

    void brokenDocumentsGiveNothing_data() {
        QTest::addColumn<QByteArray>("data");
        const QByteArray good = tv(programme("Haber"));
        const QByteArray zipped = gzip(good);
        QByteArray corrupt = zipped;
        // XOR with 0x55 flips bits of one byte in the middle of the compressed data.
        corrupt[corrupt.size() / 2] = char(corrupt[corrupt.size() / 2] ^ 0x55);

        QTest::newRow("unclosed element") << QByteArray(good).replace("</title>", "");
        QTest::newRow("document cut short") << good.left(good.size() - 8);
        QTest::newRow("junk after the root") << good + "<tv></tv>";
        QTest::newRow("undefined entity") << QByteArray(good).replace("Haber", "Haber &nbsp;");
        QTest::newRow("control character") << QByteArray(good).replace("Haber", "Ha\x01"
                                                                                "ber");
        // Cutting 12 bytes removes the 8-byte gzip trailer (CRC32 and length) and 4 bytes of
        // compressed data.
        QTest::newRow("truncated gzip") << zipped.left(zipped.size() - 12);
        QTest::newRow("corrupt gzip") << corrupt;
        // Only the two gzip magic bytes, with nothing after them.
        QTest::newRow("gzip magic only") << QByteArray("\x1f\x8b");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("plain text") << QByteArray("EPG not available\n");
        QTest::newRow("json") << QByteArray("{\"programme\": []}");
    }
    void brokenDocumentsGiveNothing() {
        QFETCH(QByteArray, data);
        // Confirms that the uncorrupted form parses to a guide of size 1. Each row's empty result
        // then comes from the damage itself.
        QVERIFY(_parseXmlTv(tv(programme("Haber")), kNow).size() == 1); // the intact form parses
        QCOMPARE(flatten(_parseXmlTv(data, kNow)), QStringList());
    }

    void oddButWellFormedInput_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");

        // Each invalid UTF-8 sequence becomes one U+FFFD: the stray 0xff, the lone lead byte at
        // the end of the title, and the truncated three-byte sequence in the description.
        QTest::newRow("invalid UTF-8 replaced")
            << tv(programme("Ka\xffnal \xc3", "\xe2\x82 ok"))
            << QStringList{QString::fromUtf8("c1|Ka\xef\xbf\xbdnal \xef\xbf\xbd|\xef\xbf\xbd ok|"
                                             "2024-01-05T18:00:00Z|2024-01-05T19:00:00Z")};
        QTest::newRow("byte order mark")
            << "\xef\xbb\xbf" + tv(programme("Haber"))
            << QStringList{"c1|Haber||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z"};
        QTest::newRow("declared Latin-1 still read as UTF-8")
            << QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><tv>" + programme("\xc5\x9e") +
                          "</tv>")
            << QStringList{QString::fromUtf8("c1|\xc5\x9e||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z")};
        QTest::newRow("start after stop kept as given")
            << tv("<programme start=\"20240105190000\" stop=\"20240105180000\" channel=\"c1\">"
                  "<title>Ters</title></programme>")
            << QStringList{"c1|Ters||2024-01-05T19:00:00Z|2024-01-05T18:00:00Z"};
        QTest::newRow("unknown zone taken as UTC")
            << tv("<programme start=\"20240105190000 EST\" stop=\"20240105200000 CEST\" channel=\"c1\">"
                  "<title>Zone</title></programme>")
            << QStringList{"c1|Zone||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
        // A programme under an unknown wrapper element is still found. Only a title that is a
        // direct child of the programme counts, so the deeper title is ignored.
        QTest::newRow("programmes under other elements")
            << tv("<group><programme start=\"20240105190000\" stop=\"20240105200000\" channel=\"c1\">"
                  "<x><title>Deep title is no child</title></x><title>Child</title></programme></group>")
            << QStringList{"c1|Child||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
        // The outer title gathers all text inside it, "Outer " + "Inner" + "In", while the nested
        // programme is also kept on its own channel.
        QTest::newRow("programme nested in a title")
            << tv("<programme start=\"20240105190000\" stop=\"20240105200000\" channel=\"c1\"><title>Outer "
                  "<programme start=\"20240105190000\" stop=\"20240105200000\" "
                  "channel=\"c2\"><title>Inner</title>"
                  "<desc>In</desc></programme></title><desc>Out</desc></programme>")
            << QStringList{"c1|Outer InnerIn|Out|2024-01-05T19:00:00Z|2024-01-05T20:00:00Z",
                           "c2|Inner|In|2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
        QTest::newRow("title text includes inner elements")
            << tv(programme("Film <b>gece</b> yarısı"))
            << QStringList{"c1|Film gece yarısı||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z"};
        // A and C share a start time on c1 and stay in document order.
        QTest::newRow("stable order for equal starts")
            << tv(programme("A", {}, "c1") + programme("B", {}, "c2") + programme("C", {}, "c1"))
            << QStringList{"c1|A||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z",
                           "c1|C||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z",
                           "c2|B||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z"};
    }
    void oddButWellFormedInput() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QCOMPARE(flatten(_parseXmlTv(data, kNow)), expected);
        // Every row is also run gzip-compressed, to show compression does not change the outcome.
        QCOMPARE(flatten(_parseXmlTv(gzip(data), kNow)), expected);
    }

    // The same programme in every encoding a guide may declare reads the
    // same; a guide in an encoding nobody knows gives nothing and says which.
    void honoursTheDeclaredEncoding_data() {
        QTest::addColumn<QByteArray>("data");
        // A null title means the row expects no programmes. An empty logged string means no log
        // line.
        QTest::addColumn<QString>("title"); // null: no programmes
        QTest::addColumn<QString>("logged");

        const QString turkish = QStringLiteral("Haber Şimdi İç");
        QTest::newRow("UTF-8") << guideIn("UTF-8", turkish) << turkish << QString();
        // The bytes are little-endian UTF-16 but are declared only as "UTF-16", so the byte-order
        // mark must decide the byte order. The next row does the same with big-endian bytes.
        QTest::newRow("UTF-16LE, byte-order mark")
            << guideIn("UTF-16LE", turkish, "UTF-16") << turkish << QString();
        QTest::newRow("UTF-16BE, byte-order mark")
            << guideIn("UTF-16BE", turkish, "UTF-16") << turkish << QString();
        QTest::newRow("ISO-8859-1") << guideIn("ISO-8859-1", QStringLiteral("Café")) << QStringLiteral("Café")
                                    << QString();
        QTest::newRow("ISO-8859-9") << guideIn("ISO-8859-9", turkish) << turkish << QString();
        QTest::newRow("windows-1254") << guideIn("windows-1254", turkish) << turkish << QString();
        QTest::newRow("lower-case name")
            << guideIn("ISO-8859-9", turkish, "iso-8859-9") << turkish << QString();
        QTest::newRow("KOI8-R") << guideIn("KOI8-R", QStringLiteral("Новости")) << QStringLiteral("Новости")
                                << QString();
        QTest::newRow("windows-1252, a euro sign")
            << guideIn("windows-1252", QStringLiteral("Café 5 €")) << QStringLiteral("Café 5 €") << QString();
        // An unrecognised declared name gives no programmes and exactly one log line naming that
        // encoding.
        QTest::newRow("an encoding nobody knows")
            << guideIn("ISO-8859-9", turkish, "X-NOBODY-9") << QString()
            << QStringLiteral("[XMLTV] Rehberin karakter kümesi bilinmiyor: X-NOBODY-9");
        // Shift_JIS is expected to be refused in the same way as an unknown name, with the same
        // log line.
        QTest::newRow("several bytes per character")
            << guideIn("Shift_JIS", QStringLiteral("ニュース")) << QString()
            << QStringLiteral("[XMLTV] Rehberin karakter kümesi bilinmiyor: Shift_JIS");
        // The declaration wins: the Latin-1 byte for é is not valid UTF-8, so it becomes U+FFFD.
        QTest::newRow("a declaration that lies: UTF-8 declared, Latin-1 bytes")
            << guideIn("ISO-8859-1", QStringLiteral("Café"), "UTF-8") << QStringLiteral("Caf\uFFFD")
            << QString();
        // With no declaration the bytes are read as UTF-8, so the same single byte also becomes
        // U+FFFD.
        QTest::newRow("no declaration, Latin-1 bytes")
            << tv(programme("Caf\xE9")) << QStringLiteral("Caf\uFFFD") << QString();
    }
    void honoursTheDeclaredEncoding() {
        QFETCH(QByteArray, data);
        QFETCH(QString, title);
        QFETCH(QString, logged);
        const QStringList expected =
            title.isNull()
                ? QStringList()
                : QStringList{QStringLiteral("c1|%1||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z").arg(title)};
        const QByteArray zipped = gzip(data);
        // Way 0 is plain bytes, 1 gzip bytes, 2 plain pieces, 3 gzip pieces, 4 a seekable buffer
        // of plain data, and 5 the read-once device holding gzip data. All six must agree on both
        // the guide and the log.
        for (int way = 0; way < 6; ++way) {
            // A fresh capture on each pass, so each way's log lines are checked on their own.
            test::LogCapture log;
            QBuffer seekable;
            seekable.setData(data);
            seekable.open(QIODevice::ReadOnly);
            // The gzip data sits behind a device that cannot rewind, so detecting compression must
            // not depend on seeking back.
            OneWayDevice pipe(zipped); // read once, after the inflate
            const XmlTvGuide guide = way == 0   ? _parseXmlTv(data, kNow)
                                     : way == 1 ? _parseXmlTv(zipped, kNow)
                                     : way == 2 ? _parseXmlTv(inPieces(data), kNow)
                                     : way == 3 ? _parseXmlTv(inPieces(zipped), kNow)
                                     : way == 4 ? parseXmlTvDevice(&seekable, kNow)
                                                : parseXmlTvDevice(&pipe, kNow);
            // The failure message names the way and lists what it actually produced.
            QVERIFY2(flatten(guide) == expected,
                     qPrintable(QStringLiteral("way %1: ").arg(way) + flatten(guide).join(u'\n')));
            QCOMPARE(log.lines(), logged.isEmpty() ? QStringList() : QStringList{logged});
        }
    }

    // Texts far longer than the reading pieces, with multi-byte characters
    // cut at every possible place, arrive whole: plain, gzip, from a device
    // and in the pieces a download brings.
    void longTextsSurvivePieceBoundaries() {
        // The stray byte sends the whole document through the UTF-8 repair.
        QByteArray desc = "x\xff";
        // Grows the description past 3 MiB of two-, three- and four-byte characters, each followed
        // by an entity.
        while (desc.size() < 3 * 1024 * 1024)
            desc += "ğüşİÖç€𝄞 &amp; ";
        // 200000 copies of a two-byte character make a 400000-byte title.
        const QByteArray title = QByteArray("Ş").repeated(200000);
        // Single tokens of many megabytes (a comment, an attribute) besides
        // long texts: all must pass without cost growing with their square.
        const QByteArray doc =
            tv("<!--" + QByteArray("c").repeated(8 << 20) + "-->" + "<channel id=\"c1\" note=\"" +
               QByteArray("a").repeated(8 << 20) + "\"><display-name>" + QByteArray("z").repeated(8 << 20) +
               "</display-name></channel>" + programme(title, desc));
        // QString::fromUtf8 also turns the stray 0xff into U+FFFD, matching the parser's repair.
        // The entity is decoded, and the trailing space is trimmed.
        const QString expectedDesc =
            QString::fromUtf8(desc).replace(QStringLiteral("&amp;"), QStringLiteral("&")).trimmed();

        const QByteArray zipped = gzip(doc);
        QBuffer device;
        device.setData(doc);
        QVERIFY(device.open(QIODevice::ReadOnly));
        // The initializer list is built once, so the buffer device is read by exactly one parse.
        for (const XmlTvGuide& guide :
             {_parseXmlTv(doc, kNow), _parseXmlTv(zipped, kNow), parseXmlTvDevice(&device, kNow),
              _parseXmlTv(inPieces(doc), kNow), _parseXmlTv(inPieces(zipped), kNow)}) {
            QCOMPARE(guide.size(), 1);
            const QList<XmlTvProgramme> list = guide.programmes(QStringLiteral("c1"));
            QCOMPARE(list.size(), 1);
            const XmlTvProgramme& p = list.first();
            // The title is compared byte for byte, so a character split at a piece boundary would
            // show up here.
            QCOMPARE(p.title.toByteArray(), title);
            QVERIFY(QString::fromUtf8(p.desc) == expectedDesc);
        }
    }

    // Documents built to cost memory: a gzip bomb (a small file of gzip
    // members that inflates to 96 MiB of one comment), a comment of the same
    // size in plain text, programmes nested 100,000 deep, and a title of
    // 24 MiB. Each ends with a clear outcome: the first two give the empty
    // guide and one log line, nesting is visited 8 deep, a title keeps its
    // first 16 MiB (whole characters).
    // What real guides (and the format's own samples) leave out or pad.
    void completesWhatGuidesLeaveOut_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QStringList>("expected");
        // A null stop leaves the attribute out. An empty but non-null stop writes stop="", which
        // the "empty stop" row relies on.
        auto open = [](const QByteArray& start, const QByteArray& title, const QByteArray& channel = "c1",
                       const QByteArray& stop = {}) {
            return "<programme start=\"" + start + "\"" +
                   (stop.isNull() ? QByteArray() : " stop=\"" + stop + "\"") + " channel=\"" + channel +
                   "\"><title>" + title + "</title></programme>\n";
        };
        // A starts at 17:00 with no stop and ends at B's start, 18:30. C has no stop and no later
        // start, so it is dropped.
        QTest::newRow("no stop ends at the next start; the last is dropped")
            << tv(open("20240105170000", "A") + open("20240105183000", "B") + open("20240105200000", "C"))
            << QStringList{"c1|A||2024-01-05T17:00:00Z|2024-01-05T18:30:00Z",
                           "c1|B||2024-01-05T18:30:00Z|2024-01-05T20:00:00Z"};
        // Each channel is sorted by start before gaps are filled. A ends at B's 18:30 and X ends
        // at Y's 19:00, while B, with no later start on c1, is dropped.
        QTest::newRow("out of order, other channels between")
            << tv(open("20240105183000", "B") + open("20240105170000", "X", "c2") +
                  open("20240105170000", "A") + open("20240105190000", "Y", "c2", "20240105200000"))
            << QStringList{"c1|A||2024-01-05T17:00:00Z|2024-01-05T18:30:00Z",
                           "c2|X||2024-01-05T17:00:00Z|2024-01-05T19:00:00Z",
                           "c2|Y||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
        // The next start lies past the kept window: the programme still ends there.
        QTest::newRow("ended by a programme past the window")
            << tv(open("20240107170000", "Late") + open("20240108000000", "Beyond"))
            << QStringList{"c1|Late||2024-01-07T17:00:00Z|2024-01-08T00:00:00Z"};
        // Ended by a programme that is itself too old to keep: too old as well.
        QTest::newRow("ended before the window")
            << tv(open("20240105100000", "Old") + open("20240105120000", "Older", "c1", "20240105130000") +
                  open("20240105170000", "Now", "c1", "20240105190000"))
            << QStringList{"c1|Now||2024-01-05T17:00:00Z|2024-01-05T19:00:00Z"};
        QTest::newRow("empty stop counts as none")
            << tv(open("20240105170000", "A", "c1", "") + open("20240105180000", "B", "c1", "20240105190000"))
            << QStringList{"c1|A||2024-01-05T17:00:00Z|2024-01-05T18:00:00Z",
                           "c1|B||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z"};
        // "2024010518" gives hours only (18:00), and "20240106" gives a date only, read as
        // midnight.
        QTest::newRow("shortened times") << tv(open("202401051700 +0000", "A", "c1", "2024010518") +
                                               open("20240106", "B", "c1", "2024010601"))
                                         << QStringList{"c1|A||2024-01-05T17:00:00Z|2024-01-05T18:00:00Z",
                                                        "c1|B||2024-01-06T00:00:00Z|2024-01-06T01:00:00Z"};
        // Titles and descriptions are trimmed. A title that is only white space drops the
        // programme, even though it has a description.
        QTest::newRow("white space around titles and descriptions")
            << tv(programme("\n   Haber \t", "\n  Gündem\n  ") + programme(" \n ", "untitled", "c2"))
            << QStringList{QString::fromUtf8("c1|Haber|Gündem|2024-01-05T18:00:00Z|2024-01-05T19:00:00Z")};
        QTest::newRow("a programme of no length is kept")
            << tv(open("20240105180000", "Zero", "c1", "20240105180000"))
            << QStringList{"c1|Zero||2024-01-05T18:00:00Z|2024-01-05T18:00:00Z"};
        QTest::newRow("overlapping programmes are kept as given")
            << tv(open("20240105170000", "Long", "c1", "20240105200000") +
                  open("20240105180000", "Inside", "c1", "20240105183000"))
            << QStringList{"c1|Long||2024-01-05T17:00:00Z|2024-01-05T20:00:00Z",
                           "c1|Inside||2024-01-05T18:00:00Z|2024-01-05T18:30:00Z"};
        // Two programmes start together and the first has no stop: it ends at
        // the next later start, not at its twin's.
        QTest::newRow("same start, no stop")
            << tv(open("20240105180000", "A") + open("20240105180000", "B", "c1", "20240105190000") +
                  open("20240105193000", "C", "c1", "20240105200000"))
            << QStringList{"c1|A||2024-01-05T18:00:00Z|2024-01-05T19:30:00Z",
                           "c1|B||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z",
                           "c1|C||2024-01-05T19:30:00Z|2024-01-05T20:00:00Z"};
    }
    void completesWhatGuidesLeaveOut() {
        QFETCH(QByteArray, data);
        QFETCH(QStringList, expected);
        QCOMPARE(flatten(_parseXmlTv(data, kNow)), expected);
        // Repeats each row through gzip delivered in uneven pieces.
        QCOMPARE(flatten(_parseXmlTv(inPieces(gzip(data)), kNow)), expected);
    }

    void keepsTheCatchupId() {
        const QByteArray data =
            tv("<programme start=\"20240105170000\" stop=\"20240105180000\" channel=\"c1\" catchup-id=\" ev "
               "1 \">"
               "<title>A</title></programme>\n"
               "<programme start=\"20240105180000\" stop=\"20240105190000\" channel=\"c1\"><title>B</title>"
               "</programme>\n");
        const XmlTvGuide guide = _parseXmlTv(data, kNow);
        const QList<XmlTvProgramme> list = guide.channels().value(QStringLiteral("c1"));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].catchupId, QByteArrayView("ev 1"));
        QVERIFY(list[1].catchupId.isEmpty());
    }

    void saysWhyNothingWasKept_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("reason");
        QTest::newRow("kept") << tv(programme("Haber")) << int(XmlTvEmptyReason::None);
        QTest::newRow("not XML") << QByteArray("EPG not available") << int(XmlTvEmptyReason::NotXmlTv);
        // Well-formed XML with no programme is reported the same way as plain text.
        QTest::newRow("XML, no programme")
            << QByteArray("<rss><item/></rss>") << int(XmlTvEmptyReason::NotXmlTv);
        // Both programmes lack a stop time and no later start exists on their channels, so both
        // are dropped.
        QTest::newRow("only programmes without stop")
            << tv("<programme start=\"20240105180000\" channel=\"a\"><title>A</title></programme>"
                  "<programme start=\"20240105180000\" channel=\"b\"><title>B</title></programme>")
            << int(XmlTvEmptyReason::NoStopTimes);
        // A guide from a year earlier parses fine, but nothing falls inside the window.
        QTest::newRow("last year's guide")
            << tv("<programme start=\"20230105180000\" stop=\"20230105190000\" channel=\"a\">"
                  "<title>A</title></programme>")
            << int(XmlTvEmptyReason::OutsideWindow);
    }
    void saysWhyNothingWasKept() {
        QFETCH(QByteArray, data);
        QFETCH(int, reason);
        QCOMPARE(int(_parseXmlTv(data, kNow).emptyReason()), reason);
    }

    // Corrections apply as the times are read, before the window: a guide
    // written three hours off keeps what the corrected times put inside.
    void appliesShiftsBeforeTheWindow_data() {
        QTest::addColumn<qint64>("defaultHours");
        QTest::addColumn<QStringList>("expected");
        // With no shift, Old (10:00–13:00) ends before the window and is dropped.
        QTest::newRow("none") << qint64(0)
                              << QStringList{"a|Inside||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z",
                                             "a|Early||2024-01-07T12:00:00Z|2024-01-07T13:00:00Z",
                                             "b|Own||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
        // Past midnight, into the next day; channel b keeps its own +1.
        QTest::newRow("+8 for all but b")
            << qint64(8)
            << QStringList{"a|Old||2024-01-05T18:00:00Z|2024-01-05T21:00:00Z",
                           "a|Inside||2024-01-06T02:00:00Z|2024-01-06T03:00:00Z",
                           "b|Own||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
        // With -3, Inside becomes 15:00–16:00 and still ends after the window's near edge, while
        // Old drops out again.
        QTest::newRow("-3") << qint64(-3)
                            << QStringList{"a|Inside||2024-01-05T15:00:00Z|2024-01-05T16:00:00Z",
                                           "a|Early||2024-01-07T09:00:00Z|2024-01-07T10:00:00Z",
                                           "b|Own||2024-01-05T19:00:00Z|2024-01-05T20:00:00Z"};
    }
    void appliesShiftsBeforeTheWindow() {
        QFETCH(qint64, defaultHours);
        QFETCH(QStringList, expected);
        const QByteArray data =
            tv("<programme start=\"20240105100000\" stop=\"20240105130000\" channel=\"a\"><title>Old</title>"
               "</programme><programme start=\"20240105180000\" stop=\"20240105190000\" channel=\"a\">"
               "<title>Inside</title></programme><programme start=\"20240107120000\" stop=\"20240107130000\" "
               "channel=\"a\"><title>Early</title></programme><programme start=\"20240105180000\" "
               "stop=\"20240105190000\" channel=\"b\"><title>Own</title></programme>");
        XmlTvShift shift;
        // Hours are converted to milliseconds, so +8 becomes 28,800,000.
        shift.defaultMs = defaultHours * 3600 * 1000;
        // The per-channel entry replaces the default rather than adding to it. With a default of
        // +8, b still moves by one hour, to 19:00, not by nine.
        shift.byChannelMs.insert("b", 3600 * 1000);
        QCOMPARE(flatten(_parseXmlTv(data, kNow, shift)), expected);
    }

    // Each channel from the first source that has it; a source's channel is
    // never mixed with another's.
    void mergesSourcesFirstWins() {
        const XmlTvGuide first =
            _parseXmlTv(tv(programme("One", {}, "a") + programme("Shared1", {}, "s")), kNow);
        const XmlTvGuide second =
            _parseXmlTv(gzip(tv(programme("Shared2", {}, "s") + programme("Two", {}, "b"))), kNow);
        // Non-XML input yields an empty guide that contributes nothing to the merge.
        const XmlTvGuide empty = _parseXmlTv(QByteArray("not a guide"), kNow);
        // Order decides ownership: first comes before second here, so channel s carries Shared1.
        const QStringList merged = flatten(XmlTvGuide::merged({empty, first, second}));
        QCOMPARE(merged, (QStringList{"a|One||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z",
                                      "b|Two||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z",
                                      "s|Shared1||2024-01-05T18:00:00Z|2024-01-05T19:00:00Z"}));
        // With the order reversed, channel s comes from second and carries Shared2.
        QCOMPARE(flatten(XmlTvGuide::merged({second, first})).filter("s|").first().section('|', 1, 1),
                 QStringLiteral("Shared2"));
    }

    void hostileDocumentsStayBounded() {
        const QByteArray megabyte = QByteArray("x").repeated(1 << 20);
        const QByteArray memberOfComment = gzip(megabyte);
        QByteArray bomb = gzip("<tv><!--");
        for (int i = 0; i < 96; ++i)
            bomb += memberOfComment;
        bomb += gzip("--></tv>");
        QVERIFY(bomb.size() < 200 * 1024);
        // The bomb and the same 96 MiB comment in plain text must each give an empty guide and
        // exactly one log line with the given prefix.
        for (const QByteArray& doc : {bomb, "<tv><!--" + megabyte.repeated(96) + "--></tv>"}) {
            test::LogCapture log;
            QVERIFY(_parseXmlTv(doc, kNow).isEmpty());
            QCOMPARE(log.matching(QStringLiteral("^\\[XMLTV\\] Rehber okuma sınırını aşıyor")).size(), 1);
        }

        const int depth = 100000;
        const QByteArray open = "<programme start=\"20240105180000\" stop=\"20240105190000\" channel=\"c\">";
        const QByteArray nested =
            tv(open.repeated(depth) + "<title>T</title>" + QByteArray("</programme>").repeated(depth));
        // Only the innermost visited programme has the title as its own child.
        QCOMPARE(flatten(_parseXmlTv(nested, kNow)), QStringList());
        // Every level opens a programme and then a title, so each title contains the text of every
        // level below it.
        QByteArray titled;
        for (int i = 0; i < depth; ++i)
            titled += open + "<title>T";
        for (int i = 0; i < depth; ++i)
            titled += "</title></programme>";
        const XmlTvGuide deep = _parseXmlTv(tv(titled), kNow);
        // Exactly 8 programmes are counted.
        QCOMPARE(deep.programmeCount(), 8);
        // The outermost title holds all 100000 'T's and each level inward holds one fewer, so the
        // eight kept titles run from 100000 down to 99993, all above depth minus 10.
        for (const XmlTvProgramme& p : deep.programmes(QStringLiteral("c")))
            QVERIFY(p.title.size() > depth - 10 && p.title.size() <= depth);

        // 12 Mi copies of a two-byte character make a title of 24 MiB.
        const QByteArray longTitle = QByteArray("ğ").repeated(12 << 20);
        const XmlTvGuide cut = _parseXmlTv(tv(programme(longTitle)), kNow);
        const QList<XmlTvProgramme> list = cut.programmes(QStringLiteral("c1"));
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().title.size(), 16 << 20);
        QVERIFY(longTitle.startsWith(list.first().title));
    }
};

// Runs the tests with a core application and no GUI.
QTEST_GUILESS_MAIN(TestXmlTvParser)
#include "tst_xmltv_parser.moc"
