/*
 * Reads the current user's AppsUseLightTheme from the registry and sets the window's immersive
 * dark-mode attribute to match. The call goes through g_setWindowAttribute, which can be replaced.
 * A missing value leaves the caption as it is.
 */
#include "theme.h"

#include <dwmapi.h>

namespace korvala::win32 {

SetWindowAttributeFn g_setWindowAttribute = &DwmSetWindowAttribute;

std::optional<DWORD> ReadAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kPersonalizeKey, kLightThemeValue, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS)
        return std::nullopt;
    return value;
}

std::optional<bool> DarkCaptionFor(std::optional<DWORD> appsUseLightTheme) {
    if (!appsUseLightTheme)
        return std::nullopt;
    // Only 0, the light theme being off, gives a dark caption; any other value, such as 1, gives a
    // light one.
    return *appsUseLightTheme == 0;
}

void ApplyTheme(HWND window) {
    const std::optional<bool> dark = DarkCaptionFor(ReadAppsUseLightTheme());
    if (!dark)
        return;
    const BOOL value = *dark ? TRUE : FALSE;
    g_setWindowAttribute(window, kImmersiveDarkModeAttribute, &value, sizeof value);
}

} // namespace korvala::win32
