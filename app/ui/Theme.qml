pragma Singleton
import QtQuick

// Colours and sizes of the one dark theme.
QtObject {
    readonly property color background: "#0F172A"
    readonly property color surface: "#1E293B"
    readonly property color surfaceHigh: "#334155"
    readonly property color amber: "#FFC107"
    readonly property color focusFill: Qt.rgba(1.0, 0.757, 0.027, 0.25)
    readonly property color error: "#E53935"
    readonly property color success: "#43A047"
    readonly property color text: "#F8FAFC"
    readonly property color textMuted: "#94A3B8"
    readonly property int themeAnimationMs: 200

    readonly property FontLoader iconLoader: FontLoader {
        source: "qrc:/qt/qml/Korvala/fonts/MaterialIcons-Regular.ttf"
    }
    readonly property string iconFont: iconLoader.name

    // Material Icons code points used across the screens.
    readonly property var icons: ({
        "audiotrack": 0xe3a1, "music_note": 0xe405, "crop": 0xe3be, "crop_free": 0xe3c2, "aspect_ratio": 0xe85b,
        "lock": 0xe897, "backspace": 0xe14a, "arrow_back": 0xe5c4, "visibility": 0xe8f4,
        "visibility_off": 0xe8f5, "search": 0xe8b6, "settings": 0xe8b8, "person": 0xe7fd,
        "event_note": 0xe616, "live_tv": 0xe639, "local_movies": 0xe54d, "video_library": 0xe04a, "qr_code": 0xef6b,
        "delete": 0xe872, "edit": 0xe3c9, "grid_view": 0xe9b0, "favorite": 0xe87d,
        "history": 0xe889, "folder_open": 0xe2c8, "play_arrow": 0xe037, "error_outline": 0xe001,
        "refresh": 0xe5d5, "logout": 0xe9ba, "account_circle": 0xe853, "tv": 0xe333,
        "link": 0xe157, "dns": 0xe875, "chevron_right": 0xe5cc, "lock_open": 0xe898, "check": 0xe5ca,
        "play_circle": 0xe1c4, "wifi_off": 0xe648, "swap_horiz": 0xe8d4, "collections_bookmark": 0xe431,
        "movie": 0xe02c, "check_circle": 0xe86c, "close": 0xe5cd, "calendar_today": 0xe935,
        "language": 0xe894, "save": 0xe161, "info": 0xe88c, "error": 0xe000, "add": 0xe145,
        "arrow_forward_ios": 0xe5e1, "radio_button_checked": 0xe837, "radio_button_unchecked": 0xe836,
        "memory": 0xe322, "timer": 0xe425, "timer_off": 0xe426, "subtitles": 0xe048,
        "subtitles_off": 0xef72, "closed_caption": 0xe01c, "speed": 0xe9e4, "file_download": 0xe2c4,
        "bedtime": 0xef44, "dark_mode": 0xe51c, "favorite_border": 0xe87e, "fast_forward": 0xe01f,
        "fast_rewind": 0xe020, "keyboard_arrow_up": 0xe316, "keyboard_arrow_down": 0xe313,
        "volume_off": 0xe04f, "volume_down": 0xe04d, "volume_up": 0xe050, "fullscreen": 0xe5d0,
        "fullscreen_exit": 0xe5d1, "replay_30": 0xe05a, "forward_30": 0xe057, "pause": 0xe034,
        "replay_10": 0xe059, "forward_10": 0xe056, "restore": 0xe8b3
    })
}
