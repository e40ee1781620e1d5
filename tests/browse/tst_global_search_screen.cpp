// The global search through its screen object on a real preferences file:
// matching, the type chips, the history and its edge cases, answers that
// arrive late or after the screen closed, and the player it opens.
#include "browse/global_search_screen.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/tv_input.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Forwards to test::entry and gives entries with no category the category "Genel".
ChannelEntry entry(const QString& name, const QString& type,
                   const QString& category = QStringLiteral("Genel")) {
    return test::entry(name, type, category);
}

Catalogue fixtureCatalogue() {
    Catalogue c;
    c.channels = {entry("İSTANBUL HABER", "Live", "Haber"),
                  entry("Istanbul Hatırası", "Movie", "Dram"),
                  entry("Kara Sevda 1. Bölüm", "Series", "Diziler"),
                  entry("Kara", "Live"),
                  entry("Kırmızı Oda (2020)", "Series"),
                  entry("Star*Wars", "Movie"),
                  entry("Back\\slash", "Series"),
                  entry("TRT 1", "Live"),
                  entry("Matrix", "Movie"),
                  entry("ılık", "Live"),
                  entry("kara film", "Other")};
    return c;
}

// Settings is opened first so the search screen sits above another screen and goBack has somewhere
// to return. screen is a QPointer so a test can see it turn null once the navigator deletes the
// screen.
struct Fixture : test::AppFixture {
    QPointer<GlobalSearchScreen> screen;
    explicit Fixture(const Catalogue& catalogue = fixtureCatalogue()) {
        context->routes().openSettings(); // a screen to come back to
        nav()->push(new GlobalSearchScreen(context.get(), catalogue));
        screen = currentAs<GlobalSearchScreen>();
    }
    // Typing followed by a pause longer than the wait.
    void typeAndPause(const QString& text) {
        // Calls the change handler directly, as typing would. It waits until the debounce has
        // fired and then until the worker is idle, so the results, the body and the stored history
        // have all settled before the caller checks them.
        screen->_onSearchChanged(text);
        QTRY_VERIFY(!screen->debouncePending());
        QVERIFY(test::waitIdle(screen));
    }
    // Names in the results model's order, which searches() compares with catalogue order.
    QStringList names() const {
        QStringList out;
        for (const ChannelEntry& e : screen->resultEntries())
            out << e.name();
        return out;
    }
};

} // namespace

class TestGlobalSearchScreen : public QObject {
    Q_OBJECT
private slots:
    void searches_data();
    void searches();
    void storedHistoryNotAList();
    void newestAnswerWins();
    void answerShownInOneStep();
    void timerAfterClose();
    void resultOpensPlayer();
    void modelsAreSound();
    void televisionEntry();
};

