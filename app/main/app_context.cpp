/*
 * Builds and owns the process-wide services. A clock is injected or owned, then come the
 * preferences in the data folder, the HTTP factory and one network client, the guide service
 * (built on HTTP and the clock), localisation, the navigator and the dialog host. attach stores
 * the context on a QML engine and create hands that same object to QML as the App singleton. A
 * language change is saved and flushed, applied, and the navigation restarted from the start-up
 * decider.
 */
#include "main/app_context.h"

#include "guide/epg_service.h"
#include "main/dialog_host.h"
#include "main/navigator.h"
#include "platform/clock.h"
#include "platform/http.h"
#include "platform/preferences.h"
#include "profiles/startup_decider.h"
#include "settings/localisation.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace korvala {

namespace {
// Name of the dynamic QQmlEngine property that attach writes and of reads back.
constexpr auto kEngineProperty = "_korvala_context";
}

AppContext::AppContext(const AppOptions& options, QObject* parent)
    : QObject(parent), m_options(options), m_tvMode(options.tvMode) {
    // An injected clock is only borrowed. Without one, m_ownClock keeps the clock alive and
    // m_clock points at whichever is in use.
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
    m_epg = new EpgService(m_http, m_clock, this);
    m_i18n = new Localisation(this);
    m_epg->setTexts(m_i18n);
    // The stored language is applied before the connect below, so this first setting is not
    // forwarded as AppContext::appLanguageChanged.
    m_i18n->setAppLanguage(
        m_prefs->stringOr(QLatin1String(Localisation::kLanguageKey), QStringLiteral("tr")));
    connect(m_i18n, &Localisation::appLanguageChanged, this, &AppContext::appLanguageChanged);
    m_navigator = new Navigator(this);
    m_dialogs = new DialogHost(this);
}

AppContext::~AppContext() {
    // Screens go first: they may still write preferences while closing.
    delete m_navigator;
    m_navigator = nullptr;
    // Flushing after the navigator is gone keeps any preference written by a closing screen.
    m_prefs->flush();
}

AppContext* AppContext::create(QQmlEngine* qml, QJSEngine*) {
    AppContext* context = of(qml);
    // The assert only fires in debug builds; in release a missing attach makes create return null.
    Q_ASSERT_X(context, "AppContext::create", "attach() the context to the engine before loading QML");
    // CppOwnership stops the JS engine from deleting the context, which stays owned on the C++
    // side.
    QJSEngine::setObjectOwnership(context, QJSEngine::CppOwnership);
    return context;
}

void AppContext::attach(QQmlEngine* engine, AppContext* context) {
    engine->setProperty(kEngineProperty, QVariant::fromValue(static_cast<QObject*>(context)));
}

AppContext* AppContext::of(QQmlEngine* engine) {
    // Null when nothing was attached or the property holds some other object.
    return qobject_cast<AppContext*>(engine->property(kEngineProperty).value<QObject*>());
}

QString AppContext::appLanguage() const {
    return m_i18n->appLanguage();
}

QString AppContext::t(const QString& key) const {
    return m_i18n->t(key);
}

void AppContext::changeLanguage(const QString& code) {
    // The code is written and flushed before the language changes and the screens are rebuilt.
    m_prefs->setString(QLatin1String(Localisation::kLanguageKey), code);
    m_prefs->flush();
    m_i18n->setAppLanguage(code);
    restart();
}

void AppContext::restart() {
    // The new decider replaces every screen on the stack.
    m_navigator->clearAndPush(new StartupDecider(this));
}

void AppContext::quitApp() {
    // Preferences are flushed before quitRequested, so they are on disk whatever the receiver does
    // next.
    m_prefs->flush();
    emit quitRequested();
}

} // namespace korvala
