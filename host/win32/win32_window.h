// A top-level window that hosts one child content window (the engine's
// view). The class is registered on first use and unregistered once the
// last window of it has gone.
#pragma once

#include <windows.h>

#include <string>

namespace korvala::win32 {

inline constexpr const wchar_t* kWindowClassName = L"KORVALA_IPTV_PLAYER_WINDOW";
inline constexpr UINT kColorizationChanged = 0x0320; // WM_DWMCOLORIZATIONCOLORCHANGED
inline constexpr WORD kIconResource = 101;

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden, at origin and size in logical pixels scaled
    // by the DPI of the monitor nearest to the origin. False on failure.
    bool Create(const std::wstring& title, const Point& origin, const Size& size);
    // Shows the window normally; whether it was visible before.
    bool Show();
    // Releases the content and the window; the class goes with the last one.
    void Destroy();

    // Makes content a child filling the client area, with the keyboard focus.
    void SetChildContent(HWND content);
    HWND GetHandle() const { return m_window; }
    RECT GetClientArea() const;
    void SetQuitOnClose(bool quitOnClose) { m_quitOnClose = quitOnClose; }

    // How the DPI of a monitor is found; the host asks its engine.
    using DpiForMonitorFn = UINT (*)(HMONITOR monitor, void* context);
    void SetDpiSource(DpiForMonitorFn source, void* context);

    // Whether the class is registered now (for checks).
    static bool ClassRegistered();

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnCreate();
    virtual void OnDestroy();

private:
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    static Win32Window* FromHandle(HWND window);

    HWND m_window = nullptr;
    HWND m_content = nullptr;
    bool m_quitOnClose = false;
    DpiForMonitorFn m_dpiSource = nullptr;
    void* m_dpiContext = nullptr;
};

} // namespace korvala::win32