// Steps: "type TEXT" (then a pause over 300 ms), "quick TEXT" (no pause),
// "chip TYPE", "pick N" (history row N), "clear", "clear history".
void TestGlobalSearchScreen::searches_data() {
    // Each row has the steps to run, the names expected (in any order), the history (newest
    // first), the expected body state, and the expected offerAllTypes.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<int>("body");
    QTest::addColumn<bool>("offerAllTypes");
    // These are short names for the body states so the rows stay readable.
    const int R = GlobalSearchScreen::Results, N = GlobalSearchScreen::NoResults,
              H = GlobalSearchScreen::History, T = GlobalSearchScreen::Hint;

    QTest::newRow("nothing typed") << QStringList{} << QStringList{} << QStringList{} << T << false;
    // "ka" and then "kara" are both stored because each is followed by a pause. "kara" matches
    // without regard to case, so "Kara" and "kara film" match but "Kırmızı Oda" does not.
    QTest::newRow("pauses store each query, newest first")
        << QStringList{"type ka", "type kara"} << QStringList{"Kara Sevda 1. Bölüm", "Kara", "kara film"}
        << QStringList{"kara", "ka"} << R << false;
    // Only "kar" is followed by a pause, so it is the only query stored, even though "k" and "ka"
    // were searched.
    QTest::newRow("quick typing stores only where it paused")
        << QStringList{"quick k", "quick ka", "type kar"}
        << QStringList{"Kara Sevda 1. Bölüm", "Kara", "kara film"} << QStringList{"kar"} << R << false;
    QTest::newRow("a repeat moves to the front")
        << QStringList{"type trt", "type matrix", "type trt"} << QStringList{"TRT 1"}
        << QStringList{"trt", "matrix"} << R << false;
    // Eleven queries q1 to q11 are typed. The history keeps the ten newest, q11 down to q2, so q1
    // drops out. No name contains "q", so the body is NoResults.
    QStringList eleven, tenNewest;
    for (int i = 1; i <= 11; ++i)
        eleven << QStringLiteral("type q%1").arg(i);
    for (int i = 11; i >= 2; --i)
        tenNewest << QStringLiteral("q%1").arg(i);
    QTest::newRow("the eleventh drops the oldest") << eleven << QStringList{} << tenNewest << N << false;
    // "kara " matches "Kara Sevda 1. Bölüm" and "kara film", which have a blank after "kara", but
    // not the bare "Kara". The history keeps "kara" without the blank.
    QTest::newRow("a trailing blank matches only names with it, stored trimmed")
        << QStringList{"type kara "} << QStringList{"Kara Sevda 1. Bölüm", "kara film"} << QStringList{"kara"}
        << R << false;
    // TRT 1 is Live, so the Movie chip hides it. In these rows offerAllTypes is true exactly when
    // a chip other than All is active.
    QTest::newRow("Movie with no film offers all types")
        << QStringList{"chip Movie", "type trt"} << QStringList{} << QStringList{"trt"} << N << true;
    QTest::newRow("All with nothing found does not")
        << QStringList{"type zzz"} << QStringList{} << QStringList{"zzz"} << N << false;
    QTest::newRow("all types from the empty state")
        << QStringList{"chip Movie", "type trt", "chip All"} << QStringList{"TRT 1"} << QStringList{"trt"}
        << R << false;
    QTest::newRow("a chip filters by the exact type")
        << QStringList{"type kara", "chip Live"} << QStringList{"Kara"} << QStringList{"kara"} << R << true;
    QTest::newRow("a chip with an empty query changes only the chip")
        << QStringList{"chip Series"} << QStringList{} << QStringList{} << T << true;
    // After three queries the history is kara, matrix, trt. pick 2 applies "trt", and unlike
    // typing, the history keeps its order instead of moving "trt" to the front.
    QTest::newRow("a history row keeps the history's order")
        << QStringList{"type trt", "type matrix", "type kara", "clear", "pick 2"} << QStringList{"TRT 1"}
        << QStringList{"kara", "matrix", "trt"} << R << false;
    QTest::newRow("clear shows the history")
        << QStringList{"type trt", "clear"} << QStringList{} << QStringList{"trt"} << H << false;
    QTest::newRow("clear history") << QStringList{"type trt", "clear", "clear history"} << QStringList{}
                                   << QStringList{} << T << false;
    // "istanbul" matches both the dotted capital İSTANBUL and the plain "Istanbul".
    QTest::newRow("istanbul finds İSTANBUL")
        << QStringList{"type istanbul"} << QStringList{"İSTANBUL HABER", "Istanbul Hatırası"}
        << QStringList{"istanbul"} << R << false;
    QTest::newRow("İstanbul finds both as well")
        << QStringList{"type İstanbul"} << QStringList{"İSTANBUL HABER", "Istanbul Hatırası"}
        << QStringList{"İstanbul"} << R << false;
    QTest::newRow("Turkish letters by their plain forms: ilik finds ılık")
        << QStringList{"type ilik"} << QStringList{"ılık"} << QStringList{"ilik"} << R << false;
    // If these characters were read as regular-expression syntax, the query would fail or match
    // the wrong names. Here each must match only the one name that contains it.
    QTest::newRow("( taken literally") << QStringList{"type (2020"} << QStringList{"Kırmızı Oda (2020)"}
                                       << QStringList{"(2020"} << R << false;
    QTest::newRow("* taken literally")
        << QStringList{"type r*w"} << QStringList{"Star*Wars"} << QStringList{"r*w"} << R << false;
    QTest::newRow("\\ taken literally")
        << QStringList{"type k\\s"} << QStringList{"Back\\slash"} << QStringList{"k\\s"} << R << false;
    // Nothing matches, and the whole 10,000 characters are stored.
    const QString pasted(10'000, QLatin1Char('a'));
    QTest::newRow("a pasted 10,000-character query")
        << QStringList{"type " + pasted} << QStringList{} << QStringList{pasted} << N << false;
    // The step "type  " yields a query of one blank, which matches the six names that contain a
    // space. The expected list is reordered in searches(), so its order here does not matter.
    QTest::newRow("blanks only search but are not stored")
        << QStringList{"type  "} << QStringList{"İSTANBUL HABER", "Kara Sevda 1. Bölüm", "Kırmızı Oda (2020)",
                                                "TRT 1",          "Istanbul Hatırası",   "kara film"}
        << QStringList{} << R << false;
}

void TestGlobalSearchScreen::searches() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, results);
    QFETCH(QStringList, history);
    QFETCH(int, body);
    QFETCH(bool, offerAllTypes);
    Fixture f;
    QVERIFY(f.screen);
    for (const QString& step : steps) {
        // The verb is the text before the first space and arg is everything after that one space.
        // So "type  " gives arg " ", and "clear history" is matched on the whole step.
        const QString verb = step.section(' ', 0, 0);
        const QString arg = step.mid(verb.size() + 1);
        if (verb == "type") {
            f.typeAndPause(arg);
        } else if (verb == "quick") {
            f.screen->_onSearchChanged(arg);
        } else if (verb == "chip") {
            f.screen->selectType(arg);
            QVERIFY(test::waitIdle(f.screen));
        } else if (verb == "pick") {
            // N indexes the history as it stands when the step runs.
            f.screen->_applyHistory(f.screen->history().at(arg.toInt()));
            QVERIFY(test::waitIdle(f.screen));
        } else if (step == "clear") {
            f.screen->clearSearch();
        } else if (step == "clear history") {
            f.screen->clearHistory();
        } else {
            QFAIL(qPrintable("unknown step " + step));
        }
    }
    // The expected names are put into catalogue order, so each row can list its results in any
    // order.
    const QStringList found = f.names();
    // Results keep catalogue order.
    QStringList inCatalogueOrder;
    for (const ChannelEntry& e : fixtureCatalogue().channels) {
        if (results.contains(e.name()))
            inCatalogueOrder << e.name();
    }
    QCOMPARE(found, inCatalogueOrder);
    QCOMPARE(f.screen->history(), history);
    // The flush and a fresh Preferences read prove that the history reached the file, not just
    // memory.
    f.prefs().flush();
    Preferences reread(f.dir.path());
    QCOMPARE(reread.getStringList(keys::kSearchHistory).value_or(QStringList()), history);
    QCOMPARE(int(f.screen->body()), body);
    QCOMPARE(f.screen->offerAllTypes(), offerAllTypes);
    // For the query "zzz" the text must be "zzz" in quotes, then " — ", then the translated
    // no_results_query string.
    if (body == GlobalSearchScreen::NoResults)
        QCOMPARE(f.screen->emptyText(),
                 "\"" + f.screen->searchText() + "\" — " + f.context->t("no_results_query"));
}

