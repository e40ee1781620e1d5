// The content browser's logic without a view: layout figures, grid metrics,
// title lists, seasons and episodes, favourites in their stored form (also
// when the stored text is damaged or changed behind the screen's back), the
// player opened with the right play list, and a grouping that ends after the
// screen closed.
#include "browse/main_content_screen.h"
#include "platform/clock.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/favourites.h"
#include "playback/fullscreen_player_screen.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "support/logcapture.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTest>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& category, const QString& type, const QString& url = {},
                   const QString& tvgId = {}) {
    return test::entry(name, type, category, url.isEmpty() ? QStringLiteral("http://lab/") + name : url,
                       tvgId);
}

// Thirteen entries chosen for edge cases. "Kanal 1" is listed twice with different addresses. The
// film names carry "(2019)" and " HD", which the title list drops. Zeytin's season 10 comes before
// season 2, to test numeric season order. "Çember" is both a film and a series. Diziler holds five
// entries but three titles, which is the count its category shows.
Catalogue sampleCatalogue() {
    Catalogue c;
    c.channels = {
        entry("Kanal 1", "Haber", "Live", "http://lab/k1"),
        entry("Kanal 2", "Haber", "Live", "http://lab/k2"),
        entry("Kanal 1", "Haber", "Live", "http://lab/k1b"),
        entry("Spor 1", "Spor", "Live", "http://lab/s1"),
        entry("Sessiz Gece (2019)", "Filmler", "Movie", "http://lab/f1"),
        entry("Mavi Deniz HD", "Filmler", "Movie", "http://lab/f2"),
        entry("Çember", "Yerli", "Movie", "http://lab/f3"),
        entry("Zeytin S10E01", "Diziler", "Series", "http://lab/z10"),
        entry("Zeytin S02E01", "Diziler", "Series", "http://lab/z2a"),
        entry("Zeytin S02E02", "Diziler", "Series", "http://lab/z2b"),
        entry("Çember S01E01", "Diziler", "Series", "http://lab/c1"),
        entry("Ateş S01E01", "Diziler", "Series", "http://lab/a1"),
        entry("Deniz S01E01", "Yeni", "Series", "http://lab/d1"),
    };
    return c;
}

// Opens a browser screen over an `AppFixture`. Favourites are written before the screen opens, so
// it reads them at start. The model testers are parented to the screen, so they check every later
// change to the title and category models for as long as the screen lives.
struct Browser {
    explicit Browser(BrowseMode mode, Catalogue catalogue = sampleCatalogue(), AppOptions options = {},
                     const QString& favourites = {})
        : fx(std::move(options)) {
        // The default `{}` is a null string, so nothing is written. A non-null empty string would
        // still be stored.
        if (!favourites.isNull())
            fx.prefs().setString(keys::kFavourites, favourites);
        fx.context->routes().openBrowser(catalogue, mode);
        screen = fx.currentAs<MainContentScreen>();
        // Waits until the screen is idle so the title and category models are filled before the
        // testers and the checks see them.
        test::waitIdle(screen);
        new QAbstractItemModelTester(screen->titleModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, screen);
        new QAbstractItemModelTester(screen->categoryModel(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, screen);
    }
    // Index of a title in the current list, or -1 when it is absent; tests pass it straight to
    // `enterTitle` or `activateTitle`.
    int row(const QString& title) const { return int(screen->titleList().indexOf(title)); }
    // Renders each category row as "key(count)", for example "Diziler(3)", so one comparison
    // checks both order and title counts.
    QStringList categoryKeys() const {
        QStringList out;
        for (const auto& r : screen->categoryModel()->rows())
            out << QStringLiteral("%1(%2)").arg(r.key).arg(r.count);
        return out;
    }
    // Reads `LabelRole` of every episode row, giving labels such as "S02E01" or "Bölüm 1".
    QStringList episodeLabels() const {
        QStringList out;
        EpisodeListModel* m = screen->episodeModel();
        for (int i = 0; i < m->rowCount(); ++i)
            out << m->data(m->index(i), EpisodeListModel::LabelRole).toString();
        return out;
    }
    // The query follows the typed text only after a delay, so this polls until `searchQuery` has
    // caught up before the caller reads the title list.
    void search(const QString& text) {
        screen->setSearchText(text);
        QTRY_COMPARE(screen->searchQuery(), text);
    }
    // Parses the stored favourites text; a missing, invalid or non-array value yields an empty
    // array from `QJsonDocument::array()`.
    QJsonArray storedFavourites() const {
        return QJsonDocument::fromJson(fx.prefs().stringOr(keys::kFavourites).toUtf8()).array();
    }

    test::AppFixture fx;
    MainContentScreen* screen = nullptr;
};

// Reduces a play list to its addresses so its order can be compared in one line.
QStringList urls(const QList<ChannelEntry>& entries) {
    QStringList out;
    for (const ChannelEntry& e : entries)
        out << e.url();
    return out;
}

} // namespace

