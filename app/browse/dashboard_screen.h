#pragma once

#include "browse/watch_history_model.h"
#include "catalogue/channel_entry.h"
#include "ui/screen.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace korvala {

class CatalogueLoader;
class ClockTimer;

// The home screen of a profile: loads its catalogue (with live counts while
// loading), shows an error view with ways out when that fails, and otherwise
// the three big tiles and the recently watched row. It owns the catalogue and
// hands copies to the screens it opens.
class DashboardScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString profileUrl READ profileUrl CONSTANT)
    Q_PROPERTY(ViewState viewState READ viewState NOTIFY loadStateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadStateChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY loadStateChanged)
    Q_PROPERTY(double loadProgress READ loadProgress NOTIFY loadStateChanged)
    Q_PROPERTY(int percent READ percent NOTIFY loadStateChanged)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY loadStateChanged)
    Q_PROPERTY(int movieCount READ movieCount NOTIFY loadStateChanged)
    Q_PROPERTY(int seriesCount READ seriesCount NOTIFY loadStateChanged)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY loadStateChanged)
    Q_PROPERTY(bool hasChannels READ hasChannels NOTIFY loadStateChanged)
    Q_PROPERTY(int liveTileCount READ liveTileCount NOTIFY tileCountsChanged)
    Q_PROPERTY(int movieTileCount READ movieTileCount NOTIFY tileCountsChanged)
    Q_PROPERTY(int seriesTileCount READ seriesTileCount NOTIFY tileCountsChanged)
    Q_PROPERTY(korvala::WatchHistoryModel* watchHistory READ watchHistoryModel CONSTANT)
    Q_PROPERTY(bool hasWatchHistory READ hasWatchHistory NOTIFY watchHistoryChanged)
    // A catalogue is shown while a newer one loads behind it.
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY loadStateChanged)
    // The last refresh failed; the catalogue shown is the older one.
    Q_PROPERTY(bool refreshFailed READ refreshFailed NOTIFY loadStateChanged)
    // "updated N minutes ago" of the catalogue shown, and of the guide.
    Q_PROPERTY(QString updatedText READ updatedText NOTIFY updatedTextChanged)
    Q_PROPERTY(QString guideUpdatedText READ guideUpdatedText NOTIFY updatedTextChanged)
public:
    enum ViewState { LoadingView, ErrorView, MainView };
    Q_ENUM(ViewState)

    DashboardScreen(AppContext* context, QString profileUrl);
    ~DashboardScreen() override;

    QUrl view() const override { return moduleUrl("browse/DashboardView.qml"); }
    QString profileUrl() const { return m_url; }

    ViewState viewState() const;
    bool loading() const;
    QString errorMessage() const;
    double loadProgress() const;
    int percent() const;
    int liveCount() const;
    int movieCount() const;
    int seriesCount() const;
    int totalCount() const { return liveCount() + movieCount() + seriesCount(); }
    bool hasChannels() const;
    int liveTileCount() const { return m_tileCounts[0]; }
    int movieTileCount() const { return m_tileCounts[1]; }
    int seriesTileCount() const { return m_tileCounts[2]; }

    // The records as read, in stored order.
    const QList<QJsonObject>& watchHistory() const { return m_watchHistory->records(); }
    // For the view: the same records as rows with name, logo and type.
    WatchHistoryModel* watchHistoryModel() const { return m_watchHistory; }
    bool hasWatchHistory() const { return !watchHistory().isEmpty(); }

    // A text of the interface in capitals by the rules of its language
    // (Turkish "Dizi" -> "DİZİ"), for the tile titles.
    Q_INVOKABLE QString upperText(const QString& key) const;

    CatalogueLoader* loader() const { return m_loader; }
    const Catalogue& catalogue() const;

    // Main view: the tiles and the app bar.
    Q_INVOKABLE void openLive();
    Q_INVOKABLE void openMovies();
    Q_INVOKABLE void openSeries();
    Q_INVOKABLE void openFavourites();
    Q_INVOKABLE void openMultiView();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openDownloads();
    Q_INVOKABLE void openGuideGrid();
    // Plays a recently watched item, alone when it left the catalogue.
    Q_INVOKABLE void openHistoryItem(int index);
    // Forgets the list (no question asked); positions stay.
    Q_INVOKABLE void clearHistory();

    bool refreshing() const;
    bool refreshFailed() const { return m_refreshFailed; }
    QString updatedText() const;
    QString guideUpdatedText() const;
    // Loads the catalogue and the guide again behind the one shown.
    Q_INVOKABLE void refresh();

    // Error view: its three ways out.
    Q_INVOKABLE void tryAgain();
    Q_INVOKABLE void editProfile();
    Q_INVOKABLE void switchProfiles();

    // On the main view asks whether to leave the program.
    void goBack() override;

    void _loadWatchHistory();

signals:
    void loadStateChanged();
    void tileCountsChanged();
    void watchHistoryChanged();
    void updatedTextChanged();

private:
    void load();
    QCoro::Task<> startFromSnapshot(QString path);
    void loadFinished();
    // Shows a catalogue (a snapshot's or a finished load's) in place of the
    // one shown, without changing the view.
    void show(const Catalogue& catalogue, const QString& guideAddress, qint64 updatedMs);
    void scheduleRefresh();
    QString ageText(qint64 ms) const;
    void openBrowser(BrowseMode mode);
    void countTiles();
    QCoro::Task<> confirmExit();

    QString m_url;
    CatalogueLoader* m_loader = nullptr;
    // Once a catalogue is shown, the loader only refreshes it.
    bool m_showing = false;
    Catalogue m_shown;
    qint64 m_updatedMs = 0;
    bool m_refreshFailed = false;
    ClockTimer* m_ageTimer = nullptr;
    ClockTimer* m_refreshTimer = nullptr;
    int m_tileCounts[3] = {0, 0, 0};
    WatchHistoryModel* m_watchHistory = new WatchHistoryModel(this);
};

} // namespace korvala
