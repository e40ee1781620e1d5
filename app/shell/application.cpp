#include "shell/application.h"

#include "playback/mpv_player.h"

#include "platform/http.h"
#include "platform/install_settings.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "shell/demo_source.h"
#include "shell/shell_routes.h"
#include "ui/app_dialogs.h"
#include "ui/download_list.h"
#include "ui/key_navigation.h"
#include "ui/navigator.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QPointer>
#include <QQmlEngine>
#include <QQmlNetworkAccessManagerFactory>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickView>
#include <QScreen>
#include <QStandardPaths>

#include <qcoro/qcorotask.h>

#include <clocale>
#include <cmath>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

extern void qml_register_types_Korvala();

namespace korvala {

namespace {

// Images shown by the interface load through the program's own HTTP clients,
// with the certificate rule, the agent header and a disk cache.
class ImageNetworkFactory : public QQmlNetworkAccessManagerFactory {
public:
    ImageNetworkFactory(HttpClientFactory* http, QString cacheDir)
        : m_http(http), m_cacheDir(std::move(cacheDir)) {}
    QNetworkAccessManager* create(QObject* parent) override {
        QNetworkAccessManager* nam = m_http->create(parent);
        auto* cache = new QNetworkDiskCache(nam);
        cache->setCacheDirectory(m_cacheDir);
        cache->setMaximumCacheSize(200LL * 1024 * 1024);
        nam->setCache(cache);
        return nam;
    }

private:
    HttpClientFactory* m_http;
    QString m_cacheDir;
};

// Closing the window while downloads run asks first, as the exit dialog does:
// quitting stops them and leaves nothing of them.
class CloseGuard : public QObject {
public:
    CloseGuard(QWindow* window, AppContext* context) : QObject(window), m_context(context) {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Close || m_confirmed || m_context->downloads()->running() == 0)
            return QObject::eventFilter(watched, event);
        event->ignore();
        if (!m_asking) {
            QCoro::Task<> asked = ask();
            Q_UNUSED(asked); // it quits by itself on yes
        }
        return true;
    }

private:
    QCoro::Task<> ask() {
        QPointer<CloseGuard> self(this);
        m_asking = true;
        const bool yes = co_await _confirmExitApp(m_context);
        if (!self)
            co_return;
        m_asking = false;
        if (yes) {
            m_confirmed = true;
            m_context->quitApp();
        }
    }

    AppContext* m_context;
    bool m_asking = false;
    bool m_confirmed = false;
};

// The interface is never a television on the desktop; the shortest side is
// only reported.
void detectTvMode(const AppContext& context) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        logLine(QStringLiteral("[TV] Tespit hatası: ekran bulunamadı"));
        return;
    }
    const QSizeF physical = QSizeF(screen->size()) * screen->devicePixelRatio();
    const QSizeF logical = physical / screen->devicePixelRatio();
    const long shortest = std::lround(std::min(logical.width(), logical.height()));
    const bool detectedTv = false;
    logLine(QStringLiteral("[TV] isTvMode=%1 (detectedTv=%2, shortestSide=%3dp)")
                .arg(context.isTvMode() ? u"true" : u"false", detectedTv ? u"true" : u"false")
                .arg(shortest));
}

} // namespace

AppOptions parseArguments(const QStringList& args) {
    AppOptions options;
    options.arguments = args;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--tv"))
            options.tvMode = true;
        else if (a == QLatin1String("--demo"))
            options.demo = true;
        else if (a == QLatin1String("--data-dir") && i + 1 < args.size())
            options.dataDir = args.at(++i);
        else if (a.startsWith(QLatin1String("--data-dir=")))
            options.dataDir = a.mid(11);
    }
    return options;
}

void prepareEngine(QQmlEngine* engine, AppContext* context) {
    if (QQuickStyle::name() != QLatin1String("Basic"))
        QQuickStyle::setStyle(QStringLiteral("Basic"));
    AppContext::attach(engine, context);
    // Every HTTP client from here on carries the certificate rule.
    engine->setNetworkAccessManagerFactory(new ImageNetworkFactory(
        &context->http(),
        QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/images")));
    static bool registered = false;
    if (!registered) {
        qml_register_types_Korvala();
        registered = true;
    }
    engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
}

AppContext* createApplication(QQuickView* view, const AppOptions& options) {
    // mpv refuses to start unless numbers are formatted the C way.
    std::setlocale(LC_NUMERIC, "C");
#if defined(__GLIBC__)
    // mpv starts threads for every stream it opens (reading, decoding), and
    // glibc gives new threads arenas of their own up to eight per core,
    // keeping what they freed: resident memory grew by 200 MB over the first
    // 30 channel changes with the heap in use flat. Two arenas keep it flat.
    mallopt(M_ARENA_MAX, 2);
#endif

    AppOptions effective = options;
    effective.install = InstallSettings::load(QCoreApplication::applicationDirPath());
    // The demo keeps its own data folder, so it never touches real profiles.
    if (options.demo && effective.dataDir.isEmpty())
        effective.dataDir = Preferences::defaultDataDir() + QStringLiteral("/demo");
    // Nothing here waits: the window shows as soon as the caller shows it.
    auto* context = new AppContext(effective, view);
    context->setRoutes(std::make_unique<ShellRoutes>(context));
    context->setPlayerFactory(std::make_unique<MpvPlayerFactory>());
    prepareEngine(view->engine(), context);
    detectTvMode(*context);
    QObject::connect(context, &AppContext::quitRequested, view->engine(), &QQmlEngine::quit,
                     Qt::QueuedConnection);

    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Korvala/shell/Main.qml")));
    QObject* root = view->rootObject();
    if (view->status() != QQuickView::Ready || !root)
        return nullptr;
    new KeyNavigation(view, context);
    new CloseGuard(view, context);
    if (!options.demo) {
        context->restart();
        return context;
    }

    // The lab's first start makes its media: the root view shows its progress
    // screen meanwhile, and the start-up follows once the lab has an address.
    root->setProperty("demoState", QStringLiteral("preparing"));
    auto* demo = new DemoSource(context->clock(), context);
    QObject::connect(demo, &DemoSource::ready, context, [context, demo, root] {
        demo->storeProfiles(context->preferences(), context->scrambler());
        context->preferences().flush();
        // Posters come from the lab's stand-in of the poster service.
        InstallSettings install = context->installSettings();
        install.tmdbApiUrl = install.tmdbImageUrl = demo->httpBase() + QStringLiteral("/tmdb");
        if (install.tmdbApiKey.isEmpty())
            install.tmdbApiKey = QStringLiteral("demo");
        context->setInstallSettings(install);
        root->setProperty("demoState", QString());
        context->restart();
    });
    QObject::connect(demo, &DemoSource::failed, context, [root](const QString& detail) {
        root->setProperty("demoDetail", detail);
        root->setProperty("demoState", QStringLiteral("failed"));
    });
    demo->start(effective.dataDir + QStringLiteral("/lab"));
    return context;
}

} // namespace korvala
