// A stand-in for the application library on Windows, without Qt: it serves
// the engine interface, makes a plain child window as its view, reports a
// frame shortly after it is asked for one, and records in JSON all it was
// given and every call, in order.
//
// KORVALA_STANDIN_RECORD  the file the record is written to (rewritten after each event)
// KORVALA_STANDIN         switches, comma-separated:
//   fail-engine, fail-view     create_engine / create_view_controller return nothing
//   entry-fails                the entry reports a failure while the view is made
//   dpi=N                      get_dpi_for_monitor answers N
//   load-dll=NAME              create_engine loads the library NAME by name (as Qt loads
//                              plug-ins and Windows its helpers) and records whether it was found
// KORVALA_STANDIN_ACTIONS  what to do, in order, once the window is shown:
//   resize, dpi-changed, font, theme-dark, theme-light, theme-missing, theme-text,
//   colorization, close (the user closes the window), app-close (the
//   application asks the host to close), entry-fails-later, wait (nothing)
#include "korvala_engine.h"

#include <windows.h>

#include <dwmapi.h>
#include <objbase.h>

#include <cstdio>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The -1 length makes the byte count include the terminator, which the final resize drops. Null or
// empty input gives an empty string.
std::string Utf8(const wchar_t* text) {
    if (!text || !*text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

// GetEnvironmentVariableW returns 0 when the variable is unset and the needed size when the value
// doesn't fit the 4096-unit buffer. Both cases give an empty string.
std::string Env(const char* name) {
    wchar_t value[4096];
    std::wstring wide(name, name + std::char_traits<char>::length(name));
    const DWORD n = GetEnvironmentVariableW(wide.c_str(), value, 4096);
    return n && n < 4096 ? Utf8(value) : std::string();
}

// Splits at commas and drops empty items: "a,,b," gives {"a", "b"}.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty())
            out.push_back(item);
    return out;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char buffer[8];
            std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
            out += buffer;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One JSON object per event: {"call": name, ...fields}.
class Record {
public:
    // Each event rewrites the whole file, so the file holds a complete JSON array after every
    // call, even if the process stops before the next one.
    void Add(const std::string& call, const std::string& fields = {}) {
        m_events.push_back("{\"call\":" + Quote(call) + (fields.empty() ? "" : "," + fields) + "}");
        Write();
    }

private:
    void Write() {
        // The path is read again on every write. Without KORVALA_STANDIN_RECORD, events still
        // accumulate in memory but nothing is written.
        const std::string path = Env("KORVALA_STANDIN_RECORD");
        if (path.empty())
            return;
        std::string text = "[\n";
        for (size_t i = 0; i < m_events.size(); ++i)
            text += m_events[i] + (i + 1 < m_events.size() ? ",\n" : "\n");
        text += "]\n";
        // CREATE_ALWAYS truncates the previous content, and FILE_SHARE_READ lets a reader open the
        // file meanwhile.
        const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE)
            return;
        DWORD written = 0;
        WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
        CloseHandle(file);
    }
    std::vector<std::string> m_events;
};

// A single record for the process, created on first use, so events from every entry point, DllMain
// included, share one list in call order.
Record& record() {
    static Record r;
    return r;
}

// KORVALA_STANDIN is read and split again on each call, and switches match only as whole items, so
// "fail-engine" does not match "fail-engine2".
bool Has(const std::string& name) {
    for (const std::string& s : Split(Env("KORVALA_STANDIN")))
        if (s == name)
            return true;
    return false;
}

// Returns the text after "name=" in the first item that starts with it: with "dpi=144,fail-view",
// Value("dpi") gives "144". It is empty when the switch is absent.
std::string Value(const std::string& name) {
    for (const std::string& s : Split(Env("KORVALA_STANDIN")))
        if (s.rfind(name + "=", 0) == 0)
            return s.substr(name.size() + 1);
    return {};
}

// Writes "prefix":[left,top,width,height]; a rectangle from (10,20) to (110,70) gives
// [10,20,100,50].
std::string RectFields(const char* prefix, const RECT& r) {
    std::ostringstream out;
    out << '"' << prefix << "\":[" << r.left << ',' << r.top << ',' << r.right - r.left << ','
        << r.bottom - r.top << ']';
    return out.str();
}

// Reports the calling thread's COM apartment. The main STA counts as STA, and a failed query gives
// "none".
std::string Apartment() {
    APTTYPE type;
    APTTYPEQUALIFIER qualifier;
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return "none";
    switch (type) {
    case APTTYPE_STA:
    case APTTYPE_MAINSTA:
        return "STA";
    case APTTYPE_MTA:
        return "MTA";
    default:
        return "other";
    }
}

// The field is null when the query fails, so a failed read can be told apart from false.
std::string ThemeFields(HWND host) {
    BOOL dark = FALSE;
    const HRESULT got = DwmGetWindowAttribute(host, 20, &dark, sizeof dark);
    return std::string("\"dark_attribute\":") + (SUCCEEDED(got) ? (dark ? "true" : "false") : "null");
}

// Writes AppsUseLightTheme under the current user's Personalize key, creating the key if needed.
// "missing" deletes the value, "text" stores the string "0", "dark" stores DWORD 0, and any other
// word stores DWORD 1.
void SetTheme(const std::string& how) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_CURRENT_USER,
                        L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0, nullptr, 0,
                        KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    if (how == "missing") {
        RegDeleteValueW(key, L"AppsUseLightTheme");
    } else if (how == "text") {
        const wchar_t text[] = L"0";
        // sizeof text counts the terminator, so four bytes are stored.
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       sizeof text);
    } else {
        const DWORD value = how == "dark" ? 0 : 1;
        RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    }
    RegCloseKey(key);
}

} // namespace

