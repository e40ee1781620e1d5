// The program is a GUI program: it has a console only when it attaches to
// its parent's (started from cmd or PowerShell) or makes one under a debugger.
#pragma once

namespace korvala::win32 {

// What to do about the console, decided from what was found.
struct ConsolePlan {
    bool createConsole = false; // AttachOrCreateConsole
    bool reopenOutput = false;  // standard output onto "CONOUT$"
    bool reopenError = false;   // standard error onto "CONOUT$"
    bool utf8 = false;          // UTF-8 output code page, so Turkish lines arrive intact
    bool operator==(const ConsolePlan&) const = default;
};
// Streams that already lead somewhere (a file, a pipe) are left alone.
ConsolePlan PlanConsole(bool attachedToParent, bool debuggerPresent, bool outputRedirected,
                        bool errorRedirected);

// Carries the plan out at the start of the program; undoes the code page on
// destruction. console() says whether a console is now in use.
class ConsoleSession {
public:
    ConsoleSession();
    ~ConsoleSession();
    ConsoleSession(const ConsoleSession&) = delete;
    ConsoleSession& operator=(const ConsoleSession&) = delete;
    bool console() const { return m_console; }
    // Whether standard error leads anywhere (else failures go to a message box).
    static bool HasErrorStream();

private:
    bool m_console = false;
    unsigned m_previousCodePage = 0;
};

// Creates a new console and reopens standard output and error on it.
// False when no console could be made.
bool AttachOrCreateConsole();

} // namespace korvala::win32
