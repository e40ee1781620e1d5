// Channel numbers: the list's tvg-chno with gaps, duplicates and text that is
// no number, numbers by order, and the parser keeping tvg-chno.
#include "catalogue/channel_numbers.h"
#include "support/entries.h"

#include <QTest>

using namespace korvala;

namespace {

// "5 7 - 5 x 2" gives live entries L0.. with those tvg-chno ("-": none); a
// "M" item is a film between them.
QList<ChannelEntry> listOf(const QString& numbers) {
    // The counter i advances for films as well as channels, so "- M 2" gives L0, F1 and L2. Names
    // stay unique, and the index in a name is the item's place in the whole list.
    QList<ChannelEntry> entries;
    int i = 0;
    for (const QString& n : numbers.split(u' ', Qt::SkipEmptyParts)) {
        // A film carries the type "Movie" and never gets a tvg-chno, whatever is written around
        // it.
        if (n == u"M") {
            entries << test::entry(QStringLiteral("F%1").arg(i++), QStringLiteral("Movie"));
            continue;
        }
        ChannelEntry e = test::entry(QStringLiteral("L%1").arg(i++));
        // "-" leaves the field absent, while "_" stores an empty string, so a blank number and a
        // missing one are separate cases for the assigner.
        if (n != u"-")
            e.setValue(QString::fromLatin1(kTvgChnoField), n == u"_" ? QString() : n);
        entries << e;
    }
    return entries;
}

// The number of each entry in list order ("M" entries and unnumbered: 0).
QList<int> numbersOf(const QList<ChannelEntry>& entries, const ChannelNumbers& numbers) {
    // Uses numberOf for each entry in list order, so an index in the result matches the index in
    // the list and in the expected column.
    QList<int> out;
    for (const ChannelEntry& e : entries)
        out << numbers.numberOf(e);
    return out;
}

} // namespace

class TestChannelNumbers : public QObject {
    Q_OBJECT

private slots:
    // Traces for the rows. In "- 7 - 3" the highest valid number is 7, so the two missing entries
    // take 8 and 9 in list order. In "5 5 6" the second 5 is refused, and the highest is 6, so it
    // gets 7. In "x 0 -1 _ 100000 4" only 4 is valid, so the five others get 5 to 9. 99999 is
    // accepted and 100000 is not. With 99999 taken there is nothing above it, so the entry after
    // it gets 0.
    void assign_data() {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("byOrder");
        QTest::addColumn<QList<int>>("expected");
        QTest::newRow("the list's numbers, gaps kept") << "5 7 100" << false << QList<int>{5, 7, 100};
        QTest::newRow("missing ones follow the highest, in order")
            << "- 7 - 3" << false << QList<int>{8, 7, 9, 3};
        QTest::newRow("a duplicate counts as missing") << "5 5 6" << false << QList<int>{5, 7, 6};
        QTest::newRow("no numbers at all: the order") << "- - -" << false << QList<int>{1, 2, 3};
        QTest::newRow("text, zero, negative, blank, too large are no numbers")
            << "x 0 -1 _ 100000 4" << false << QList<int>{5, 6, 7, 8, 9, 4};
        // The double space is dropped by the split with SkipEmptyParts, so this list holds "007"
        // and "12", and "007" is read as 7.
        QTest::newRow("leading zeros and blanks") << "007  12" << false << QList<int>{7, 12};
        // The films get 0 and use up no number: the highest is 2, so the two unnumbered channels
        // get 3 and 4.
        QTest::newRow("films are not numbered and do not count")
            << "- M 2 M -" << false << QList<int>{3, 0, 2, 0, 4};
        // By order, the live entries count 1, 2, 3, skip the film and go on with 4. The 5, 7 and 1
        // in the list play no part.
        QTest::newRow("by order the list's numbers are ignored")
            << "5 7 - M 1" << true << QList<int>{1, 2, 3, 0, 4};
        QTest::newRow("the highest number leaves no room") << "99999 -" << false << QList<int>{99999, 0};
    }
    // Checks the mapping both ways: entry to number through numbersOf, and number back to list
    // index through indexOf.
    void assign() {
        QFETCH(QString, list);
        QFETCH(bool, byOrder);
        QFETCH(QList<int>, expected);
        const QList<ChannelEntry> entries = listOf(list);
        const ChannelNumbers numbers =
            ChannelNumbers::assign(entries, byOrder ? ChannelNumbering::Order : ChannelNumbering::List);
        QCOMPARE(numbersOf(entries, numbers), expected);
        // And back: each number names its entry.
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // An entry expected to get 0 has no number, so there is nothing to look up for it.
            if (expected[i] > 0)
                QCOMPARE(numbers.indexOf(expected[i]).value_or(-1), i);
        }
        // Neither 0 nor a number above every assigned one may map to an entry; indexOf returns an
        // empty optional for both.
        QVERIFY(!numbers.indexOf(0));
        QVERIFY(!numbers.indexOf(123456));
    }

    // Unknown text falls back to List, so a damaged setting reads as the list's own numbers.
    void settingText() {
        QCOMPARE(channelNumberingFromText("order"), ChannelNumbering::Order);
        QCOMPARE(channelNumberingFromText("list"), ChannelNumbering::List);
        QCOMPARE(channelNumberingFromText("nonsense"), ChannelNumbering::List);
        QCOMPARE(channelNumberingText(ChannelNumbering::Order), "order");
    }

    // The parser keeps tvg-chno beside the request headers, in name order.
    void parserKeepsTheNumber() {
        // Entry C has tvg-chno="" and is expected to be stored without the key, the same as B,
        // which has none at all.
        const QList<ChannelEntry> entries =
            test::parsedEntries("#EXTM3U\n"
                                "#EXTINF:-1 tvg-chno=\"12\" tvg-id=\"a\" group-title=\"G\",A\n"
                                "#EXTVLCOPT:http-user-agent=VLC/3.0\n"
                                "#EXTVLCOPT:http-referrer=http://portal/\n"
                                "http://h/a.ts\n"
                                "#EXTINF:-1 tvg-id=\"b\" group-title=\"G\",B\n"
                                "http://h/b.ts\n"
                                "#EXTINF:-1 tvg-chno=\"\" group-title=\"G\",C\n"
                                "http://h/c.ts\n");
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].value(QStringLiteral("tvgChno")), "12");
        // Only the keys from the eighth on are compared. That part is where the two header values
        // and tvgChno sit.
        QCOMPARE(entries[0].keys().mid(7), (QStringList{"referrer", "tvgChno", "userAgent"}));
        QVERIFY(!entries[1].contains(QStringLiteral("tvgChno")));
        QVERIFY(!entries[2].contains(QStringLiteral("tvgChno")));
        // 12 is the only valid number, so B and C follow it as 13 and 14.
        const ChannelNumbers numbers = ChannelNumbers::assign(entries, ChannelNumbering::List);
        QCOMPARE(numbersOf(entries, numbers), (QList<int>{12, 13, 14}));
    }
};

QTEST_GUILESS_MAIN(TestChannelNumbers)
#include "tst_channel_numbers.moc"