struct KorvalaPluginRegistrar {
    std::string name;
};

// host is a copy of the callbacks given at creation. registrars owns every registrar handed out,
// so their pointers stay valid until the engine is deleted. frame and frameData hold at most one
// pending frame callback, and nextAction indexes the next entry of actions.
struct KorvalaEngine {
    KorvalaHostCallbacks host{};
    std::vector<std::unique_ptr<KorvalaPluginRegistrar>> registrars;
    KorvalaCallback frame = nullptr;
    void* frameData = nullptr;
    HWND view = nullptr;
    HWND parent = nullptr;
    std::vector<std::string> actions;
    size_t nextAction = 0;
};

struct KorvalaView {
    HWND window = nullptr;
};

// Owns the engine, so deleting the controller deletes the engine too; view.window is the same
// handle as engine->view.
struct KorvalaViewController {
    std::unique_ptr<KorvalaEngine> engine;
    KorvalaView view;
};

namespace {

// Both timers are set on the view window, so destroying the view stops them.
constexpr UINT_PTR kFrameTimer = 1;
constexpr UINT_PTR kActionTimer = 2;
constexpr const wchar_t* kViewClass = L"KorvalaStandInView";

// "font" and "close" record nothing here. "wait" and any unknown word do nothing except use up one
// action tick.
void RunAction(KorvalaEngine* engine, const std::string& action) {
    HWND host = engine->parent;
    RECT r{};
    if (action == "resize") {
        // 800x600 is the outer size; the record shows whether the host resized its client area and
        // the view along with it.
        SetWindowPos(host, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT client{}, view{};
        GetClientRect(host, &client);
        GetClientRect(engine->view, &view);
        record().Add("resized", RectFields("host_client", client) + "," + RectFields("view", view));
    } else if (action == "dpi-changed") {
        // Offers 144 DPI on both axes with a suggested 1920x1080 rectangle at (100,120), then
        // records where the host actually put its window.
        RECT suggested{100, 120, 100 + 1920, 120 + 1080};
        SendMessageW(host, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
        GetWindowRect(host, &r);
        record().Add("dpi_changed", RectFields("host_window", r));
    } else if (action == "font") {
        SendMessageW(host, WM_FONTCHANGE, 0, 0);
    } else if (action.rfind("theme-", 0) == 0) {
        // "theme-dark" gives "dark"; the value is recorded as given, whatever SetTheme makes of
        // it.
        SetTheme(action.substr(6));
        record().Add("theme_set", "\"value\":" + Quote(action.substr(6)));
    } else if (action == "colorization") {
        // 0x0320 is the message HandleMessage records as WM_DWMCOLORIZATIONCOLORCHANGED.
        // SendMessageW is synchronous, so the attribute read right after it shows the host's
        // reaction.
        SendMessageW(host, 0x0320, 0, 0);
        record().Add("colorization_sent", ThemeFields(host));
    } else if (action == "close") {
        // Posted, so the close arrives through the queue. "app-close" instead calls the host's
        // close callback directly.
        PostMessageW(host, WM_CLOSE, 0, 0);
    } else if (action == "app-close") {
        record().Add("close_requested");
        engine->host.close_window(engine->host.user_data);
    } else if (action == "entry-fails-later") {
        record().Add("entry_failure_reported");
        engine->host.entry_failed(engine->host.user_data, "the stand-in gave up after its first frame");
    }
}

// Null until CreateViewController stores the engine after CreateWindowW returns, so messages
// during creation take the default path.
KorvalaEngine* EngineOf(HWND view) {
    return reinterpret_cast<KorvalaEngine*>(GetWindowLongPtrW(view, GWLP_USERDATA));
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    KorvalaEngine* engine = EngineOf(window);
    // The timer is killed first, so each ForceRedraw yields at most one frame.
    if (message == WM_TIMER && engine && wparam == kFrameTimer) {
        KillTimer(window, kFrameTimer);
        const bool before = IsWindowVisible(engine->parent) != 0;
        record().Add("frame", std::string("\"host_visible\":") + (before ? "true" : "false"));
        // The slot is cleared before the call, so a callback that registers a new one through
        // SetNextFrameCallback is not wiped out afterwards.
        if (KorvalaCallback callback = engine->frame) {
            engine->frame = nullptr;
            callback(engine->frameData);
        }
        RECT r{};
        GetWindowRect(engine->parent, &r);
        record().Add("after_frame", std::string("\"host_visible\":") +
                                        (IsWindowVisible(engine->parent) ? "true" : "false") + "," +
                                        RectFields("host_window", r) + "," + ThemeFields(engine->parent));
        // Each frame restarts the 30 ms action timer but keeps nextAction, so actions already run
        // are not repeated.
        if (!engine->actions.empty())
            SetTimer(window, kActionTimer, 30, nullptr);
        return 0;
    }
    if (message == WM_TIMER && engine && wparam == kActionTimer) {
        // One action runs per tick; once the index reaches the end, the timer stops itself.
        if (engine->nextAction >= engine->actions.size()) {
            KillTimer(window, kActionTimer);
            return 0;
        }
        RunAction(engine, engine->actions[engine->nextAction++]);
        return 0;
    }
    if (message == WM_SETFOCUS && engine)
        record().Add("view_focused");
    return DefWindowProcW(window, message, wparam, lparam);
}

// The properties and the calling thread's apartment are recorded before any switch is checked, so
// the record is complete even when creation then fails.
KorvalaEngine* CreateEngine(const KorvalaEngineProperties* p) {
    std::string args = "[";
    for (int i = 0; i < p->argument_count; ++i)
        args += (i ? "," : "") + Quote(p->arguments[i]);
    args += "]";
    record().Add("create_engine",
                 "\"assets\":" + Quote(p->assets_path) + ",\"icu\":" + Quote(p->icu_data_path) +
                     ",\"library\":" + Quote(p->application_library_path) +
                     ",\"entry_point\":" + (p->entry_point ? Quote(p->entry_point) : "null") +
                     ",\"arguments\":" + args + ",\"apartment\":" + Quote(Apartment()));
    if (const std::string name = Value("load-dll"); !name.empty()) {
        // Each byte of the name becomes one UTF-16 unit.
        const std::wstring wide(name.begin(), name.end());
        const HMODULE found = LoadLibraryW(wide.c_str());
        // The module is freed at once; only whether it was found is kept.
        record().Add("dll_loaded", "\"name\":" + Quote(name) + ",\"found\":" + (found ? "true" : "false"));
        if (found)
            FreeLibrary(found);
    }
    if (Has("fail-engine"))
        return nullptr;
    auto* engine = new KorvalaEngine;
    engine->host = p->host;
    // Actions are read only here, so later changes to the variable are not seen.
    engine->actions = Split(Env("KORVALA_STANDIN_ACTIONS"));
    return engine;
}

void DestroyEngine(KorvalaEngine* engine) {
    record().Add("destroy_engine");
    delete engine;
}

// The record is written before any switch is checked. The engine is owned from the start, so every
// early return deletes it, without a destroy_engine event.
KorvalaViewController* CreateViewController(int width, int height, KorvalaEngine* engine,
                                            KorvalaNativeWindow parent) {
    const HWND host = reinterpret_cast<HWND>(parent);
    RECT window{};
    GetWindowRect(host, &window);
    std::ostringstream fields;
    fields << "\"width\":" << width << ",\"height\":" << height
           << ",\"parent_is_host\":" << (IsWindow(host) ? "true" : "false") << ","
           << RectFields("host_window", window)
           << ",\"host_visible\":" << (IsWindowVisible(host) ? "true" : "false");
    record().Add("create_view_controller", fields.str());
    std::unique_ptr<KorvalaEngine> owned(engine);
    if (Has("fail-view"))
        return nullptr;
    // The failure is reported through the host's entry_failed callback during this very call,
    // before it returns nothing.
    if (Has("entry-fails")) {
        engine->host.entry_failed(engine->host.user_data, "the stand-in's entry failed");
        return nullptr;
    }
    // The class is registered once per process; if registration fails, it is tried again on the
    // next call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ViewProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = kViewClass;
        wc.hbrBackground = CreateSolidBrush(RGB(0x0F, 0x17, 0x2A));
        registered = RegisterClassW(&wc) != 0;
    }
    engine->parent = host;
    engine->view = CreateWindowW(kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
    if (!engine->view)
        return nullptr;
    // Only from here on does ViewProc find the engine for this window.
    SetWindowLongPtrW(engine->view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(engine));
    auto* controller = new KorvalaViewController;
    controller->engine = std::move(owned);
    controller->view.window = engine->view;
    return controller;
}

// Destroys the view window first, which stops its timers, then deletes the controller and with it
// the engine. DestroyEngine is not called, so no destroy_engine is recorded.
void DestroyViewController(KorvalaViewController* controller) {
    record().Add("destroy_view_controller");
    if (controller->engine->view)
        DestroyWindow(controller->engine->view);
    delete controller;
}

KorvalaEngine* ControllerEngine(KorvalaViewController* c) {
    return c->engine.get();
}
KorvalaView* ControllerView(KorvalaViewController* c) {
    return &c->view;
}
KorvalaNativeWindow NativeWindow(KorvalaView* v) {
    return reinterpret_cast<KorvalaNativeWindow>(v->window);
}

// The name is copied into a registrar that the engine keeps, so the returned pointer lives as long
// as the engine.
KorvalaPluginRegistrar* PluginRegistrar(KorvalaEngine* engine, const char* name) {
    record().Add("get_plugin_registrar", "\"name\":" + Quote(name));
    engine->registrars.push_back(std::make_unique<KorvalaPluginRegistrar>(KorvalaPluginRegistrar{name}));
    return engine->registrars.back().get();
}

void RegisterBuiltinPlugin(KorvalaPluginRegistrar* registrar) {
    record().Add("register_builtin_plugin", "\"name\":" + Quote(registrar->name));
}

// The view's screen rectangle is mapped, both corners, into the host's client coordinates so it
// can be compared with host_client. The callback replaces any pending one and fires only from
// ForceRedraw's timer.
void SetNextFrameCallback(KorvalaEngine* engine, KorvalaCallback callback, void* data) {
    RECT client{}, view{};
    GetClientRect(engine->parent, &client);
    GetWindowRect(engine->view, &view);
    MapWindowPoints(nullptr, engine->parent, reinterpret_cast<POINT*>(&view), 2);
    record().Add("set_next_frame_callback",
                 RectFields("host_client", client) + "," + RectFields("view", view) +
                     ",\"view_is_child\":" + (GetParent(engine->view) == engine->parent ? "true" : "false") +
                     ",\"view_has_focus\":" + (GetFocus() == engine->view ? "true" : "false"));
    engine->frame = callback;
    engine->frameData = data;
}

// Calling again before the timer fires restarts the 50 ms wait, since SetTimer reuses the same id.
void ForceRedraw(KorvalaViewController* c) {
    record().Add("force_redraw");
    // The frame is "drawn" a moment later.
    SetTimer(c->engine->view, kFrameTimer, 50, nullptr);
}

// Only the six named messages are recorded; every message, recorded or not, gets 0.
int HandleMessage(KorvalaViewController*, KorvalaNativeWindow, uint32_t message, uintptr_t, intptr_t,
                  intptr_t*) {
    const char* name = nullptr;
    switch (message) {
    case WM_SIZE:
        name = "WM_SIZE";
        break;
    case WM_ACTIVATE:
        name = "WM_ACTIVATE";
        break;
    case WM_FONTCHANGE:
        name = "WM_FONTCHANGE";
        break;
    case WM_DPICHANGED:
        name = "WM_DPICHANGED";
        break;
    case WM_CLOSE:
        name = "WM_CLOSE";
        break;
    case 0x0320:
        name = "WM_DWMCOLORIZATIONCOLORCHANGED";
        break;
    default:
        break;
    }
    if (name)
        record().Add("offered", "\"message\":" + Quote(name));
    return 0;
}

void ReloadSystemFonts(KorvalaEngine*) {
    record().Add("reload_system_fonts");
}

uint32_t DpiForMonitor(KorvalaNativeMonitor monitor) {
    const std::string forced = Value("dpi");
    // Without dpi=N the answer is 96; with "dpi=144" it is 144.
    const uint32_t dpi = forced.empty() ? 96 : static_cast<uint32_t>(std::stoul(forced));
    record().Add("get_dpi_for_monitor", std::string("\"monitor\":") + (monitor ? "true" : "false") +
                                            ",\"dpi\":" + std::to_string(dpi));
    return dpi;
}

void ResyncOutputStreams() {
    record().Add("resync_output_streams");
}

// Positional initialisation: the entries must follow the field order of KorvalaEngineApi, starting
// with its size and version.
const KorvalaEngineApi kApi{
    sizeof(KorvalaEngineApi),
    KORVALA_ENGINE_API_VERSION,
    &CreateEngine,
    &DestroyEngine,
    &CreateViewController,
    &DestroyViewController,
    &ControllerEngine,
    &ControllerView,
    &NativeWindow,
    &PluginRegistrar,
    &RegisterBuiltinPlugin,
    &SetNextFrameCallback,
    &ForceRedraw,
    &HandleMessage,
    &ReloadSystemFonts,
    &DpiForMonitor,
    &ResyncOutputStreams,
};

} // namespace

// Every request is recorded with the version asked for. The table is returned only on an exact
// match, and null otherwise.
extern "C" __declspec(dllexport) const KorvalaEngineApi* korvala_engine_api(uint32_t version) {
    record().Add("korvala_engine_api", "\"version\":" + std::to_string(version));
    return version == KORVALA_ENGINE_API_VERSION ? &kApi : nullptr;
}

// The last word: whether the host's window class outlived its windows.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    // On unload, checks whether the executable still has the named window class registered and
    // records that as the final event.
    if (reason == DLL_PROCESS_DETACH) {
        WNDCLASSW wc;
        const bool registered =
            GetClassInfoW(GetModuleHandleW(nullptr), L"KORVALA_IPTV_PLAYER_WINDOW", &wc) != 0;
        record().Add("unloaded", std::string("\"host_class_registered\":") + (registered ? "true" : "false"));
    }
    return TRUE;
}
