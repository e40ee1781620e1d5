// Playlists that are not UTF-8: which character set a playlist is read in,
// and that reading it whole, in pieces and through consume() agree.
#include "catalogue/playlist_charset.h"
#include "support/logcapture.h"

#include <QRegularExpression>
#include <QStringEncoder>
#include <QTest>

using namespace korvala;
using test::LogCapture;

namespace {

// Converts the whole text in one encode() call into the named character set.
QByteArray encoded(const char* charset, const QString& text) {
    QStringEncoder encoder(charset);
    return encoder.encode(text);
}

QByteArray playlist(const char* charset, const QString& name, const QString& category) {
    QString text = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < 3; ++i)
        text += QStringLiteral("#EXTINF:-1 group-title=\"%1\",%2\nhttp://h/live/%3.ts\n")
                    .arg(category, name)
                    .arg(i);
    return encoded(charset, text);
}

// The three ways a playlist reaches the parser: at once, fed in pieces, and
// through consume() as the tool reads a file.
enum class Way { Whole, Pieces, Consume };

// Every way returns true, so a failed read never comes from here; only how the bytes are cut
// differs.
bool readAs(Way way, const QByteArray& bytes, M3uParser& parser) {
    if (way == Way::Whole) {
        parser.feed(bytes);
        return true;
    }
    if (way == Way::Pieces) {
        // Seven-byte slices cut multibyte letters and lines at many offsets. The last slice is
        // shorter, for example 20 bytes give 7, 7 and 6.
        for (qsizetype at = 0; at < bytes.size(); at += 7)
            parser.feed(QByteArrayView(bytes).sliced(at, qMin<qsizetype>(7, bytes.size() - at)));
        return true;
    }
    // consume() returns how many bytes of the buffer it used. Those bytes are removed and the rest
    // stays at the front for the next 11-byte chunk.
    QByteArray buffer;
    for (qsizetype at = 0; at < bytes.size(); at += 11) {
        buffer += bytes.mid(at, 11);
        buffer.remove(0, parser.consume(buffer, false));
    }
    // After the loop, one more call with true passes whatever the buffer still holds.
    parser.consume(buffer, true);
    return true;
}

} // namespace

class TestPlaylistCharset : public QObject {
    Q_OBJECT

private slots:
    void readsTheRightCharacterSet_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("served"); // the Content-Type's charset
        QTest::addColumn<QString>("name");      // of the first entry
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("logged"); // patterns of the log lines

        const QString name = QStringLiteral("Şampiyonlar Ligi Özel");
        const QString category = QStringLiteral("ÇOCUK & MÜZİK");
        const QByteArray utf8 = playlist("UTF-8", name, category);
        const QByteArray cp1254 = playlist("windows-1254", name, category);
        // Raw strings keep the regex escapes readable. \d+ accepts any count in the parentheses,
        // since the count depends on the text.
        const QString fallback = QStringLiteral(R"(^\[M3U\] Liste UTF-8 değil \(\d+ bozuk dizi\); )"
                                                R"(Windows-1254 olarak okundu$)");

