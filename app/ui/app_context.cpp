/*
 * Builds and owns the program-wide services and offers them to C++ screens and to QML as the App
 * singleton. The constructor makes them in dependency order: preferences first, because the
 * language and the session read them, then the HTTP factory, localisation, the profile session
 * with its guide, navigation, dialogs and downloads. QML reaches the context only after attach()
 * has stored it on the engine, which create() reads back. The shell sets routes and the player
 * factory afterwards, so routes() and players() need those setters called first.
 */
#include "ui/app_context.h"

#include "guide/epg_service.h"
#include "i18n/localisation.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "session/profile_session.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"

#include <QJSEngine>
#include <QNetworkAccessManager>
#include <QPointer>

namespace korvala {

namespace {
constexpr auto kEngineProperty = "_korvala_context";
}

AppContext::AppContext(const AppOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_tvMode(options.tvMode),
      m_scrambler(options.install.scrambleKey) {
    // A clock given in options stays with its owner; otherwise the context makes and owns a system
    // clock, and m_clock points at whichever one is used.
    if (options.clock) {
        m_clock = options.clock;
    } else {
        m_ownClock = std::make_unique<Clock>();
        m_clock = m_ownClock.get();
    }
    const QString dataDir = options.dataDir.isEmpty() ? Preferences::defaultDataDir() : options.dataDir;
    m_prefs = new Preferences(dataDir, this);
    m_http = new HttpClientFactory(this);
    m_network = m_http->create(this);
    m_i18n = new Localisation(this);
    // The stored language, or "tr" when none is stored, is set before any screen asks for texts.
    m_i18n->setAppLanguage(m_prefs->stringOr(QLatin1String(keys::kLanguage), QStringLiteral("tr")));
    connect(m_i18n, &Localisation::appLanguageChanged, this, &AppContext::appLanguageChanged);
    m_session = new ProfileSession(m_http, m_prefs, m_clock, this);
    m_session->guide().setTexts(m_i18n);
    m_navigator = new Navigator(this);
    m_dialogs = new DialogHost(this);
    m_downloads = new DownloadList(this, this);
    // A write that fails shows up at once; screens that must stay on failure
    // check savePreferences() themselves.
    connect(m_prefs, &Preferences::writeFailed, this,
            [this] { m_dialogs->showSnackBar(t(QStringLiteral("save_failed")), true); });
}

AppContext::~AppContext() {
    // Screens go first: they may still write preferences while closing.
    delete m_navigator;
    // Cleared so that anything torn down later and asking navigator() gets null rather than a
    // deleted object.
    m_navigator = nullptr;
    m_prefs->flush();
}

AppContext* AppContext::create(QQmlEngine* qml, QJSEngine*) {
    AppContext* context = of(qml);
    Q_ASSERT_X(context, "AppContext::create", "attach() the context to the engine before loading QML");
    // The JavaScript engine must never delete the context, which it does not own.
    QJSEngine::setObjectOwnership(context, QJSEngine::CppOwnership);
    return context;
}

void AppContext::attach(QQmlEngine* engine, AppContext* context) {
    engine->setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject*>(context)));
}

AppContext* AppContext::of(QQmlEngine* engine) {
    // Null when attach() was not called for this engine, because the missing property converts to
    // a null object.
    return qobject_cast<AppContext*>(engine->property(kEngineProperty).value<QObject*>());
}

EpgService& AppContext::epg() const {
    return m_session->guide();
}

void AppContext::setRoutes(std::unique_ptr<Routes> routes) {
    m_routes = std::move(routes);
}

void AppContext::setPlayerFactory(std::unique_ptr<PlayerFactory> factory) {
    m_players = std::move(factory);
}

PlayerOptions AppContext::playerOptions() const {
    PlayerOptions o;
    o.hardwareDecoding = m_prefs->boolOr(QString::fromLatin1(keys::kHardwareAccel), true);
    o.userAgent = kPlayerUserAgent;
    o.networkTimeoutSeconds = m_options.playerTimeoutSeconds;
    o.audioOutput = m_options.audioOutput;
    // The hosts are read each time a player asks. The guard gives an empty list once the factory
    // is gone, so a player that outlives the context never touches a deleted object.
    o.trustedHosts = [http = QPointer<HttpClientFactory>(m_http)] {
        return http ? http->allowedHosts() : QStringList();
    };
    return o;
}

QString AppContext::appLanguage() const {
    return m_i18n->appLanguage();
}

QString AppContext::t(const QString& key) const {
    return m_i18n->t(key);
}

bool AppContext::savePreferences() {
    // flush() reports the failure through writeFailed, which shows it.
    return m_prefs->flush();
}

void AppContext::changeLanguage(const QString& code) {
    m_prefs->setString(QLatin1String(keys::kLanguage), code);
    // Saved before the language switch and the rebuild. A failed write is reported through
    // writeFailed, but the language still changes.
    savePreferences();
    m_i18n->setAppLanguage(code);
    restart();
}

void AppContext::restart() {
    // Before setRoutes() there are no routes, and restarting does nothing.
    if (m_routes)
        m_routes->openStartup();
}

void AppContext::quitApp() {
    // Flushed before the signal, because whoever handles quitRequested may end the process.
    m_prefs->flush();
    emit quitRequested();
}

} // namespace korvala
