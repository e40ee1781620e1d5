// The host program: creates the window and the interface engine, loads the
// application library data/app.so beside the program and hands it the command
// line. Everything else lives in the library.
#include <QDir>
#include <QGuiApplication>
#include <QLibrary>
#include <QQmlEngine>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <cstdio>

namespace {
// Entry of the application library. Returns 0 when the interface was built.
using EntryFn = int (*)(QQuickView* view, const QStringList& args);
constexpr auto kEntrySymbol = "korvala_app_entry";
} // namespace

int main(int argc, char** argv) {
    // The video item draws through OpenGL; pick it before the first window.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("korvala-iptv"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Korvala IPTV Player"));

    QLibrary library(QCoreApplication::applicationDirPath() + QStringLiteral("/data/app.so"));
    auto entry = reinterpret_cast<EntryFn>(library.resolve(kEntrySymbol));
    if (!entry) {
        std::fprintf(stderr, "korvala_iptv_player: cannot load the application library: %s\n",
                     qPrintable(library.errorString()));
        return 1;
    }

    // The window starts hidden and is shown once its first frame is ready.
    QQuickView view;
    view.setTitle(QStringLiteral("Korvala IPTV Player"));
    view.setGeometry(10, 10, 1280, 720);
    view.setColor(QColor(0x0F, 0x17, 0x2A));
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QObject::connect(view.engine(), &QQmlEngine::quit, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    // Arguments as UTF-8 text, without the program path.
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (entry(&view, args) != 0 || view.status() == QQuickView::Error || !view.rootObject()) {
        for (const QQmlError& e : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(e.toString()));
        return 1;
    }
    view.show();
    const int rc = app.exec();
    return rc == 0 ? 0 : 1;
}
