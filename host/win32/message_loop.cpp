/*
 * Runs the thread's message loop through the GetMessage it is given, and returns how the loop
 * ended.
 */
#include "message_loop.h"

namespace korvala::win32 {

host::Ending RunMessageLoop(GetMessageFn getMessage) {
    MSG message;
    for (;;) {
        const BOOL got = getMessage(&message, nullptr, 0, 0);
        // Zero means the quit message arrived and -1 means reading failed; both are checked before
        // anything is dispatched.
        if (got == 0)
            return host::Ending::Closed;
        if (got == -1)
            return host::Ending::MessageLoopFailed;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace korvala::win32
