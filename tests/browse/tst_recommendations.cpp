// Like and dislike marks and the titles scored from them: the words a title
// gives, the scoring on small groupings, the stored form of the marks, the
// browser's "For You" category (only the newest run counts, a failing scorer
// keeps the old list) and `korvala-tool recommend` against the browser.
#include "browse/main_content_screen.h"
#include "browse/recommendations.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "support/app_fixture.h"
#include "support/logcapture.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTest>

#include <stdexcept>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

// Each film's name and tvg name are the title itself; its URL is built from qHash of the title, so
// two different titles get different URLs unless their hashes collide.
ChannelEntry film(const QString& name, const QString& category) {
    return ChannelEntry{
        {Field::Name, name},       {Field::TvgName, name},
        {Field::TvgId, QString()}, {Field::Url, QStringLiteral("http://lab/%1.mp4").arg(qHash(name))},
        {Field::Logo, QString()},  {Field::Category, category},
        {Field::Type, typeMovie()}};
}

// "Category: Title, Title; Category: Title" as a film catalogue.
Catalogue catalogueOf(const QString& spec) {
    // Each ';' piece is one category: the text before its first ':' is the category, and the text
    // after it is split on ',' into trimmed titles. For example "A: X, Y; B: Z" gives X and Y in A
    // and Z in B. A piece with no ':' adds no films, and empty pieces are skipped.
    Catalogue c;
    for (const QString& part : spec.split(u';', Qt::SkipEmptyParts)) {
        const QString category = part.section(u':', 0, 0).trimmed();
        for (const QString& title : part.section(u':', 1).split(u',', Qt::SkipEmptyParts))
            c.channels.append(film(title.trimmed(), category));
    }
    return c;
}

// The catalogue goes through the same grouping the browser uses, in film mode, and comes back as a
// shared const pointer, which is the form the scorer's message takes.
GroupedChannelsPtr groupedOf(const QString& spec) {
    return std::make_shared<const GroupedChannels>(
        _groupChannels(GroupingMessage{catalogueOf(spec).channels, BrowseMode::Movie, {}}));
}

// "Title=like, Title=dislike"
VodRatings ratingsOf(const QString& spec) {
    // Each ',' piece is split at its first '=' into a title and a mark, both trimmed. The title
    // does not have to be in any grouping.
    VodRatings r;
    for (const QString& part : spec.split(u',', Qt::SkipEmptyParts))
        r.insert(part.section(u'=', 0, 0).trimmed(), part.section(u'=', 1).trimmed());
    return r;
}

// Stored marks are written to preferences before the browser opens, so the screen reads them as it
// starts. The default argument is a null string, so nothing is written; an empty but non-null
// string would still be stored.
struct Browser {
    explicit Browser(const QString& spec, const QString& storedRatings = {}) {
        if (!storedRatings.isNull())
            fx.prefs().setString(keys::kVodRatings, storedRatings);
        fx.context->routes().openBrowser(catalogueOf(spec), BrowseMode::Movie);
        screen = fx.currentAs<MainContentScreen>();
        test::waitIdle(screen);
    }
    // The screen must settle after each toggle, because the stored text and the recommendations
    // are only checked once the background scoring has finished.
    void rate(const QString& title, const QString& value) {
        screen->selectTitle(title);
        screen->toggleRating(value);
        QVERIFY(test::waitIdle(screen));
    }
    QString stored() const { return fx.prefs().stringOr(keys::kVodRatings); }
    // "For You" counts as shown only while its key is in the category model.
    bool showsForYou() const {
        return screen->categoryModel()->indexOf(QString::fromLatin1(MainContentScreen::kForYouKey)) >= 0;
    }
    test::AppFixture fx;
    MainContentScreen* screen = nullptr;
};

// Both semaphores start at zero. heldScorer releases g_started to show it is running, then blocks
// until the test releases g_hold. Its answer, "held:" followed by the number of marks, is never a
// real title, so it would stand out if it were installed.
QSemaphore g_hold;
QSemaphore g_started;

QStringList heldScorer(const RecommendationMessage& message) {
    g_started.release();
    g_hold.acquire();
    return {QStringLiteral("held:") + QString::number(message.ratings.size())};
}

// The scorer throws, so the error path runs; the exception's message is searched for in the
// captured log.
QStringList failingScorer(const RecommendationMessage&) {
    throw std::runtime_error("boş başlık dizini");
}

} // namespace

