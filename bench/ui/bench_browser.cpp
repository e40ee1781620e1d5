// The content browser on a large playlist: opening each mode from the
// dashboard and switching categories by keys, with the interface thread's
// longest busy stretch over each step.
#include "benches.h"
#include "probes.h"

#include "browse/browser_models.h"
#include "browse/main_content_screen.h"

#include <QDir>
#include <QJsonArray>
#include <QQuickItem>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

using korvala::MainContentScreen;

// Times of one opening, taken from the screen's own signals.
struct OpenTimes {
    // Each time starts at -1 for "not reached" and is set at most once, inside the polling lambda
    // or the handlers it connects; `shown` is the first poll that finds the browser screen.
    double shown = -1;      // the screen is current
    // Taken at the first reset of the category model only, so later resets in the same opening do
    // not move it.
    double installing = -1; // the grouping is back: the category list is being replaced
    // Taken at the first `contentChanged` that arrives once `grouping()` is false; signals that
    // come while grouping is still on are ignored.
    double installed = -1;  // every list of the screen replaced
    // Taken once the wait succeeds: the screen is no longer busy and a `category…` item holds the
    // focus.
    double ready = -1;      // the categories have the focus
};

// The longest stretch, where it began after `t0` and the thread's own CPU time in it.
QJsonObject gapFields(const GapGauge& gauge, double t0) {
    // `gapAtMs` is relative to `t0`: a longest stretch that starts at 1250 ms with `t0` at 1000 ms
    // gives 250. `mostCpuMs` comes from the busiest stretch, which need not be the longest one.
    return {{"gap", qRound(gauge.longest())},
            {"gapAtMs", qRound(gauge.longestGap().start - t0)},
            {"gapCpuMs", qRound(gauge.longestGap().cpu)},
            {"mostCpuMs", qRound(gauge.busiestGap().cpu)},
            {"longGaps", int(gauge.longGaps().size())}};
}

// Explains the three longest stretches of 30 ms and more, and the one with
// the most CPU time of the thread when that is another with 20 ms or more.
void explainIfLong(const GapGauge& gauge, const QString& label, QJsonObject& record) {
    // A copy, so the sort below leaves the gauge's own list untouched.
    QList<GapGauge::Gap> gaps = gauge.longGaps();
    // Longest first, so the first three entries are the three longest stretches.
    std::sort(gaps.begin(), gaps.end(), [](const auto& a, const auto& b) { return a.length() > b.length(); });
    QJsonArray explained;
    // The list is sorted, so the loop stops at the first stretch under 30 ms: lengths 80, 60, 45
    // and 25 give three explanations, and 40 and 20 give one.
    for (qsizetype i = 0; i < gaps.size() && i < 3 && gaps[i].length() >= 30; ++i) {
        const QJsonObject e = explain(gaps[i]);
        printExplanation(label, e);
        explained.append(e);
    }
    // The key is set only when at least one stretch was explained.
    if (!explained.isEmpty())
        record["explained"] = explained;
    // Stretches are matched by start time: is the busiest stretch one of the three longest?
    const bool listed = std::any_of(gaps.cbegin(), gaps.cbegin() + std::min<qsizetype>(gaps.size(), 3),
                                    [&](const auto& g) { return g.start == gauge.busiestGap().start; });
    // The busiest stretch gets its own explanation only when it used 20 ms of CPU or more and is
    // not among those three, so no stretch is explained twice.
    if (gauge.busiestGap().cpu >= 20 && !listed) {
        const QJsonObject e = explain(gauge.busiestGap());
        printExplanation(label + " (most CPU)", e);
        record["explainedBusiest"] = e;
    }
}

} // namespace

