// korvala-tool load: loads one profile address through the dashboard's own
// loader (same state, messages and log lines), so a user can check an account
// and a benchmark can time a load without a window.
#include "busy_gauge.h"
#include "catalogue_json.h"
#include "commands.h"
#include "json_out.h"

#include "catalogue/catalogue_loader.h"
#include "catalogue/catalogue_snapshot.h"
#include "i18n/localisation.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "platform/snapshot_file.h"
#include "profiles/profile_store.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <cstdio>

using korvala::Catalogue;
using korvala::ChannelEntry;
using Field = korvala::ChannelEntry::Field;

namespace {

const char kUsage[] = "usage: korvala-tool load [--summary] [--gaps] [--cache-dir DIR [--refresh]] ADDRESS\n"
                      "\n"
                      "Loads ADDRESS as the dashboard loads a profile and prints the catalogue as\n"
                      "JSON ({\"epgUrl\", \"channels\"}), or with --summary the counts per type.\n"
                      "ADDRESS is an http(s) playlist, a file:// playlist, or\n"
                      "xtream://SERVER:::USER:::PASSWORD for an Xtream Codes account.\n"
                      "\n"
                      "The host of ADDRESS is trusted as the host of a stored profile is: a\n"
                      "self-signed certificate is accepted for it, except on port 443.\n"
                      "The guide is not loaded, and the pauses the dashboard makes before\n"
                      "showing a loaded catalogue are left out. Log lines go to standard error.\n"
                      "On failure the message the dashboard shows is printed to standard error\n"
                      "and the exit status is 1.\n"
                      "\n"
                      "--gaps  also print to standard error the load time and the longest time the\n"
                      "        thread that runs the interface was busy (a timer ticks every 10 ms\n"
                      "        while the load runs), for benchmarks.\n"
                      "--cache-dir DIR  keep the catalogue in DIR as the program keeps it in its\n"
                      "        data folder: a snapshot there of ADDRESS is used at once, without\n"
                      "        the network; without one the network load writes it. A line on\n"
                      "        standard error says where the catalogue came from (snapshot with\n"
                      "        its age, or network) and the time until it was usable.\n"
                      "--refresh  with --cache-dir: load from the network even with a snapshot,\n"
                      "        and rewrite the snapshot.\n";

// Any type other than "Live" or "Movie" is counted under Series.
void printSummary(const Catalogue& catalogue) {
    int counts[3] = {0, 0, 0};
    for (const ChannelEntry& e : catalogue.channels) {
        const ChannelEntry::Utf8Text type = e.utf8(Field::Type);
        ++counts[type.equals("Live") ? 0 : type.equals("Movie") ? 1 : 2];
    }
    std::printf("epgUrl: %s\n", catalogue.epgUrl.toUtf8().constData());
    std::printf("entries: %lld\n", static_cast<long long>(catalogue.channels.size()));
    std::printf("Live: %d\nMovie: %d\nSeries: %d\n", counts[0], counts[1], counts[2]);
}

// Returns the exit status: 0, or 1 when standard output could not be written.
int printCatalogue(const Catalogue& catalogue, bool summary) {
    if (summary)
        printSummary(catalogue);
    else
        printCatalogueJson(catalogue);
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "korvala-tool load: cannot write the output\n");
        return 1;
    }
    return 0;
}

} // namespace

