#pragma once

// The services a dashboard hands its loader, built for one test with a real
// preferences file in a temporary folder and a real guide service.
#include "catalogue/catalogue_loader.h"
#include "guide/epg_service.h"
#include "i18n/localisation.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "session/profile_session.h"
#include "support/stored_profiles.h"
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
    ProfileSession session{&http, &preferences, &clock};
    EpgService& epg = session.guide();
    CatalogueLoader loader{{&http, &texts, network.get()}};
    QString address;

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
        // As the dashboard does: a finished load hands its catalogue to the
        // session, which starts the guide.
        QObject::connect(&loader, &CatalogueLoader::finished, &loader, [this] {
            if (!loader.failed())
                session.loaded(address, loader.catalogue(), loader.guideAddress());
        });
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
        ProfileStore(preferences, test::defaultScrambler()).write(profiles);
        _syncAllowedHosts(http, profiles);
    }

    void load(const QString& url) {
        address = url;
        session.begin(url);
        QCoro::waitFor(loader._fetchM3UOnce(url));
    }

    QList<double> progressSteps() const {
        QList<double> steps;
        for (const Snapshot& s : snapshots)
            if (steps.isEmpty() || !qFuzzyCompare(1 + steps.last(), 1 + s.progress))
                steps << s.progress;
        return steps;
    }
};

} // namespace korvala::test
