// The continue-watching row and category on a real preferences file, seeded
// through the watch-history store as the player writes it: which items are
// listed, removing one (and not removing it), clearing, the selection of
// "__continue__" afterwards, and resuming in the player.
#include "browse/main_content_screen.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/watch_history.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "ui/app_dialogs.h"
#include "ui/navigator.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

QString address(const QString& name) {
    return QStringLiteral("http://lab/") + QString(name).replace(u' ', u'_');
}

// The catalogue's entry, as the parser makes it (no series fields, no poster).
ChannelEntry entry(const QString& name, const QString& type,
                   const QString& category = QStringLiteral("Filmler")) {
    // Every entry's address comes from its name alone, so a record and a catalogue entry with the
    // same name share one urlHash and one position key.
    return test::entry(name, type, category, address(name));
}

// The copy the browser hands the player: the grouping's series fields, and a
// poster when one was found.
ChannelEntry grouped(const QString& name, const QString& type, const QString& category,
                     const QString& poster = {}) {
    // Series names split at the first space: "Deniz S01E02" gets show title "Deniz" and episode
    // "S01E02"; a film keeps its whole name as show title and no episode.
    const bool series = type == typeSeries();
    ChannelEntry e = entry(name, type, category);
    e.setValue(Field::ShowTitle, series ? name.section(u' ', 0, 0) : name);
    e.setValue(Field::EpisodeInfo, series ? name.section(u' ', 1) : QString());
    // An empty poster leaves the logo as test::entry made it.
    if (!poster.isEmpty())
        e.setValue(Field::Logo, poster);
    return e;
}

// Twelve films "Film 1" to "Film 12" under "Filmler" and four episodes under "Diziler"; "Film 99"
// is absent, which the resume-from-record case depends on.
Catalogue catalogue() {
    Catalogue c;
    for (int i = 1; i <= 12; ++i)
        c.channels.append(entry(QStringLiteral("Film %1").arg(i), typeMovie()));
    for (const char* name : {"Deniz S01E01", "Deniz S01E02", "Deniz S02E05", "Ada S01E01"})
        c.channels.append(entry(QString::fromLatin1(name), typeSeries(), QStringLiteral("Diziler")));
    return c;
}

// "Name|Type|position|duration[|nohash]", newest first. Seeded oldest first
// through the store, so the store puts the newest at the front; positions
// under 30 s (which the store refuses) are written over a saved 30.
void seed(Preferences& prefs, const QStringList& items) {
    // Items arrive newest first, so the loop saves from the end: the first item is stored last and
    // the store puts it at the front.
    const AddressScrambler& scrambler = test::defaultScrambler();
    for (qsizetype i = items.size() - 1; i >= 0; --i) {
        const QStringList p = items[i].split(u'|');
        const ChannelEntry e = grouped(p[0], p[1], p[1] == typeSeries() ? "Diziler" : "Filmler");
        // "Film 1|Movie|29|100" is saved at 30 and then its key is set back to 29, so the listing
        // sees a position the store itself would never have written.
        const int pos = p[2].toInt();
        QVERIFY(_savePosition(prefs, scrambler, e, std::max(pos, 30), p[3].toDouble()));
        prefs.setInt(positionKey(urlHash(e.url())), pos);
    }
    // Older records carry no urlHash: their keys follow from the address.
    QJsonArray history = QJsonDocument::fromJson(prefs.stringOr(keys::kWatchHistory).toUtf8()).array();
    // Index i of items and of the stored array match only because the store keeps the newest
    // first, the same order as items.
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (items[i].endsWith(QLatin1String("|nohash"))) {
            QJsonObject record = history[i].toObject();
            record.remove("urlHash");
            history[i] = record;
        }
    }
    // The edited array replaces the whole history string, records without urlHash included.
    prefs.setString(keys::kWatchHistory, QString::fromUtf8(QJsonDocument(history).toJson()));
}

