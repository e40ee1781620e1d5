#pragma once

#include "main/dialog_host.h"
#include "main/navigator.h"
#include "platform/install_settings.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <memory>

class QQmlEngine;
class QJSEngine;
class QNetworkAccessManager;

namespace korvala {

class Clock;
class EpgService;
class HttpClientFactory;
class Localisation;
class Preferences;

struct AppOptions {
    QString dataDir;        // empty: Preferences::defaultDataDir()
    bool tvMode = false;    // --tv: remote-control form of every screen
    bool demo = false;      // --demo: start against the local lab
    QStringList arguments;  // the command line, without the program path
    Clock* clock = nullptr; // not owned; null: the system clock
};

// The one object that owns the services and the process-wide values. Screens
// reach everything through it; tests build it with a temporary data folder.
class AppContext : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(App)
    QML_SINGLETON
    Q_PROPERTY(bool isTvMode READ isTvMode CONSTANT)
    Q_PROPERTY(QString appLanguage READ appLanguage NOTIFY appLanguageChanged)
    Q_PROPERTY(korvala::Navigator* navigator READ navigator CONSTANT)
    Q_PROPERTY(korvala::DialogHost* dialogs READ dialogs CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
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

    Preferences& preferences() const { return *m_prefs; }
    HttpClientFactory& http() const { return *m_http; }
    // The client for catalogue loads; it outlives every screen, so a screen
    // closed mid-load can abort its requests and still see them end.
    QNetworkAccessManager& network() const { return *m_network; }
    const Clock& clock() const { return *m_clock; }
    Localisation& localisation() const { return *m_i18n; }
    // The programme guide of the current catalogue, one per process.
    EpgService& epg() const { return *m_epg; }
    Navigator* navigator() const { return m_navigator; }
    DialogHost* dialogs() const { return m_dialogs; }

    QString appLanguage() const;
    // The text of key in the interface language.
    Q_INVOKABLE QString t(const QString& key) const;
    // Stores the new language, then rebuilds the navigation from the start.
    Q_INVOKABLE void changeLanguage(const QString& code);

    // Opens the first screen (the start-up decider), dropping every other.
    Q_INVOKABLE void restart();
    // Ends the program (the exit dialogs' yes).
    Q_INVOKABLE void quitApp();

signals:
    void appLanguageChanged();
    void quitRequested();

private:
    AppOptions m_options;
    bool m_tvMode = false;
    std::unique_ptr<Clock> m_ownClock;
    const Clock* m_clock = nullptr;
    Preferences* m_prefs = nullptr;
    HttpClientFactory* m_http = nullptr;
    QNetworkAccessManager* m_network = nullptr;
    Localisation* m_i18n = nullptr;
    EpgService* m_epg = nullptr;
    Navigator* m_navigator = nullptr;
    DialogHost* m_dialogs = nullptr;
};

} // namespace korvala
