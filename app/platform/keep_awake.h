#pragma once

namespace korvala {

// Keeps the display from sleeping while some picture plays. Each playing view
// holds it once; the system is asked while at least one hold is taken. On
// Linux through the desktop's screen saver service (when there is a session
// bus), on Windows through the thread's execution state.
class KeepAwake {
public:
    static void acquire();
    static void release();
    // Holds taken now.
    static int holds();
};

} // namespace korvala