        QTest::newRow("UTF-8 with Turkish letters")
            << utf8 << QByteArray() << name << category << QStringList();
        // A served ISO-8859-9 does not override valid UTF-8: the letters stay right and nothing is
        // logged.
        QTest::newRow("UTF-8, the server says ISO-8859-9")
            << utf8 << QByteArray("ISO-8859-9") << name << category << QStringList();
        QTest::newRow("Windows-1254") << cp1254 << QByteArray() << name << category << QStringList{fallback};
        QTest::newRow("Windows-1254, the server says ISO-8859-9")
            << cp1254 << QByteArray("iso-8859-9") << name << category
            << QStringList{QStringLiteral(
                   R"(^\[M3U\] Liste UTF-8 değil; sunucunun bildirdiği ISO-8859-9 ile okundu$)")};
        // A served UTF-8 is obeyed for windows-1254 bytes. Each Turkish letter becomes U+FFFD,
        // with no fallback and no log line.
        QTest::newRow("Windows-1254, the server says UTF-8")
            << cp1254 << QByteArray("utf-8") << QStringLiteral("�ampiyonlar Ligi �zel")
            << QStringLiteral("�OCUK & M�Z�K") << QStringList();
        QTest::newRow("Windows-1254, the server names a set nobody knows")
            << cp1254 << QByteArray("x-nobody") << name << category
            << QStringList{
                   QStringLiteral(R"(^\[M3U\] Sunucunun bildirdiği karakter kümesi bilinmiyor: x-nobody$)"),
                   fallback};
        // One stray byte in otherwise plain ASCII is enough to read the whole list as windows-1254
        // and to log the fallback.
        QTest::newRow("mostly ASCII, one stray byte")
            << QByteArray("#EXTINF:-1 group-title=\"Haber\",Caf\xE9 TV\nhttp://h/1.ts\n") << QByteArray()
            << QStringLiteral("Café TV") << QStringLiteral("Haber") << QStringList{fallback};
        // A leading byte-order mark keeps the list UTF-8 even though the rest is windows-1254. The
        // bad bytes become U+FFFD and nothing is logged.
        QTest::newRow("UTF-8 byte-order mark, then invalid bytes")
            << "\xEF\xBB\xBF" + cp1254 << QByteArray() << QStringLiteral("�ampiyonlar Ligi �zel")
            << QStringLiteral("�OCUK & M�Z�K") << QStringList();
        // Panels cut long names at a byte count, inside a letter: the rest of
        // the list is still UTF-8.
        const QByteArray cut = utf8 + "#EXTINF:-1,Kesik \xC5\nhttp://h/k.ts\n";
        // The single broken letter at the end brings no fallback and no log line, and the first
        // entry still reads right.
        QTest::newRow("UTF-8 with a name cut inside a letter")
            << cut << QByteArray() << name << category << QStringList();
        // Empty input still gives a catalogue, with no channels and no log line.
        QTest::newRow("empty") << QByteArray() << QByteArray() << QString() << QString() << QStringList();
    }
    void readsTheRightCharacterSet() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, served);
        QFETCH(QString, name);
        QFETCH(QString, category);
        QFETCH(QStringList, logged);
        // Each row is read all three ways, each with a fresh log capture and fresh stats, so every
        // way must reach the same names and the same log.
        for (const Way way : {Way::Whole, Way::Pieces, Way::Consume}) {
            LogCapture log;
            M3uParseStats stats;
            const std::optional<Catalogue> c =
                readPlaylist([&](M3uParser& parser) { return readAs(way, bytes, parser); }, served, &stats);
            QVERIFY(c);
            if (name.isEmpty()) {
                QVERIFY(c->channels.isEmpty());
            } else {
                QVERIFY(!c->channels.isEmpty());
                QCOMPARE(c->channels.first().name(), name);
                QCOMPARE(c->channels.first().category(), category);
                // stats.extinfLines must equal the channel count, since each #EXTINF line in these
                // lists makes one channel.
                QCOMPARE(stats.extinfLines, qint64(c->channels.size()));
            }
            const QStringList lines = log.lines();
            // The line count is compared first, so a missing or extra line fails with the whole
            // log shown. After that, each line is matched in order against its pattern.
            QVERIFY2(lines.size() == logged.size(), log.describe());
            for (qsizetype i = 0; i < lines.size(); ++i)
                QVERIFY2(QRegularExpression(logged[i]).match(lines[i]).hasMatch(), log.describe());
        }
    }

    // The parser's census counts every line once, however the text is cut.
    void censusOfTheParserIsTheWholeText() {
        // Joins a windows-1254 list, a UTF-8 list and hand-written lines that put invalid and
        // multibyte bytes in names, options, comments and group lines.
        QByteArray bytes = playlist("windows-1254", QStringLiteral("Kış Uykusu"), QStringLiteral("Yerli"));
        bytes += playlist("UTF-8", QStringLiteral("Ağır Bedel"), QStringLiteral("Diziler"));
        bytes += "#EXTINF:-1,x\n#EXTVLCOPT:a=\xFF\n\n#\xC3\nhttp://h/x.ts\n#EXTINF:-1,\xE2\x80\nnone\n";
        // Items without an address: another item comes first, the four lines
        // run out, the text ends; their lines are looked at more than once.
        bytes += "#EXTINF:-1,Bir\n#EXTVLCOPT:\xC5\x9F\n#EXTINF:-1,\xC4\xB0ki \xFE\nhttp://h/2.ts\n";
        // This item has four lines starting with # after its #EXTINF, and then an #EXTGRP line,
        // with no address.
        bytes += "#EXTINF:-1,D\xF6rt\n#\xC3\xA7\n#\n#\xE7\n#\n#EXTGRP:x\n";
        bytes += "#EXTINF:-1,Son\n#EXTGRP:\xC3\x87ocuk \xFF\n";
        // The census of the whole array is the reference. For every way, the parser must count
        // each multibyte and invalid sequence exactly once, even when a line is looked at more
        // than once or split across pieces.
        const utf8::Utf8Census whole = utf8::census(bytes);
        // Both counters are nonzero, so the comparisons below cannot pass as 0 == 0.
        QVERIFY(whole.invalid > 0 && whole.multiByte > 0);
        for (const Way way : {Way::Whole, Way::Pieces, Way::Consume}) {
            M3uParser parser;
            readAs(way, bytes, parser);
            // finish() closes the input before the counts are read.
            parser.finish();
            QCOMPARE(parser.bytes().census.multiByte, whole.multiByte);
            QCOMPARE(parser.bytes().census.invalid, whole.invalid);
            // No item starts with a byte-order mark, so utf8Mark must stay false.
            QVERIFY(!parser.bytes().utf8Mark);
        }
    }
};

QTEST_GUILESS_MAIN(TestPlaylistCharset)
#include "tst_playlist_charset.moc"
