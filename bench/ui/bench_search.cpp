// The global search on a large playlist: the name index's build time and
// memory, the interface thread's longest busy stretch per keystroke while
// ten letters are typed at eight keys a second, and the time from the end of
// the 300 ms wait to installed results for queries of 1, 2, 4 and 8 letters
// under "All" and "Movie".
#include "benches.h"
#include "probes.h"

#include "browse/dashboard_screen.h"
#include "browse/global_search_screen.h"
#include "catalogue/name_index.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace bench {

using korvala::GlobalSearchScreen;

int searchBench(const QStringList& args) {
    const QString playlist = QDir(option(args, "--playlist")).absolutePath();
    const QString typed = option(args, "--typed", QStringLiteral("gece yıldı"));
    const QStringList queries = option(args, "--queries", QStringLiteral("g,ge,gece,gece yıl")).split(',');
    const int rounds = option(args, "--rounds", "3").toInt();
    if (!QFile::exists(playlist))
        return fail("no playlist at " + playlist);

    Window w(QUrl::fromLocalFile(playlist).toString());
    if (!w.waitDashboard(600000))
        return fail("the dashboard did not load the playlist");
    const korvala::Catalogue catalogue = w.currentAs<korvala::DashboardScreen>()->catalogue();

    // The index alone, built here on this thread to time it.
    {
        const double before = residentMb();
        QElapsedTimer clock;
        clock.start();
        const korvala::NameIndex index = korvala::NameIndex::build(catalogue.channels);
        const double ms = clock.nsecsElapsed() / 1e6;
        emitRecord({{"bench", "search"},
                    {"what", "index"},
                    {"entries", int(catalogue.channels.size())},
                    {"buildMs", qRound(ms)},
                    {"indexMb", index.memoryBytes() / 1e6},
                    {"residentGrowthMb", residentMb() - before}});
    }

    // Open the search by keys; the names are prepared on a worker meanwhile.
    if (!w.focus("searchButton"))
        return fail("no search button");
    const double opened = now();
    QTest::keyClick(&w.view, Qt::Key_Return);
    if (!waitUntil([&] { return w.currentAs<GlobalSearchScreen>() != nullptr; }, 10000))
        return fail("the search did not open");
    GlobalSearchScreen* search = w.currentAs<GlobalSearchScreen>();
    if (!waitUntil([&] { return search->indexReady(); }, 60000))
        return fail("the names were never prepared");
    const double indexReady = now() - opened;
    runFor(300);

    // Typing at eight keys a second: the longest stretch after each key,
    // up to the next one (after the last: until its results are in, plus 300 ms).
    QJsonArray perKey;
    QJsonArray perKeyCpu;
    double longest = 0;
    double longestCpu = 0;
    QString lastQuery;
    QObject::connect(search, &GlobalSearchScreen::resultsInstalled, search,
                     [&](const QString& query) { lastQuery = query; });
    for (qsizetype i = 0; i < typed.size(); ++i) {
        GapGauge gauge;
        gauge.start();
        const QString letter = typed.mid(i, 1);
        QTest::sendKeyEvent(QTest::Press, &w.view, Qt::Key_unknown, letter, Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, &w.view, Qt::Key_unknown, letter, Qt::NoModifier);
        if (i + 1 < typed.size()) {
            runFor(125);
        } else {
            waitUntil([&] { return lastQuery == typed && !search->busy(); }, 60000);
            runFor(300);
        }
        gauge.stop();
        perKey.append(qRound(gauge.longest()));
        perKeyCpu.append(qRound(gauge.busiestGap().cpu));
        longest = std::max(longest, gauge.longest());
        longestCpu = std::max(longestCpu, gauge.busiestGap().cpu);
        if (gauge.longest() >= 30)
            printExplanation(QStringLiteral("key %1 (\"%2\")").arg(i + 1).arg(typed.left(i + 1)),
                             explain(gauge.longestGap()));
    }
    emitRecord({{"bench", "search"},
                {"what", "typing"},
                {"typed", typed},
                {"indexReadyMs", qRound(indexReady)},
                {"perKeyMs", perKey},
                {"perKeyCpuMs", perKeyCpu},
                {"longestMs", qRound(longest)},
                {"longestCpuMs", qRound(longestCpu)},
                {"results", search->results()->rowCount()}});

    // From the end of the wait (the query takes effect) to installed results.
    for (const QString& type : {QStringLiteral("All"), QStringLiteral("Movie")}) {
        for (const QString& query : queries) {
            QList<double> times;
            QList<double> gaps;
            QList<double> cpus;
            int found = 0;
            for (int r = 0; r < rounds; ++r) {
                search->clearSearch();
                search->selectType(type);
                waitUntil([&] { return !search->busy(); }, 60000);
                runFor(50);
                double start = -1, end = -1;
                const auto a = QObject::connect(search, &GlobalSearchScreen::searchTextChanged, search,
                                                [&] { start = now(); });
                const auto b = QObject::connect(search, &GlobalSearchScreen::resultsInstalled, search,
                                                [&] { end = now(); });
                GapGauge gauge;
                gauge.start();
                search->_onSearchChanged(query);
                waitUntil([&] { return end >= 0 && !search->busy(); }, 60000);
                runFor(100); // the list draws its rows
                gauge.stop();
                QObject::disconnect(a);
                QObject::disconnect(b);
                times << end - start;
                gaps << gauge.longest();
                cpus << gauge.busiestGap().cpu;
                if (gauge.longest() >= 30)
                    printExplanation(QStringLiteral("%1 \"%2\"").arg(type, query),
                                     explain(gauge.longestGap()));
                found = search->results()->rowCount();
            }
            std::sort(times.begin(), times.end());
            std::sort(gaps.begin(), gaps.end());
            std::sort(cpus.begin(), cpus.end());
            emitRecord({{"bench", "search"},
                        {"what", "query"},
                        {"type", type},
                        {"query", query},
                        {"letters", int(query.size())},
                        {"results", found},
                        {"medianMs", times.at(times.size() / 2)},
                        {"maxMs", times.last()},
                        {"longestGapMs", qRound(gaps.last())},
                        {"mostCpuMs", qRound(cpus.last())}});
        }
    }
    return 0;
}

} // namespace bench
