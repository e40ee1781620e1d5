/*
 * Carries out the host core's decisions. The path and placement helpers work out what the engine
 * is given, and engineApiFrom vets the library's table before anything calls it. EngineHost::start
 * then creates the engine, hands it to a view controller, registers the plug-ins, gives the view
 * to the Window and asks for a frame; the window is shown from that frame's callback. The three
 * static callbacks get the EngineHost as user_data, so the host must outlive its controller, and
 * the destructor stops first. m_error is shared by start and onEntryFailed, so an entry failure
 * while the view is being made becomes start's result.
 */
#include "host_core.h"

#include <cstdint>

namespace korvala::host {

// At 144 DPI the scale is 1.5, so 10,10,1280,720 becomes 15,15,1920,1080; at 120 DPI, 10 × 1.25 =
// 12.5 truncates to 12.
Rect scalePlacement(int x, int y, int width, int height, unsigned dpi) {
    const double scale = dpi / 96.0;
    return {static_cast<int>(x * scale), static_cast<int>(y * scale), static_cast<int>(width * scale),
            static_cast<int>(height * scale)};
}

std::string programFolder(const std::string& programPath, Os os) {
    const std::string separators = os == Os::Windows ? "\\/" : "/";
    const size_t cut = programPath.find_last_of(separators);
    if (cut == std::string::npos)
        return "."; // the platform parts always pass an absolute path
    // A separator at position 0 means the program sits in the root, so "/" is kept rather than an
    // empty folder.
    if (cut == 0)
        return programPath.substr(0, 1); // "/program"
    // "/opt/korvala/player" gives "/opt/korvala".
    return programPath.substr(0, cut);
}

EngineProject makeProject(const std::string& programPath, std::vector<std::string> arguments, Os os) {
    const char sep = os == Os::Windows ? '\\' : '/';
    const std::string folder = programFolder(programPath, os);
    // The separator is added only when missing, which happens just for a root: "/" gives "/data",
    // "/opt/k" gives "/opt/k/data".
    const std::string data = folder + (folder.back() == sep ? "" : std::string(1, sep)) + "data";
    EngineProject project;
    project.assetsPath = data + sep + "assets";
    project.icuDataPath = data + sep + "icudtl.dat";
    project.libraryPath = data + sep + (os == Os::Windows ? "app.dll" : "app.so");
    project.arguments = std::move(arguments);
    return project;
}

// Both spellings of an empty value are refused: "--data-dir" followed by an empty argument, or
// "--data-dir=". A trailing "--data-dir" with nothing after it passes.
std::string refusedArguments(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        const bool emptyValue =
            (a == "--data-dir" && i + 1 < arguments.size() && arguments[i + 1].empty()) || a == "--data-dir=";
        if (emptyValue)
            return "--data-dir needs a folder; an empty one is refused";
    }
    return {};
}

int exitCode(Ending ending) {
    return ending == Ending::Closed ? 0 : 1;
}

const KorvalaEngineApi* engineApiFrom(KorvalaEngineApiFunction function, std::string* error) {
    if (!function) {
        *error = std::string("the library has no ") + KORVALA_ENGINE_API_SYMBOL;
        return nullptr;
    }
    const KorvalaEngineApi* api = function(KORVALA_ENGINE_API_VERSION);
    // A larger table from the library passes; a smaller one is refused, so no call beyond its end
    // is read.
    if (!api || api->version != KORVALA_ENGINE_API_VERSION || api->struct_size < sizeof(KorvalaEngineApi)) {
        *error = "the library serves another version of the engine interface";
        return nullptr;
    }
    // All fifteen calls must be present, because the rest of the host calls them without checking
    // for null.
    const bool complete =
        api->create_engine && api->destroy_engine && api->create_view_controller &&
        api->destroy_view_controller && api->view_controller_get_engine && api->view_controller_get_view &&
        api->view_get_native_window && api->get_plugin_registrar && api->register_builtin_plugin &&
        api->set_next_frame_callback && api->force_redraw && api->handle_top_level_window_message &&
        api->reload_system_fonts && api->get_dpi_for_monitor && api->resync_output_streams;
    if (!complete) {
        *error = "the library's engine interface is incomplete";
        return nullptr;
    }
    return api;
}

namespace {
void builtin(const KorvalaEngineApi& api, KorvalaPluginRegistrar* registrar) {
    api.register_builtin_plugin(registrar);
}
// Permission requests and the system volume have nothing to do yet.
void nothingYet(const KorvalaEngineApi&, KorvalaPluginRegistrar*) {}
} // namespace

