// The poster grid of one category of many titles (the lab's posters.m3u, each
// title with its own picture): scrolled by a held Down key, PageDown, steps of
// contentY, mouse flicks and jumps across the whole grid. Per way: the
// interface thread's longest busy stretch, frames, the delegates alive at
// once and memory.
#include "benches.h"
#include "probes.h"

#include "browse/browser_models.h"
#include "browse/main_content_screen.h"
#include "support/labserver.h"

#include <QMouseEvent>
#include <QPointingDevice>
#include <QQuickItem>
#include <QTest>

#include <algorithm>
#include <cstdio>

namespace bench {

namespace {

// Delegates of the grid that exist now (children of its contentItem that are posters).
int delegates(QQuickItem* grid) {
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    if (!content)
        return 0;
    const QList<QQuickItem*> children = content->childItems();
    return int(std::count_if(children.cbegin(), children.cend(), [](const QQuickItem* i) {
        return i->objectName().startsWith(QStringLiteral("poster"));
    }));
}

class Phase {
public:
    Phase(FrameCounter& frames, korvala::test::LabServer& lab, QQuickItem* grid, const QStringList& enabled)
        : m_frames(frames), m_lab(lab), m_grid(grid), m_enabled(enabled) {}

    // Runs `step` every `intervalMs` for `steps` steps (then lets the view settle
    // for `settleMs`), and reports the way it scrolled.
    void run(const QString& name, int intervalMs, int steps, int settleMs,
             const std::function<void(int)>& step) {
        if (!m_enabled.contains(name))
            return;
        m_lab.requests(QStringLiteral("/tmdb/"), true);
        BenchApplication::instance()->clearDeliveries();
        clearRenderTimings();
        const double rssBefore = residentMb();
        const int indexBefore = m_grid->property("currentIndex").toInt();
        const double yBefore = m_grid->property("contentY").toDouble();
        int most = delegates(m_grid), fewest = most;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(intervalMs);
        int done = 0;
        QObject::connect(&ticker, &QTimer::timeout, &ticker, [&] {
            if (done >= steps) {
                ticker.stop();
                return;
            }
            step(done++);
            const int n = delegates(m_grid);
            most = std::max(most, n);
            fewest = std::min(fewest, n);
        });
        m_gauge.start();
        const double t0 = now();
        ticker.start();
        waitUntil([&] { return done >= steps; }, steps * intervalMs * 20 + 10000);
        const double moving = now();
        runFor(settleMs);
        m_gauge.stop();
        const double t1 = now();
        const int count = m_grid->property("count").toInt();
        QJsonObject r{{"bench", "scroll"},
                      {"phase", name},
                      {"titles", count},
                      {"columns", qRound(m_grid->property("width").toDouble() /
                                         m_grid->property("cellWidth").toDouble())},
                      {"seconds", qRound((moving - t0) / 100) / 10.0},
                      {"indexMoved", m_grid->property("currentIndex").toInt() - indexBefore},
                      {"pixelsMoved", qRound(m_grid->property("contentY").toDouble() - yBefore)},
                      {"gap", qRound(m_gauge.longest())},
                      {"gapCpuMs", qRound(m_gauge.longestGap().cpu)},
                      {"mostCpuMs", qRound(m_gauge.busiestGap().cpu)},
                      {"longGaps", int(m_gauge.longGaps().size())},
                      {"frames", m_frames.framesIn(t0, moving)},
                      {"fps", qRound(m_frames.framesIn(t0, moving) / ((moving - t0) / 1000) * 10) / 10.0},
                      {"longestFrameMs", qRound(m_frames.longestIntervalIn(t0, moving))},
                      {"delegatesMost", most},
                      {"delegatesFewest", fewest},
                      {"delegatesAfter", delegates(m_grid)},
                      {"posterRequests", int(m_lab.requests(QStringLiteral("/tmdb/")).size())},
                      {"rssBeforeMb", qRound(rssBefore)},
                      {"rssAfterMb", qRound(residentMb())},
                      {"peakMb", qRound(peakResidentMb())},
                      {"settleMs", qRound(t1 - moving)}};
        if (m_gauge.longest() >= 30) {
            const QJsonObject e = explain(m_gauge.longestGap());
            printExplanation(name, e);
            r["explained"] = e;
        }
        if (m_gauge.busiestGap().cpu >= 20 && m_gauge.busiestGap().start != m_gauge.longestGap().start) {
            const QJsonObject e = explain(m_gauge.busiestGap());
            printExplanation(name + " (most CPU)", e);
            r["explainedBusiest"] = e;
        }
        emitRecord(r);
    }

private:
    FrameCounter& m_frames;
    korvala::test::LabServer& m_lab;
    QQuickItem* m_grid;
    QStringList m_enabled;
    GapGauge m_gauge;
};

// A mouse event on the window at a point, with its own time stamp (Flickable
// takes the flick's speed from the time stamps).
void mouse(QWindow* window, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, at, window->mapToGlobal(at), button, buttons, Qt::NoModifier,
                  QPointingDevice::primaryPointingDevice());
    e.setTimestamp(quint64(now()));
    QCoreApplication::sendEvent(window, &e);
}

} // namespace

