#pragma once

#include "catalogue/channel_entry.h"
#include "platform/log.h" // sanitizeUrlForLog, for the players' error lines

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace korvala {

class HttpClientFactory;
struct HttpResult;
class Localisation;

// What a load needs from the program; the dashboard passes the context's
// services, korvala-tool its own.
struct LoaderServices {
    HttpClientFactory* http = nullptr;
    const Localisation* texts = nullptr; // t() for the user messages
    // The client every request goes through. It must outlive the loader: a
    // loader closed mid-load aborts its requests, and their replies must
    // still exist to say so. Null: the loader makes one, owned by `http`.
    QNetworkAccessManager* network = nullptr;
};

// Time limits, injectable so tests need not wait for the real ones.
struct LoaderLimits {
    int playlistMs = 45000;
    // An address that streams without end (a channel typed in as a playlist)
    // would otherwise fill memory until the time limit.
    qint64 playlistMaxBytes = 1LL << 30;
    int xtreamLoginMs = 15000;
    int xtreamCategoriesMs = 15000;
    int xtreamListMs = 30000;
    int xtreamEpisodesMs = 15000;
    int settleFirstMs = 400; // pauses around the orientation request after a load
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
    // The guide address the source announces (the playlist's, or the Xtream
    // Codes server's xmltv.php); set once a load has succeeded. Starting the
    // guide is the profile session's business.
    QString guideAddress() const { return m_guideAddress; }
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
    // A run is current while its generation equals m_generation; a newer
    // start or the loader's end makes it drop its results silently.
    bool current(quint64 generation) const { return generation == m_generation; }
    QCoro::Task<> fetchPlaylist(QString url, quint64 generation);
    QCoro::Task<> _fetchXtream(QString url, quint64 generation);
    // One series' episodes, appended as soon as its answer arrives.
    QCoro::Task<> fetchEpisodes(QString server, QString user, QString password, QJsonObject series,
                                QHash<QString, QString> categories, quint64 generation);
    void reset();
    void setProgress(double value);
    void addEntries(const QList<ChannelEntry>& entries);
    void fail(const QString& message);
    // The pauses around the orientation request, then loading = false.
    QCoro::Task<bool> settle(quint64 generation);

    LoaderServices m_services;
    LoaderLimits m_limits;
    QNetworkAccessManager* m_nam = nullptr;
    quint64 m_generation = 0;
    bool m_loading = true;
    QString m_errorMessage;
    double m_loadProgress = 0;
    int m_liveCount = 0;
    int m_movieCount = 0;
    int m_seriesCount = 0;
    Catalogue m_catalogue;
    QString m_guideAddress;
};

// Why a load failed, in the terms the user message is chosen by.
struct LoadError {
    enum class Kind { Certificate, Timeout, Network, Format, Other };
    Kind kind = Kind::Other;
    QString text; // for the log (sanitised there) and the network message

    // The failure of a request that ended without an HTTP status. Time-outs
    // carry the address so the log says which request ran out (masked there).
    static LoadError fromHttp(const HttpResult& result, const QString& address);
};

// The user message for a failed load (rules in order: certificate, time-out,
// network, format, anything else).
QString _buildErrorMsg(const LoadError& error, const Localisation& texts);

} // namespace korvala
