// Series grouping: title cleaning and series information as tables, the four
// grouping modes, order of first insertion, and the catalogue left untouched.
#include "catalogue/ecma_pattern.h"
#include "catalogue/series_grouping.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtConcurrent>

using namespace korvala;
using Field = ChannelEntry::Field;

namespace {

ChannelEntry entry(const QString& name, const QString& category, const QString& type,
                   const QString& url = QString(), const QString& tvgName = QString()) {
    ChannelEntry e{{Field::Name, name},
                   {Field::TvgId, QString()},
                   {Field::Url, url.isEmpty() ? QStringLiteral("http://x/") + name : url},
                   {Field::Logo, QString()},
                   {Field::Category, category},
                   {Field::Type, type}};
    if (!tvgName.isEmpty())
        e.setValue(Field::TvgName, tvgName);
    return e;
}

// "category: title[n] title[n] | category: ..." with entry counts.
QString shape(const GroupedChannels& g) {
    // Follows the order of categories() and of the titles in each, so a comparison also checks
    // first-insertion order; a category with no titles renders as "name: ".
    QStringList parts;
    for (const GroupedCategory& c : g.categories()) {
        QStringList titles;
        for (const GroupedTitle& t : c.titles)
            titles << QStringLiteral("%1[%2]").arg(t.title).arg(t.entries.size());
        parts << c.name + QStringLiteral(": ") + titles.join(u' ');
    }
    return parts.join(QStringLiteral(" | "));
}

// Resolves each reference through g.title() and keeps the order of refs.
QStringList titlesOf(const GroupedChannels& g, const QList<GroupedChannels::TitleRef>& refs) {
    QStringList out;
    for (const auto& r : refs)
        out << g.title(r).title;
    return out;
}

} // namespace

