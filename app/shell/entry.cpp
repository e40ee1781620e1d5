#include "shell/application.h"

#include <QQuickView>
#include <QStringList>

// Called by the host program with its window and the command line.
extern "C" Q_DECL_EXPORT int korvala_app_entry(QQuickView* view, const QStringList& args) {
    return korvala::createApplication(view, korvala::parseArguments(args)) ? 0 : 1;
}
