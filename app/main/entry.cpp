/*
 * Exported C entry point that takes a view and arguments, uses neither, and returns 0.
 */
#include <QQuickView>
#include <QStringList>

extern "C" Q_DECL_EXPORT int korvala_app_entry(QQuickView* view, const QStringList& args) {
    Q_UNUSED(view);
    Q_UNUSED(args);
    return 0;
}
