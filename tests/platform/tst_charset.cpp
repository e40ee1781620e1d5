// Character sets other than UTF-8: the Content-Type parameter, the tables of
// single-byte sets taken from the system's converters, and decoding in pieces.
#include "platform/charset.h"

#include <QTest>

using namespace korvala;

class TestCharset : public QObject {
    Q_OBJECT

private slots:
    void charsetParameter_data() {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("charset");
        QTest::newRow("none") << QByteArray("audio/x-mpegurl") << QByteArray();
        QTest::newRow("plain") << QByteArray("text/plain; charset=ISO-8859-9") << QByteArray("ISO-8859-9");
        QTest::newRow("quoted, odd case and blanks")
            << QByteArray("text/plain ;CharSet = \"windows-1254\" ; x=y") << QByteArray("windows-1254");
        QTest::newRow("empty value") << QByteArray("text/plain; charset=") << QByteArray();
    }
    void charsetParameter() {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, charset);
        QCOMPARE(korvala::charsetParameter(contentType), charset);
    }

    // Each set gives the letters its users expect; sets that are not one
    // byte per character, or not ASCII below, are refused.
    void singleByteSets_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text"); // null: the set is refused
        QTest::newRow("ISO-8859-9") << QByteArray("ISO-8859-9") << QByteArray("\xDE\xFD\xF0\xDD")
                                    << QStringLiteral("Şığİ");
        QTest::newRow("windows-1254, other spelling")
            << QByteArray("CP1254") << QByteArray("\x80\xDE\xFD") << QStringLiteral("€Şı");
        QTest::newRow("Windows-1252")
            << QByteArray("windows-1252") << QByteArray("Caf\xE9 \x80") << QStringLiteral("Café €");
        QTest::newRow("ISO-8859-15") << QByteArray("ISO-8859-15") << QByteArray("\xA4")
                                     << QStringLiteral("€");
        QTest::newRow("ISO-8859-1") << QByteArray("latin1") << QByteArray("\xE9") << QStringLiteral("é");
        QTest::newRow("KOI8-R") << QByteArray("KOI8-R") << QByteArray("\xEE\xCF\xD7\xCF\xD3\xD4\xC9")
                                << QStringLiteral("Новости");
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QByteArray() << QString();
        QTest::newRow("GBK") << QByteArray("GBK") << QByteArray() << QString();
        QTest::newRow("UTF-8") << QByteArray("UTF-8") << QByteArray() << QString();
        QTest::newRow("UTF-16") << QByteArray("UTF-16") << QByteArray() << QString();
        QTest::newRow("unknown") << QByteArray("X-NOBODY-1") << QByteArray() << QString();
    }
    void singleByteSets() {
        QFETCH(QByteArray, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const std::optional<SingleByteCharset> set = SingleByteCharset::named(name);
        QCOMPARE(set.has_value(), !text.isNull());
        if (!set)
            return;
        for (int b = 0; b < 0x80; ++b)
            QCOMPARE(int(set->codePoint(uchar(b))), b);
        QByteArray utf8;
        set->appendUtf8(bytes, utf8);
        QCOMPARE(QString::fromUtf8(utf8), text);
    }

    // The built-in table is the one the converters have, byte for byte.
    void builtInWindows1254MatchesTheConverters() {
        QStringDecoder decoder("windows-1254");
        if (!decoder.isValid())
            QSKIP("Qt without ICU here: only the built-in table exists");
        for (int b = 0; b < 256; ++b) {
            const char byte = char(b);
            QStringDecoder one("windows-1254", QStringDecoder::Flag::Stateless);
            const QString expected = one.decode(QByteArrayView(&byte, 1));
            QCOMPARE(QString(QChar(SingleByteCharset::windows1254().codePoint(uchar(b)))), expected);
        }
    }

    // Pieces may cut a character of several bytes anywhere.
    void transcodesInPieces_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("single-byte") << QByteArray("windows-1254") << QStringLiteral("Şampiyonlar Ligi Özel");
        QTest::newRow("Shift_JIS") << QByteArray("Shift_JIS") << QStringLiteral("ニュース 7");
        QTest::newRow("UTF-16LE") << QByteArray("UTF-16LE") << QStringLiteral("Haber Şimdi 𝄞");
    }
    void transcodesInPieces() {
        QFETCH(QByteArray, name);
        QFETCH(QString, text);
        QStringEncoder encoder(name.constData());
        QVERIFY(encoder.isValid());
        const QByteArray bytes = encoder.encode(text);
        for (qsizetype size = 1; size <= 3; ++size) {
            Utf8Transcoder transcoder(name);
            QVERIFY(transcoder.isValid());
            QByteArray out;
            for (qsizetype at = 0; at < bytes.size(); at += size)
                transcoder.appendUtf8(QByteArrayView(bytes).sliced(at, qMin(size, bytes.size() - at)), out);
            QCOMPARE(QString::fromUtf8(out), text);
        }
        QVERIFY(!Utf8Transcoder("X-NOBODY-1").isValid());
    }
};

QTEST_GUILESS_MAIN(TestCharset)
#include "tst_charset.moc"
