#pragma once

#include "ui/app_context.h"

class QQmlEngine;
class QQuickView;

namespace korvala {

// Reads the command line: --tv (remote-control form), --demo (local lab
// catalogue), --data-dir DIR (same as KORVALA_DATA_DIR).
AppOptions parseArguments(const QStringList& args);

// Gives an engine the program's QML types, the context (App) and the HTTP
// clients with the certificate rule. createApplication does this itself.
void prepareEngine(QQmlEngine* engine, AppContext* context);

// Builds the whole interface into a window made by the caller: the start-up
// sequence, the context, the root view and the first screen. The context is
// owned by the window. Null when the root view could not be created.
AppContext* createApplication(QQuickView* view, const AppOptions& options);

} // namespace korvala