class TestMainContentScreen : public QObject {
    Q_OBJECT

private slots:
    // Worked figures: at 1000 wide the category panel keeps 220, leaving 1000 − 220 − 12 = 768.
    // Then 768 × 0.46 = 353.28 for the middle and 414.72 for the info panel. At 300 wide the
    // category is 140, so 148 remains: 68.08 and 79.92. At 100 wide nothing remains, and middle
    // and info clamp to 0.
    void panelLayout_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<double>("category");
        QTest::addColumn<double>("middle");
        QTest::addColumn<double>("info");
        QTest::newRow("1000, films") << 1000.0 << 0.46 << 220.0 << 353.28 << 414.72;
        QTest::newRow("1000, live") << 1000.0 << 0.3 << 220.0 << 230.4 << 537.6;
        // Under 400 wide the lower bound of the category panel wins.
        QTest::newRow("300 wide") << 300.0 << 0.46 << 140.0 << 68.08 << 79.92;
        QTest::newRow("too narrow for anything") << 100.0 << 0.46 << 140.0 << 0.0 << 0.0;
    }
    // `panelLayout` is static, so no screen is needed. The category width is compared exactly.
    // Middle and info use a 1e-9 tolerance because products such as 768 × 0.46 are not exact in
    // binary.
    void panelLayout() {
        QFETCH(double, width);
        QFETCH(double, fraction);
        const PanelLayout l = MainContentScreen::panelLayout(width, 220, fraction);
        QTEST(l.category, "category");
        QFETCH(double, middle);
        QFETCH(double, info);
        QVERIFY2(qAbs(l.middle - middle) < 1e-9, qPrintable(QString::number(l.middle)));
        QVERIFY2(qAbs(l.info - info) < 1e-9, qPrintable(QString::number(l.info)));
    }

    // The defaults follow the same formula as the static layout. Dragging clamps the category
    // width to at least 140 and at most 35 % of the width, capped at 400. The middle fraction is
    // clamped to 0.18…0.68.
    void defaultsAndDragLimits() {
        Browser film(BrowseMode::Movie);
        MainContentScreen* s = film.screen;
        s->setAvailableWidth(1000);
        QCOMPARE(s->categoryWidth(), 220.0);
        QVERIFY(qAbs(s->middleWidth() - 353.28) < 1e-9);
        s->dragCategoryHandle(5000);
        QCOMPARE(s->categoryWidth(), 350.0); // 35 % of 1000
        s->dragCategoryHandle(-5000);
        QCOMPARE(s->categoryWidth(), 140.0);
        s->dragMiddleHandle(5000);
        QCOMPARE(s->middleFraction(), 0.68);
        s->dragMiddleHandle(-5000);
        QCOMPARE(s->middleFraction(), 0.18);
        // A wide window: the category panel stops at 400.
        s->setAvailableWidth(3000);
        s->dragCategoryHandle(5000);
        QCOMPARE(s->categoryWidth(), 400.0);
        // A 300-wide window: dragging cannot cross the bounds.
        s->setAvailableWidth(300);
        s->dragCategoryHandle(-50);
        QCOMPARE(s->categoryWidth(), 140.0);
        s->dragCategoryHandle(50);
        QCOMPARE(s->categoryWidth(), 140.0);

        // Live mode starts with a middle fraction of 0.3, so 768 × 0.3 = 230.4.
        Browser live(BrowseMode::Live);
        live.screen->setAvailableWidth(1000);
        QVERIFY(qAbs(live.screen->middleWidth() - 230.4) < 1e-9);
    }

    // Columns and margin by width and television form. Widths of 300 and below, down to zero, keep
    // 2 columns and a margin of 8.
    void gridMetrics_data() {
        QTest::addColumn<bool>("tv");
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("margin");
        QTest::newRow("300") << false << 300.0 << 2 << 8.0;
        QTest::newRow("narrow 100") << false << 100.0 << 2 << 8.0;
        QTest::newRow("1000") << false << 1000.0 << 5 << 12.0;
        QTest::newRow("1000 television") << true << 1000.0 << 4 << 12.0;
        QTest::newRow("very wide") << false << 5000.0 << 8 << 12.0;
        QTest::newRow("zero") << false << 0.0 << 2 << 8.0;
    }
    // Checks the invariant `cellWidth` × `columns` = max(width − 2·margin, 1) + spacing. The cell
    // width includes one spacing, and the usable width never drops below 1. For example, 1000 wide
    // gives (976 + 12) / 5 = 197.6, and 0 wide gives (1 + 8) / 2 = 4.5.
    void gridMetrics() {
        QFETCH(bool, tv);
        QFETCH(double, width);
        AppOptions options;
        options.tvMode = tv;
        Browser b(BrowseMode::Movie, sampleCatalogue(), options);
        const GridMetrics m = b.screen->_vodGridMetrics(width);
        QTEST(m.columns, "columns");
        QTEST(m.margin, "margin");
        QCOMPARE(m.spacing, m.margin);
        QCOMPARE(m.aspectRatio, 0.67);
        QVERIFY(qAbs(m.cellWidth * m.columns - (std::max(width - 2 * m.margin, 1.0) + m.spacing)) < 1e-9);
    }

    // The first category is selected at open. Sorting by code point would put "Çember" after
    // "Zeytin", since Ç is above Z; the folded sort places it between "Ateş" and "Zeytin".
    void categoriesAndTitleLists() {
        Browser series(BrowseMode::Series);
        MainContentScreen* s = series.screen;
        QCOMPARE(series.categoryKeys(), QStringList({"Diziler(3)", "Yeni(1)"}));
        QCOMPARE(s->selectedCategory(), "Diziler");
        // The series view sorts by the Turkish-folded title.
        QCOMPARE(s->titleList(), QStringList({"Ateş", "Çember", "Zeytin"}));
        // A filter searches every category, lower-cased.
        series.search("E");
        QCOMPARE(s->titleList(), QStringList({"Ateş", "Çember", "Deniz", "Zeytin"}));
        series.search("ÇEM");
        QCOMPARE(s->titleList(), QStringList({"Çember"}));
        // A category change empties the filter.
        s->selectCategory("Yeni");
        QCOMPARE(s->searchText(), QString());
        QCOMPARE(s->titleList(), QStringList({"Deniz"}));
        // With the recommendations selected a filter still searches all titles.
        s->selectCategory(MainContentScreen::kForYouKey);
        QCOMPARE(s->titleList(), QStringList());
        series.search("i");
        QCOMPARE(s->titleList(), QStringList({"Zeytin", "Deniz"})); // unsorted under "__foryou__"

        // Films keep catalogue order with the "(2019)" and " HD" suffixes removed. "Çember" lands
        // in "Yerli".
        Browser films(BrowseMode::Movie);
        QCOMPARE(films.categoryKeys(), QStringList({"Filmler(2)", "Yerli(1)"}));
        QCOMPARE(films.screen->titleList(), QStringList({"Sessiz Gece", "Mavi Deniz"})); // insertion order
        QCOMPARE(films.screen->middleView(), MainContentScreen::PosterGrid);
    }

    // Seasons sort numerically ("2" before "10") even though S10E01 comes first in the catalogue.
    // The lowest season is selected, and the count covers all three episodes of every season.
    void seasonsAndEpisodes() {
        Browser series(BrowseMode::Series);
        MainContentScreen* s = series.screen;
        // Enter on a series' poster opens its episodes (it plays nothing).
        s->enterTitle(series.row("Zeytin"));
        QCOMPARE(s->middleView(), MainContentScreen::EpisodeView);
        QCOMPARE(s->seasonsOfOpenedEntries(), QStringList({"2", "10"}));
        QCOMPARE(s->selectedSeason(), "2");
        QVERIFY(s->showSeasonChips());
        QCOMPARE(series.episodeLabels(), QStringList({"S02E01", "S02E02"}));
        QCOMPARE(s->openedCountText(), "3 Bölüm");
        s->selectSeason("10");
        QCOMPARE(series.episodeLabels(), QStringList({"S10E01"}));
        // Enter on an episode plays every episode of the title, from that one.
        s->enterEpisode(0);
        auto* player = series.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(player);
        QCOMPARE(urls(player->playList()),
                 QStringList({"http://lab/z10", "http://lab/z2a", "http://lab/z2b"}));
        QCOMPARE(player->startIndex(), 0);
        QCOMPARE(player->categories().size(), 2);
        player->goBack();
        // Leaving the player returns to the same screen instance rather than a new one.
        QCOMPARE(series.fx.currentAs<MainContentScreen>(), s);
        // Back leaves the episodes first (the opened title stays), then the screen.
        s->goBack();
        QCOMPARE(s->middleView(), MainContentScreen::PosterGrid);
        QCOMPARE(s->openedTitle(), "Zeytin");

        // A live name listed twice opens as two numbered rows; no season chips.
        Browser live(BrowseMode::Live);
        live.screen->activateTitle(live.row("Kanal 1"));
        QCOMPARE(live.screen->middleView(), MainContentScreen::EpisodeView);
        QVERIFY(!live.screen->showSeasonChips());
        QCOMPARE(live.screen->seasonsOfOpenedEntries(), QStringList({"1"})); // no season counts as "1"
        QCOMPARE(live.episodeLabels(), QStringList({"Bölüm 1", "Bölüm 2"}));
        QCOMPARE(live.screen->selectedName(), "Kanal 1");
    }

    // The play list is the whole category grouped by title: both "Kanal 1" addresses, then "Kanal
    // 2". That puts the chosen channel at index 2, although k2 precedes k1b in the catalogue.
    void enterPlaysWithTheCategoryAsPlayList() {
        Browser live(BrowseMode::Live);
        live.screen->enterTitle(live.row("Kanal 2"));
        auto* player = live.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(player);
        QCOMPARE(urls(player->playList()), QStringList({"http://lab/k1", "http://lab/k1b", "http://lab/k2"}));
        QCOMPARE(player->startIndex(), 2);

        Browser films(BrowseMode::Movie);
        films.screen->enterTitle(films.row("Mavi Deniz"));
        player = films.fx.currentAs<FullscreenPlayerScreen>();
        QVERIFY(player);
        // The start index must point at the entry whose grouped `ShowTitle` is the chosen film.
        QCOMPARE(player->playList().at(player->startIndex()).value(Field::ShowTitle), "Mavi Deniz");
    }

    // Worked sizes: 12 × 1.35 = 16.2 for the labels, and 16.2 × 1.25 × 2 + 16 = 56.5 for the title
    // overlay.
    void television() {
        AppOptions tv;
        tv.tvMode = true;
        Browser series(BrowseMode::Series, sampleCatalogue(), tv);
        MainContentScreen* s = series.screen;
        QCOMPARE(s->categoryLabelSize(), 12 * 1.35);
        QCOMPARE(s->_vodTitleOverlayHeight(), 12 * 1.35 * 1.25 * 2 + 16);
        // Focus selects: a category, a poster (which opens a series), an episode.
        s->focusCategory("Yeni");
        QCOMPARE(s->selectedCategory(), "Yeni");
        s->focusTitle(0);
        QCOMPARE(s->middleView(), MainContentScreen::EpisodeView);
        s->focusEpisode(0);
        QCOMPARE(s->selectedName(), "Deniz S01E01");
        // Back to the grid: the focus landing again on the opened title keeps it closed.
        s->closeEpisodes();
        s->focusTitle(0);
        QCOMPARE(s->middleView(), MainContentScreen::PosterGrid);
    }

    // On the desktop the focus selects for the info panel: a channel or a
    // film previews after the wait, a series shows its poster and opens only
    // by Enter; a category is chosen by Enter only.
    void desktopFocusSelects_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("previews");
        QTest::newRow("live channel") << int(BrowseMode::Live) << "Kanal 2"
                                      << "Kanal 2" << true;
        QTest::newRow("film") << int(BrowseMode::Movie) << "Mavi Deniz"
                              << "Mavi Deniz HD" << true;
        QTest::newRow("series") << int(BrowseMode::Series) << "Zeytin"
                                << "Zeytin S02E01" << false;
    }
    // Focus on a category changes nothing here. Focus on a title selects its first entry: the full
    // name for a film, the lowest season's first episode for a series. The preview waits on the
    // injected clock: none before it moves, one after 200 ms, and only for channels and films,
    // playing the selected address.
    void desktopFocusSelects() {
        QFETCH(int, mode);
        QFETCH(QString, title);
        QFETCH(QString, selected);
        QFETCH(bool, previews);
        FixedClock clock(QDateTime(QDate(2026, 12, 17), QTime(20, 0)));
        AppOptions options;
        options.clock = &clock;
        Browser desk(BrowseMode(mode), sampleCatalogue(), options);
        MainContentScreen* s = desk.screen;
        const QString category = s->selectedCategory();
        s->focusCategory(s->categoryModel()->rows().last().key);
        QCOMPARE(s->selectedCategory(), category);

        s->focusTitle(desk.row(title));
        QCOMPARE(s->selectedName(), selected);
        QCOMPARE(s->middleView(),
                 mode == int(BrowseMode::Live) ? MainContentScreen::LiveList : MainContentScreen::PosterGrid);
        QVERIFY(!s->previewPlayer());
        clock.advanceMs(200);
        QTRY_COMPARE(s->previewPlayer() != nullptr, previews);
        QCOMPARE(s->previewShown(), previews);
        if (previews)
            QCOMPARE(s->previewPlayer()->path(), s->selectedEntry()->url());
        // Enter opens a series' episodes.
        if (!previews) {
            s->enterTitle(desk.row(title));
            QCOMPARE(s->middleView(), MainContentScreen::EpisodeView);
        }
    }

    // The stored object is the grouped copy, so it carries `showTitle` and `season` next to the
    // address.
    void favouritesToggleAndStoredForm() {
        Browser series(BrowseMode::Series);
        MainContentScreen* s = series.screen;
        s->activateTitle(series.row("Ateş"));
        s->toggleSelectedFavourite();
        QVERIFY(s->selectedIsFavourite());
        QJsonArray stored = series.storedFavourites();
        QCOMPARE(stored.size(), 1);
        const QJsonObject first = stored.at(0).toObject();
        QCOMPARE(first.value("url").toString(), "http://lab/a1");
        QCOMPARE(first.value("showTitle").toString(), "Ateş"); // the grouped copy, added fields included
        QCOMPARE(first.value("season").toString(), "1");

        // A change stored behind the screen's back (the player) is kept.
        QJsonArray behind = stored;
        behind.append(entry("Kanal 9", "Haber", "Live", "http://lab/k9").toJsonObject());
        series.fx.prefs().setString(keys::kFavourites, QString::fromUtf8(QJsonDocument(behind).toJson()));
        s->activateTitle(series.row("Zeytin"));
        s->toggleSelectedFavourite();
        QStringList storedUrls;
        for (const QJsonValue& v : series.storedFavourites())
            storedUrls << v.toObject().value("url").toString();
        QCOMPARE(storedUrls, QStringList({"http://lab/a1", "http://lab/k9",
                                          "http://lab/z2a"})); // the first season's first episode

        // Toggling an address stored twice removes both.
        behind.append(first);
        series.fx.prefs().setString(keys::kFavourites, QString::fromUtf8(QJsonDocument(behind).toJson()));
        s->activateTitle(series.row("Ateş"));
        s->toggleSelectedFavourite();
        QVERIFY(!s->selectedIsFavourite());
        QCOMPARE(series.storedFavourites().size(), 1);
    }

    // Three stored entries group into two titles under the single category "Tüm Favoriler".
    void favouritesViewFollowsAndReloads() {
        const QString stored = QString::fromUtf8(
            QJsonDocument(
                QJsonArray{entry("Kanal 1", "Haber", "Live", "http://lab/k1").toJsonObject(),
                           entry("Zeytin S02E01", "Diziler", "Series", "http://lab/z2a").toJsonObject(),
                           entry("Zeytin S02E02", "Diziler", "Series", "http://lab/z2b").toJsonObject()})
                .toJson());
        Browser favs(BrowseMode::Favourites, sampleCatalogue(), {}, stored);
        MainContentScreen* s = favs.screen;
        QCOMPARE(s->modeTitle(), "FAVS");
        QCOMPARE(favs.categoryKeys(), QStringList({"Tüm Favoriler(2)"}));
        QCOMPARE(s->titleList(), QStringList({"Kanal 1", "Zeytin"}));
        // Removing one regroups the view.
        s->activateTitle(favs.row("Kanal 1"));
        s->toggleSelectedFavourite();
        test::waitIdle(s);
        QCOMPARE(s->titleList(), QStringList({"Zeytin"}));

        // Back from the player, the screen reads what the player stored.
        s->activateTitle(favs.row("Zeytin"));
        s->openSelectedFullscreen();
        QVERIFY(favs.fx.currentAs<FullscreenPlayerScreen>());
        // The free `toggleFavourite` writes straight to preferences as the player would. Returning
        // to the screen makes it re-read, so "Spor 1" is appended after "Zeytin".
        toggleFavourite(favs.fx.prefs(), entry("Spor 1", "Spor", "Live", "http://lab/s1"));
        favs.fx.nav()->current()->goBack();
        QCOMPARE(favs.fx.currentAs<MainContentScreen>(), s);
        test::waitIdle(s);
        QCOMPARE(s->titleList(), QStringList({"Zeytin", "Spor 1"}));

        // No favourites: the one category with the count 0, not the empty screen.
        Browser none(BrowseMode::Favourites);
        QCOMPARE(none.categoryKeys(), QStringList({"Tüm Favoriler(0)"}));
        QVERIFY(!none.screen->isEmpty());
        QVERIFY(none.screen->titleList().isEmpty());
    }

    // `damaged` marks inputs that produce the read warning. Bad JSON and non-arrays give no
    // titles. Numbers inside the array are skipped, but that still counts as damage. A numeric
    // name becomes "7" without damage. An object as a name, or a missing name, drops the entry. A
    // missing address is tolerated.
    void damagedFavourites_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<bool>("damaged");
        QTest::newRow("not JSON") << "[{\"name\": " << QStringList() << true;
        QTest::newRow("not an array") << "{\"name\": \"A\", \"url\": \"u\"}" << QStringList() << true;
        QTest::newRow("numbers in the array")
            << "[1, 2, {\"name\": \"A\", \"url\": \"u\", \"type\": \"Live\"}]" << QStringList({"A"}) << true;
        QTest::newRow("numbers as values")
            << "[{\"name\": 7, \"url\": \"u\", \"type\": \"Live\"}]" << QStringList({"7"}) << false;
        QTest::newRow("nested object")
            << "[{\"name\": {\"x\": 1}, \"url\": \"u\"}]" << QStringList() << false;
        QTest::newRow("no url") << "[{\"name\": \"A\", \"type\": \"Live\"}]" << QStringList({"A"}) << false;
        QTest::newRow("no name") << "[{\"url\": \"u\"}]" << QStringList() << false;
    }
    void damagedFavourites() {
        QFETCH(QString, stored);
        QFETCH(bool, damaged);
        test::LogCapture log;
        Browser favs(BrowseMode::Favourites, sampleCatalogue(), {}, stored);
        QTEST(favs.screen->titleList(), "titles");
        // One group exists even when nothing could be read.
        QCOMPARE(favs.screen->groupedChannels().size(), 1);
        QCOMPARE(log.matching("iptv_favorites okunamadı").size(), damaged ? 1 : 0);
        // The next write keeps the damaged text aside first.
        toggleFavourite(favs.fx.prefs(), entry("Kanal 2", "Haber", "Live", "http://lab/k2"));
        const QStringList aside = log.matching("saklandı");
        QCOMPARE(aside.size(), damaged ? 1 : 0);
        if (damaged) {
            const QString path = aside.first().section(": ", -1);
            QFile file(path);
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            QCOMPARE(QString::fromUtf8(file.readAll()), stored);
        }
        QVERIFY(QJsonDocument::fromJson(favs.fx.prefs().stringOr(keys::kFavourites).toUtf8()).isArray());
    }

    // Live mode over a catalogue with only a film is empty: no category is selected and the view
    // stays the live list.
    void emptyAndOddNames() {
        Catalogue none;
        none.channels = {entry("Film", "Filmler", "Movie")};
        Browser live(BrowseMode::Live, none);
        QVERIFY(live.screen->isEmpty());
        QCOMPARE(live.screen->selectedCategory(), QString());
        QCOMPARE(live.screen->middleView(), MainContentScreen::LiveList);

        // A punctuation-only name survives as a title. The second name is 3 << 20 = 3,145,728
        // characters plus " HD", and its title is cut to 1024 characters.
        Catalogue odd;
        odd.channels = {entry("-•·|", "Filmler", "Movie"),
                        entry(QString(3 << 20, u'x') + QStringLiteral(" HD"), "Filmler", "Movie")};
        Browser films(BrowseMode::Movie, odd);
        const QStringList titles = films.screen->titleList();
        QCOMPARE(titles.size(), 2);
        QCOMPARE(titles.at(0), "-•·|");
        QCOMPARE(titles.at(1).size(), 1024);
    }

    // Closing the screen while its worker groups a large catalogue: the
    // result is dropped, nothing breaks.
    void lateGroupingDropped() {
        Catalogue big;
        for (int i = 0; i < 200000; ++i)
            big.channels << entry(QStringLiteral("Dizi %1 S01E%2").arg(i / 10).arg(i % 10),
                                  QStringLiteral("K%1").arg(i % 50), "Series",
                                  QStringLiteral("http://lab/%1").arg(i));
        test::LogCapture log;
        test::AppFixture fx;
        // Opening settings first gives `pop` a screen to return to.
        fx.context->routes().openSettings(); // something to go back to
        fx.context->routes().openBrowser(big, BrowseMode::Series);
        // `QPointer` turns null once the screen is deleted. After that, the wait lets the worker
        // finish and proves its late result logs no warning.
        QPointer<MainContentScreen> screen = fx.currentAs<MainContentScreen>();
        QVERIFY(screen->grouping());
        QVERIFY(fx.nav()->pop());
        QTRY_VERIFY(!screen);
        QTest::qWait(3000);
        QVERIFY2(log.warnings().isEmpty(), log.describe().constData());
    }
};

// `QTEST_MAIN` creates the application and runs every private slot. The `.moc` include is needed
// because the `Q_OBJECT` class is defined in this source file.
QTEST_MAIN(TestMainContentScreen)
#include "tst_main_content_screen.moc"
