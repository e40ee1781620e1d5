// The favourites in the user's order: adds, removes and moves on the stored
// list in a real preferences file, a whole category added in one step, and
// the order read back after a restart.
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "support/entries.h"
#include "support/testsupport.h"

#include <QTest>

using namespace korvala;

namespace {

ChannelEntry fav(const QString& name) {
    return test::entry(name, QStringLiteral("Live"), QStringLiteral("Genel"),
                       QStringLiteral("http://lab/") + name);
}

QString namesOf(const QList<ChannelEntry>& list) {
    QStringList names;
    for (const ChannelEntry& e : list)
        names << e.name();
    return names.join(u' ');
}

QStringList urlsOf(const QString& names) {
    QStringList urls;
    for (const QString& n : names.split(u' ', Qt::SkipEmptyParts))
        urls << QStringLiteral("http://lab/") + n;
    return urls;
}

} // namespace

class TestFavouritesOrder : public QObject {
    Q_OBJECT

private slots:
    // Steps: "+a" toggles a on, "-a" toggles it off, "all a b c" adds those in
    // one step, "order c a" stores that order.
    void steps_data() {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("adds go to the end") << QStringList{"+a", "+b", "+c"} << "a b c";
        QTest::newRow("a remove keeps the others' order") << QStringList{"+a", "+b", "+c", "-b"} << "a c";
        QTest::newRow("moved, then added") << QStringList{"+a", "+b", "+c", "order c a b", "+d"} << "c a b d";
        QTest::newRow("removed and added again: at the end")
            << QStringList{"+a", "+b", "+c", "order b a c", "-b", "+b"} << "a c b";
        QTest::newRow("an order that misses some: those follow in their order")
            << QStringList{"+a", "+b", "+c", "+d", "order d b"} << "d b a c";
        QTest::newRow("an order naming unknown addresses")
            << QStringList{"+a", "+b", "order x b y a"} << "b a";
        QTest::newRow("a category in one step, in its order, none twice")
            << QStringList{"+b", "all c b a c"} << "b c a";
    }
    void steps() {
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        test::TempDataDir dir;
        {
            Preferences prefs(dir.path());
            QList<ChannelEntry> list;
            for (const QString& step : steps) {
                if (step.startsWith(u'+') || step.startsWith(u'-')) {
                    list = toggleFavourite(prefs, fav(step.mid(1)));
                } else if (step.startsWith(u"all ")) {
                    QList<ChannelEntry> entries;
                    for (const QString& n : step.mid(4).split(u' '))
                        entries << fav(n);
                    list = addFavourites(prefs, entries);
                } else {
                    list = storeFavouriteOrder(prefs, urlsOf(step.mid(6)));
                }
            }
            QCOMPARE(namesOf(list), expected);
            QVERIFY(prefs.flush());
        }
        // The same file read by a new start.
        Preferences again(dir.path());
        QCOMPARE(namesOf(readFavourites(again).entries), expected);
    }
};

QTEST_GUILESS_MAIN(TestFavouritesOrder)
#include "tst_favourites_order.moc"
