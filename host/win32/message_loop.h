#pragma once

#include "host_core.h"

#include <windows.h>

namespace korvala::win32 {

using GetMessageFn = BOOL(WINAPI*)(LPMSG message, HWND window, UINT first, UINT last);

// Translates and dispatches the thread's messages until the quit message
// (Closed) or until reading one fails (MessageLoopFailed).
host::Ending RunMessageLoop(GetMessageFn getMessage);

} // namespace korvala::win32
