// The programme guide grid on the lab's generated list and guide (3,000
// channels, 7 days of programmes in the file, of which the guide keeps its
// window): the time from the dashboard's key to the grid drawn with its
// focused block, the interface thread's longest busy stretch while it opens
// and while each arrow key (and Page Down) is held for 5 s, the delegates
// alive (rows and programme blocks) and resident memory.
#include "benches.h"
#include "probes.h"

#include "browse/dashboard_screen.h"
#include "browse/guide_grid_screen.h"
#include "guide/epg_service.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "support/labserver.h"
#include "ui/app_context.h"

#include <QQuickItem>
#include <QTest>

#include <cstdio>
#include <functional>

namespace bench {

namespace {

using korvala::GuideGridScreen;

// Items under the grid's rows: row delegates, and programme blocks in them.
std::pair<int, int> delegatesAlive(QQuickItem* rows) {
    // Counts only what exists at the moment of the call. A null rows item, or one without a
    // `contentItem`, gives (0, 0).
    int rowCount = 0;
    int blocks = 0;
    auto* content = rows ? rows->property("contentItem").value<QQuickItem*>() : nullptr;
    if (!content)
        return {0, 0};
    // A `std::function` lets the lambda call itself for every level below a row.
    const std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            // Names that begin with `guideBlock` but not `guideBlocks` are counted, so a
            // `guideBlocks…` item is skipped while its children are still searched.
            if (child->objectName().startsWith(QLatin1String("guideBlock")) &&
                !child->objectName().startsWith(QLatin1String("guideBlocks")))
                ++blocks;
            count(child);
        }
    };
    // Rows are counted only among the direct children of the content item; blocks are counted at
    // any depth below them.
    for (QQuickItem* row : content->childItems()) {
        if (row->objectName().startsWith(QLatin1String("guideRow")))
            ++rowCount;
        count(row);
    }
    return {rowCount, blocks};
}

} // namespace

