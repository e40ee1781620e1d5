// Poster look-ups of the film and series views against the lab's stand-in of
// the poster service: what is asked (one request per title, the first 200
// entries, the request's form, the pauses), what each kind of failure leaves
// in the cache, closing the browser mid-run, and the stored cache.
#include "browse/main_content_screen.h"
#include "browse/poster_lookup.h"
#include "i18n/localisation.h"
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "support/app_fixture.h"
#include "support/labserver.h"
#include "support/logcapture.h"
#include "ui/navigator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// The key used unless Options says otherwise; the request-form test expects it in the query, and
// the wrong-key test checks that it never reaches the log.
const QString kKey = QStringLiteral("0123456789abcdef0123456789abcdef");

// A film with no logo is looked up; one given a logo is not, as reopeningAsksNothing checks.
ChannelEntry film(const QString& name, const QString& logo = {}) {
    // The address is built from the name's hash, so each name gets an address of its own in these
    // catalogues.
    return ChannelEntry{{Field::Name, name},
                        {Field::Url, QStringLiteral("http://lab/%1.mp4").arg(qHash(name))},
                        {Field::Logo, logo},
                        {Field::Category, QStringLiteral("Filmler")},
                        {Field::Type, typeMovie()}};
}

// Episodes are named with a two-digit number, such as "Yedi Tepe S01E07"; they all carry a logo,
// yet the first test still expects one search per series title.
QList<ChannelEntry> series(const QString& title, int episodes) {
    QList<ChannelEntry> out;
    for (int i = 1; i <= episodes; ++i) {
        const QString name = QStringLiteral("%1 S01E%2").arg(title).arg(i, 2, 10, QLatin1Char('0'));
        out.append(ChannelEntry{{Field::Name, name},
                                {Field::Url, QStringLiteral("http://lab/%1.mkv").arg(qHash(name))},
                                {Field::Logo, QStringLiteral("http://lab/logo.png")},
                                {Field::Category, QStringLiteral("Diziler")},
                                {Field::Type, typeSeries()}});
    }
    return out;
}

// Every film lands in the same category, "Filmler".
Catalogue films(const QStringList& names) {
    Catalogue c;
    for (const QString& n : names)
        c.channels.append(film(n));
    return c;
}

// Per-test changes to the app options; apiBase empty means the lab's /tmdb path, and timeoutMs
// becomes the poster request time-out.
struct Options {
    QString key = kKey;
    QString apiBase; // empty: the lab's
    int timeoutMs = 8000;
    QString language;
};

} // namespace

class PosterTest : public QObject {
    Q_OBJECT

    test::LabServer m_lab;

    // A browser of the catalogue with the lab as the poster service; the
    // fixture keeps the preferences for a second opening.
    MainContentScreen* open(test::AppFixture& fx, const Catalogue& catalogue,
                            BrowseMode mode = BrowseMode::Movie) {
        // Opens a browser over the catalogue through the app's routes and returns whatever screen
        // is then current, cast to a browser.
        fx.context->routes().openBrowser(catalogue, mode);
        auto* screen = fx.currentAs<MainContentScreen>();
        return screen;
    }
    // The search and image bases both point at the lab's /tmdb, which is why found posters start
    // with /tmdb/t/p/w500/ below.
    AppOptions options(const Options& o = {}) const {
        AppOptions opts;
        opts.install.tmdbApiKey = o.key;
        opts.install.tmdbApiUrl = o.apiBase.isEmpty() ? m_lab.http("/tmdb").toString() : o.apiBase;
        opts.install.tmdbImageUrl = m_lab.http("/tmdb").toString();
        opts.posterTimeoutMs = o.timeoutMs;
        return opts;
    }
    // Search requests seen by the lab; by default the record is cleared, so each call returns only
    // what came after the previous one.
    QJsonArray searches(bool clear = true) const { return m_lab.requests("/tmdb/3/search", clear); }
    // The cache is stored as a JSON object inside a preference string, keyed "movie|title" or
    // "tv|title".
    static QJsonObject storedCache(test::AppFixture& fx) {
        return QJsonDocument::fromJson(fx.prefs().stringOr(keys::kPosterCache).toUtf8()).object();
    }
    // A title not in the list gives row -1, an invalid index and an empty logo.
    static QString logoOfRow(MainContentScreen* s, const QString& title) {
        const int row = int(s->titleList().indexOf(title));
        return s->titleModel()->data(s->titleModel()->index(row), TitleListModel::LogoRole).toString();
    }

private slots:
    void initTestCase() { QVERIFY2(m_lab.start(), qPrintable(m_lab.errorString())); }
    // Clears the lab's record of searches before each test, so counts start from zero.
    void init() { searches(); }

