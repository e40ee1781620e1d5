#pragma once

// The services a dashboard hands its loader, built for one test with a real
// preferences file in a temporary folder and a real guide service.
#include "catalogue/catalogue_loader.h"
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "settings/localisation.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvala::test {

struct LoaderEnv {
    TempDataDir dir;
    Preferences preferences{dir.path()};
    HttpClientFactory http;
    // Outlives the loader, as the program's client outlives a dashboard.
    std::unique_ptr<QNetworkAccessManager> network{http.create(nullptr)};
    Localisation texts;
    Clock clock;
    EpgService epg{&http, &clock};
    CatalogueLoader loader{{&http, &preferences, &texts, &epg, network.get()}};

    // Every change of the load state, as the dashboard would redraw it.
    struct Snapshot {
        double progress;
        int live, movie, series;
        bool loading;
    };
    QList<Snapshot> snapshots;

    LoaderEnv() {
        LoaderLimits limits;
        limits.settleFirstMs = 0;
        limits.settleSecondMs = 0;
        loader.setLimits(limits);
        QObject::connect(&loader, &CatalogueLoader::changed, &loader, [this] {
            snapshots.append({loader.loadProgress(), loader.liveCount(), loader.movieCount(),
                              loader.seriesCount(), loader.loading()});
        });
    }
    ~LoaderEnv() {
        // A guide load started by the loader must not outlive its service.
        QDeadlineTimer deadline(30000);
        while (epg.isLoading() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    void trustProfiles(const QStringList& addresses) {
        QList<ProfileRecord> profiles;
        for (const QString& address : addresses) {
            ProfileRecord profile;
            profile.name = address;
            profile.url = address;
            profiles << profile;
        }
        writeProfiles(preferences, profiles);
        _syncAllowedHosts(http, readProfiles(preferences).profiles);
    }

    void load(const QString& address) { QCoro::waitFor(loader._fetchM3UOnce(address)); }

    QList<double> progressSteps() const {
        QList<double> steps;
        for (const Snapshot& s : snapshots)
            if (steps.isEmpty() || !qFuzzyCompare(1 + steps.last(), 1 + s.progress))
                steps << s.progress;
        return steps;
    }
};

} // namespace korvala::test