class TestRecommendations : public QObject {
    Q_OBJECT

private slots:
    // The first row shows that "the", "of" and "part" are dropped as stop words and "ii" as too
    // short, leaving only "lord" and "rings".
    void keywords_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("stop words and short words")
            << "The Lord of the Rings Part II" << QStringList({"lord", "rings"});
        QTest::newRow("Turkish letters stay in words")
            << "Çılgın Şövalye: Gölge" << QStringList({"çılgın", "şövalye", "gölge"});
        QTest::newRow("repeats stay") << "Kurt Kurt Adam" << QStringList({"kurt", "kurt", "adam"});
        QTest::newRow("sezon, bölüm, season, episode")
            << "Sezon Bölüm Season Episode Vol 2024" << QStringList({"2024"});
        // Capital İ lower-cases to i and a combining dot, which splits the word.
        QTest::newRow("dotted capital I") << "İSTANBUL" << QStringList({"stanbul"});
        // The é is outside the letter class, so it splits "Amélie" into "am" and "lie", and "am"
        // is then dropped for being short.
        QTest::newRow("letters outside the class split") << "Amélie café" << QStringList({"lie", "caf"});
        QTest::newRow("nothing") << "" << QStringList();
    }
    void keywords() {
        QFETCH(QString, title);
        QTEST(_titleKeywords(title), "words");
        // The stop word list's size is pinned at 38, so adding or removing a word shows up here.
        QCOMPARE(_reStopWords().size(), 38);
    }

    void scoring_data() {
        QTest::addColumn<QString>("grouping");
        QTest::addColumn<QString>("ratings");
        QTest::addColumn<QStringList>("expected");
        // Two liked titles of A: another title of A scores 6; a title of B
        // sharing a word that both liked titles hold scores 10.
        QTest::newRow("the 6 and 10 example")
            << "A: Kara Gece, Kara Sabah, Yaz Ruzgari; B: Kara Bulut, Deniz"
            << "Kara Gece=like, Kara Sabah=like" << QStringList({"Kara Bulut", "Yaz Ruzgari"});
        // The only shared words are stop words or shorter than three letters, so no title scores.
        // The shared category gives nothing either, because the only title in A is the liked one.
        QTest::newRow("stop words and short words never match")
            << "A: The Part Of Ev; B: The Part Of Ev Yol, Ve Da Su"
            << "The Part Of Ev=like" << QStringList();
        // "Kurt Kurt" scores 10 from its two matching words and "Kurt Yolu" scores 5, so the
        // repeated word puts it first.
        QTest::newRow("a liked word twice counts twice")
            << "A: Kurt Masali; B: Kurt Kurt, Kurt Yolu"
            << "Kurt Masali=like" << QStringList({"Kurt Kurt", "Kurt Yolu"});
        QTest::newRow("liked and disliked never recommended")
            << "A: Deniz Feneri, Deniz Kizi, Deniz Yildizi"
            << "Deniz Feneri=like, Deniz Kizi=dislike" << QStringList({"Deniz Yildizi"});
        // The liked title is absent from the grouping, yet its word "yildiz" still scores "Yildiz
        // Tozu".
        QTest::newRow("a liked title outside the grouping still counts")
            << "A: Yildiz Tozu, Bahar"
            << "Yildiz Savaslari=like" << QStringList({"Yildiz Tozu"});
        QTest::newRow("only dislikes") << "A: Bir, Iki"
                                       << "Bir=dislike" << QStringList();
        // "Ay Isigi" gives 3 to each other title of A and nothing to "Gunes Batisi" in B. The two
        // tied titles keep the order A lists them in.
        QTest::newRow("ties keep the grouping's order")
            << "B: Gunes Batisi; A: Ay Isigi, Gunes Dogusu, Yildiz Gunes"
            << "Ay Isigi=like" << QStringList({"Gunes Dogusu", "Yildiz Gunes"});
        // "Sis" is scored only in A, where no liked title sits. In B it would have scored 3 + 3.
        // The liked titles themselves are left out, so the answer is empty.
        QTest::newRow("a title in two categories is scored by its first")
            << "A: Sis; B: Sis, Duman, Kar"
            << "Duman=like, Kar=like" << QStringList();
    }
    // Scoring the same input a second time must give the same list, order included.
    void scoring() {
        QFETCH(QString, grouping);
        QFETCH(QString, ratings);
        const QStringList answer = _computeVodRecommendations({groupedOf(grouping), ratingsOf(ratings)});
        QTEST(answer, "expected");
        // The same input, the same answer.
        QCOMPARE(_computeVodRecommendations({groupedOf(grouping), ratingsOf(ratings)}), answer);
    }

    void scoresAreExact() {
        // Kara Bulut: 5 × (1 + 1); Yaz Ruzgari: 3 × 2. Seen through the order
        // once a third title scores between them.
        const QStringList answer = _computeVodRecommendations(
            {groupedOf("A: Kara Gece, Kara Sabah, Yaz Ruzgari; B: Kara Bulut, Gece Yarisi"),
             ratingsOf("Kara Gece=like, Kara Sabah=like")});
        QCOMPARE(answer, QStringList({"Kara Bulut", "Yaz Ruzgari", "Gece Yarisi"})); // 10, 6, 5
    }

    // Every "Aday N" shares only the category with the liked film, so each scores 3. With all of
    // them tied, the cap keeps the first 20 in grouping order: "Aday 0" to "Aday 19".
    void atMostTwenty() {
        QString spec = "A: Sevilen Film";
        for (int i = 0; i < 30; ++i)
            spec += QStringLiteral(", Aday %1").arg(i);
        const QStringList answer =
            _computeVodRecommendations({groupedOf(spec), ratingsOf("Sevilen Film=like")});
        QCOMPARE(answer.size(), 20);
        QCOMPARE(answer.first(), "Aday 0");
        QCOMPARE(answer.last(), "Aday 19");
    }

    // The marks are stored as compact JSON. "For You" is listed only while there are
    // recommendations. "Kara Sabah" leads with 3 + 5 = 8, ahead of "Kara Bulut" with 5.
    void storedMarks() {
        Browser b("A: Kara Gece, Kara Sabah; B: Kara Bulut");
        QVERIFY(!b.showsForYou());
        b.rate("Kara Gece", "like");
        QCOMPARE(b.screen->openedRating(), "like");
        QCOMPARE(b.stored(), R"({"Kara Gece":"like"})");
        QCOMPARE(b.screen->recommendations(), QStringList({"Kara Sabah", "Kara Bulut"}));
        QVERIFY(b.showsForYou());
        // Like twice removes the mark.
        b.rate("Kara Gece", "like");
        QCOMPARE(b.stored(), "{}");
        QVERIFY(b.screen->recommendations().isEmpty());
        QVERIFY(!b.showsForYou());
        // Dislike over like replaces it; only dislikes show no "For You".
        b.rate("Kara Gece", "like");
        b.rate("Kara Gece", "dislike");
        QCOMPARE(b.stored(), R"({"Kara Gece":"dislike"})");
        QCOMPARE(b.screen->openedRating(), "dislike");
        QVERIFY(!b.showsForYou());
        // The "For You" category lists the recommendations.
        b.rate("Kara Sabah", "like");
        b.screen->selectCategory(MainContentScreen::kForYouKey);
        // "Kara Gece" is disliked and "Kara Sabah" is liked, and both are marked, so neither is
        // offered. Only "Kara Bulut" remains, through the shared word "kara".
        QCOMPARE(b.screen->titleList(), QStringList({"Kara Bulut"}));
    }

    // The favourites view offers "For You" as it opens, and scores again
    // when a favourite goes.
    void favouritesViewForYou() {
        // Every catalogue entry is stored as a favourite before the browser opens in favourites
        // mode, with one like already stored.
        test::AppFixture fx;
        fx.prefs().setString(keys::kVodRatings, R"({"Kara Gece":"like"})");
        const Catalogue c = catalogueOf("A: Kara Gece, Kara Sabah; B: Kara Bulut, Mavi Deniz");
        QJsonArray favourites;
        for (const ChannelEntry& e : c.channels)
            favourites.append(e.toJsonObject());
        fx.prefs().setString(keys::kFavourites, QString::fromUtf8(QJsonDocument(favourites).toJson()));
        fx.context->routes().openBrowser(c, BrowseMode::Favourites);
        auto* screen = fx.currentAs<MainContentScreen>();
        QVERIFY(screen && test::waitIdle(screen));
        QVERIFY(screen->categoryModel()->indexOf(QString::fromLatin1(MainContentScreen::kForYouKey)) >= 0);
        // The liked title's neighbours, never the liked title itself.
        QVERIFY(screen->recommendations().contains("Kara Sabah"));
        QVERIFY(!screen->recommendations().contains("Kara Gece"));

        // Removing "Kara Sabah" from the favourites scores again without it. "Kara Bulut" still
        // shares "kara" with the liked title, so the list does not become empty.
        screen->selectTitle("Kara Sabah");
        screen->toggleSelectedFavourite(); // no longer a favourite
        QVERIFY(test::waitIdle(screen));
        QVERIFY(!screen->recommendations().isEmpty());
        QVERIFY(!screen->recommendations().contains("Kara Sabah"));
    }

    // Stored text that does not parse to a JSON object reads as no marks, and the next mark
    // replaces it with a fresh object.
    void unreadableStoredMarks_data() {
        QTest::addColumn<QString>("stored");
        QTest::newRow("not JSON") << "{\"Kara Gece\": ";
        QTest::newRow("an array") << "[\"Kara Gece\"]";
        QTest::newRow("a bare number") << "7";
    }
    void unreadableStoredMarks() {
        QFETCH(QString, stored);
        Browser b("A: Kara Gece, Kara Sabah", stored);
        QVERIFY(b.screen->ratings().isEmpty());
        b.rate("Kara Sabah", "like");
        QCOMPARE(b.stored(), R"({"Kara Sabah":"like"})");
    }

    // A value that is not a string is read as its text, "5". It is neither like nor dislike, yet
    // "Kara Sabah" is still offered, scoring 3 + 5 from the liked "Kara Gece".
    void storedValuesAsText() {
        Browser b("A: Kara Gece, Kara Sabah", R"({"Kara Gece": "like", "Kara Sabah": 5})");
        QCOMPARE(b.screen->ratings().value("Kara Sabah"), "5");
        QCOMPARE(b.screen->recommendations(), QStringList({"Kara Sabah"}));
    }

    // The dislike starts a run that blocks inside heldScorer. The test waits until that run has
    // started, then removes the only like, which empties the list before the held run ends. When
    // the held run is released its answer arrives last, and the list stays empty.
    void onlyTheNewestRunIsInstalled() {
        Browser b("A: Kara Gece, Kara Sabah; B: Kara Bulut", R"({"Kara Gece": "like"})");
        QCOMPARE(b.screen->recommendations(), QStringList({"Kara Sabah", "Kara Bulut"}));
        // A held run, overtaken by an emptying one (the last like removed):
        // the held answer, arriving last, is dropped.
        b.screen->setScorer(heldScorer);
        b.screen->selectTitle("Kara Sabah");
        b.screen->toggleRating("dislike");
        QVERIFY(g_started.tryAcquire(1, 5000));
        b.screen->selectTitle("Kara Gece");
        b.screen->toggleRating("like");
        QVERIFY(b.screen->recommendations().isEmpty());
        g_hold.release();
        QVERIFY(test::waitIdle(b.screen));
        QVERIFY(b.screen->recommendations().isEmpty());
    }

    // With a throwing scorer the earlier two titles stay in place. The error is logged exactly
    // once, and the logged entry spans more than one line.
    void failingScorerKeepsTheOldList() {
        Browser b("A: Kara Gece, Kara Sabah; B: Kara Bulut", R"({"Kara Gece": "like"})");
        const QStringList before = b.screen->recommendations();
        QCOMPARE(before.size(), 2);
        test::LogCapture log;
        b.screen->setScorer(failingScorer);
        b.rate("Kara Bulut", "like");
        QCOMPARE(b.screen->recommendations(), before);
        const QStringList lines = log.matching("^\\[Recommendations\\] hesaplama hatası: boş başlık dizini");
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(u'\n'));
    }

    // The same catalogue is written as an M3U playlist, with each category in group-title, and the
    // marks are written as a JSON file. The tool's printed JSON array must equal the browser's
    // list, order included.
    void toolPrintsWhatTheBrowserComputes() {
        const QString spec = "Aksiyon: Kara Gece, Kara Sabah, Kurt Yolu, Demir Yumruk; Dram: Kara Bulut, "
                             "Sessiz Deniz, Kurt Masali";
        const QString ratings = R"({"Kara Gece": "like", "Kurt Masali": "like", "Sessiz Deniz": "dislike"})";
        Browser b(spec, ratings);
        QVERIFY(!b.screen->recommendations().isEmpty());

        test::TempDataDir dir;
        QFile playlist(dir.file("films.m3u"));
        QVERIFY(playlist.open(QIODevice::WriteOnly));
        playlist.write("#EXTM3U\n");
        for (const ChannelEntry& e : catalogueOf(spec).channels)
            playlist.write(QStringLiteral("#EXTINF:-1 group-title=\"%1\",%2\n%3\n")
                               .arg(e.category(), e.name(), e.url())
                               .toUtf8());
        playlist.close();
        QFile marks(dir.file("ratings.json"));
        QVERIFY(marks.open(QIODevice::WriteOnly));
        marks.write(ratings.toUtf8());
        marks.close();

        const test::ToolRun run =
            test::runTool({"recommend", playlist.fileName(), "--ratings", marks.fileName()});
        QCOMPARE(run.status, 0);
        QCOMPARE(QJsonDocument::fromJson(run.out).toVariant().toStringList(), b.screen->recommendations());

        // Ratings that cannot be read or are not an object are errors, not an empty answer.
        QFile bad(dir.file("bad.json"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("[\"Kara Gece\"]");
        bad.close();
        // Both a file holding an array and a path that does not exist must end with status 1,
        // print nothing on standard output, and write an error prefixed with the tool's command
        // name.
        for (const QString& path : {bad.fileName(), dir.file("missing.json")}) {
            const test::ToolRun failed = test::runTool({"recommend", playlist.fileName(), "--ratings", path});
            QCOMPARE(failed.status, 1);
            QVERIFY(failed.out.isEmpty());
            QVERIFY(failed.err.contains("korvala-tool recommend: "));
        }
    }
};

QTEST_MAIN(TestRecommendations)
#include "tst_recommendations.moc"