class TestSeriesGrouping : public QObject {
    Q_OBJECT

private slots:
    // Each row gives the raw text and its expected cleaned form. In one pass, trailing junk is
    // removed before the quality tag, which is why "Film HD -" needs one pass but "Film - HD"
    // needs two.
    void stripTitleJunk_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank and hyphen, then tag, one pass") << "Film HD -"
                                                              << "Film";
        QTest::newRow("tag, then blank and hyphen, two passes") << "Film - HD"
                                                                << "Film";
        // Both passes together would empty the text, so the trimmed input is returned unchanged.
        QTest::newRow("nothing would remain: input trimmed") << " - HD "
                                                             << "- HD";
        QTest::newRow("only separators") << "-•·|"
                                         << "-•·|";
        QTest::newRow("tag case ignored") << "Film 1080P"
                                          << "Film";
        QTest::newRow("tag needs a blank before it") << "HD"
                                                     << "HD";
        QTest::newRow("tag inside is kept") << "HD Film"
                                            << "HD Film";
        QTest::newRow("no-break space is white space") << u"Film\u00A0HD\u00A0"_qs << "Film";
        // Each pass removes one " - HD", giving "X HD - HD - HD -", then "X HD - HD -", then "X HD
        // -". The third pass is the last even though more could be removed.
        QTest::newRow("at most three passes") << "X HD - HD - HD - HD"
                                              << "X HD -";
        QTest::newRow("bullet and middle dot") << u"Film •·"_qs << "Film";
        QTest::newRow("backslash and slash") << "Film \\/"
                                             << "Film";
        QTest::newRow("plain") << "  Film  "
                               << "Film";
    }
    void stripTitleJunk() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(_stripTitleJunk(text), expected);
    }

    // The title cleaning is done by hand for speed; on random text it must
    // agree with the two patterns applied as written.
    void stripTitleJunkAgreesWithPatterns() {
        // Trims the text, then runs up to three passes, each removing the trailing-junk match and
        // then the quality-tag match and trimming. It stops early when a pass changes nothing, and
        // returns the trimmed input if nothing would remain.
        const auto reference = [](const QString& text) {
            QString t = text.trimmed();
            for (int pass = 0; pass < 3; ++pass) {
                QString n = t;
                n.remove(_reTrailingJunk());
                n.remove(_reQualityTag());
                n = n.trimmed();
                if (n == t)
                    break;
                t = n;
            }
            return t.isEmpty() ? text.trimmed() : t;
        };
        // Mixes ASCII with no-break, ideographic and newline blanks, the bullet and middle dot,
        // and the look-alikes U+017F (long s) and U+212A (Kelvin sign), which case-insensitive
        // matching might take for s and K.
        const QString alphabet = u"  \u00A0\u3000\n-#|•·HDhdFUKkSRPp4172080ax\u017F\u212A()"_qs;
        // The fixed seed makes all 200000 strings the same on every run, so a failure can be
        // reproduced.
        QRandomGenerator random(7);
        for (int i = 0; i < 200000; ++i) {
            QString text;
            // bounded(12) yields lengths 0 to 11, so the empty string is among the inputs.
            const int n = random.bounded(12);
            for (int k = 0; k < n; ++k)
                text += alphabet[random.bounded(int(alphabet.size()))];
            const QString expected = reference(text);
            // The failure message shows the input, the hand-written result and the pattern result.
            if (_stripTitleJunk(text) != expected)
                QFAIL(qPrintable(
                    QStringLiteral("'%1': '%2' instead of '%3'").arg(text, _stripTitleJunk(text), expected)));
        }
    }

    // Each row gives tvgName, name, and the expected show title, episode text and season. The
    // season is a digit string with leading zeros removed, never converted to a number, and it is
    // "1" when no season is read.
    void extractSeriesInfo_data() {
        QTest::addColumn<QString>("tvgName");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("showTitle");
        QTest::addColumn<QString>("episodeInfo");
        QTest::addColumn<QString>("season");
        QTest::newRow("Sezon Bölüm") << ""
                                     << "Örnek Dizi - Sezon 1 Bölüm 3"
                                     << "Örnek Dizi"
                                     << "Sezon 1 Bölüm 3"
                                     << "1";
        QTest::newRow("SxxEyy with tag") << ""
                                         << "Kayip Sehir S02E05 FHD"
                                         << "Kayip Sehir"
                                         << "S02E05"
                                         << "2";
        QTest::newRow("N. Bölüm") << ""
                                  << "Dizi 3. Bölüm"
                                  << "Dizi"
                                  << "3. Bölüm"
                                  << "1";
        QTest::newRow("film with year") << ""
                                        << "Sessiz Gece (2019) 1080p"
                                        << "Sessiz Gece"
                                        << ""
                                        << "1";
        // Nothing precedes the episode marker, so the title falls back to "İsimsiz Dizi".
        QTest::newRow("episode only: untitled") << ""
                                                << "S01E01"
                                                << "İsimsiz Dizi"
                                                << "S01E01"
                                                << "1";
        QTest::newRow("2x4 is an episode") << ""
                                           << "2x4 Story"
                                           << "İsimsiz Dizi"
                                           << "2x4 Story"
                                           << "2";
        QTest::newRow("season without episode") << ""
                                                << "Dizi S2"
                                                << "Dizi S2"
                                                << ""
                                                << "1";
        // The longer of tvgName and name is the one read.
        QTest::newRow("longer tvgName wins") << "Uzun Dizi Adı S03E02"
                                             << "Kısa S1E2"
                                             << "Uzun Dizi Adı"
                                             << "S03E02"
                                             << "3";
        // At equal length, name is chosen over tvgName.
        QTest::newRow("equal length: name") << "Aaaa S4E1"
                                            << "Bbbb S5E1"
                                            << "Bbbb"
                                            << "S5E1"
                                            << "5";
        QTest::newRow("no-break spaces around the hyphen") << "" << u"Dizi\u00A0-\u00A0S01E02"_qs << "Dizi"
                                                           << "S01E02"
                                                           << "1";
        // Only ASCII digits count, so the marker is not recognised and the whole name stays the
        // title.
        QTest::newRow("Arabic-Indic digits are not digits")
            << "" << u"Dizi S\u0662E\u0665"_qs << u"Dizi S\u0662E\u0665"_qs << ""
            << "1";
        QTest::newRow("leading zeros go") << ""
                                          << "Dizi S007E01"
                                          << "Dizi"
                                          << "S007E01"
                                          << "7";
        // Stripping leading zeros stops at one digit, so "00" becomes "0", not an empty string.
        QTest::newRow("season zero") << ""
                                     << "Dizi S00E01"
                                     << "Dizi"
                                     << "S00E01"
                                     << "0";
        // A season far beyond any integer range comes through whole, minus its three leading
        // zeros.
        QTest::newRow("season of 25 digits") << ""
                                             << "Dizi S0001234567890123456789012345E1"
                                             << "Dizi"
                                             << "S0001234567890123456789012345E1"
                                             << "1234567890123456789012345";
        QTest::newRow("lower-case marker") << ""
                                           << "dizi s02e03"
                                           << "dizi"
                                           << "s02e03"
                                           << "2";
        // The leading U+FEFF and the trailing CR are removed before reading.
        QTest::newRow("marks and CR cleaned") << "" << u"\uFEFFDizi S01E02\r"_qs << "Dizi"
                                              << "S01E02"
                                              << "1";
        QTest::newRow("episode mid-name keeps tail") << ""
                                                     << "Dizi 1x02 Final"
                                                     << "Dizi"
                                                     << "1x02 Final"
                                                     << "1";
        // A year is removed only when it sits in parentheses at the very end.
        QTest::newRow("year needs parentheses at end") << ""
                                                       << "Film (2019) Extra"
                                                       << "Film (2019) Extra"
                                                       << ""
                                                       << "1";
    }
    void extractSeriesInfo() {
        QFETCH(QString, tvgName);
        QFETCH(QString, name);
        QFETCH(QString, showTitle);
        QFETCH(QString, episodeInfo);
        QFETCH(QString, season);
        const SeriesInfo info = _extractSeriesInfo(tvgName, name);
        QCOMPARE(info.showTitle, showTitle);
        QCOMPARE(info.episodeInfo, episodeInfo);
        QCOMPARE(info.season, season);
    }

    // The translation keeps ECMAScript's meaning in Qt's engine.
    void ecmaMeaning() {
        // \s must match ECMAScript white space, including the no-break, em and ideographic spaces
        // and U+FEFF.
        const QRegularExpression space = ecmaRegExp(u"^a\\sb$");
        for (char16_t blank : {u' ', u'\t', u'\u00A0', u'\u2003', u'\u3000', u'\uFEFF'})
            QVERIFY(space.match(QStringLiteral("a") + QChar(blank) + QStringLiteral("b")).hasMatch());
        QVERIFY(!space.match(u"a\u0085b"_qs).hasMatch()); // NEL is not ECMAScript white space
        // \d matches only ASCII digits, not U+0665.
        QVERIFY(!ecmaRegExp(u"\\d").match(u"\u0665"_qs).hasMatch());
        // $ must not match before a final newline.
        QVERIFY(!ecmaRegExp(u"a$").match(u"a\n"_qs).hasMatch());
        // . must not match U+2028, the line separator.
        QVERIFY(!ecmaRegExp(u"a.b").match(u"a\u2028b"_qs).hasMatch());
        // With the second argument set, matching ignores case ("SK" matches), but neither
        // look-alike letter counts as s or K.
        const QRegularExpression word = ecmaRegExp(u"^sk$", true);
        QVERIFY(word.match(u"SK").hasMatch());
        QVERIFY(!word.match(u"\u017Fk"_qs).hasMatch()); // long s
        QVERIFY(!word.match(u"s\u212A"_qs).hasMatch()); // Kelvin sign
        // Case-insensitive matching also covers ö and ü against Ö and Ü.
        QVERIFY(ecmaRegExp(u"^Bölüm$", true).match(u"BÖLÜM").hasMatch());
    }

    // Live mode keeps only Live entries and groups them by category and then by name, in order of
    // first appearance.
    void liveModeKeepsOrderAndKeys() {
        const QList<ChannelEntry> all = {
            entry("Kanal B", "Haber", "Live"),
            entry("Kanal A", " Spor ", "Live"),
            entry("Film", "Haber", "Movie"),
            entry("Kanal A", "Haber", "Live"),
            entry("Kanal B", "Haber", "Live", "http://x/b2"),
            entry("Boş", "   ", "Live"),
            entry("Kanal C", "Spor", "Live"),
            entry("Kanal A", " Spor ", "Live", "http://x/a2"),
        };
        // Category names are not trimmed, so " Spor " and "Spor" stay apart. The blank category "
        // " and the Movie entry are left out, which leaves 6 of the 8 entries.
        const GroupedChannels g = _groupChannels({all, BrowseMode::Live, {}});
        QCOMPARE(shape(g), "Haber: Kanal B[2] Kanal A[1] |  Spor : Kanal A[2] | Spor: Kanal C[1]");
        const GroupedTitle* b = g.category("Haber")->find("Kanal B");
        // Entries under one title keep catalogue order and their own URLs.
        QCOMPARE(b->entries[1].url(), "http://x/b2");
        QVERIFY(!b->entries[0].has(Field::ShowTitle)); // live entries get no added fields
        // allTitles lists each distinct title once across all categories, in first-seen order, so
        // Kanal A appears once although it is in two categories; live mode fills no sorted list.
        QCOMPARE(titlesOf(g, g.allTitles()), QStringList({"Kanal B", "Kanal A", "Kanal C"}));
        QVERIFY(g.sortedAllTitles().isEmpty());
        QCOMPARE(g.entryCount(), 6);
    }

    void filmAndSeriesModes() {
        const QList<ChannelEntry> all = {
            entry("Sessiz Gece (2019) 1080p", "Filmler", "Movie"),
            entry("2x4 Story", "Filmler", "Movie"),
            entry("Zeytin S01E02", "Diziler", "Series"),
            entry("Çember S01E01", "Diziler", "Series"),
            entry("Zeytin S02E01", "Yeni", "Series"),
            entry("Ateş S01E01", "Yeni", "Series"),
            entry("Deniz S01E01", "Diziler", "Series"),
            entry("Zeytin S01E01", "Diziler", "Series"),
            entry("S01E09", "Diziler", "Series"),
        };
        const QList<ChannelEntry> before = all;
        // Film mode lists Movie entries only, and "2x4 Story", which reads as an episode, is not
        // listed.
        const GroupedChannels films = _groupChannels({all, BrowseMode::Movie, {}});
        QCOMPARE(shape(films), "Filmler: Sessiz Gece[1]");
        const ChannelEntry film = films.categories()[0].titles[0].entries[0];
        QCOMPARE(film.value(Field::ShowTitle), "Sessiz Gece");
        // The copy in the group gains ShowTitle, an EpisodeInfo that is present but empty, and
        // Season "1".
        QVERIFY(film.has(Field::EpisodeInfo) && film.value(Field::EpisodeInfo).isEmpty());
        QCOMPARE(film.value(Field::Season), "1");

        const GroupedChannels series = _groupChannels({all, BrowseMode::Series, {}});
        // Series are grouped per category by show title, so Zeytin in "Yeni" is a separate group
        // from Zeytin in "Diziler"; the untitled "S01E09" is left out.
        QCOMPARE(shape(series), "Diziler: Zeytin[2] Çember[1] Deniz[1] | Yeni: Zeytin[1] Ateş[1]");
        const GroupedTitle* zeytin = series.category("Diziler")->find("Zeytin");
        QCOMPARE(zeytin->entries[0].value(Field::EpisodeInfo), "S01E02"); // catalogue order kept
        QCOMPARE(series.category("Yeni")->find("Zeytin")->entries[0].value(Field::Season), "2");
        // The series view's order folds Turkish letters: Ç sorts with C.
        const GroupedCategory& diziler = series.categories()[0];
        QStringList sorted;
        // sortedTitles holds indexes into titles, not copies.
        for (qint32 i : diziler.sortedTitles)
            sorted << diziler.titles[i].title;
        QCOMPARE(sorted, QStringList({"Çember", "Deniz", "Zeytin"}));
        // allTitles holds each title once across categories in first-seen order, while
        // sortedAllTitles sorts them with the same letter folding.
        QCOMPARE(titlesOf(series, series.allTitles()), QStringList({"Zeytin", "Çember", "Deniz", "Ateş"}));
        QCOMPARE(titlesOf(series, series.sortedAllTitles()),
                 QStringList({"Ateş", "Çember", "Deniz", "Zeytin"}));

        // The catalogue is as it was: same entries, no added fields.
        QCOMPARE(all, before);
        for (const ChannelEntry& e : all)
            QVERIFY(!e.has(Field::ShowTitle) && !e.has(Field::Season));
    }

    void favouritesMode() {
        // Favourites mode ignores the catalogue, so empty favourites still give the single "Tüm
        // Favoriler" category with no titles.
        const GroupedChannels none =
            _groupChannels({{entry("Kanal", "Haber", "Live")}, BrowseMode::Favourites, {}});
        QCOMPARE(shape(none), "Tüm Favoriler: ");
        QCOMPARE(none.size(), 1);

        const QList<ChannelEntry> favourites = {
            entry("Kanal S01E01 HD", "Haber", "Live"), // live: its plain name, no series reading
            entry("Dizi S01E02", "Diziler", "Series"),
            entry("Dizi S01E03", "Başka", "Series"),
            entry("S01E01", "Diziler", "Series"),     // untitled: left out
            entry("   ", "Haber", "Live"),            // blank: left out
            entry("Sessiz Gece (2019)", "", "Movie"), // category not consulted
        };
        // Favourites are read from the third member. Live entries keep their name, series are
        // merged by show title across categories (Dizi[2]) and films use their cleaned title.
        const GroupedChannels g = _groupChannels({{}, BrowseMode::Favourites, favourites});
        QCOMPARE(shape(g), "Tüm Favoriler: Kanal S01E01 HD[1] Dizi[2] Sessiz Gece[1]");
        QVERIFY(!g.category(u"Tüm Favoriler"_qs)->find("Kanal S01E01 HD")->entries[0].has(Field::ShowTitle));
    }

    // Large input on several workers at once: each thread has its own
    // patterns, and the results agree.
    void parallelWorkersAgree() {
        // The input has 4000 entries with 97 names, 7 seasons and 13 categories, and every URL is
        // distinct.
        QList<ChannelEntry> all;
        for (int i = 0; i < 4000; ++i)
            all << entry(QStringLiteral("Dizi %1 S%2E%3 HD").arg(i % 97).arg(i % 7).arg(i),
                         QStringLiteral("Kat %1").arg(i % 13), "Series",
                         QStringLiteral("http://x/%1").arg(i));
        // The single-threaded result is the reference that the four concurrent runs are compared
        // against.
        const QString expected = shape(_groupChannels({all, BrowseMode::Series, {}}));
        QList<QFuture<QString>> runs;
        for (int i = 0; i < 4; ++i)
            runs << QtConcurrent::run([all] { return shape(_groupChannels({all, BrowseMode::Series, {}})); });
        for (QFuture<QString>& f : runs)
            QCOMPARE(f.result(), expected);
    }

    // Hostile names: only separators, and several megabytes.
    void hostileNames() {
        // Nothing would remain after cleaning, so all 200000 hyphens come back unchanged.
        const QString separators(200000, u'-');
        QCOMPARE(_stripTitleJunk(separators), separators);
        // The names are 3 Mi letters followed by a marker, 3 Mi spaces followed by "x", a name
        // with 2 Mi inner spaces and an unclosed parenthesis, and "Sezon 1 " repeated 200000
        // times.
        const QList<QString> big = {
            QString(3 << 20, u'a') + QStringLiteral(" S01E01"), QString(3 << 20, u' ') + QStringLiteral("x"),
            QStringLiteral("Dizi") + QString(2 << 20, u' ') + QStringLiteral("(1999x"),
            QStringLiteral("Sezon 1 ").repeated(200000)};
        for (const QString& name : big) {
            // Read up to its first 1024 code units: a usable title, at once.
            const SeriesInfo info = _extractSeriesInfo(QString(), name);
            QVERIFY(!info.showTitle.isEmpty());
            QVERIFY(info.showTitle.size() <= 1024);
        }
        // The marker lies beyond the first 1024 code units, so the title is exactly those 1024
        // letters.
        QCOMPARE(_extractSeriesInfo(QString(), big[0]).showTitle, QString(1024, u'a'));
    }
};

// Supplies main() and runs every slot without a GUI application; the moc include is needed for the
// Q_OBJECT class declared here.
QTEST_GUILESS_MAIN(TestSeriesGrouping)
#include "tst_series_grouping.moc"