int guideGridBench(const QStringList& args) {
    const int channels = option(args, "--channels", "3000").toInt();
    // `--hold` is given in seconds; 5 gives 5000 ms.
    const int holdMs = option(args, "--hold", "5").toInt() * 1000;
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    // A generated list with only live channels: no movies or series.
    const QString profile =
        lab.http(QStringLiteral("/m3u/generated.m3u?live=%1&movies=0&series=0&guide=0").arg(channels))
            .toString();
    // `after=168` is 7 × 24, the seven days in the file.
    const QString guide =
        lab.http(QStringLiteral("/epg/generated.xml.gz?channels=%1&before=6&after=168").arg(channels))
            .toString();
    // The guide's address goes in through the preferences callback that `Window` is given.
    Window w(profile, [&](korvala::Preferences& prefs) {
        prefs.setString(QString::fromLatin1(korvala::keys::kEpgUrlOverride), guide);
    });
    if (!w.waitDashboard(120000))
        return fail("the dashboard did not load");
    // The dashboard alone is not enough: the guide must be loaded too, and on failure its error
    // text goes into the message.
    if (!waitUntil([&] { return w.context->epg().isLoaded(); }, 180000))
        return fail("the guide did not load: " + w.context->epg().error());
    runFor(2000);
    // Taken after two quiet seconds, so the open record can compare the memory before and after
    // the grid.
    const double rssBefore = residentMb();

    // Opening: from the key to the focused block drawn in the grid.
    if (!w.focus(QStringLiteral("guideGridButton")))
        return fail("no guide grid button");
    GapGauge opening;
    BenchApplication::instance()->clearDeliveries();
    opening.start();
    const double t0 = now();
    QTest::keyClick(&w.view, Qt::Key_Return);
    GuideGridScreen* grid = nullptr;
    const bool opened = waitUntil(
        [&] {
            // Fetched again on each poll; after the wait it holds the last value found.
            grid = w.currentAs<GuideGridScreen>();
            if (!grid)
                return false;
            // The name is built from the focus: row 0, block 3 gives `guideBlock0_3`.
            QQuickItem* block =
                w.item(QStringLiteral("guideBlock%1_%2").arg(grid->focusRow()).arg(grid->focusBlock()));
            return block && block->isVisible() && w.focusedName() == QLatin1String("guideGrid");
        },
        30000);
    // Measured before the 300 ms run below, which the gauge still covers but `openMs` does not.
    const double openMs = now() - t0;
    runFor(300);
    opening.stop();
    if (!opened)
        return fail("the grid did not open");
    const auto [rowsOpen, blocksOpen] = delegatesAlive(w.item(QStringLiteral("guideGridRows")));
    QJsonObject openRecord{{"bench", "guideGrid"},
                           {"phase", "open"},
                           {"channels", grid->channels()->rowCount()},
                           {"openMs", qRound(openMs)},
                           {"longestGapMs", qRound(opening.longest())},
                           {"busiestGapCpuMs", qRound(opening.busiestGap().cpu)},
                           {"rowDelegates", rowsOpen},
                           {"blockDelegates", blocksOpen},
                           {"rssMb", qRound(residentMb())},
                           {"rssBeforeMb", qRound(rssBefore)},
                           {"loadAverage", loadAverage()}};
    // Only a stretch of 50 ms or more is explained.
    if (opening.longest() >= 50)
        openRecord["explained"] = explain(opening.longestGap());
    emitRecord(openRecord);
    std::fprintf(stderr, "opened in %.0f ms, longest stretch %.0f ms, %d rows and %d blocks alive\n", openMs,
                 opening.longest(), rowsOpen, blocksOpen);

    // Holding each key: auto-repeat at about 30 presses a second, as a
    // keyboard sends them.
    struct Held {
        const char* name;
        Qt::Key key;
    };
    // These maxima carry over from the opening and across every key, so each record shows the
    // highest count seen so far, not one for that key alone.
    int maxRows = rowsOpen;
    int maxBlocks = blocksOpen;
    for (const Held& held :
         {Held{"Right", Qt::Key_Right}, Held{"Down", Qt::Key_Down}, Held{"Left", Qt::Key_Left},
          Held{"Up", Qt::Key_Up}, Held{"PageDown", Qt::Key_PageDown}, Held{"PageUp", Qt::Key_PageUp}}) {
        GapGauge gauge;
        BenchApplication::instance()->clearDeliveries();
        clearRenderTimings();
        gauge.start();
        const double start = now();
        int presses = 0;
        // One press about every 33 ms: a 5 s hold gives about 150 presses, fewer when a run or the
        // delegate count takes longer.
        while (now() - start < holdMs) {
            // A delay of -1 uses QTest's default delay.
            QTest::keyPress(&w.view, held.key, {}, -1);
            QTest::keyRelease(&w.view, held.key, {}, -1);
            ++presses;
            runFor(33);
            // Sampled after every press, so a short peak between two presses can go unseen.
            const auto [r, b] = delegatesAlive(w.item(QStringLiteral("guideGridRows")));
            maxRows = std::max(maxRows, r);
            maxBlocks = std::max(maxBlocks, b);
        }
        gauge.stop();
        QJsonObject record{{"bench", "guideGrid"},
                           {"phase", QString::fromLatin1(held.name)},
                           {"presses", presses},
                           {"focusRow", grid->focusRow()},
                           {"day", grid->dayText()},
                           {"longestGapMs", qRound(gauge.longest())},
                           {"busiestGapCpuMs", qRound(gauge.busiestGap().cpu)},
                           {"rowDelegatesMax", maxRows},
                           {"blockDelegatesMax", maxBlocks},
                           {"rssMb", qRound(residentMb())},
                           {"loadAverage", loadAverage()}};
        if (gauge.longest() >= 50)
            record["explained"] = explain(gauge.longestGap());
        emitRecord(record);
        std::fprintf(stderr, "%s held %d ms (%d presses): longest stretch %.0f ms, row %d\n", held.name,
                     holdMs, presses, gauge.longest(), grid->focusRow());
    }
    // The final maxima over the opening and every held key.
    emitRecord({{"bench", "guideGrid"},
                {"phase", "end"},
                {"rowDelegatesMax", maxRows},
                {"blockDelegatesMax", maxBlocks},
                {"peakRssMb", qRound(peakResidentMb())},
                {"rssMb", qRound(residentMb())}});
    return 0;
}

} // namespace bench
