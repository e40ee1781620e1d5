// The user's organisation of categories and channels: choices made on one
// catalogue and applied by the grouping to the refreshed one, the moves over
// hidden categories, the stored form and what it refuses.
#include "catalogue/channel_organisation.h"
#include "catalogue/series_grouping.h"
#include "support/entries.h"

#include <QElapsedTimer>
#include <QTest>

using namespace korvala;

namespace {

// "A: a1 a2=id7 | B: b1" gives live entries of categories A and B; "=id7"
// is the guide id.
QList<ChannelEntry> catalogueOf(const QString& text) {
    // Each part is cut at its first ':'. The category is trimmed, and the items after the colon
    // are split on spaces. "a2=id7" gives the name a2 and the guide id id7. An item without '='
    // gets an empty guide id. "C:" gives no entries, so category C is then missing from the
    // catalogue.
    QList<ChannelEntry> entries;
    for (const QString& part : text.split(u'|', Qt::SkipEmptyParts)) {
        const QString category = part.section(u':', 0, 0).trimmed();
        for (const QString& item : part.section(u':', 1).split(u' ', Qt::SkipEmptyParts)) {
            const QString name = item.section(u'=', 0, 0);
            const QString tvgId = item.section(u'=', 1);
            entries.append(test::entry(name, QStringLiteral("Live"), category, {}, tvgId));
        }
    }
    return entries;
}

// Category names in the order they first appear, which is the provider order that moveCategory is
// given.
QStringList categoryNames(const QList<ChannelEntry>& entries) {
    QStringList names;
    for (const ChannelEntry& e : entries) {
        if (!names.contains(e.category()))
            names.append(e.category());
    }
    return names;
}

// The same notation back; a hidden category or title (shown with showHidden)
// carries a "-".
QString shape(const GroupedChannels& g) {
    // shape is the inverse of catalogueOf's notation. Only the grouping's own hidden flags add the
    // "-", and those show up only when showHidden is set.
    QStringList parts;
    for (const GroupedCategory& c : g.categories()) {
        QStringList titles;
        for (const GroupedTitle& t : c.titles)
            titles << (t.hidden ? QStringLiteral("-") : QString()) + t.title;
        parts << (c.hidden ? QStringLiteral("-") : QString()) + c.name + QStringLiteral(": ") +
                     titles.join(u' ');
    }
    return parts.join(QStringLiteral(" | "));
}

// Calls _groupChannels directly with a Live message built for this test, so no other part takes
// part in the grouping.
GroupedChannels group(const QList<ChannelEntry>& entries, const ModeOrganisation& organisation,
                      bool showHidden) {
    GroupingMessage message;
    message.allChannels = entries;
    message.mode = BrowseMode::Live;
    message.organisation = organisation;
    message.showHidden = showHidden;
    return _groupChannels(message);
}

// "hide B", "show B", "top C", "up C", "down A", "hidech B/b1", "showch B/b1"
// on the catalogue shown before the refresh.
void apply(ModeOrganisation& o, const QList<ChannelEntry>& entries, const QString& action) {
    // The provider order comes from the catalogue as it was before the refresh. Moves are
    // therefore made relative to that order, not to the refreshed one.
    const QString verb = action.section(u' ', 0, 0);
    const QString what = action.section(u' ', 1);
    const QStringList provider = categoryNames(entries);
    if (verb == u"hide" || verb == u"show") {
        // A failing QVERIFY here leaves only apply, which is why the callers check
        // currentTestFailed afterwards.
        QVERIFY(setCategoryHidden(o, what, verb == u"hide"));
    } else if (verb == u"hidech" || verb == u"showch") {
        // The channel is found by "category/name". With duplicates, the first matching entry is
        // the one hidden or shown.
        const auto it = std::find_if(entries.cbegin(), entries.cend(), [&](const ChannelEntry& e) {
            return e.category() + u'/' + e.name() == what;
        });
        QVERIFY2(it != entries.cend(), qPrintable(what));
        QVERIFY(setChannelHidden(o, *it, verb == u"hidech"));
    } else {
        // Any verb not matched above falls through to Down.
        const CategoryMove move = verb == u"top"  ? CategoryMove::Top
                                  : verb == u"up" ? CategoryMove::Up
                                                  : CategoryMove::Down;
        QVERIFY2(moveCategory(o, provider, what, move), qPrintable(action));
    }
}

} // namespace

