// The program on Linux: Qt's event loop runs here, and the library's view is
// the program's window (there is no native window to embed it in). What the
// program decides comes from the host core; the library is reached only
// through the engine interface.
#include "host_core.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <cstdio>
#include <dlfcn.h>

namespace {

using namespace korvala::host;

// On Linux the library's view is itself a top-level QWindow, so setContent adopts that window
// instead of embedding it.
class ViewWindow : public EngineHost::Window {
public:
    explicit ViewWindow(Rect placement) : m_placement(placement) {}

    void setContent(KorvalaNativeWindow view) override {
        for (QWindow* w : QGuiApplication::allWindows()) {
            // Only windows that already have a platform handle are compared, so winId does not
            // create new ones; the last match wins.
            if (w->handle() && static_cast<KorvalaNativeWindow>(w->winId()) == view)
                m_window = w;
        }
        // Without a match, show does nothing and close only ends the event loop.
        if (!m_window)
            return;
        m_window->setTitle(QString::fromUtf8(kWindowTitle));
        // Uses the placement main scaled, the same size start gave the view.
        m_window->setGeometry(m_placement.x, m_placement.y, m_placement.width, m_placement.height);
    }
    void show() override {
        if (m_window)
            m_window->show();
    }
    void close() override {
        if (m_window)
            m_window->close();
        QCoreApplication::exit(exitCode(Ending::Closed));
    }
    void fail(const std::string& message) override {
        std::fprintf(stderr, "korvala_iptv_player: %s\n", message.c_str());
        // Recorded so that main returns the entry-failed code after exec returns.
        m_failed = true;
        QCoreApplication::exit(exitCode(Ending::EntryFailed));
    }
    bool failed() const { return m_failed; }

private:
    Rect m_placement;
    // Becomes null if the window is deleted elsewhere.
    QPointer<QWindow> m_window;
    bool m_failed = false;
};

int fail(Ending ending, const std::string& why) {
    std::fprintf(stderr, "korvala_iptv_player: %s\n", why.c_str());
    return exitCode(ending);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    std::vector<std::string> arguments;
    const QStringList given = QCoreApplication::arguments().mid(1);
    for (const QString& a : given)
        arguments.push_back(a.toStdString());
    // Checked before the library is loaded.
    if (const std::string why = refusedArguments(arguments); !why.empty())
        return fail(Ending::ArgumentsRefused, why);

    const EngineProject project =
        makeProject(QCoreApplication::applicationFilePath().toStdString(), arguments);
    // RTLD_NOW resolves every symbol at load, so a missing dependency is reported here as
    // LibraryMissing.
    void* library = dlopen(project.libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return fail(Ending::LibraryMissing, std::string("cannot load the application library: ") + dlerror());
    std::string error;
    const KorvalaEngineApi* api = engineApiFrom(
        reinterpret_cast<KorvalaEngineApiFunction>(dlsym(library, KORVALA_ENGINE_API_SYMBOL)), &error);
    if (!api)
        return fail(Ending::LibraryMissing, project.libraryPath + ": " + error);

    const Rect placement =
        scalePlacement(kWindowX, kWindowY, kWindowWidth, kWindowHeight, api->get_dpi_for_monitor(0));
    ViewWindow window(placement);
    EngineHost host(*api, project, window);
    // Parent 0: the view is not made a child of any window.
    if (!host.start(placement.width, placement.height, 0))
        return fail(Ending::EngineFailed, host.error());
    const int rc = app.exec();
    host.stop();
    // A failure the entry reported after start outranks exec's code.
    if (window.failed())
        return exitCode(Ending::EntryFailed);
    // Any non-zero code from exec becomes 1.
    return rc == 0 ? exitCode(Ending::Closed) : 1;
}