// Seeds the fixture's preferences, optionally overwrites the history with raw text, opens the
// browser on catalogue() in the given mode and waits until the screen is idle.
struct Browser {
    Browser(BrowseMode mode, const QStringList& items, const QString& rawHistory = {}) {
        seed(fx.prefs(), items);
        // Both the default argument and the QString() of the data rows are null, so only a row
        // that names its own text replaces the seeded history.
        if (!rawHistory.isNull())
            fx.prefs().setString(keys::kWatchHistory, rawHistory);
        fx.context->routes().openBrowser(catalogue(), mode);
        screen = fx.currentAs<MainContentScreen>();
        test::waitIdle(screen);
        // The tester is parented to the screen and reports any inconsistent signal of the continue
        // model as a QtTest failure for the rest of each test.
        new QAbstractItemModelTester(screen->continueModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, screen);
    }
    // Each item as "label progress"; progress prints with QString::arg's default precision, so 40
    // of 120 reads "0.333333".
    QStringList labels() const {
        QStringList out;
        for (const ContinueItem& item : screen->continueWatching())
            out << QStringLiteral("%1 %2").arg(item.label()).arg(item.progress());
        return out;
    }
    QStringList categoryKeys() const {
        QStringList out;
        for (const auto& r : screen->categoryModel()->rows())
            out << r.key;
        return out;
    }
    QJsonArray history() const {
        return QJsonDocument::fromJson(fx.prefs().stringOr(keys::kWatchHistory).toUtf8()).array();
    }
    // Answers the next confirmation with yes, no, or by dismissing it.
    void answerWith(int how) {
        // how < 0 dismisses as Escape does, 1 answers yes and 0 answers no; the callback is
        // installed before the question is asked.
        fx.answer = [how](DialogState* state) {
            auto* confirm = qobject_cast<ConfirmState*>(state);
            QVERIFY(confirm);
            if (how < 0)
                confirm->dismiss();
            else
                confirm->answer(how == 1);
        };
    }

    test::AppFixture fx;
    MainContentScreen* screen = nullptr;
};

// Uses the catalogue entry's address, which grouped() copies share, so the key also names
// positions saved through grouped entries.
QString posKey(const QString& name, const QString& type) {
    return positionKey(urlHash(entry(name, type).url()));
}

} // namespace

