#pragma once

#include "platform/address_scrambler.h"
#include "platform/desktop.h"
#include "platform/install_settings.h"
#include "platform/network_interfaces.h"
#include "ui/dialog_host.h"
#include "ui/download_list.h"
#include "ui/navigator.h"
#include "ui/player.h"
#include "ui/routes.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>

class QJSEngine;
class QNetworkAccessManager;

namespace korvala {

class Clock;
class EpgService;
class HttpClientFactory;
class Localisation;
class Preferences;
class ProfileSession;

struct AppOptions {
    QString dataDir;        // empty: Preferences::defaultDataDir()
    bool tvMode = false;    // --tv: remote-control form of every screen
    bool demo = false;      // --demo: start against the local lab
    QStringList arguments;  // the command line, without the program path
    Clock* clock = nullptr; // not owned; null: the system clock
    InstallSettings install = InstallSettings::defaults();
    InterfaceLister interfaces;    // the machine's network interfaces; null: the system's listing
    int playerTimeoutSeconds = 20; // how long a silent stream server may keep a player waiting
    DesktopServices desktop;       // downloads folder, starting the file manager
    int downloadStallMs = 60'000;  // a download that receives nothing this long fails
    qint64 downloadDiskBytes = -1; // a disk that is full after this many bytes (-1: the real disk)
    int posterTimeoutMs = 8000;    // the time limit of one poster look-up
    // Where the phone set-up listens, and the Host it answers to; empty: the
    // address its code shows (tests: 127.0.0.1, where their servers listen).
    QString qrListenAddress;
    // The players' sound output (mpv's "ao"); empty: the library chooses.
    // Test machines have no sound card and set "null".
    QByteArray audioOutput;
};

// What every screen reaches: the services and the process-wide values
// (isTvMode, appLanguage, the open profile's session with its guide, the
// trusted hosts inside the HTTP factory). The shell assembles it and gives it
// its routes; tests build the same with a temporary data folder.
class AppContext : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(bool isTvMode READ isTvMode CONSTANT)
    Q_PROPERTY(QString appLanguage READ appLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(korvala::DialogHost* dialogs READ dialogs CONSTANT)
    // For the root view only: it follows the stack. Screens and views go
    // back through their screen's goBack() and forward through the routes.
    Q_PROPERTY(korvala::Navigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    // The downloads of this run, for the progress chip and the downloads list.
    Q_PROPERTY(korvala::DownloadList* downloads READ downloads CONSTANT)
public:
    explicit AppContext(const AppOptions& options, QObject* parent = nullptr);
    ~AppContext() override;

    // The instance of the engine that QML asks for (App singleton).
    static AppContext* create(QQmlEngine* qml, QJSEngine* js);
    static void attach(QQmlEngine* engine, AppContext* context);
    static AppContext* of(QQmlEngine* engine);

    QString title() const { return QStringLiteral("Korvala IPTV"); }
    bool isTvMode() const { return m_tvMode; }
    bool isDemo() const { return m_options.demo; }
    const AppOptions& options() const { return m_options; }
    const InstallSettings& installSettings() const { return m_options.install; }
    // The demo learns its lab's addresses only after the context is made.
    void setInstallSettings(const InstallSettings& install) { m_options.install = install; }
    const AddressScrambler& scrambler() const { return m_scrambler; }

    Preferences& preferences() const { return *m_prefs; }
    HttpClientFactory& http() const { return *m_http; }
    // The long-lived client for the program's own requests: it outlives
    // every screen, so a request never waits on a deleted manager.
    QNetworkAccessManager* network() const { return m_network; }
    const Clock& clock() const { return *m_clock; }
    Localisation& localisation() const { return *m_i18n; }
    ProfileSession& session() const { return *m_session; }
    // The open profile's programme guide.
    EpgService& epg() const;
    Navigator* navigator() const { return m_navigator; }
    DialogHost* dialogs() const { return m_dialogs; }
    DownloadList* downloads() const { return m_downloads; }
    Routes& routes() const { return *m_routes; }
    void setRoutes(std::unique_ptr<Routes> routes);
    // Makes the video players of the screens (set by the shell, or a test).
    PlayerFactory& players() const { return *m_players; }
    void setPlayerFactory(std::unique_ptr<PlayerFactory> factory);
    // What every player is made with: the user's decoding switch, the
    // program's User-Agent, the time limit for a silent server.
    PlayerOptions playerOptions() const;

    QString appLanguage() const;
    // The text of key in the interface language.
    Q_INVOKABLE QString t(const QString& key) const;
    // Stores the new language, then rebuilds the navigation from the start.
    Q_INVOKABLE void changeLanguage(const QString& code);

    // Opens the first screen (the start-up decider), dropping every other.
    void restart();
    // Ends the program (the exit dialogs' yes).
    void quitApp();

    // Writes pending preferences now. On failure shows the red "could not
    // save" message and returns false, so the caller stays where it is.
    bool savePreferences();

signals:
    void appLanguageChanged();
    void quitRequested();

private:
    AppOptions m_options;
    bool m_tvMode = false;
    AddressScrambler m_scrambler;
    std::unique_ptr<Clock> m_ownClock;
    const Clock* m_clock = nullptr;
    Preferences* m_prefs = nullptr;
    HttpClientFactory* m_http = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    Localisation* m_i18n = nullptr;
    ProfileSession* m_session = nullptr;
    Navigator* m_navigator = nullptr;
    DialogHost* m_dialogs = nullptr;
    DownloadList* m_downloads = nullptr;
    std::unique_ptr<Routes> m_routes;
    std::unique_ptr<PlayerFactory> m_players;
};

} // namespace korvala
