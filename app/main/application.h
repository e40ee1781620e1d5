#pragma once

#include "main/app_context.h"

class QQuickView;

namespace korvala {

// Reads the command line: --tv (remote-control form), --demo (local lab
// catalogue), --data-dir DIR (same as KORVALA_DATA_DIR).
AppOptions parseArguments(const QStringList& args);

// Builds the whole interface into a window made by the caller: the start-up
// sequence, the context, the root view and the first screen. The context is
// owned by the window. Null when the root view could not be created.
AppContext* createApplication(QQuickView* view, const AppOptions& options);

} // namespace korvala