    // Five series of 40 episodes fill exactly 200 entries; the one-episode series after them is
    // entry 201.
    void oneRequestPerTitleAndTheEntryLimit() {
        Catalogue c;
        const QStringList titles = {"Yedi Tepe", "Mavi Liman", "Ince Ruzgar", "Ak Deniz", "Son Kale"};
        for (const QString& t : titles)
            c.channels.append(series(t, 40));
        c.channels.append(series("Fazla Dizi", 1)); // entry 201
        test::AppFixture fx(options());
        MainContentScreen* s = open(fx, c, BrowseMode::Series);
        // Waits until the browser is idle, for up to 30 seconds, before any request is counted.
        QVERIFY(test::waitIdle(s, 30000));
        const QJsonArray seen = searches();
        // One search per series title, not per episode: 5 searches for 200 entries, each to the tv
        // search.
        QCOMPARE(seen.size(), 5);
        for (const QJsonValue& v : seen)
            QVERIFY(v.toObject().value("path").toString().startsWith("/tmdb/3/search/tv?"));
        // Entry 201 lies past the limit, so its title is never looked up or cached.
        QVERIFY(!storedCache(fx).contains("tv|Fazla Dizi"));
        // Every episode of the title shows the poster: the cell, the opened
        // title's header, the entries the player gets.
        const QString poster = s->posterOf("Yedi Tepe");
        // The same poster appears in the cache, in the title's row, in the opened title's header,
        // and for all 40 episodes opened.
        QVERIFY(poster.startsWith(m_lab.http("/tmdb/t/p/w500/").toString()));
        QCOMPARE(storedCache(fx).value("tv|Yedi Tepe").toString(), poster);
        QCOMPARE(logoOfRow(s, "Yedi Tepe"), poster);
        s->enterTitle(int(s->titleList().indexOf("Yedi Tepe")));
        QCOMPARE(s->openedLogo(), poster);
        QCOMPARE(s->openedEntries()->size(), 40);
        // The catalogue itself is not changed.
        QCOMPARE(s->allChannels().channels.first().logo(), "http://lab/logo.png");
    }

    void requestForm() {
        // An ampersand, spaces and non-ASCII letters test the query's encoding.
        const QString title = QStringLiteral("Kuzu & Kurt Çığlık Şölen");
        {
            // The first fixture ends with its scope, so its request is recorded before the German
            // one starts.
            test::AppFixture fx(options());
            QVERIFY(test::waitIdle(open(fx, films({title}))));
        }
        test::AppFixture de(options());
        de.context->localisation().setAppLanguage("de");
        QVERIFY(test::waitIdle(open(de, films({title + " 2"}))));
        const QJsonArray seen = searches();
        QCOMPARE(seen.size(), 2);
        // The title is percent-encoded as UTF-8 with spaces as '+', followed by
        // include_adult=false and the app language, tr when none was set.
        QCOMPARE(seen[0].toObject().value("path").toString(),
                 "/tmdb/3/search/movie?api_key=" + kKey +
                     "&query=Kuzu+%26+Kurt+%C3%87%C4%B1%C4%9Fl%C4%B1k+%C5%9E%C3%B6len"
                     "&include_adult=false&language=tr");
        // Setting the language to de changes the last parameter; the title's " 2" suffix ends the
        // query as "+2".
        QVERIFY(seen[1].toObject().value("path").toString().endsWith("+2&include_adult=false&language=de"));
        QCOMPARE(seen[0].toObject().value("headers").toObject().value("User-Agent").toString(),
                 "Mozilla/5.0");
    }

    // Gaps are computed from the times the lab recorded each search, in seconds.
    void spacedAtLeast250ms() {
        test::AppFixture fx(options());
        QVERIFY(test::waitIdle(open(fx, films({"Aralik Bir", "Aralik Iki", "Aralik Uc", "Aralik Dort"}))));
        const QJsonArray seen = searches();
        QCOMPARE(seen.size(), 4);
        for (qsizetype i = 1; i < seen.size(); ++i) {
            const double gap =
                seen[i].toObject().value("time").toDouble() - seen[i - 1].toObject().value("time").toDouble();
            QVERIFY2(gap >= 0.25, qPrintable(QString::number(gap)));
        }
    }

