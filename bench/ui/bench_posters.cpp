// The poster look-up of the film browser: a category of films without
// pictures (the lab's posters.m3u without poster addresses), the lab as the
// poster service. One run looks up 200 entries, a request every 250 ms; the
// interface thread's longest busy stretch is measured over the whole run, with
// the frames drawn and memory.
#include "benches.h"
#include "probes.h"

#include "browse/main_content_screen.h"
#include "support/labserver.h"

#include <QFile>
#include <QJsonArray>
#include <QQuickItem>
#include <QTemporaryDir>

#include <cstdio>

namespace bench {

int postersBench(const QStringList& args) {
    const int titles = option(args, "--titles", "300").toInt();
    korvala::test::LabServer lab;
    if (!lab.start())
        return fail(lab.errorString());
    // The program reads its poster service from the installation settings.
    QTemporaryDir install;
    QFile ini(install.filePath(QStringLiteral("korvala-install.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return fail("cannot write " + ini.fileName());
    ini.write(QStringLiteral("[install]\ntmdb_api_key=bench-key\ntmdb_api_url=%1\ntmdb_image_url=%1\n")
                  .arg(lab.http(QStringLiteral("/tmdb")).toString())
                  .toUtf8());
    ini.close();
    qputenv("KORVALA_INSTALL_SETTINGS", ini.fileName().toUtf8());

    Window w(lab.http(QStringLiteral("/m3u/posters.m3u?titles=%1&posters=0").arg(titles)).toString());
    FrameCounter frames(&w.view);
    if (!w.waitDashboard(120000))
        return fail("the dashboard did not load");
    runFor(1000);
    lab.requests(QStringLiteral("/tmdb/"), true);

    GapGauge gauge;
    BenchApplication::instance()->clearDeliveries();
    clearRenderTimings();
    gauge.start();
    const double t0 = now();
    // The browser counts as busy until the run ends.
    if (!w.openBrowser(QStringLiteral("movieTile"), 120000))
        return fail("the film browser did not open");
    // The run ends with its 200th answer (the Enter on the tile starts it); a
    // second more lets the last poster land.
    int searches = 0;
    const bool done = waitUntil(
        [&] {
            searches = int(lab.requests(QStringLiteral("/tmdb/3/search")).size());
            return searches >= 200;
        },
        200 * 250 * 4 + 30000);
    const double ended = now();
    runFor(1000);
    gauge.stop();
    const double t1 = now();
    if (!done)
        return fail(QStringLiteral("the run made %1 searches, not 200").arg(searches));
    korvala::MainContentScreen* screen = w.browser();
    int withPoster = 0;
    for (const QString& title : screen->titleList())
        withPoster += screen->posterOf(title).isEmpty() ? 0 : 1;

    QJsonObject r{{"bench", "posters"},
                  {"titles", titles},
                  {"searches", searches},
                  {"pictures", int(lab.requests(QStringLiteral("/tmdb/t/p/")).size())},
                  {"titlesWithPoster", withPoster},
                  {"runMs", qRound(ended - t0)},
                  {"gap", qRound(gauge.longest())},
                  {"gapAtMs", qRound(gauge.longestGap().start - t0)},
                  {"gapCpuMs", qRound(gauge.longestGap().cpu)},
                  {"mostCpuMs", qRound(gauge.busiestGap().cpu)},
                  {"longGaps", int(gauge.longGaps().size())},
                  {"frames", frames.framesIn(t0, t1)},
                  {"longestBetweenFramesMs", qRound(frames.longestIntervalIn(t0 + 1000, t1))},
                  {"rssMb", qRound(residentMb())},
                  {"peakMb", qRound(peakResidentMb())}};
    QJsonArray explained;
    for (const GapGauge::Gap& g : gauge.longGaps()) {
        if (g.length() >= 30 && explained.size() < 3) {
            const QJsonObject e = explain(g);
            printExplanation(QStringLiteral("poster run"), e);
            explained.append(e);
        }
    }
    if (!explained.isEmpty())
        r["explained"] = explained;
    emitRecord(r);
    return 0;
}

} // namespace bench
