// A background refresh of a large catalogue under an open browser: how long
// the interface thread is held while the new catalogue replaces the old one
// (the dashboard's counts, the session, the browser's regrouping).
#include "benches.h"
#include "probes.h"

#include "browse/dashboard_screen.h"
#include "browse/main_content_screen.h"
#include "session/profile_session.h"
#include "ui/app_context.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <QUrl>

namespace bench {

int refreshBench(const QStringList& args) {
    const QString playlist = QDir(option(args, "--playlist")).absolutePath();
    const int rounds = option(args, "--rounds", "3").toInt();
    if (!QFile::exists(playlist))
        return fail("no playlist at " + playlist);
    const QString url = QUrl::fromLocalFile(playlist).toString();

    Window w(url);
    if (!w.waitDashboard(600000))
        return fail("the dashboard did not load the playlist");
    QPointer<korvala::DashboardScreen> dashboard = w.currentAs<korvala::DashboardScreen>();
    const QString snapshot = w.context->session().catalogueSnapshotPath(url);
    if (!waitUntil([&] { return QFile::exists(snapshot); }, 120000))
        return fail("no snapshot written");
    if (!w.openBrowser(QStringLiteral("liveTile"), 300000))
        return fail("the browser did not open");
    korvala::MainContentScreen* browser = w.browser();
    runFor(1000);

    GapGauge gauge;
    // Each round refreshes the same open dashboard and browser, and reports the refresh as its own
    // record.
    for (int round = 0; round < rounds; ++round) {
        // -1 means not seen yet; the lambdas below set each time once per round.
        double replaced = -1, installed = -1;
        QMetaObject::Connection a = QObject::connect(
            &w.context->session(), &korvala::ProfileSession::catalogueReplaced, [&] { replaced = now(); });
        // The browser counts as installed only on its first content change after the catalogue was
        // replaced, once it is no longer grouping. If replaced is at 5000 ms and that change comes
        // at 5800 ms, regroupMs is 800.
        QMetaObject::Connection b =
            QObject::connect(browser, &korvala::MainContentScreen::contentChanged, [&] {
                if (replaced >= 0 && !browser->grouping() && installed < 0)
                    installed = now();
            });
        // The gauge starts before the refresh call, so the longest gap covers the whole load,
        // replacement and regrouping.
        const double t0 = now();
        gauge.start();
        dashboard->refresh();
        if (!waitUntil([&] { return installed >= 0; }, 600000))
            return fail("the refresh did not reach the browser");
        // One second more catches interface work that follows the browser's installation.
        runFor(1000);
        gauge.stop();
        // The lambdas capture this round's replaced and installed by reference; left connected,
        // later rounds' signals would write to variables that no longer exist.
        QObject::disconnect(a);
        QObject::disconnect(b);
        const GapGauge::Gap gap = gauge.longestGap();
        emitRecord({{"bench", "refresh"},
                    {"round", round},
                    {"entries", int(w.context->session().catalogue().channels.size())},
                    {"loadMs", qRound(replaced - t0)},
                    {"regroupMs", qRound(installed - replaced)},
                    {"gap", qRound(gauge.longest())},
                    {"gapAtMs", qRound(gap.start - t0)},
                    {"gapCpuMs", qRound(gap.cpu)},
                    // The interface thread's own work, whatever the machine's load.
                    {"busiestMs", qRound(gauge.busiestGap().length())},
                    {"busiestCpuMs", qRound(gauge.busiestGap().cpu)},
                    {"busiestAtMs", qRound(gauge.busiestGap().start - t0)},
                    {"longGaps", int(gauge.longGaps().size())},
                    {"explained", explain(gap)},
                    {"peakMb", peakResidentMb()}});
        // A quiet second between rounds keeps one round's tail out of the next one's gauge.
        runFor(1000);
    }
    return 0;
}

} // namespace bench