class TestContinueWatching : public QObject {
    Q_OBJECT

private slots:
    // Each row seeds items, may replace the history with raw text, and lists the expected "label
    // progress" strings in row order.
    void listed_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("rawHistory");
        QTest::addColumn<QStringList>("expected");
        const int movie = int(BrowseMode::Movie), series = int(BrowseMode::Series);
        // 29 s is under the 30 s limit and drops out; Film 2's 30 of 120 shows as 0.25.
        QTest::newRow("29 against 30 s")
            << movie << QStringList({"Film 1|Movie|29|100", "Film 2|Movie|30|120"}) << QString()
            << QStringList({"Film 2 0.25"});
        QStringList twelve;
        for (int i = 12; i >= 1; --i)
            twelve << QStringLiteral("Film %1|Movie|40|80").arg(i);
        QStringList ten;
        for (int i = 12; i >= 3; --i)
            ten << QStringLiteral("Film %1 0.5").arg(i);
        // Twelve films at 40 of 80 are seeded; only Film 12 down to Film 3 are listed, each at
        // 0.5.
        QTest::newRow("twelve films, ten newest") << movie << twelve << QString() << ten;
        QTest::newRow("a series record in the film view")
            << movie << QStringList({"Deniz S01E01|Series|60|120", "Film 3|Movie|40|80"}) << QString()
            << QStringList({"Film 3 0.5"});
        // Each view lists only records of its own type; a series item is labelled by its show
        // title, "Deniz".
        QTest::newRow("a film record in the series view")
            << series << QStringList({"Deniz S01E01|Series|60|120", "Film 3|Movie|40|80"}) << QString()
            << QStringList({"Deniz 0.5"});
        // Without urlHash the position is still found, at 45 of 90.
        QTest::newRow("a record without urlHash") << movie << QStringList({"Film 4|Movie|45|90|nohash"})
                                                  << QString() << QStringList({"Film 4 0.5"});
        // A zero duration gives an empty bar rather than a division by zero.
        QTest::newRow("duration 0: an empty bar")
            << movie << QStringList({"Film 5|Movie|45|0"}) << QString() << QStringList({"Film 5 0"});
        // 200 of 100 is held at a full bar, 1.
        QTest::newRow("position past the duration")
            << movie << QStringList({"Film 6|Movie|200|100"}) << QString() << QStringList({"Film 6 1"});
        // History that fails to parse, or parses to an object instead of an array, lists nothing.
        QTest::newRow("history that is not JSON")
            << movie << QStringList({"Film 5|Movie|45|90"}) << QStringLiteral("[{\"url\": ") << QStringList();
        QTest::newRow("history that is an object") << movie << QStringList({"Film 5|Movie|45|90"})
                                                   << QStringLiteral("{\"url\": \"x\"}") << QStringList();
        // Two episodes of Deniz carry their episode in the label; Ada, alone, shows only its show
        // title; 90 of 120 gives 0.75.
        QTest::newRow("two episodes of one series name their episode")
            << series
            << QStringList(
                   {"Deniz S02E05|Series|60|120", "Ada S01E01|Series|40|80", "Deniz S01E02|Series|90|120"})
            << QString() << QStringList({"Deniz S02E05 0.5", "Ada 0.5", "Deniz S01E02 0.75"});
        // An empty address lists nothing, and the bare 7 in the array is skipped without failing
        // the load.
        QTest::newRow("a record whose address unscrambles to nothing")
            << movie << QStringList({"Film 5|Movie|45|90"})
            << QStringLiteral("[{\"url\": \"\", \"type\": \"Movie\", \"name\": \"X\"}, 7]") << QStringList();
    }
    void listed() {
        QFETCH(int, mode);
        QFETCH(QStringList, items);
        QFETCH(QString, rawHistory);
        QFETCH(QStringList, expected);
        Browser b(BrowseMode(mode), items, rawHistory);
        QCOMPARE(b.labels(), expected);
        // The category comes first while there are items, and only then.
        QCOMPARE(b.categoryKeys().first() == MainContentScreen::kContinueKey, !expected.isEmpty());
        QCOMPARE(b.screen->hasContinueWatching(), !expected.isEmpty());
    }

    // The seeded film record would list in the film view, so its absence here comes from the mode
    // alone.
    void neverInLiveOrFavourites() {
        for (BrowseMode mode : {BrowseMode::Live, BrowseMode::Favourites}) {
            Browser b(mode, {"Film 1|Movie|40|80"});
            QVERIFY(b.screen->continueWatching().isEmpty());
            QVERIFY(!b.categoryKeys().contains(MainContentScreen::kContinueKey));
        }
    }

    void removeAsksFirst() {
        Browser b(BrowseMode::Movie, {"Film 1|Movie|40|80", "Film 2|Movie|50|100"});
        const QString key1 = posKey("Film 1", typeMovie());
        // No, and Escape (dismissing), change nothing.
        for (int how : {0, -1}) {
            b.answerWith(how);
            b.screen->askRemoveContinueItem(0);
            QVERIFY(test::waitIdle(b.screen));
            QCOMPARE(b.screen->continueWatching().size(), 2);
            QCOMPARE(b.history().size(), 2);
            QVERIFY(b.fx.prefs().contains(key1));
        }
        // Each attempt opened one confirmation dialog, so removal never bypasses the question.
        QCOMPARE(b.fx.shown, QStringList({"ConfirmDialog.qml", "ConfirmDialog.qml"}));
        // Yes: the record and both keys go.
        b.answerWith(1);
        b.screen->askRemoveContinueItem(0);
        QVERIFY(test::waitIdle(b.screen));
        QCOMPARE(b.labels(), QStringList({"Film 2 0.5"}));
        QCOMPARE(b.history().size(), 1);
        QCOMPARE(b.history().at(0).toObject().value("name").toString(), "Film 2");
        // Yes removes the position key and its "_dur" companion, while the other film's key
        // remains.
        QVERIFY(!b.fx.prefs().contains(key1));
        QVERIFY(!b.fx.prefs().contains(key1 + "_dur"));
        QVERIFY(b.fx.prefs().contains(posKey("Film 2", typeMovie())));

        // Removing the last item while "__continue__" is selected keeps the
        // selection, with an empty grid; the category item goes.
        b.screen->selectCategory(MainContentScreen::kContinueKey);
        QCOMPARE(b.screen->middleView(), MainContentScreen::ContinueGrid);
        b.screen->askRemoveContinueItem(0);
        QVERIFY(test::waitIdle(b.screen));
        // Removing the last item keeps the selection on the now missing category, and the grid
        // shows no rows.
        QCOMPARE(b.screen->selectedCategory(), MainContentScreen::kContinueKey);
        QCOMPARE(b.screen->continueModel()->rowCount(), 0);
        QVERIFY(!b.categoryKeys().contains(MainContentScreen::kContinueKey));
        QCOMPARE(b.history(), QJsonArray());
    }

    // Removal by address does not need readable history: the unreadable text is replaced by "[]"
    // and the film's position key still goes.
    void removeFromUnreadableHistoryWritesAnEmptyArray() {
        Browser b(BrowseMode::Movie, {"Film 1|Movie|40|80"}, QStringLiteral("not json"));
        b.screen->_removeFromContinueWatching(entry("Film 1", typeMovie()).url());
        QCOMPARE(b.fx.prefs().stringOr(keys::kWatchHistory), "[]");
        QVERIFY(!b.fx.prefs().contains(posKey("Film 1", typeMovie())));
    }

    void clearAll() {
        Browser b(BrowseMode::Movie,
                  {"Film 1|Movie|40|80", "Deniz S01E01|Series|60|120", "Film 2|Movie|50|100"});
        b.screen->selectCategory(MainContentScreen::kContinueKey);
        // No first: all three records, the series one included, must stay.
        b.answerWith(0);
        b.screen->askClearContinueWatching();
        QVERIFY(test::waitIdle(b.screen));
        QCOMPARE(b.history().size(), 3);
        b.answerWith(1);
        b.screen->askClearContinueWatching();
        QVERIFY(test::waitIdle(b.screen));
        // The whole history goes, series records too ...
        QVERIFY(!b.fx.prefs().contains(keys::kWatchHistory));
        QVERIFY(b.screen->continueWatching().isEmpty());
        // ... but only the listed films' positions.
        QVERIFY(!b.fx.prefs().contains(posKey("Film 1", typeMovie())));
        QVERIFY(!b.fx.prefs().contains(posKey("Film 2", typeMovie()) + "_dur"));
        // The series record was not listed in the film view, so its position survives the clear.
        QVERIFY(b.fx.prefs().contains(posKey("Deniz S01E01", typeSeries())));
        // The selection moves to the first category.
        QCOMPARE(b.screen->selectedCategory(), "Filmler");
        QCOMPARE(b.categoryKeys(), QStringList({"Filmler"}));
    }

    void resumeAndReturn() {
        Browser b(BrowseMode::Movie, {"Film 3|Movie|31|40"});
        // Activating a title starts a preview, so the fake player taken next is the preview's.
        b.screen->activateTitle(0); // a preview plays
        QTRY_VERIFY(b.screen->previewPlayer());
        test::FakePlayer* preview = b.fx.players->last();
        b.screen->openContinueItem(0);
        auto* player = b.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(player);
        // The player starts at the stored 31 s with a one-item playlist built from the catalogue's
        // entry.
        QCOMPARE(player->startPosition(), 31.0);
        QCOMPARE(player->playList().size(), 1);
        QCOMPARE(player->playList().first().url(), address("Film 3")); // the catalogue's entry
        QVERIFY(preview->paused());
        // The player stores a newer film meanwhile; back, it leads the row.
        _savePosition(b.fx.prefs(), test::defaultScrambler(), grouped("Film 7", typeMovie(), "Filmler"), 35,
                      40);
        player->goBack();
        QCOMPARE(b.fx.currentAs<MainContentScreen>(), b.screen);
        QCOMPARE(b.labels().first(), "Film 7 0.875");
        // Returning to the browser resumes the preview that opening the player paused.
        QVERIFY(!preview->paused());

        // An address that left the catalogue still plays, from the record.
        Browser gone(BrowseMode::Movie, {"Film 99|Movie|45|90"});
        gone.screen->openContinueItem(0);
        player = gone.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(player);
        const ChannelEntry made = player->playList().first();
        QCOMPARE(made.url(), "http://lab/Film_99");
        QCOMPARE(made.name(), "Film 99");
        QCOMPARE(made.type(), "Movie");
        QCOMPARE(made.category(), "Filmler");
        QCOMPARE(player->startPosition(), 45.0);
    }

    // Resumed from the row, the player gets the catalogue's own entry, which
    // has no series fields and no poster: the record keeps both.
    void resumeKeepsLabelAndPoster() {
        // Nothing is seeded; the record is saved afterwards and read in by reloading the list.
        Browser b(BrowseMode::Series, {});
        const QString poster = QStringLiteral("http://lab/poster/deniz.jpg");
        QVERIFY(_savePosition(b.fx.prefs(), test::defaultScrambler(),
                              grouped("Deniz S01E02", typeSeries(), "Diziler", poster), 40, 120));
        b.screen->_loadContinueWatching();
        // 40 of 120 gives 0.333333; the label is the show title alone since only one Deniz episode
        // exists.
        QCOMPARE(b.labels(), QStringList({"Deniz 0.333333"}));
        b.screen->openContinueItem(0);
        auto* player = b.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(player);
        // The player gets the catalogue's entry, without the show title the record carries.
        QCOMPARE(player->playList().first().value(Field::ShowTitle), QString()); // as parsed
        test::FakePlayer* fake = b.fx.players->last();
        QVERIFY(fake);
        // The fake reports a 120 s duration and reaches 80 s; after going back the bar reads 80 of
        // 120, 0.666667, yet logo and episode still come from the record.
        fake->load();
        fake->knowDuration(120);
        fake->reachPosition(80);
        player->goBack();
        QCOMPARE(b.fx.currentAs<MainContentScreen>(), b.screen);
        QCOMPARE(b.labels(), QStringList({"Deniz 0.666667"}));
        const ContinueItem item = b.screen->continueWatching().first();
        QCOMPARE(item.field("logo"), poster);
        QCOMPARE(item.field("episodeInfo"), "S01E02");
        QCOMPARE(b.screen->continueModel()->data(b.screen->continueModel()->index(0),
                                                 ContinueWatchingModel::LogoRole),
                 QVariant(poster));
    }

    // Records name the profile they were watched in; each profile lists its
    // own, and records from before show with every profile.
    void eachProfileItsOwn() {
        test::AppFixture fx;
        Preferences& prefs = fx.prefs();
        const AddressScrambler& scrambler = test::defaultScrambler();
        // The active profile is stored scrambled, as records compare against it.
        const auto useProfile = [&](const QString& url) {
            prefs.setString(keys::kActiveProfileUrl, scrambler._encodeUrl(url));
        };
        useProfile("http://lab/a.m3u");
        QVERIFY(_savePosition(prefs, scrambler, grouped("Film 1", typeMovie(), "Filmler"), 40, 80));
        useProfile("http://lab/b.m3u");
        QVERIFY(_savePosition(prefs, scrambler, grouped("Film 2", typeMovie(), "Filmler"), 40, 80));
        // A record stored before records named their profile.
        QJsonArray history = QJsonDocument::fromJson(prefs.stringOr(keys::kWatchHistory).toUtf8()).array();
        QJsonObject old = history.at(0).toObject();
        QVERIFY(old.contains("profile"));
        QVERIFY(!old.value("profile").toString().contains("lab")); // a hash, never the address
        old.remove("profile");
        old.insert("url", scrambler._encodeStreamUrl(address("Film 3")));
        old.insert("urlHash", urlHash(address("Film 3")));
        old.insert("name", "Film 3");
        old.insert("showTitle", "Film 3");
        history.append(old);
        prefs.setString(keys::kWatchHistory, QString::fromUtf8(QJsonDocument(history).toJson()));
        // Without this key the rebuilt record would have no position and would not be listed.
        prefs.setInt(positionKey(urlHash(address("Film 3"))), 40);

        const auto names = [&] {
            QStringList out;
            for (const ContinueItem& item : readContinueWatching(prefs, scrambler, BrowseMode::Movie))
                out << item.label();
            return out;
        };
        // Profile b sees its own Film 2 and the profile-less Film 3, which was appended last.
        QCOMPARE(names(), QStringList({"Film 2", "Film 3"}));
        useProfile("http://lab/a.m3u");
        QCOMPARE(names(), QStringList({"Film 1", "Film 3"}));
        useProfile("http://lab/c.m3u");
        // A profile with no records of its own still sees the record without a profile.
        QCOMPARE(names(), QStringList({"Film 3"}));
    }
};

QTEST_MAIN(TestContinueWatching)
#include "tst_continue_watching.moc"
