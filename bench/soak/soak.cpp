// Soak: loads the same sources again and again in one process through the
// dashboard's loader, groups every load as the content browser does, and
// prints the memory after each round. Leaks and caches that only grow show
// as a resident size that keeps rising after the first rounds.
//
//     korvala-bench-soak ROUNDS ADDRESS...
#include "catalogue/catalogue_loader.h"
#include "catalogue/series_grouping.h"
#include "i18n/localisation.h"
#include "platform/http.h"
#include "profiles/profile_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <malloc.h>

#include <cstdio>

using namespace korvala;

namespace {

// Resident and peak resident size in MB, from /proc/self/status.
std::pair<double, double> memoryMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    double rss = 0, peak = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                rss = parts[1].toDouble() / 1024;
            else if (parts.size() >= 2 && parts[0] == "VmHWM:")
                peak = parts[1].toDouble() / 1024;
        }
    }
    return {rss, peak};
}

// One load through the dashboard's loader, grouped in the three browser modes.
qsizetype round(HttpClientFactory& http, Localisation& texts, const QString& address, int* groups) {
    QNetworkAccessManager* network = http.create(nullptr);
    qsizetype entries = 0;
    {
        CatalogueLoader loader({&http, &texts, network});
        LoaderLimits limits;
        limits.settleFirstMs = 0;
        limits.settleSecondMs = 0;
        loader.setLimits(limits);
        QCoro::waitFor(loader._fetchM3UOnce(address));
        if (loader.failed()) {
            std::fprintf(stderr, "load failed: %s\n", qPrintable(loader.errorMessage()));
            std::exit(1);
        }
        entries = loader.catalogue().channels.size();
        for (const BrowseMode mode : {BrowseMode::Live, BrowseMode::Movie, BrowseMode::Series}) {
            const GroupedChannels grouped = _groupChannels({loader.catalogue().channels, mode, {}});
            *groups += int(grouped.categories().size());
        }
    }
    delete network;
    return entries;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() < 2) {
        std::fputs("usage: korvala-bench-soak ROUNDS ADDRESS...\n", stderr);
        return 2;
    }
    const int rounds = args[0].toInt();
    HttpClientFactory http;
    QStringList hosts;
    for (const QString& address : args.mid(1))
        hosts << profileHost(address);
    http.updateAllowedHosts(HttpClientFactory::TrustSource::Tool, hosts);
    Localisation texts;

    std::printf("round | entries | groups | seconds | resident MB | after trim MB | peak MB\n");
    for (int r = 1; r <= rounds; ++r) {
        QElapsedTimer timer;
        timer.start();
        qsizetype entries = 0;
        int groups = 0;
        for (const QString& address : args.mid(1))
            entries += round(http, texts, address, &groups);
        const double rss = memoryMb().first;
        // What the allocator still holds for reuse is not a leak: the
        // resident size after giving free pages back is what must stay flat.
        malloc_trim(0);
        const auto [trimmed, peak] = memoryMb();
        std::printf("%d | %lld | %d | %.2f | %.1f | %.1f | %.1f\n", r, static_cast<long long>(entries),
                    groups, double(timer.elapsed()) / 1000, rss, trimmed, peak);
        std::fflush(stdout);
    }
    return 0;
}
