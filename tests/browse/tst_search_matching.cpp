// One rule finds names everywhere a user types: the browser's filter, the
// global search and the multi-view's channel picker answer each query of one
// table alike (Turkish case, Turkish letters by their plain forms).
#include "browse/global_search_screen.h"
#include "browse/main_content_screen.h"
#include "catalogue/search_fold.h"
#include "playback/channel_picker.h"
#include "support/app_fixture.h"
#include "support/entries.h"
#include "ui/navigator.h"
#include "ui/routes.h"

#include <QTest>

using namespace korvala;

// Each row of everywhere_data runs through three separate searches, and each must agree on whether
// the name is found; a fourth slot pins the fold's exact output for both UTF-16 and UTF-8 input.
class TestSearchMatching : public QObject {
    Q_OBJECT

private slots:
    // Columns are the typed query, the channel name under test, and whether that name must be
    // found. Rows cover the dotless ı, the dotted İ on either side, letters with marks, a
    // combining mark, another script, and two misses.
    void everywhere_data() {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("found");
        // Keeps each row on one line; the tag is the name QTest prints for a failing row.
        const auto row = [](const char* tag, const QString& query, const QString& name, bool found) {
            QTest::newRow(tag) << query << name << found;
        };
        row("plain letters for ı and ş", "kayip", "Kayıp Şehir", true);
        row("capitals without Turkish letters", "KAYIP", "Kayıp Şehir", true);
        row("as written", "Kayıp", "Kayıp Şehir", true);
        row("both words, plain", "kayip sehir", "Kayıp Şehir", true);
        // The dotted capital İ must fold to a plain i wherever it stands, so the next row tries it
        // in the query instead of the name.
        row("dotted capital İ in the name", "istanbul", "İSTANBUL", true);
        row("dotted capital İ in the query", "İstanbul", "ISTANBUL HABER", true);
        row("capital KIŞ", "KIŞ", "Kış Uykusu", true);
        row("small kış", "kış", "Kış Uykusu", true);
        row("ç by c", "cember", "Çember", true);
        row("ğ by g, ö by o", "dogus", "Doğuş Öğleden", true);
        row("ü by u", "UCLU", "Üçlü Çiçek", true);
        row("German umlaut by its plain letter", "muller", "Müller Live", true);
        row("accented Latin", "cafe", "Café Paris", true);
        // A plain S followed by the combining cedilla U+0327, not the precomposed Ş; the fold must
        // drop the mark so that "sehir" still matches.
        row("a name written with a combining cedilla", "sehir", QStringLiteral("S\u0327ehir Kanal"), true);
        row("another script lower-cases", QStringLiteral("москва"), QStringLiteral("МОСКВА 24"), true);
        // The name folds to "kayip sehir", which does not contain "kayipp", so one extra letter is
        // enough to miss.
        row("a longer query finds nothing", "kayipp", "Kayıp Şehir", false);
        // ı folds to i and never to a, so "Kıra Evi" becomes "kira evi", which holds no "kara".
        row("another vowel", "kara", "Kıra Evi", false);
    }

    // The same rows through the three places: each must find the name or not.
    void everywhere() {
        QFETCH(QString, query);
        QFETCH(QString, name);
        QFETCH(bool, found);
        // The second entry, under another name, gives every search something it must leave out;
        // the category "Ulusal" is the one the picker gets below.
        const ChannelEntry e = test::entry(name, QStringLiteral("Live"), QStringLiteral("Ulusal"));
        Catalogue catalogue;
        catalogue.channels = {e, test::entry(QStringLiteral("Başka Kanal"))};

        // The browser's filter.
        {
            // Each place gets a fresh fixture, so the state of one screen cannot carry over into
            // the next.
            test::AppFixture fx;
            fx.context->routes().openBrowser(catalogue, BrowseMode::Live);
            auto* browser = fx.currentAs<MainContentScreen>();
            QVERIFY(browser && test::waitIdle(browser));
            browser->setSearchText(query);
            // The screen may apply the text later, so this waits until it reports the query before
            // reading its list.
            QTRY_COMPARE(browser->searchQuery(), query);
            QCOMPARE(browser->titleList().contains(name), found);
        }
        // The global search.
        {
            test::AppFixture fx;
            fx.context->routes().openSearch(catalogue);
            auto* search = fx.currentAs<GlobalSearchScreen>();
            QVERIFY(search);
            // Calls the text handler directly, then waits for the debounce to run and the screen
            // to go idle, so the results reflect this query.
            search->_onSearchChanged(query);
            QTRY_VERIFY(!search->debouncePending());
            QVERIFY(test::waitIdle(search));
            bool seen = false;
            // Only an exact name counts; other entries in the results do not matter.
            for (const ChannelEntry& r : search->resultEntries())
                seen = seen || r.name() == name;
            QCOMPARE(seen, found);
        }
        // The channel picker.
        {
            // The picker's filter runs on a category map with no screen; only what it keeps is
            // searched for the name.
            const CategoryMap kept =
                filterPickerCategories({{QStringLiteral("Ulusal"), catalogue.channels}}, query);
            bool seen = false;
            for (const CategoryEntries& c : kept) {
                for (const ChannelEntry& r : c.entries)
                    seen = seen || r.name() == name;
            }
            QCOMPARE(seen, found);
        }
    }

    void foldKeepsLengthOfPlainText() {
        // ASCII is only lower-cased, and the UTF-8 form agrees with the UTF-16 one.
        QCOMPARE(foldForSearch(u"TRT 1 HD"), QStringLiteral("trt 1 hd"));
        // The buffer starts empty, so after the call it holds only the folded bytes, which can
        // then be decoded and compared.
        QByteArray utf8;
        appendFoldedUtf8(utf8, QStringLiteral("İSTANBUL Kış Çay ABC").toUtf8());
        QCOMPARE(QString::fromUtf8(utf8), foldForSearch(u"İSTANBUL Kış Çay ABC"));
        // Pins the exact result: İ and ı both become i, Ç becomes c, and the ASCII letters are
        // only lower-cased.
        QCOMPARE(QString::fromUtf8(utf8), QStringLiteral("istanbul kis cay abc"));
    }
};

// QTEST_MAIN supplies main(); the .moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestSearchMatching)
#include "tst_search_matching.moc"
