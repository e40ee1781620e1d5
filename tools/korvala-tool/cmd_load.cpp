// korvala-tool load: loads one profile address through the dashboard's own
// loader (same state, messages and log lines), so a user can check an account
// and a benchmark can time a load without a window.
#include "busy_gauge.h"
#include "catalogue_json.h"
#include "commands.h"
#include "json_out.h"

#include "catalogue/catalogue_loader.h"
#include "i18n/localisation.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"

#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <cstdio>

using korvala::Catalogue;
using korvala::ChannelEntry;
using Field = korvala::ChannelEntry::Field;

namespace {

const char kUsage[] = "usage: korvala-tool load [--summary] [--gaps] ADDRESS\n"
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
                      "        while the load runs), for benchmarks.\n";

void printSummary(const korvala::CatalogueLoader& loader) {
    std::printf("epgUrl: %s\n", loader.epgUrl().toUtf8().constData());
    std::printf("entries: %lld\n", static_cast<long long>(loader.catalogue().channels.size()));
    std::printf("Live: %d\nMovie: %d\nSeries: %d\n", loader.liveCount(), loader.movieCount(),
                loader.seriesCount());
}

} // namespace

int runLoadCommand(const QStringList& args) {
    bool summary = false;
    bool gaps = false;
    QString address;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--summary")) {
            summary = true;
        } else if (arg == QLatin1String("--gaps")) {
            gaps = true;
        } else if (address.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            address = arg;
        } else {
            std::fprintf(stderr, "korvala-tool load: unexpected argument '%s'\n%s", qPrintable(arg), kUsage);
            return 2;
        }
    }
    if (address.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    korvala::HttpClientFactory http;
    korvala::Preferences preferences(korvala::Preferences::defaultDataDir());
    korvala::Localisation texts;
    texts.setAppLanguage(
        preferences.stringOr(QString::fromLatin1(korvala::keys::kLanguage), QStringLiteral("tr")));
    // The address is the profile being checked: trust its host as the
    // program trusts the hosts of stored profiles.
    http.updateAllowedHosts(korvala::HttpClientFactory::TrustSource::Tool, {korvala::profileHost(address)});

    // Owned here, outside the loader, as the program's context owns its own.
    QNetworkAccessManager* network = http.create(&http);
    korvala::CatalogueLoader loader({&http, &texts, network});
    korvala::LoaderLimits limits;
    limits.settleFirstMs = 0;
    limits.settleSecondMs = 0;
    loader.setLimits(limits);
    // The dashboard's thread must keep redrawing while a load runs.
    BusyGauge gauge;
    if (gaps)
        gauge.start();
    QCoro::waitFor(loader._fetchM3UOnce(address));
    gauge.stop();
    if (gaps)
        std::fprintf(stderr, "load: %lld ms, longest gap between 10 ms ticks: %lld ms\n",
                     static_cast<long long>(gauge.elapsed()), static_cast<long long>(gauge.longestGap()));

    if (loader.failed()) {
        std::fprintf(stderr, "%s\n", loader.errorMessage().toUtf8().constData());
        return 1;
    }
    if (summary)
        printSummary(loader);
    else
        printCatalogueJson(loader.catalogue());
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "korvala-tool load: cannot write the output\n");
        return 1;
    }
    return 0;
}
