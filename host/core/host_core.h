// What the host program decides, without Qt or Windows calls: where the
// application library is, what the engine is given, where the window goes,
// the order of the engine calls and the exit codes. The platform parts
// (host/linux, host/win32) only carry these decisions out.
#pragma once

#include "korvala_engine.h"

#include <array>
#include <string>
#include <vector>

namespace korvala::host {

enum class Os { Linux, Windows };
#ifdef _WIN32
inline constexpr Os kThisOs = Os::Windows;
#else
inline constexpr Os kThisOs = Os::Linux;
#endif

inline constexpr const char* kWindowTitle = "Korvala IPTV Player";
// The initial window in logical pixels (96 DPI units).
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// Logical origin and size scaled by dpi / 96, each value truncated.
Rect scalePlacement(int x, int y, int width, int height, unsigned dpi);

// The folder of the program file (never the current folder), without a
// trailing separator.
std::string programFolder(const std::string& programPath, Os os = kThisOs);

// The engine project, all paths beside the program: data/app.so, on Windows
// data\app.dll.
struct EngineProject {
    std::string assetsPath;
    std::string icuDataPath;
    std::string libraryPath;
    std::vector<std::string> arguments; // UTF-8, without the program path
};
EngineProject makeProject(const std::string& programPath, std::vector<std::string> arguments,
                          Os os = kThisOs);

// Why the arguments cannot be handed on, or empty when they can: an empty
// data folder would otherwise become the user's own.
std::string refusedArguments(const std::vector<std::string>& arguments);

// How the program ends, and its exit code.
enum class Ending {
    Closed,            // the window was closed (by the user or the exit dialogs)
    ArgumentsRefused,  // refusedArguments said why
    LibraryMissing,    // the application library or one it needs could not be loaded
    WindowFailed,      // the window could not be created
    EngineFailed,      // the engine or its view could not be created
    EntryFailed,       // the application reported that its entry failed
    MessageLoopFailed, // reading the next message failed
};
int exitCode(Ending ending);

// The table of a loaded library, or nullptr with the reason: a library that
// lacks the entry, knows another version or leaves a call out.
const KorvalaEngineApi* engineApiFrom(KorvalaEngineApiFunction function, std::string* error);

// The native plug-ins, in the order they are registered.
struct Plugin {
    const char* registrationName;
    void (*registerWith)(const KorvalaEngineApi& api, KorvalaPluginRegistrar* registrar);
};
const std::array<Plugin, 4>& plugins();
void registerPlugins(const KorvalaEngineApi& api, KorvalaEngine* engine);

// The engine inside the host's window: created with the window, released
// with it. The window carries out what the engine asks.
class EngineHost {
public:
    class Window {
    public:
        virtual ~Window() = default;
        // Make the view a child filling the client area, with the focus.
        virtual void setContent(KorvalaNativeWindow view) = 0;
        // The first frame is drawn.
        virtual void show() = 0;
        // The application asks to end the program.
        virtual void close() = 0;
        // The application's entry failed: say why and end with code 1.
        virtual void fail(const std::string& message) = 0;
    };

    EngineHost(const KorvalaEngineApi& api, EngineProject project, Window& window);
    ~EngineHost();
    EngineHost(const EngineHost&) = delete;
    EngineHost& operator=(const EngineHost&) = delete;

    // Engine, view of the client size, plug-ins, content, then the window is
    // shown once the first frame is drawn. False with error() when the engine
    // or its view could not be made.
    bool start(int clientWidth, int clientHeight, KorvalaNativeWindow parent);
    // Releases the view and the engine; nothing more reaches the window.
    void stop();
    bool running() const { return m_controller != nullptr; }
    const std::string& error() const { return m_error; }

    // A message of the top-level window; true when the engine handled it.
    bool offerMessage(KorvalaNativeWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                      intptr_t* result);
    void reloadSystemFonts();

private:
    static void onFrame(void* self);
    static void onClose(void* self);
    static void onEntryFailed(void* self, const char* message);

    const KorvalaEngineApi& m_api;
    EngineProject m_project;
    Window& m_window;
    std::vector<const char*> m_argv;
    KorvalaViewController* m_controller = nullptr;
    std::string m_error;
};

} // namespace korvala::host
