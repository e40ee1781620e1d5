#pragma once

#include "catalogue/channel_entry.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

namespace korvala {

class EpgService;
class HttpClientFactory;
class Localisation;
class Preferences;

// What a load needs from the program; the dashboard passes the context's
// services, korvala-tool its own.
struct LoaderServices {
    HttpClientFactory* http = nullptr;
    Preferences* preferences = nullptr;     // "epg_url_override"
    const Localisation* texts = nullptr;    // t() for the user messages
    EpgService* epg = nullptr;              // may be null: no guide load
};

// Time limits, injectable so tests need not wait for the real ones.
struct LoaderLimits {
    int playlistMs = 45000;
    int xtreamLoginMs = 15000;
    int xtreamListMs = 30000;
    int xtreamEpisodesMs = 15000;
    int settleFirstMs = 400;  // pauses around the orientation request after a load
    int settleSecondMs = 300;
};

// The load state of one profile's catalogue, owned by the dashboard (and by
// `korvala-tool load`). M3U addresses (http, https, file) and
// "xtream://server:::user:::password" addresses load through the same state,
// messages and log lines.
class CatalogueLoader : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY changed)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY changed)
    Q_PROPERTY(int movieCount READ movieCount NOTIFY changed)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY changed)
    Q_PROPERTY(bool hasChannels READ hasChannels NOTIFY changed)
    Q_PROPERTY(QString epgUrl READ epgUrl NOTIFY changed)
public:
    CatalogueLoader(LoaderServices services, QObject* parent = nullptr);
    ~CatalogueLoader() override;

    void setLimits(const LoaderLimits& limits) { m_limits = limits; }

    bool loading() const { return m_loading; }
    QString errorMessage() const { return m_errorMessage; } // empty: none
    bool failed() const { return !m_errorMessage.isEmpty(); }
    double loadProgress() const { return m_loadProgress; }
    int liveCount() const { return m_liveCount; }
    int movieCount() const { return m_movieCount; }
    int seriesCount() const { return m_seriesCount; }
    bool hasChannels() const { return !m_catalogue.channels.isEmpty(); }
    QString epgUrl() const { return m_catalogue.epgUrl; }
    // The loaded items so far (grows while an Xtream Codes source loads).
    const Catalogue& catalogue() const { return m_catalogue; }

    // Loads the profile address into this state: loading = true, progress 0,
    // counters 0, then the load. Resumes when the state is final (loaded or
    // failed). Starting again (try again) restarts from an empty state.
    QCoro::Task<> _fetchM3UOnce(QString url);

signals:
    // Any field of the state changed (the view redraws).
    void changed();
    // loading turned false: loaded, or failed with errorMessage.
    void finished();

private:
    // (implementation detail: the M3U and Xtream Codes sequences)
    LoaderServices m_services;
    LoaderLimits m_limits;
    bool m_loading = true;
    QString m_errorMessage;
    double m_loadProgress = 0;
    int m_liveCount = 0;
    int m_movieCount = 0;
    int m_seriesCount = 0;
    Catalogue m_catalogue;
};

// The user message for a failed load (rules in order: certificate, time-out,
// network, format, anything else).
struct LoadError;
QString _buildErrorMsg(const LoadError& error, const Localisation& texts);

// Masks the user name and password of Xtream Codes style addresses anywhere
// in the text, so credentials never reach a log line.
QString sanitizeUrlForLog(const QString& text);

} // namespace korvala
