/*
 * Sets up the console of a Windows GUI program. PlanConsole decides, from four facts, whether to
 * create a console, which standard streams to point at it and whether to switch to UTF-8.
 * ConsoleSession carries out that plan when constructed and restores the code page when destroyed.
 * The parent's console is preferred; a new one is created only when none can be attached and a
 * debugger is present.
 */
#include "console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

namespace korvala::win32 {

namespace {

bool Redirected(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    // A valid handle before attaching means the parent passed a pipe or file.
    return h != nullptr && h != INVALID_HANDLE_VALUE;
}

void Reopen(FILE* stream) {
    if (!std::freopen("CONOUT$", "w", stream))
        _dup2(_fileno(stdout), _fileno(stream));
}

} // namespace

ConsolePlan PlanConsole(bool attachedToParent, bool debuggerPresent, bool outputRedirected,
                        bool errorRedirected) {
    ConsolePlan plan;
    if (attachedToParent) {
        // Redirected streams keep their pipe or file.
        plan.reopenOutput = !outputRedirected;
        plan.reopenError = !errorRedirected;
    } else if (debuggerPresent) {
        plan.createConsole = true;
        plan.reopenOutput = plan.reopenError = true;
    }
    // UTF-8 is set only when a stream actually writes to the console.
    plan.utf8 = plan.reopenOutput || plan.reopenError;
    return plan;
}

bool AttachOrCreateConsole() {
    if (!AllocConsole())
        return false;
    Reopen(stdout);
    Reopen(stderr);
    // Brings the C++ streams back in step with the reopened C streams.
    std::ios::sync_with_stdio();
    return true;
}

ConsoleSession::ConsoleSession() {
    // Looked at before attaching: the handles a parent passed are redirections.
    const bool outputRedirected = Redirected(STD_OUTPUT_HANDLE);
    const bool errorRedirected = Redirected(STD_ERROR_HANDLE);
    const bool attached = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    const ConsolePlan plan =
        PlanConsole(attached, !attached && IsDebuggerPresent(), outputRedirected, errorRedirected);
    if (plan.createConsole) {
        if (!AttachOrCreateConsole())
            return;
    } else {
        if (plan.reopenOutput)
            Reopen(stdout);
        if (plan.reopenError)
            Reopen(stderr);
        if (plan.reopenOutput || plan.reopenError)
            std::ios::sync_with_stdio();
    }
    m_console = attached || plan.createConsole;
    if (plan.utf8) {
        m_previousCodePage = GetConsoleOutputCP();
        SetConsoleOutputCP(CP_UTF8);
    }
}

ConsoleSession::~ConsoleSession() {
    std::fflush(stdout);
    std::fflush(stderr);
    // The console may be cmd's own: leave its code page as it was.
    if (m_previousCodePage)
        SetConsoleOutputCP(m_previousCodePage);
}

bool ConsoleSession::HasErrorStream() {
    const int fd = _fileno(stderr);
    if (fd < 0)
        return false;
    const intptr_t handle = _get_osfhandle(fd);
    // -1, -2 and 0 all mean stderr has no usable OS handle.
    return handle != -1 && handle != -2 && handle != 0;
}

} // namespace korvala::win32