int browserBench(const QStringList& args) {
    // Made absolute so the failure message and the file URL below both carry the full path.
    const QString playlist = QDir(option(args, "--playlist")).absolutePath();
    const QStringList modes = option(args, "--modes", "Live,Movie,Series").split(',');
    // Caps the category switches in each mode; a list with fewer categories stops at its last row.
    const int maxSwitches = option(args, "--switches", "100").toInt();
    if (!QFile::exists(playlist))
        return fail("no playlist at " + playlist);

    // The gauge starts before the window is built, so the playlist's whole load falls inside the
    // measured span.
    GapGauge gauge;
    const double loadStart = now();
    gauge.start();
    Window w(QUrl::fromLocalFile(playlist).toString());
    FrameCounter frames(&w.view);
    // 600000 ms: up to ten minutes for a large playlist to reach the dashboard.
    if (!w.waitDashboard(600000))
        return fail("the dashboard did not load the playlist");
    gauge.stop();
    QJsonObject dashboard{{"bench", "browser"},
                          {"phase", "dashboard"},
                          {"ms", qRound(now() - loadStart)},
                          {"rssMb", residentMb()},
                          {"peakMb", peakResidentMb()}};
    // The gap fields are copied into the dashboard record key by key; a key already present would
    // be overwritten.
    const QJsonObject dg = gapFields(gauge, loadStart);
    for (auto it = dg.begin(); it != dg.end(); ++it)
        dashboard[it.key()] = it.value();
    explainIfLong(gauge, QStringLiteral("the dashboard's load"), dashboard);
    emitRecord(dashboard);
    // One quiet second before the first mode opens.
    runFor(1000);

    for (const QString& mode : modes) {
        // Any mode other than `Live` or `Movie` opens the series tile.
        const QString tile = mode == QLatin1String("Live")    ? QStringLiteral("liveTile")
                             : mode == QLatin1String("Movie") ? QStringLiteral("movieTile")
                                                              : QStringLiteral("seriesTile");
        if (!w.focus(tile))
            return fail("no " + tile);
        runFor(300);

        // Opening: from the key to the focus on the categories, and one second more.
        BenchApplication::instance()->clearDeliveries();
        clearRenderTimings();
        OpenTimes times;
        // Stays null until a poll first finds the browser; later polls use this value to connect
        // the handlers only once.
        MainContentScreen* screen = nullptr;
        gauge.start();
        const double t0 = now();
        QTest::keyClick(&w.view, Qt::Key_Return);
        // `keyMs` covers only the synchronous delivery of the key click.
        const double keyDone = now();
        const bool ready = waitUntil(
            [&] {
                MainContentScreen* b = w.browser();
                if (b && !screen) {
                    screen = b;
                    times.shown = now();
                    // The screen `b` is the connection's context, so both handlers are
                    // disconnected when the screen is destroyed on Escape.
                    QObject::connect(b->categoryModel(), &QAbstractItemModel::modelAboutToBeReset, b,
                                     [&times] {
                                         if (times.installing < 0)
                                             times.installing = now();
                                     });
                    QObject::connect(b, &MainContentScreen::contentChanged, b, [&times, b] {
                        if (!b->grouping() && times.installed < 0)
                            times.installed = now();
                    });
                    // When grouping is already off at the first look, both times are set together,
                    // so `installMs` comes out as 0.
                    if (!b->grouping()) // grouped before we looked (it never is on large lists)
                        times.installing = times.installed = now();
                }
                return b && !b->busy() && w.focusedName().startsWith(QStringLiteral("category"));
            },
            300000);
        if (!ready)
            return fail("the browser did not open in mode " + mode);
        times.ready = now();
        runFor(1000);
        gauge.stop();
        // Frames are counted only after the lists were installed; when there is none,
        // `firstFrameMs` is reported as -1.
        const double firstFrame = frames.firstAfter(times.installed);
        QJsonObject open{{"bench", "browser"},
                         {"phase", "open"},
                         {"mode", mode},
                         {"keyMs", qRound(keyDone - t0)},
                         {"shownMs", qRound(times.shown - t0)},
                         {"groupingMs", qRound(times.installing - times.shown)},
                         {"installMs", qRound(times.installed - times.installing)},
                         {"firstFrameMs", firstFrame > 0 ? qRound(firstFrame - t0) : -1},
                         {"readyMs", qRound(times.ready - t0)},
                         {"categories", screen->categoryModel()->rowCount()},
                         {"titles", screen->titleModel()->rowCount()},
                         {"rssMb", residentMb()},
                         {"peakMb", peakResidentMb()}};
        const QJsonObject gf = gapFields(gauge, t0);
        for (auto it = gf.begin(); it != gf.end(); ++it)
            open[it.key()] = it.value();
        explainIfLong(gauge, mode + " opening", open);
        emitRecord(open);

        // Switching: Down moves the focus to the next category, Return selects it.
        const int count = screen->categoryModel()->rowCount();
        // The focus is expected on `category0` after opening, so each Down should land on row `i`.
        // With 40 categories and the default 100 switches, rows 1 to 39 are switched.
        for (int i = 1; i < count && i <= maxSwitches; ++i) {
            QTest::keyClick(&w.view, Qt::Key_Down);
            runFor(200);
            // The key is read before Return so the selection can be compared with it right after
            // the click.
            const QString key = screen->categoryModel()->rows().at(i).key;
            if (w.focusedName() != QStringLiteral("category%1").arg(i))
                return fail("the focus is on " + w.focusedName() + ", not on category " + QString::number(i));
            BenchApplication::instance()->clearDeliveries();
            clearRenderTimings();
            gauge.start();
            const double s0 = now();
            QTest::keyClick(&w.view, Qt::Key_Return);
            const double keyEnd = now();
            // The selection is checked straight after the synchronous click, with no event loop
            // run in between.
            if (screen->selectedCategory() != key)
                return fail("Return did not select " + key);
            // Waits up to 5 s for a frame after the key; when none is drawn, `frame` stays at or
            // below 0 and the record shows -1.
            waitUntil([&] { return frames.firstAfter(keyEnd) > 0; }, 5000);
            const double frame = frames.firstAfter(keyEnd);
            runFor(600);
            gauge.stop();
            QJsonObject sw{{"bench", "browser"},
                           {"phase", "switch"},
                           {"mode", mode},
                           {"index", i},
                           {"titles", screen->titleModel()->rowCount()},
                           {"keyMs", qRound((keyEnd - s0) * 10) / 10.0},
                           {"firstFrameMs", frame > 0 ? qRound(frame - s0) : -1}};
            const QJsonObject g = gapFields(gauge, s0);
            for (auto it = g.begin(); it != g.end(); ++it)
                sw[it.key()] = it.value();
            explainIfLong(gauge,
                          QStringLiteral("%1 category %2 (%3 titles)")
                              .arg(mode)
                              .arg(i)
                              .arg(screen->titleModel()->rowCount()),
                          sw);
            emitRecord(sw);
        }

        // Back to the dashboard: the screen and its half a million entries go.
        BenchApplication::instance()->clearDeliveries();
        clearRenderTimings();
        gauge.start();
        const double c0 = now();
        w.key(Qt::Key_Escape);
        // Closing counts as done only once the dashboard item exists and no browser screen
        // remains.
        if (!waitUntil([&] { return w.item("dashboardMain") && !w.browser(); }, 30000))
            return fail("Escape did not return to the dashboard");
        // `ms` ends here; the gauge keeps running for one more second to catch work that follows
        // the return.
        const double back = now();
        runFor(1000);
        gauge.stop();
        QJsonObject close{
            {"bench", "browser"}, {"phase", "close"}, {"mode", mode}, {"ms", qRound(back - c0)}};
        const QJsonObject g = gapFields(gauge, c0);
        for (auto it = g.begin(); it != g.end(); ++it)
            close[it.key()] = it.value();
        explainIfLong(gauge, mode + " closing", close);
        emitRecord(close);
    }
    return 0;
}

} // namespace bench