// Built once on first use; the table's order is the registration order.
const std::array<Plugin, 4>& plugins() {
    static const std::array<Plugin, 4> table{{
        {"MpvLibrariesPlugin", &builtin},
        {"VideoOutputPlugin", &builtin},
        {"PermissionRequestPlugin", &nothingYet},
        {"SystemVolumePlugin", &nothingYet},
    }};
    return table;
}

void registerPlugins(const KorvalaEngineApi& api, KorvalaEngine* engine) {
    // Each plug-in asks for its registrar by name, including those whose registration does
    // nothing.
    for (const Plugin& plugin : plugins())
        plugin.registerWith(api, api.get_plugin_registrar(engine, plugin.registrationName));
}

EngineHost::EngineHost(const KorvalaEngineApi& api, EngineProject project, Window& window)
    : m_api(api), m_project(std::move(project)), m_window(window) {
    // m_argv points into m_project's strings, so m_project must not change after this point.
    for (const std::string& a : m_project.arguments)
        m_argv.push_back(a.c_str());
}

EngineHost::~EngineHost() {
    stop();
}

bool EngineHost::start(int clientWidth, int clientHeight, KorvalaNativeWindow parent) {
    // Releases any earlier view, so a second start replaces the first.
    stop();
    // Cleared so that a failure reported by onEntryFailed during this call can be detected below.
    m_error.clear();
    KorvalaEngineProperties properties{};
    properties.struct_size = sizeof properties;
    properties.assets_path = m_project.assetsPath.c_str();
    properties.icu_data_path = m_project.icuDataPath.c_str();
    properties.application_library_path = m_project.libraryPath.c_str();
    properties.entry_point = nullptr;
    properties.argument_count = static_cast<int>(m_argv.size());
    properties.arguments = m_argv.data();
    properties.host = {this, &EngineHost::onClose, &EngineHost::onEntryFailed};

    KorvalaEngine* engine = m_api.create_engine(&properties);
    if (!engine) {
        m_error = "the engine could not be created";
        return false;
    }
    // The controller takes the engine over even when it fails, so the engine is not destroyed
    // here.
    m_controller = m_api.create_view_controller(clientWidth, clientHeight, engine, parent);
    // onEntryFailed ran before m_controller was assigned, so it only recorded m_error; the view is
    // released and start returns that message.
    if (m_controller && !m_error.empty())
        stop(); // the entry failed while the view was made
    if (!m_controller) {
        if (m_error.empty())
            m_error = "the view could not be created";
        return false;
    }
    KorvalaView* view = m_api.view_controller_get_view(m_controller);
    // Taken back from the controller, which owns the engine now.
    engine = m_api.view_controller_get_engine(m_controller);
    if (!engine || !view) {
        stop();
        m_error = "the engine or its view could not be created";
        return false;
    }
    registerPlugins(m_api, engine);
    m_window.setContent(m_api.view_get_native_window(view));
    // Shown only once the first frame is drawn: a frame is asked for at once.
    m_api.set_next_frame_callback(engine, &EngineHost::onFrame, this);
    // Asked only after the frame callback is set, so the first frame shows the window.
    m_api.force_redraw(m_controller);
    return true;
}

void EngineHost::stop() {
    KorvalaViewController* controller = m_controller;
    // Cleared before the release, so callbacks arriving during destruction neither show the window
    // nor call fail.
    m_controller = nullptr;
    if (controller)
        m_api.destroy_view_controller(controller);
}

bool EngineHost::offerMessage(KorvalaNativeWindow window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                              intptr_t* result) {
    return m_controller &&
           m_api.handle_top_level_window_message(m_controller, window, message, wparam, lparam, result) != 0;
}

void EngineHost::reloadSystemFonts() {
    if (m_controller)
        m_api.reload_system_fonts(m_api.view_controller_get_engine(m_controller));
}

void EngineHost::onFrame(void* self) {
    // After stop, a late frame does not show the window.
    auto* host = static_cast<EngineHost*>(self);
    if (host->m_controller)
        host->m_window.show();
}

void EngineHost::onClose(void* self) {
    static_cast<EngineHost*>(self)->m_window.close();
}

void EngineHost::onEntryFailed(void* self, const char* message) {
    auto* host = static_cast<EngineHost*>(self);
    // A null or empty message is replaced with a general one.
    host->m_error = message && *message ? message : "the application's entry failed";
    // During start the failure is start's own result; later it ends the program.
    if (host->m_controller)
        host->m_window.fail(host->m_error);
}

} // namespace korvala::host
