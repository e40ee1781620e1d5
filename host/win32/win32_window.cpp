/*
 * Keeps one top-level window of a shared class. The class is registered on the first Create and
 * unregistered by Destroy once g_windowCount is zero. Create passes this object through
 * CreateWindowW. WndProc stores it in GWLP_USERDATA at WM_NCCREATE and forwards each later message
 * to the virtual HandleMessage until WM_NCDESTROY clears it. Subclasses join in through OnCreate
 * and OnDestroy. DPI comes from a source that can be replaced, by default a lookup of
 * GetDpiForMonitor.
 */
#include "win32_window.h"

#include "host_core.h"
#include "theme.h"

namespace korvala::win32 {

namespace {

// A function of a system library looked up at run time.
template <class Fn> Fn Lookup(HMODULE module, const char* name) {
    // The cast goes through a plain function pointer so that the FARPROC becomes the requested
    // type.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Windows of the class that exist now (from their first message to their last).
int g_windowCount = 0;
// Becomes true only when RegisterClassW succeeds, and false again only in Destroy once no window
// is left.
bool g_classRegistered = false;

// Frame and caption follow the DPI on systems that have the call (Windows 10
// 1607 and later); it is looked up, so older systems still start.
void EnableNonClientScaling(HWND window) {
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableFn = BOOL(WINAPI*)(HWND);
    if (auto enable = Lookup<EnableFn>(user32, "EnableNonClientDpiScaling"))
        enable(window);
    FreeLibrary(user32);
}

UINT SystemDpiForMonitor(HMONITOR monitor, void*) {
    // 96 stays the answer when Shcore or GetDpiForMonitor is missing or the call fails.
    UINT dpi = 96;
    if (HMODULE shcore = LoadLibraryW(L"Shcore.dll")) {
        using GetDpiFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
        UINT y = 96;
        if (auto get = Lookup<GetDpiFn>(shcore, "GetDpiForMonitor"))
            if (FAILED(get(monitor, 0, &dpi, &y)))
                dpi = 96;
        FreeLibrary(shcore);
    }
    return dpi;
}

} // namespace

Win32Window::Win32Window() : m_dpiSource(&SystemDpiForMonitor) {}

Win32Window::~Win32Window() {
    Destroy();
}

void Win32Window::SetDpiSource(DpiForMonitorFn source, void* context) {
    // A null source brings back the system lookup.
    m_dpiSource = source ? source : &SystemDpiForMonitor;
    m_dpiContext = context;
}

bool Win32Window::ClassRegistered() {
    return g_classRegistered;
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size) {
    // A Create on a live object first drops its old window. The virtual OnDestroy runs here even
    // when no window exists.
    Destroy();
    if (!g_classRegistered) {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &Win32Window::WndProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(wc.hInstance, MAKEINTRESOURCEW(kIconResource));
        wc.lpszClassName = kWindowClassName;
        // A failure leaves the flag false, so the next Create tries to register again.
        g_classRegistered = RegisterClassW(&wc) != 0;
        if (!g_classRegistered)
            return false;
    }
    const HMONITOR monitor = MonitorFromPoint(POINT{origin.x, origin.y}, MONITOR_DEFAULTTONEAREST);
    const host::Rect placed =
        host::scalePlacement(origin.x, origin.y, size.width, size.height, m_dpiSource(monitor, m_dpiContext));
    // Passing this as the creation parameter is how WndProc finds the object at WM_NCCREATE.
    const HWND window =
        CreateWindowW(kWindowClassName, title.c_str(), WS_OVERLAPPEDWINDOW, placed.x, placed.y, placed.width,
                      placed.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window)
        return false;
    ApplyTheme(window);
    // The subclass's OnCreate decides the result of Create, after the window exists and its theme
    // is set.
    return OnCreate();
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    // Messages that come before WM_NCCREATE find no pointer and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableNonClientScaling(window);
        // Set here, before CreateWindowW returns, so handlers that run during creation already see
        // the handle.
        self->m_window = window;
        ++g_windowCount;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        // Counts down only for a window that was counted, so the count stays balanced.
        if (FromHandle(window)) {
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            --g_windowCount;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (Win32Window* self = FromHandle(window))
        return self->HandleMessage(window, message, wparam, lparam);
    return DefWindowProcW(window, message, wparam, lparam);
}

Win32Window* Win32Window::FromHandle(HWND window) {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    switch (message) {
    // Clearing m_window first keeps Destroy from calling DestroyWindow again. The count still
    // includes this window until WM_NCDESTROY, so the class stays registered until a later
    // Destroy.
    case WM_DESTROY:
        m_window = nullptr;
        Destroy();
        // The quit message ends RunMessageLoop with Closed.
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_DPICHANGED: {
        // lparam points to the rectangle Windows suggests for the new DPI.
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_SIZE: {
        // Keeps the content filling the client area at every size.
        const RECT frame = GetClientArea();
        if (m_content)
            MoveWindow(m_content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                       TRUE);
        return 0;
    }
    case WM_ACTIVATE:
        if (m_content)
            SetFocus(m_content);
        return 0;
    // A change of colours reads the theme again and updates the caption.
    case kColorizationChanged:
        ApplyTheme(window);
        return 0;
    default:
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::OnCreate() {
    return true;
}

void Win32Window::OnDestroy() {}

void Win32Window::Destroy() {
    // Runs while the window and its content still exist.
    OnDestroy();
    m_content = nullptr;
    if (HWND window = m_window) {
        // Forgotten first: the destroy message that follows comes back here.
        m_window = nullptr;
        DestroyWindow(window);
    }
    // For example, the Destroy inside WM_DESTROY still sees a count of 1; the class goes only on a
    // Destroy made after WM_NCDESTROY.
    if (g_windowCount == 0 && g_classRegistered) {
        UnregisterClassW(kWindowClassName, GetModuleHandleW(nullptr));
        g_classRegistered = false;
    }
}

bool Win32Window::Show() {
    // ShowWindow reports whether the window was visible before, not whether it succeeded.
    return ShowWindow(m_window, SW_SHOWNORMAL) != 0;
}

void Win32Window::SetChildContent(HWND content) {
    // A null content is stored too, so it also clears the content.
    m_content = content;
    if (!content)
        return;
    // The content becomes a child of this window before it is sized to the client area and given
    // the keyboard focus.
    SetParent(content, m_window);
    const RECT frame = GetClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

RECT Win32Window::GetClientArea() const {
    RECT frame{};
    GetClientRect(m_window, &frame);
    return frame;
}

} // namespace korvala::win32
