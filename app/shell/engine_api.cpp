// The engine interface of korvala_engine.h on Qt: the host program's only way
// into the library. The view is a QQuickView, a child of the host's window
// when the host has one (Windows) and a window of its own otherwise.
#include "korvala_engine.h"
#include "shell/application.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

struct KorvalaPluginRegistrar {
    std::string name;
};

struct KorvalaEngine {
    QStringList arguments;
    KorvalaHostCallbacks host{};
    std::vector<std::unique_ptr<KorvalaPluginRegistrar>> registrars;
    QPointer<QQuickView> view;
};

struct KorvalaView {
    QQuickView* window = nullptr;
};

struct KorvalaViewController {
    std::unique_ptr<KorvalaEngine> engine;
    std::unique_ptr<QWindow> parent; // the host's window, seen by Qt
    std::unique_ptr<QQuickView> window;
    KorvalaView view;
};

namespace {

// A Windows host has no Qt of its own: the library makes the application
// object on the host's thread, whose message loop then drives Qt's events.
void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "korvala_iptv_player";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv); // lives as long as the process
}

KorvalaEngine* createEngine(const KorvalaEngineProperties* properties) {
    if (!properties || properties->struct_size < sizeof(KorvalaEngineProperties))
        return nullptr;
    // The video item draws through OpenGL; pick it before the first window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    ensureApplication();
    QGuiApplication::setApplicationName(QStringLiteral("korvala-iptv"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvala IPTV Player"));
    auto engine = std::make_unique<KorvalaEngine>();
    for (int i = 0; i < properties->argument_count; ++i)
        engine->arguments << QString::fromUtf8(properties->arguments[i]);
    engine->host = properties->host;
    return engine.release();
}

void destroyEngine(KorvalaEngine* engine) {
    delete engine;
}

KorvalaViewController* createViewController(int width, int height, KorvalaEngine* engine,
                                            KorvalaNativeWindow parent) {
    if (!engine)
        return nullptr;
    auto controller = std::make_unique<KorvalaViewController>();
    controller->engine.reset(engine);
    controller->window = std::make_unique<QQuickView>();
    QQuickView* view = controller->window.get();
    controller->view.window = view;
    engine->view = view;
    if (parent) {
        controller->parent.reset(QWindow::fromWinId(static_cast<WId>(parent)));
        view->setParent(controller->parent.get());
        view->setPosition(0, 0);
    }
    view->setColor(QColor(0x0F, 0x17, 0x2A));
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    // Sizes come in physical pixels; Qt's are device independent.
    const qreal ratio = view->devicePixelRatio();
    view->resize(int(width / ratio), int(height / ratio));
    const KorvalaHostCallbacks host = engine->host;
    QObject::connect(
        view->engine(), &QQmlEngine::quit, view,
        [host] {
            if (host.close_window)
                host.close_window(host.user_data);
        },
        Qt::QueuedConnection);

    if (!korvala::createApplication(view, korvala::parseArguments(engine->arguments))) {
        QStringList why;
        for (const QQmlError& e : view->errors())
            why << e.toString();
        const QByteArray message = why.isEmpty() ? QByteArrayLiteral("the interface could not be built")
                                                 : why.join(QLatin1Char('\n')).toUtf8();
        if (host.entry_failed)
            host.entry_failed(host.user_data, message.constData());
        return nullptr;
    }
    return controller.release();
}

void destroyViewController(KorvalaViewController* controller) {
    delete controller;
}

KorvalaEngine* controllerEngine(KorvalaViewController* controller) {
    return controller ? controller->engine.get() : nullptr;
}

KorvalaView* controllerView(KorvalaViewController* controller) {
    return controller && controller->view.window ? &controller->view : nullptr;
}

KorvalaNativeWindow nativeWindow(KorvalaView* view) {
    return view && view->window ? static_cast<KorvalaNativeWindow>(view->window->winId()) : 0;
}

KorvalaPluginRegistrar* pluginRegistrar(KorvalaEngine* engine, const char* name) {
    if (!engine || !name)
        return nullptr;
    engine->registrars.push_back(std::make_unique<KorvalaPluginRegistrar>(KorvalaPluginRegistrar{name}));
    return engine->registrars.back().get();
}

// libmpv and the video item are linked into the library and registered with
// its QML module: there is nothing left to switch on.
void registerBuiltinPlugin(KorvalaPluginRegistrar*) {}

// Qt draws a window only once it is exposed, and the host shows its window
// only after the first frame: so a hidden view reports its frame as soon as
// the interface is built, and the window's first paint is its background.
void setNextFrameCallback(KorvalaEngine* engine, KorvalaCallback callback, void* userData) {
    if (!engine || !engine->view || !callback)
        return;
    QQuickView* view = engine->view;
    if (view->isExposed()) {
        QObject::connect(
            view, &QQuickWindow::frameSwapped, view, [callback, userData] { callback(userData); },
            Qt::SingleShotConnection);
        return;
    }
    QTimer::singleShot(0, view, [callback, userData] { callback(userData); });
}

void forceRedraw(KorvalaViewController* controller) {
    if (controller && controller->window)
        controller->window->update();
}

// Qt's child window handles its own messages.
int handleTopLevelMessage(KorvalaViewController*, KorvalaNativeWindow, uint32_t, uintptr_t, intptr_t,
                          intptr_t*) {
    return 0;
}

// Qt follows the system's font changes itself.
void reloadSystemFonts(KorvalaEngine*) {}

uint32_t dpiForMonitor(KorvalaNativeMonitor monitor) {
#ifdef Q_OS_WIN
    using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        auto get = reinterpret_cast<GetDpiForMonitorFn>(GetProcAddress(shcore, "GetDpiForMonitor"));
        UINT x = 96, y = 96;
        const bool ok = get && SUCCEEDED(get(reinterpret_cast<HMONITOR>(monitor), 0, &x, &y));
        FreeLibrary(shcore);
        if (ok)
            return x;
    }
#else
    Q_UNUSED(monitor);
#endif
    // Qt places windows in device-independent pixels.
    return 96;
}

void resyncOutputStreams() {
#ifdef Q_OS_WIN
    // A library with a run time of its own reopens its streams on the
    // console the host attached, unless they already lead somewhere.
    if (GetConsoleWindow()) {
        if (_fileno(stdout) < 0)
            std::freopen("CONOUT$", "w", stdout);
        if (_fileno(stderr) < 0)
            std::freopen("CONOUT$", "w", stderr);
    }
#endif
}

const KorvalaEngineApi kApi{
    sizeof(KorvalaEngineApi),
    KORVALA_ENGINE_API_VERSION,
    &createEngine,
    &destroyEngine,
    &createViewController,
    &destroyViewController,
    &controllerEngine,
    &controllerView,
    &nativeWindow,
    &pluginRegistrar,
    &registerBuiltinPlugin,
    &setNextFrameCallback,
    &forceRedraw,
    &handleTopLevelMessage,
    &reloadSystemFonts,
    &dpiForMonitor,
    &resyncOutputStreams,
};

} // namespace

extern "C" Q_DECL_EXPORT const KorvalaEngineApi* korvala_engine_api(uint32_t version) {
    return version == KORVALA_ENGINE_API_VERSION ? &kApi : nullptr;
}