class TestChannelOrganisation : public QObject {
    Q_OBJECT

private slots:
    void acrossRefresh_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("withHidden");

        // abc serves as both the before and the after catalogue for rows where nothing is
        // refreshed.
        const QString abc = QStringLiteral("A: a1 | B: b1 | C: c1");
        QTest::newRow("nothing chosen: the provider's order")
            << abc << QStringList{} << abc << "A: a1 | B: b1 | C: c1"
            << "A: a1 | B: b1 | C: c1";
        QTest::newRow("hidden category, same catalogue")
            << abc << QStringList{"hide B"} << abc << "A: a1 | C: c1"
            << "A: a1 | -B: b1 | C: c1";
        // "top C" on A B C gives the order C A B. N is unknown to the stored order, so it follows
        // every ordered category.
        QTest::newRow("moved to the top, a new category comes after the ordered ones")
            << abc << QStringList{"top C"} << "A: a1 | N: n1 | B: b1 | C: c1"
            << "C: c1 | A: a1 | B: b1 | N: n1"
            << "C: c1 | A: a1 | B: b1 | N: n1";
        // A is removed but stays in the stored order and the hidden set. When it returns in the
        // next row, it is both hidden and placed between C and B.
        QTest::newRow("a removed category keeps its place for when it returns")
            << abc << QStringList{"top C", "hide A"} << "B: b1 | C: c1"
            << "C: c1 | B: b1"
            << "C: c1 | B: b1";
        QTest::newRow("it returns hidden and in place")
            << abc << QStringList{"top C", "hide A"} << "A: a1 | B: b1 | C: c1 | D: d1"
            << "C: c1 | B: b1 | D: d1"
            << "C: c1 | -A: a1 | B: b1 | D: d1";
        // B2 matches neither the hidden name B nor any stored position, so it is treated as new
        // and placed after the ordered ones.
        QTest::newRow("renamed: a new category, neither hidden nor ordered")
            << abc << QStringList{"hide B", "top C"} << "A: a1 | B2: b1 | C: c1"
            << "C: c1 | A: a1 | B2: b1"
            << "C: c1 | A: a1 | B2: b1";
        // With B hidden, "up C" has to pass over B to change anything. C ends above A, and B,
        // which can be shown with showHidden, sits after A.
        QTest::newRow("up passes over a hidden category")
            << abc << QStringList{"hide B", "up C"} << abc << "C: c1 | A: a1"
            << "C: c1 | A: a1 | -B: b1";
        // In the refreshed catalogue C has no entries, so it is not shown at all. B, which gained
        // b2, keeps its place above A.
        QTest::newRow("down, then a category gains and loses entries")
            << abc << QStringList{"down A"} << "A: a9 | B: b1 b2 | C:"
            << "B: b1 b2 | A: a9"
            << "B: b1 b2 | A: a9";
        // Without a guide id, a hidden channel is matched by category and name. A2 in category B
        // is therefore still shown, and the hidden one in A is listed first, as the refreshed
        // catalogue puts it.
        QTest::newRow("channel without guide id: category and name")
            << "A: a1 a2 | B: b1" << QStringList{"hidech A/a2"} << "A: a2 a1 | B: a2 b1"
            << "A: a1 | B: a2 b1"
            << "A: -a2 a1 | B: a2 b1";
        QTest::newRow("channel without guide id: renamed comes back")
            << "A: a1 a2" << QStringList{"hidech A/a2"} << "A: a1 a2x"
            << "A: a1 a2x"
            << "A: a1 a2x";
        // With a guide id the match goes by the id alone. The entry hides under the new name TRT
        // in category B.
        QTest::newRow("channel with guide id: hidden wherever it moves, however named")
            << "A: a1 a2=trt1 | B: b1" << QStringList{"hidech A/a2"} << "A: a1 | B: b1 TRT=trt1"
            << "A: a1 | B: b1"
            << "A: a1 | B: b1 -TRT";
        QTest::newRow("a category with only hidden channels is not shown")
            << "A: a1 | B: b1" << QStringList{"hidech B/b1"} << "A: a1 | B: b1"
            << "A: a1"
            << "A: a1 | B: -b1";
        QTest::newRow("hidden channel brought back")
            << "A: a1 a2" << QStringList{"hidech A/a2", "showch A/a2"} << "A: a1 a2"
            << "A: a1 a2"
            << "A: a1 a2";
    }
    // The choices are made on the first catalogue, written to the stored form and read back, then
    // applied to the refreshed one.
    void acrossRefresh() {
        QFETCH(QString, before);
        QFETCH(QStringList, actions);
        QFETCH(QString, after);
        QFETCH(QString, shown);
        QFETCH(QString, withHidden);
        const QList<ChannelEntry> first = catalogueOf(before);
        ModeOrganisation organisation;
        for (const QString& action : actions) {
            apply(organisation, first, action);
            // Stops at the first failed action, since the QVERIFY inside apply cannot end the test
            // itself.
            if (QTest::currentTestFailed())
                return;
        }
        // Through the stored form, as a restart between the two would.
        ChannelOrganisation stored;
        stored.mode(BrowseMode::Live) = organisation;
        const std::optional<ChannelOrganisation> read = ChannelOrganisation::fromStored(stored.toStored());
        QVERIFY(read);
        QVERIFY(read->mode(BrowseMode::Live) == organisation);

        const QList<ChannelEntry> refreshed = catalogueOf(after);
        // The shown view uses the read-back organisation and the full view uses the in-memory one.
        // The equality checked above makes both valid inputs.
        const GroupedChannels visible = group(refreshed, read->mode(BrowseMode::Live), false);
        QCOMPARE(shape(visible), shown);
        QCOMPARE(shape(group(refreshed, organisation, true)), withHidden);
        // The look-up by name follows the new order.
        for (qsizetype i = 0; i < visible.size(); ++i)
            QCOMPARE(visible.indexOf(visible.categories()[i].name), i);
    }

    // The choices of one mode never touch another, and the favourites have none.
    void modesApart() {
        // The hide in Favourites is expected to leave its organisation empty. The hide in Movie
        // has to be kept and has to survive the stored form.
        ChannelOrganisation o;
        setCategoryHidden(o.mode(BrowseMode::Movie), QStringLiteral("Aksiyon"), true);
        setCategoryHidden(o.mode(BrowseMode::Favourites), QStringLiteral("Aksiyon"), true);
        QVERIFY(o.mode(BrowseMode::Live).isEmpty());
        QVERIFY(o.mode(BrowseMode::Series).isEmpty());
        QVERIFY(o.mode(BrowseMode::Favourites).isEmpty());
        QVERIFY(o.mode(BrowseMode::Movie).hiddenCategories.contains(QStringLiteral("Aksiyon")));
        QVERIFY(ChannelOrganisation::fromStored(o.toStored()) == o);
    }

    // moveCategory returns false when the order would not change. Hidden categories are skipped
    // when looking for a neighbour. So with C hidden, B has nothing below it to pass, and with A
    // hidden, B has nothing above it.
    void moves_data() {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("move");
        QTest::addColumn<bool>("changed");
        QTest::newRow("up at the top") << QStringList{} << "up A" << false;
        QTest::newRow("top at the top") << QStringList{} << "top A" << false;
        QTest::newRow("down at the bottom") << QStringList{} << "down C" << false;
        QTest::newRow("down with only hidden below") << QStringList{"hide C"} << "down B" << false;
        QTest::newRow("up with only hidden above") << QStringList{"hide A"} << "up B" << false;
        QTest::newRow("unknown category") << QStringList{} << "up Z" << false;
        QTest::newRow("down") << QStringList{} << "down A" << true;
    }
    // The return value has to agree with whether the organisation actually changed, compared with
    // a copy taken before the move.
    void moves() {
        QFETCH(QStringList, actions);
        QFETCH(QString, move);
        QFETCH(bool, changed);
        const QList<ChannelEntry> entries = catalogueOf(QStringLiteral("A: a | B: b | C: c"));
        ModeOrganisation o;
        for (const QString& action : actions)
            apply(o, entries, action);
        const ModeOrganisation before = o;
        const QString verb = move.section(u' ', 0, 0);
        const CategoryMove m = verb == u"top"  ? CategoryMove::Top
                               : verb == u"up" ? CategoryMove::Up
                                               : CategoryMove::Down;
        QCOMPARE(moveCategory(o, categoryNames(entries), move.section(u' ', 1), m), changed);
        QCOMPARE(o == before, !changed);
    }

    void refused_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not JSON") << QByteArray("{\"version\": 1,");
        QTest::newRow("an array") << QByteArray("[]");
        QTest::newRow("no version") << QByteArray("{\"Live\": {}}");
        QTest::newRow("a newer version") << QByteArray("{\"version\": 2}");
        QTest::newRow("version as text") << QByteArray("{\"version\": \"1\"}");
        QTest::newRow("mode not an object") << QByteArray("{\"version\": 1, \"Live\": []}");
        QTest::newRow("list not a list") << QByteArray("{\"version\": 1, \"Live\": {\"order\": \"A\"}}");
        QTest::newRow("number in a list")
            << QByteArray("{\"version\": 1, \"Movie\": {\"hiddenChannels\": [1]}}");
    }
    // Each refused form has to give an empty optional and a non-empty reason through the error
    // pointer.
    void refused() {
        QFETCH(QByteArray, text);
        QString error;
        QVERIFY(!ChannelOrganisation::fromStored(text, &error));
        QVERIFY(!error.isEmpty());
    }

    // Names as strange as a playlist can make them, and a hundred thousand
    // hidden channels: stored and read back equal, applied exactly.
    void oddNamesAndManyChannels() {
        // The seven names are checked for the stored form and for grouping by exact text: no name
        // may be normalised, trimmed or read as something else.
        const QStringList odd = {
            u"Ulusal \u202Eters\u202C"_qs, // direction override
            u"Spor \U0001F3C6\uFE0F"_qs,   // emoji with a variation selector
            u"Bel\u0307gesel"_qs,          // combining dot
            u"\u200B"_qs,                  // zero width space only
            u"Çocuk \"\\ /\t{}"_qs,        // JSON's own characters
            u"id:fake"_qs,                 // looks like a key
            QString(300, u'Ş'),            // long
        };
        // Two channels per odd category, so the first fourteen entries belong to the odd names and
        // the crowded category begins at index 14.
        QList<ChannelEntry> entries;
        for (const QString& category : odd) {
            entries.append(test::entry(category + u'1', QStringLiteral("Live"), category));
            entries.append(test::entry(category + u'2', QStringLiteral("Live"), category));
        }
        // Odd i carry the guide id tvg.i and even i carry none. The hidden set therefore mixes
        // keys by guide id with keys by category and name.
        constexpr int kMany = 100'000;
        for (int i = 0; i < kMany; ++i)
            entries.append(test::entry(QStringLiteral("K%1").arg(i), QStringLiteral("Live"),
                                       QStringLiteral("Kalabalık"), {},
                                       i % 2 ? QStringLiteral("tvg.%1").arg(i) : QString()));

        ChannelOrganisation o;
        ModeOrganisation& live = o.mode(BrowseMode::Live);
        // The loop runs while i + 1 is below 7, so it hides odd[0], odd[2] and odd[4]. odd[6] is
        // left for the move to the top.
        for (qsizetype i = 0; i + 1 < odd.size(); i += 2)
            setCategoryHidden(live, odd[i], true);
        QVERIFY(moveCategory(live, categoryNames(entries), odd.last(), CategoryMove::Top));
        // From index 14 on, every crowded channel is hidden, each under a distinct key, giving
        // kMany entries in hiddenChannels.
        for (qsizetype i = qsizetype(odd.size()) * 2; i < entries.size(); ++i)
            setChannelHidden(live, entries[i], true);
        QCOMPARE(live.hiddenChannels.size(), kMany);

        // The time is only reported through qInfo; no limit on it is checked.
        QElapsedTimer timer;
        timer.start();
        const QByteArray stored = o.toStored();
        const std::optional<ChannelOrganisation> read = ChannelOrganisation::fromStored(stored);
        QVERIFY(read);
        QVERIFY(*read == o);
        const GroupedChannels g = group(entries, read->mode(BrowseMode::Live), false);
        qInfo("%d hidden channels: stored form %lld KiB, write, read and group %lld ms", kMany,
              static_cast<long long>(stored.size() / 1024), static_cast<long long>(timer.elapsed()));
        // Expected order: odd[6] first from the move, then the shown odd[1], odd[3] and odd[5] in
        // provider order. Kalabalık has every channel hidden, so it is dropped.
        QStringList expected;
        expected << odd.last();
        for (qsizetype i = 1; i < odd.size() - 1; i += 2)
            expected << odd[i];
        QStringList names;
        for (const GroupedCategory& c : g.categories())
            names << c.name;
        // The crowded category has no channel left to show.
        QCOMPARE(names, expected);
        // Four shown categories with two channels each give 8 entries.
        QCOMPARE(g.entryCount(), expected.size() * 2);
    }
};

QTEST_GUILESS_MAIN(TestChannelOrganisation)
#include "tst_channel_organisation.moc"