    // What the user looks at comes first: titles of a category chosen while
    // a run goes are asked next, and titles with a cached answer do not count
    // against the run's 200 entries.
    void screenFirstAndCachedFree() {
        // The spacing between searches runs on this clock, so the test moves time forward itself.
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(20, 0)));
        AppOptions opts = options();
        opts.clock = &clock;
        test::AppFixture fx(opts);
        // 200 films whose answers are cached, then three categories to ask.
        Catalogue c;
        QJsonObject cache;
        // 200 films whose answers are already cached; if they counted against the run's 200
        // entries, nothing else could be asked.
        for (int i = 0; i < 200; ++i) {
            ChannelEntry e = film(QStringLiteral("Eski Film %1").arg(i));
            e.setValue(Field::Category, QStringLiteral("A Eski"));
            c.channels.append(e);
            cache.insert(PosterCache::key(false, e.name()), QStringLiteral("__none__"));
        }
        const auto add = [&](const QString& category, const QStringList& names) {
            for (const QString& n : names) {
                ChannelEntry e = film(n);
                e.setValue(Field::Category, category);
                c.channels.append(e);
            }
        };
        // The category names begin A to D, and the expected order below asks the first of B before
        // any of D.
        add("B Yerli", {"Bir Yol", "Iki Yol"});
        add("C Dram", {"Uc Dag", "Dort Dag"});
        add("D Aile", {"Bes Ev", "Alti Ev"});
        // The cache is written before the browser opens so the run starts with it.
        fx.prefs().setString(keys::kPosterCache, QString::fromUtf8(QJsonDocument(cache).toJson()));
        MainContentScreen* s = open(fx, c);
        QVERIFY(s);
        // The run asks the first title to ask, then waits its spacing.
        QTRY_COMPARE(searches(false).size(), 1);
        // Chosen while the run waits its spacing after the first search; D's two films come next,
        // then the rest in catalogue order.
        s->selectCategory("D Aile");
        // Each step moves the clock 300 ms, past the 250 ms spacing; at most 40 steps, stopping
        // once six searches are done and the run has ended.
        for (int i = 0; i < 40 && !(searches(false).size() == 6 && !s->posterRunning()); ++i) {
            clock.advanceMs(300);
            QTest::qWait(20);
        }
        QStringList asked;
        for (const QJsonValue& v : searches()) {
            const QString path = v.toObject().value("path").toString();
            // Fully decoded still leaves '+' for spaces, hence the replace.
            asked << QUrlQuery(QUrl(path).query())
                         .queryItemValue("query", QUrl::FullyDecoded)
                         .replace(u'+', u' ');
        }
        QCOMPARE(asked, QStringList({"Bir Yol", "Bes Ev", "Alti Ev", "Iki Yol", "Uc Dag", "Dort Dag"}));
    }

    // Each row gives the title the lab answers for, the time-out, what the cache should hold, and
    // the searches made in this opening and in the next.
    void failures_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<QString>("cached"); // "poster", "__none__" or "" (not cached)
        QTest::addColumn<int>("requests");
        QTest::addColumn<int>("requestsNextRun");
        // A remembered "__none__" is not asked again; rows with nothing cached are asked again
        // next time.
        QTest::newRow("no results") << "Bilinmeyen Film" << 8000 << "__none__" << 1 << 0;
        QTest::newRow("poster_path null") << "Afişsiz Film" << 8000 << "__none__" << 1 << 0;
        QTest::newRow("poster_path without /") << "Eğik Film" << 8000 << "__none__" << 1 << 0;
        QTest::newRow("poster_path a number") << "Sayısal Film" << 8000 << "__none__" << 1 << 0;
        QTest::newRow("poster_path empty") << "Boşyol Film" << 8000 << "__none__" << 1 << 0;
        QTest::newRow("500") << "Çöken Film" << 8000 << "" << 1 << 1;
        QTest::newRow("malformed JSON") << "Bozuk Film" << 8000 << "" << 1 << 1;
        QTest::newRow("HTML with status 200") << "Sayfa Film" << 8000 << "" << 1 << 1;
        // A one-second time-out, so the slow answer counts as a failure.
        QTest::newRow("time-out") << "Yavaş Film" << 1000 << "" << 1 << 1;
        // A 429 answer followed by a retry after the given wait: two requests, and the found
        // poster is cached so the next opening asks nothing.
        QTest::newRow("429, Retry-After obeyed, then found") << "KotaBir Film" << 8000 << "poster" << 2 << 0;
        QTest::newRow("429 twice") << "KotaHep Film" << 8000 << "" << 2 << 2;
    }
    void failures() {
        QFETCH(QString, title);
        QFETCH(int, timeoutMs);
        QFETCH(QString, cached);
        Options o;
        o.timeoutMs = timeoutMs;
        test::LogCapture log;
        // The log capture starts before the fixture, so any line from the run is caught.
        test::AppFixture fx(options(o));
        MainContentScreen* s = open(fx, films({title}));
        QVERIFY(test::waitIdle(s, 30000));
        QTEST(int(searches().size()), "requests");
        // Films are cached under "movie|" followed by the title.
        const QString key = "movie|" + title;
        if (cached.isEmpty()) {
            QVERIFY(!storedCache(fx).contains(key));
            QVERIFY(s->posterOf(title).isEmpty());
        } else if (cached == "poster") {
            QVERIFY(storedCache(fx).value(key).toString().startsWith("http"));
            QCOMPARE(logoOfRow(s, title), s->posterOf(title));
        } else {
            QCOMPARE(storedCache(fx).value(key).toString(), cached);
            QVERIFY(s->posterOf(title).isEmpty());
        }
        // A single failure ends nothing and logs nothing.
        QCOMPARE(log.matching("^\\[TMDB\\]").size(), 0);
        // The next opening asks again only for what was not cached.
        s->goBack();
        // The same fixture keeps the preferences, so the second opening sees what the first one
        // cached.
        MainContentScreen* again = open(fx, films({title}));
        QVERIFY(test::waitIdle(again, 30000));
        QTEST(int(searches().size()), "requestsNextRun");
    }

    void threeFailuresInARowEndTheRun_data() {
        QTest::addColumn<bool>("refused");
        QTest::newRow("500") << false;
        QTest::newRow("connection refused") << true;
    }
    // Three failed searches in a row end the run before the fourth film is asked.
    void threeFailuresInARowEndTheRun() {
        QFETCH(bool, refused);
        Options o;
        if (refused)
            o.apiBase = test::LabServer::refusingAddress("/tmdb").toString();
        // With the refused address no request reaches the lab, so zero searches are seen; with 500
        // answers, three.
        test::LogCapture log;
        test::AppFixture fx(options(o));
        QVERIFY(test::waitIdle(open(fx, films({"Çöken Bir", "Çöken Iki", "Çöken Uc", "Sonraki Film"}))));
        QCOMPARE(searches().size(), refused ? 0 : 3);
        // A single log line reports the three failures, and nothing is cached.
        QCOMPARE(log.matching("^\\[TMDB\\] art arda 3 arama başarısız").size(), 1);
        QCOMPARE(storedCache(fx), QJsonObject());
        // The preference is still written, as an empty object.
        QVERIFY(fx.prefs().contains(keys::kPosterCache)); // saved all the same
    }

    void wrongKeyEndsTheRunWithOneLine() {
        Options o;
        o.key = "wrong-key";
        test::LogCapture log;
        test::AppFixture fx(options(o));
        QVERIFY(test::waitIdle(open(fx, films({"Anahtar Bir", "Anahtar Iki"}))));
        // The first answer to the wrong key ends the run, so the second film is never asked.
        QCOMPARE(searches().size(), 1);
        QCOMPARE(log.matching("^\\[TMDB\\]").size(), 1);
        QCOMPARE(storedCache(fx), QJsonObject());
        // Neither the wrong key nor the usual key may appear in any logged line.
        for (const QString& line : log.lines())
            QVERIFY2(!line.contains("wrong-key") && !line.contains(kKey), qPrintable(line));
    }

    void noKeyNoRequest() {
        Options o;
        o.key.clear();
        test::AppFixture fx(options(o));
        QVERIFY(test::waitIdle(open(fx, films({"Anahtarsiz Film"}))));
        // Without a key nothing is asked and the cache preference is never written.
        QCOMPARE(searches().size(), 0);
        QVERIFY(!fx.prefs().contains(keys::kPosterCache));
    }

    void reopeningAsksNothing() {
        test::AppFixture fx(options());
        const Catalogue c = films({"Tekrar Bir", "Bilinmeyen Tekrar", "Tekrar Uc"});
        MainContentScreen* s = open(fx, c);
        QVERIFY(test::waitIdle(s));
        // Three searches on the first opening; since the second opening asks nothing, all three
        // answers were stored, found or not.
        QCOMPARE(searches().size(), 3);
        s->goBack();
        s = open(fx, c);
        QVERIFY(test::waitIdle(s));
        QCOMPARE(searches().size(), 0);
        // Cached posters show at once.
        QCOMPARE(logoOfRow(s, "Tekrar Bir"), storedCache(fx).value("movie|Tekrar Bir").toString());
        // Films with a picture of their own are not looked up.
        s->goBack();
        // A film with its own picture is not looked up, even with nothing cached for it.
        Catalogue pictured;
        pictured.channels.append(film("Resimli Film", "http://lab/p.png"));
        QVERIFY(test::waitIdle(open(fx, pictured)));
        QCOMPARE(searches().size(), 0);
    }

    void closingMidRun() {
        test::AppFixture fx(options());
        // Opens a live browser first so that going back from the film browser has a screen to
        // return to.
        open(fx, Catalogue(), BrowseMode::Live); // something to go back to
        MainContentScreen* s = open(fx, films({"Hizli Film", "Yavaş Kapanis", "Son Film"}));
        // The run has asked two titles and is still waiting on the second when the browser is
        // closed.
        QTRY_COMPARE_WITH_TIMEOUT(m_lab.requests("/tmdb/3/search").size(), 2, 5000);
        QVERIFY(s->posterRunning());
        QPointer<MainContentScreen> gone(s);
        s->goBack();
        // Going back destroys the browser, which clears the QPointer.
        QTRY_VERIFY(!gone);
        // What was found is saved; the rest is not asked for.
        const QJsonObject cache = storedCache(fx);
        QVERIFY(cache.value("movie|Hizli Film").toString().startsWith("http"));
        // Only the answer found before closing is saved.
        QCOMPARE(cache.size(), 1);
        // Waits longer than the run's spacing would need, to show that no later search follows the
        // close.
        QTest::qWait(3500);
        QCOMPARE(searches().size(), 2);
    }

    void storedForm() {
        PosterCache cache;
        // 501 entries alternating between the two kinds, with quotes in the names to test JSON
        // escaping; the first, i = 0, is stored as movie "Film \"500\"" with value "0".
        for (int i = 0; i < 501; ++i)
            cache.insert(PosterCache::key(i % 2, QStringLiteral("Film \"%1\"").arg(500 - i)),
                         QString::number(i));
        const PosterCache stored = PosterCache::fromStored(cache.toStored());
        // Only 500 survive, the first 500 inserted and in insertion order; the last one, i = 500,
        // is dropped.
        QCOMPARE(stored.size(), 500);
        QCOMPARE(stored.keys(), cache.keys().mid(0, 500)); // the oldest, in their order
        QCOMPARE(stored.value("movie|Film \"500\""), "0");
        // Not an object, or not JSON: ignored.
        QCOMPARE(PosterCache::fromStored("[1, 2]").size(), 0);
        // Cut-off JSON is ignored like an array.
        QCOMPARE(PosterCache::fromStored("{\"a\": ").size(), 0);

        // Through the browser: a stored value that is not an object is
        // overwritten by the next save.
        test::AppFixture fx(options());
        // An array is stored in place of the object; the browser ignores it, searches the film and
        // saves a proper object over it.
        fx.prefs().setString(keys::kPosterCache, "[\"movie|Dizi Degil\", \"x\"]");
        QVERIFY(test::waitIdle(open(fx, films({"Dizi Degil"}))));
        QCOMPARE(searches().size(), 1);
        QVERIFY(storedCache(fx).value("movie|Dizi Degil").toString().startsWith("http"));
    }
};

QTEST_MAIN(PosterTest)
#include "tst_poster_enrichment.moc"
