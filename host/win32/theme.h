// The caption follows the system's app theme.
#pragma once

#include <windows.h>

#include <optional>

namespace korvala::win32 {

inline constexpr const wchar_t* kPersonalizeKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const wchar_t* kLightThemeValue = L"AppsUseLightTheme";
inline constexpr DWORD kImmersiveDarkModeAttribute = 20; // DWMWA_USE_IMMERSIVE_DARK_MODE

// The 32-bit "AppsUseLightTheme" of the current user; nothing when it is
// missing or of another type.
std::optional<DWORD> ReadAppsUseLightTheme();

// Whether the caption is dark for a theme value; nothing: leave the caption.
std::optional<bool> DarkCaptionFor(std::optional<DWORD> appsUseLightTheme);

// How the attribute is set (DwmSetWindowAttribute). Tests put a recorder here,
// since wine accepts the call but draws no dark frame.
using SetWindowAttributeFn = HRESULT(WINAPI*)(HWND window, DWORD attribute, LPCVOID value, DWORD size);
extern SetWindowAttributeFn g_setWindowAttribute;

// Reads the theme and sets the window's immersive dark mode to match.
void ApplyTheme(HWND window);

} // namespace korvala::win32