int runLoadCommand(const QStringList& args) {
    // Started before the arguments are read, so "usable after" covers the whole run up to the
    // moment the catalogue is ready.
    QElapsedTimer started;
    started.start();
    bool summary = false;
    bool gaps = false;
    bool refresh = false;
    QString cacheDir;
    QString address;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // --help anywhere, even after other arguments, prints the usage to standard output and
        // exits with 0.
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--summary")) {
            summary = true;
        } else if (arg == QLatin1String("--gaps")) {
            gaps = true;
        } else if (arg == QLatin1String("--refresh")) {
            refresh = true;
        } else if (arg == QLatin1String("--cache-dir") && i + 1 < args.size() && !args.at(i + 1).isEmpty()) {
            cacheDir = args.at(++i);
        } else if (address.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            address = arg;
        } else {
            std::fprintf(stderr, "korvala-tool load: unexpected argument '%s'\n%s", qPrintable(arg), kUsage);
            // Usage errors exit with 2, load failures with 1.
            return 2;
        }
    }
    // --refresh only means something together with --cache-dir, so on its own it is a usage error.
    if (address.isEmpty() || (refresh && cacheDir.isEmpty())) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The snapshot's file name is derived from the cache folder and the address, so each address
    // gets its own file.
    const QString snapshotFile =
        cacheDir.isEmpty() ? QString()
                           : korvala::snapshotPath(cacheDir, address, korvala::SnapshotKind::Catalogue);
    // Unless --refresh is given, a snapshot that can be read is used at once and the network is
    // never touched. If readCatalogueSnapshot gives nothing, the command falls through to a
    // network load.
    if (!snapshotFile.isEmpty() && !refresh) {
        if (std::optional<korvala::CatalogueSnapshot> kept =
                korvala::readCatalogueSnapshot(snapshotFile, address)) {
            // The age is in whole seconds and integer division truncates it: 59,999 ms gives 59 s.
            const qint64 ageS = (QDateTime::currentMSecsSinceEpoch() - kept->createdMs) / 1000;
            std::fprintf(stderr, "catalogue: snapshot, %lld s old, usable after %lld ms\n",
                         static_cast<long long>(ageS), static_cast<long long>(started.elapsed()));
            return printCatalogue(kept->catalogue, summary);
        }
    }

    korvala::HttpClientFactory http;
    korvala::Preferences preferences(korvala::Preferences::defaultDataDir());
    korvala::Localisation texts;
    // The display language comes from the stored preference, defaulting to "tr", so the failure
    // messages match what the dashboard would show.
    texts.setAppLanguage(
        preferences.stringOr(QString::fromLatin1(korvala::keys::kLanguage), QStringLiteral("tr")));
    // The address is the profile being checked: trust its host as the
    // program trusts the hosts of stored profiles.
    http.updateAllowedHosts(korvala::HttpClientFactory::TrustSource::Tool, {korvala::profileHost(address)});

    // Owned here, outside the loader, as the program's context owns its own.
    QNetworkAccessManager* network = http.create(&http);
    korvala::CatalogueLoader loader({&http, &texts, network});
    korvala::LoaderLimits limits;
    // Zero settle pauses leave out the dashboard's pauses before a loaded catalogue is shown.
    limits.settleFirstMs = 0;
    limits.settleSecondMs = 0;
    loader.setLimits(limits);
    // The dashboard's thread must keep redrawing while a load runs.
    BusyGauge gauge;
    if (gaps)
        gauge.start();
    // waitFor runs the event loop until the load ends; the gauge's timer ticks inside that loop.
    QCoro::waitFor(loader._fetchM3UOnce(address));
    gauge.stop();
    if (gaps)
        std::fprintf(stderr, "load: %lld ms, longest gap between 10 ms ticks: %lld ms\n",
                     static_cast<long long>(gauge.elapsed()), static_cast<long long>(gauge.longestGap()));

    // On failure, no snapshot is written and nothing is printed to standard output.
    if (loader.failed()) {
        std::fprintf(stderr, "%s\n", loader.errorMessage().toUtf8().constData());
        return 1;
    }
    if (!snapshotFile.isEmpty()) {
        std::fprintf(stderr, "catalogue: network, usable after %lld ms\n",
                     static_cast<long long>(started.elapsed()));
        // The snapshot stores the catalogue, the guide address and its creation time in
        // milliseconds, which a later run uses to report its age.
        korvala::writeCatalogueSnapshot(
            snapshotFile, address,
            {loader.catalogue(), loader.guideAddress(), QDateTime::currentMSecsSinceEpoch()});
    }
    return printCatalogue(loader.catalogue(), summary);
}
