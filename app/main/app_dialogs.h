#pragma once

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// "Exit the app?" with no and a red yes; true only for yes.
QCoro::Task<bool> _confirmExitApp(AppContext* context);

} // namespace korvala
