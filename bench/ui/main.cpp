// Interface benchmarks of the real program in a real window (run under Xvfb):
//
//   korvala-bench-ui browser --playlist FILE [--modes Live,Movie,Series] [--switches N]
//   korvala-bench-ui scroll [--titles 20000] [--seconds 20] [--phases heldDown,pageDown,...]
//   korvala-bench-ui player [--rounds 7] [--limit 30]  (seconds a start may take)
//   korvala-bench-ui preview-walk [--rows 10]  (focus → the next row's preview, one player against a new one)
//   korvala-bench-ui cpu [--seconds 15]
//   korvala-bench-ui guide-grid [--channels 3000] [--hold 5]  (the guide grid: opening, held keys, delegates)
//   korvala-bench-ui search --playlist FILE [--typed TEXT] [--queries a,ab,...] [--rounds 3]
//   korvala-bench-ui posters [--titles 300]
//   korvala-bench-ui multiview [--seconds 15]
//   korvala-bench-ui zap [--rounds 7] [--limit 30]  (zapping and key reactions in the full-screen player)
//   korvala-bench-ui zap --changes 150 [--beat 2000]  (resident memory over channel changes on a beat)
//   korvala-bench-ui refresh --playlist FILE [--rounds 3]  (a background refresh under the open browser)
//
// Each prints one JSON object per line on standard output, and readable notes
// (and the explanation of long busy stretches) on standard error.
// bench/ui/run_bench.py runs them and prints the tables.
#include "benches.h"
#include "probes.h"

#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "profiles/profile_store.h"
#include "ui/navigator.h"

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace bench {

QString option(const QStringList& args, const QString& name, const QString& fallback) {
    const qsizetype i = args.indexOf(name);
    return i >= 0 && i + 1 < args.size() ? args[i + 1] : fallback;
}

int fail(const QString& why) {
    std::fprintf(stderr, "korvala-bench-ui: %s\n", qPrintable(why));
    return 1;
}

Window::Window(const QString& profileUrl, const std::function<void(korvala::Preferences&)>& seed)
    : korvala::test::AppWindow({korvala::ProfileRecord{"Ölçüm", profileUrl, "58163", "FFC107", "", {}}},
                               profileUrl, {}, seed) {}

bool Window::waitDashboard(int timeoutMs) {
    return waitUntil([this] { return currentAs<korvala::DashboardScreen>() && item("dashboardMain"); },
                     timeoutMs);
}

korvala::MainContentScreen* Window::browser() const {
    return currentAs<korvala::MainContentScreen>();
}

bool Window::focus(const QString& name) {
    QQuickItem* i = item(name);
    if (!i)
        return false;
    i->forceActiveFocus();
    return true;
}

bool Window::openBrowser(const QString& tile, int timeoutMs) {
    if (!focus(tile))
        return false;
    QTest::keyClick(&view, Qt::Key_Return);
    return waitUntil(
        [this] {
            return browser() && !browser()->busy() && focusedName().startsWith(QStringLiteral("category"));
        },
        timeoutMs);
}

} // namespace bench

int main(int argc, char** argv) {
    // As the program: the video item draws through OpenGL.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    // The image cache starts empty in every run. Mesa keeps its compiled
    // shaders under the same folder: they stay where they are, as for a user's
    // every start but the first (run_bench.py measures that one apart).
    if (qEnvironmentVariableIsEmpty("MESA_SHADER_CACHE_DIR")) {
        const QString home =
            qEnvironmentVariable("XDG_CACHE_HOME", QDir::homePath() + QStringLiteral("/.cache"));
        qputenv("MESA_SHADER_CACHE_DIR", (home + QStringLiteral("/mesa_shader_cache")).toUtf8());
    }
    QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
    bench::BenchApplication app(argc, argv);
    bench::captureRenderTimings();

    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString which = args.value(0);
    if (which == QLatin1String("browser"))
        return bench::browserBench(args);
    if (which == QLatin1String("scroll"))
        return bench::scrollBench(args);
    if (which == QLatin1String("player"))
        return bench::playerBench(args);
    if (which == QLatin1String("guide-grid"))
        return bench::guideGridBench(args);
    if (which == QLatin1String("preview-walk"))
        return bench::previewWalkBench(args);
    if (which == QLatin1String("cpu"))
        return bench::cpuBench(args);
    if (which == QLatin1String("search"))
        return bench::searchBench(args);
    if (which == QLatin1String("posters"))
        return bench::postersBench(args);
    if (which == QLatin1String("multiview"))
        return bench::multiViewBench(args);
    if (which == QLatin1String("zap"))
        return bench::zapBench(args);
    if (which == QLatin1String("refresh"))
        return bench::refreshBench(args);
    std::fprintf(
        stderr,
        "usage: korvala-bench-ui "
        "browser|scroll|player|preview-walk|guide-grid|cpu|search|posters|multiview|zap|refresh [options]\n");
    return 2;
}
