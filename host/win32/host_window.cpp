/*
 * Joins the engine host to a Win32Window. Construction builds the EngineHost with this object as
 * its window interface, and sends DPI questions to the engine's api. After the base class has made
 * the window, OnCreate starts the engine at the client size. Each message is offered to the engine
 * before this class or the base sees it. OnDestroy stops the engine, and fail reports a problem
 * and then closes through the message queue.
 */
#include "host_window.h"

#include "console.h"
#include "text.h"

#include <cstdio>

namespace korvala::win32 {

HostWindow::HostWindow(const KorvalaEngineApi& api, host::EngineProject project)
    : m_api(api), m_engine(api, std::move(project), *this) {
    // The object itself is the context, so the static EngineDpi can reach m_api; monitor DPI then
    // comes from the engine's library, not from the base class's Shcore lookup.
    SetDpiSource(&HostWindow::EngineDpi, this);
}

HostWindow::~HostWindow() {
    // Called here rather than left to the base destructor: at this point the virtual OnDestroy
    // still reaches this class and stops the engine while m_engine exists.
    Destroy();
}

UINT HostWindow::EngineDpi(HMONITOR monitor, void* self) {
    return static_cast<HostWindow*>(self)->m_api.get_dpi_for_monitor(
        reinterpret_cast<KorvalaNativeMonitor>(monitor));
}

bool HostWindow::OnCreate() {
    if (!Win32Window::OnCreate())
        return false;
    // The engine gets the client size, not the frame size: a client rect of {0,0,1280,720} starts
    // it at 1280 by 720.
    const RECT frame = GetClientArea();
    // Its result becomes the result of Create; main reports a false with error text as
    // EngineFailed.
    return m_engine.start(frame.right - frame.left, frame.bottom - frame.top,
                          reinterpret_cast<KorvalaNativeWindow>(GetHandle()));
}

void HostWindow::OnDestroy() {
    m_engine.stop();
    Win32Window::OnDestroy();
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    intptr_t result = 0;
    // A message the engine claims goes no further, so neither this class nor the base sees it,
    // including WM_FONTCHANGE.
    if (m_engine.offerMessage(reinterpret_cast<KorvalaNativeWindow>(window), message, wparam, lparam,
                              &result))
        return result;
    if (message == WM_FONTCHANGE)
        m_engine.reloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

void HostWindow::setContent(KorvalaNativeWindow view) {
    SetChildContent(reinterpret_cast<HWND>(view));
}

void HostWindow::show() {
    Show();
}

// The application asks from inside its own call: the window closes once that
// call has returned, as if the user had closed it.
void HostWindow::close() {
    if (GetHandle())
        PostMessageW(GetHandle(), WM_CLOSE, 0, 0);
}

void HostWindow::fail(const std::string& message) {
    // Set before the close is posted, so the flag is already true when main reads it after the
    // message loop ends.
    m_entryFailed = true;
    ReportFailure(message);
    close();
}

void ReportFailure(const std::string& message) {
    if (ConsoleSession::HasErrorStream()) {
        std::fprintf(stderr, "korvala_iptv_player: %s\n", message.c_str());
        std::fflush(stderr);
        return;
    }
    MessageBoxW(nullptr, WideFromUtf8(message).c_str(), L"Korvala IPTV Player", MB_OK | MB_ICONERROR);
}

} // namespace korvala::win32