// search_history holds a string, an object, an array of numbers, or null. Each must give an empty
// history and the Hint body. Each case uses its own temporary directory so no file carries over.
void TestGlobalSearchScreen::storedHistoryNotAList() {
    for (const QByteArray& stored :
         {QByteArray("\"kara\""), QByteArray("{\"a\": 1}"), QByteArray("[1, 2]"), QByteArray("null")}) {
        test::TempDataDir dir;
        QFile file(dir.path() + "/preferences.json");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"search_history\": " + stored + "}");
        file.close();
        AppOptions options;
        options.dataDir = dir.path();
        AppContext context(options);
        GlobalSearchScreen screen(&context, fixtureCatalogue());
        QVERIFY2(screen.history().isEmpty(), stored.constData());
        QCOMPARE(screen.body(), GlobalSearchScreen::Hint);
    }
}

void TestGlobalSearchScreen::newestAnswerWins() {
    // A slow query (300,000 matches) overtaken at once by a quick one, then by
    // a chip: an answer for an older request never lands after a newer one
    // was asked for, and the newest one is what stays.
    Catalogue big = fixtureCatalogue();
    // The extra 300,000 entries make "kanal" a slow query, so a newer request can overtake it
    // while its answer is still being worked out.
    for (int i = 0; i < 300'000; ++i)
        big.channels << entry(QStringLiteral("Kanal %1").arg(i), "Live");
    Fixture f(big);
    f.typeAndPause("x"); // the names are ready
    struct Asked {
        QString query, type;
    };
    QList<Asked> asked; // requests, oldest first
    QStringList lateInstalls;
    // asked.last() is the newest request. An install for any other query or type is an older
    // answer arriving late.
    QObject::connect(f.screen, &GlobalSearchScreen::resultsInstalled, f.screen,
                     [&](const QString& query, const QString& type) {
                         const Asked& newest = asked.last();
                         if (query != newest.query || type != newest.type)
                             lateInstalls << query + "/" + type;
                     });
    // Each round sets asked before the requests it makes. A query overtaken by a query, and then a
    // query overtaken by a chip, are repeated five times so the ordering is tested under varying
    // timing.
    for (int round = 0; round < 5; ++round) {
        asked = {{"kanal", "All"}};
        f.screen->_applyHistory("kanal");
        asked.append(Asked{"trt", "All"});
        f.screen->_applyHistory("trt");
        QVERIFY(test::waitIdle(f.screen));
        QCOMPARE(f.names(), QStringList{"TRT 1"});

        asked = {{"kanal", "All"}};
        f.screen->_applyHistory("kanal");
        // No Movie entry contains "kanal", so the newest request leaves NoResults.
        asked.append(Asked{"kanal", "Movie"});
        f.screen->selectType("Movie");
        QVERIFY(test::waitIdle(f.screen));
        QCOMPARE(f.names(), QStringList{});
        QCOMPARE(f.screen->body(), GlobalSearchScreen::NoResults);
        asked = {{"kanal", "All"}};
        f.screen->selectType("All");
        QVERIFY(test::waitIdle(f.screen));
    }
    QVERIFY2(lateInstalls.isEmpty(), qPrintable(lateInstalls.join(", ")));
}

void TestGlobalSearchScreen::answerShownInOneStep() {
    // A quick answer replaces what the body showed in one change: no spinner
    // and no half-updated state in between (each change costs a frame).
    Fixture f;
    f.typeAndPause("kara");
    QList<int> bodies;
    // Each bodyChanged records the body at that moment, so any spinner or half-updated state would
    // show up as an extra entry.
    QObject::connect(f.screen, &GlobalSearchScreen::bodyChanged, f.screen,
                     [&] { bodies << int(f.screen->body()); });
    const struct {
        const char* typed;
        int body;
        QString emptyQuery;
    } steps[] = {{"trt", GlobalSearchScreen::Results, {}},
                 {"zzz", GlobalSearchScreen::NoResults, "zzz"},
                 {"yyy", GlobalSearchScreen::NoResults, "yyy"},
                 {"kara", GlobalSearchScreen::Results, {}}};
    // Going from "zzz" to "yyy" keeps NoResults, yet exactly one change is expected. The change is
    // still emitted because the empty text now names the new query.
    for (const auto& step : steps) {
        bodies.clear();
        f.typeAndPause(step.typed);
        QCOMPARE(bodies, QList<int>{step.body});
        if (!step.emptyQuery.isEmpty())
            QVERIFY(f.screen->emptyText().startsWith('"' + step.emptyQuery + '"'));
    }
    bodies.clear();
    f.screen->clearSearch();
    QCOMPARE(bodies, QList<int>{GlobalSearchScreen::History});
    // The four stored queries are kara, trt, zzz and yyy. The second "kara" moves to the front and
    // adds no new row.
    QCOMPARE(f.screen->historyModel()->rowCount(), 4); // the queries stored meanwhile
}

// The screen closes while the debounce is still pending. Waiting past the delay shows that the
// timer never stores a query for a deleted screen.
void TestGlobalSearchScreen::timerAfterClose() {
    Fixture f;
    f.screen->_onSearchChanged("trt");
    QVERIFY(f.screen->debouncePending());
    f.screen->goBack();
    QTRY_VERIFY(!f.screen); // closed and deleted
    QTest::qWait(GlobalSearchScreen::kSearchDelayMs + 200);
    QVERIFY(!f.prefs().contains(keys::kSearchHistory));

    // An answer on its way when the screen closes is dropped.
    Fixture g;
    // _applyHistory starts a search without a pause, so its answer is still on the way when the
    // screen closes. The test passes if nothing fails during the next 100 ms.
    g.screen->_applyHistory("kara");
    g.screen->goBack();
    QTRY_VERIFY(!g.screen);
    QTest::qWait(100);
}

void TestGlobalSearchScreen::resultOpensPlayer() {
    // Every result goes to the player, which starts at the chosen row.
    Fixture f;
    // "kara" gives Kara Sevda, Kara and kara film, so row 1 is "Kara", which is entry 3 of the
    // catalogue.
    f.typeAndPause("kara");
    f.screen->openResult(1);
    QVERIFY(test::waitIdle(f.screen));
    auto* player = f.currentAs<FullscreenPlayerScreen>();
    QVERIFY(player);
    QCOMPARE(player->playList().size(), 3);
    QCOMPARE(player->startIndex(), 1);
    QCOMPARE(player->playList().at(1).name(), "Kara");
    QVERIFY(player->playList().at(1).isSameEntry(f.screen->channels().channels.at(3))); // not a copy
    QVERIFY(player->categories().isEmpty());
    QCOMPARE(player->startPosition(), 0.0);
    player->goBack();
    QTRY_COMPARE(f.nav()->current(), f.screen.data());
    QCOMPARE(f.screen->searchText(), "kara"); // the query is kept

    // When everything matched, the catalogue itself is the play list.
    Catalogue many;
    for (int i = 0; i < 60'000; ++i)
        many.channels << entry(QStringLiteral("Kanal %1").arg(i), "Live");
    Fixture g(many);
    g.typeAndPause("kanal");
    QCOMPARE(g.screen->results()->rowCount(), many.channels.size());
    g.screen->openResult(7);
    QVERIFY(test::waitIdle(g.screen));
    QCOMPARE(g.currentAs<FullscreenPlayerScreen>()->playList().constData(), many.channels.constData());
    g.currentAs<FullscreenPlayerScreen>()->goBack();
    QTRY_COMPARE(g.nav()->current(), g.screen.data());
    // Many but not all: made on a worker, the same entries.
    g.typeAndPause("1");
    const qsizetype count = g.screen->results()->rowCount();
    // Read 0 to 59999 as five digits. Numbers with no 1 have five choices (0, 2, 3, 4, 5) for the
    // first digit and nine for each of the other four, which makes 32,805. That leaves 27,195
    // numbers that contain a 1.
    QCOMPARE(count, 60'000 - 5 * 9 * 9 * 9 * 9); // the numbers with a digit 1
    QVERIFY(count > GlobalSearchScreen::kPlayListOnWorker);
    g.screen->openResult(int(count - 1));
    QVERIFY(test::waitIdle(g.screen));
    auto* last = g.currentAs<FullscreenPlayerScreen>();
    QVERIFY(last);
    QCOMPARE(last->playList().size(), count);
    // The start index must point at the entry that was the last result row.
    QCOMPARE(last->playList().at(last->startIndex()).name(),
             g.screen->results()->entryAt(int(count - 1)).name());
}

void TestGlobalSearchScreen::modelsAreSound() {
    Fixture f;
    // Both testers check the models' invariants on every change made below and report any breach
    // through QtTest.
    QAbstractItemModelTester results(f.screen->results(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester history(f.screen->historyModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.typeAndPause("kara");
    f.typeAndPause("a");
    f.screen->clearSearch();
    QCOMPARE(f.screen->historyModel()->rowCount(), 2);
    const QModelIndex first = f.screen->historyModel()->index(0);
    // The history is newest first, so "a" comes before "kara".
    QCOMPARE(first.data(SearchHistoryModel::TextRole).toString(), "a");
    // An empty catalogue finds nothing and fails nowhere.
    Fixture empty{Catalogue{}};
    empty.typeAndPause("a");
    QCOMPARE(empty.screen->body(), GlobalSearchScreen::NoResults);
}

void TestGlobalSearchScreen::televisionEntry() {
    // The full-screen entry's text counts as typed: the wait, the results, the history.
    Fixture f;
    QSignalSpy field(f.screen, &GlobalSearchScreen::fieldTextRequested);
    // f.answer handles each dialog that opens. Accepting on a zero-delay timer lets the dialog
    // finish opening before it closes.
    f.answer = [](DialogState* state) {
        if (auto* entry = qobject_cast<TextEntryState*>(state))
            QTimer::singleShot(0, entry, [entry] { entry->accept("trt"); });
    };
    f.screen->editOnTv();
    QTRY_VERIFY(!f.screen->debouncePending() && f.screen->searchText() == "trt");
    QVERIFY(test::waitIdle(f.screen));
    QCOMPARE(f.names(), QStringList{"TRT 1"});
    QCOMPARE(f.screen->history(), QStringList{"trt"});
    // fieldTextRequested is emitted once, carrying the accepted text.
    QCOMPARE(field.size(), 1);
    QCOMPARE(field.at(0).at(0).toString(), "trt");
    // Cancelled: nothing changes.
    f.answer = [](DialogState* state) { QTimer::singleShot(0, state, [state] { state->dismiss(); }); };
    f.screen->editOnTv();
    QVERIFY(test::waitIdle(f.screen));
    QCOMPARE(f.screen->searchText(), "trt");
    QCOMPARE(field.size(), 1);
}

QTEST_MAIN(TestGlobalSearchScreen)
#include "tst_global_search_screen.moc"