int scrollBench(const QStringList& args) {
    const int titles = option(args, "--titles", "20000").toInt();
    const int seconds = option(args, "--seconds", "20").toInt();
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());

    Window w(lab.http(QStringLiteral("/m3u/posters.m3u?titles=%1").arg(titles)).toString());
    FrameCounter frames(&w.view);
    if (!w.waitDashboard(120000))
        return fail("the dashboard did not load");
    if (!w.openBrowser(QStringLiteral("movieTile"), 120000))
        return fail("the film browser did not open");
    QTest::keyClick(&w.view, Qt::Key_Right);
    if (!waitUntil([&] { return w.focusedName() == QLatin1String("poster0"); }, 5000))
        return fail("the focus did not reach the first poster but " + w.focusedName());
    auto* grid = w.item(QStringLiteral("posterGrid"));
    runFor(3000); // the first posters arrive
    std::fprintf(stderr, "grid %.0f×%.0f, cells %.0f×%.0f, %d titles\n", grid->width(), grid->height(),
                 grid->property("cellWidth").toDouble(), grid->property("cellHeight").toDouble(),
                 grid->property("count").toInt());
    emitRecord({{"bench", "scroll"},
                {"phase", "start"},
                {"titles", grid->property("count").toInt()},
                {"delegates", delegates(grid)},
                {"rssMb", qRound(residentMb())},
                {"peakMb", qRound(peakResidentMb())}});

    Phase phase(
        frames, lab, grid,
        option(args, "--phases", "heldDown,pageDown,contentYSteady,contentYScreens,flicks,jumps").split(','));
    QWindow* window = &w.view;

    // A held Down key: auto-repeat at 30 presses a second, then the release.
    const int repeats = seconds * 30;
    phase.run(QStringLiteral("heldDown"), 33, repeats + 1, 1000, [&](int i) {
        QTest::simulateEvent(window, i<repeats, Qt::Key_Down, Qt::NoModifier, QString(), i> 0 && i < repeats);
    });
    // PageDown, ten times.
    phase.run(QStringLiteral("pageDown"), 100, 10, 500,
              [&](int) { QTest::keyClick(window, Qt::Key_PageDown); });

    // Steps of contentY every 16 ms: a steady 2,500 px/s, then a screen a step.
    const double top = grid->property("contentY").toDouble();
    phase.run(QStringLiteral("contentYSteady"), 16, 10 * 60, 1000,
              [&](int i) { grid->setProperty("contentY", top + 40.0 * (i + 1)); });
    const double from = grid->property("contentY").toDouble();
    const double screen = grid->height();
    phase.run(QStringLiteral("contentYScreens"), 16, 10 * 60, 1000,
              [&](int i) { grid->setProperty("contentY", from + screen * (i + 1)); });

    // Mouse flicks: a quick upward drag of 300 px over 80 ms, released; the grid
    // flies on by itself. One flick every 800 ms.
    const QPointF centre = grid->mapToScene(QPointF(grid->width() / 2, grid->height() * 0.75));
    phase.run(QStringLiteral("flicks"), 16, 15 * 50, 1500, [&](int i) {
        const int k = i % 50;
        if (k == 0)
            mouse(window, QEvent::MouseButtonPress, centre, Qt::LeftButton);
        else if (k <= 5)
            mouse(window, QEvent::MouseMove, centre - QPointF(0, 60.0 * k), Qt::LeftButton);
        else if (k == 6)
            mouse(window, QEvent::MouseButtonRelease, centre - QPointF(0, 300), Qt::NoButton);
    });

    // Jumps across the whole grid, as dragging a scroll bar would: 50 places,
    // one every 100 ms, each a screen of posters never seen before.
    const int count = grid->property("count").toInt();
    phase.run(QStringLiteral("jumps"), 100, 50, 1000, [&](int i) {
        QMetaObject::invokeMethod(grid, "positionViewAtIndex", Q_ARG(int, (i + 1) * (count - 1) / 50),
                                  Q_ARG(int, 0 /* GridView.Beginning */));
    });
    return 0;
}

} // namespace bench
