// The program on Windows: the window, the engine inside it and the message
// loop. What it decides comes from the host core.
#include "console.h"
#include "host_core.h"
#include "host_window.h"
#include "message_loop.h"
#include "text.h"

#include <windows.h>

#include <objbase.h>

namespace {

using namespace korvala;

std::string LastErrorText(DWORD code) {
    wchar_t* text = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = text ? win32::Utf8FromWide(text) : std::string();
    LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
        out.pop_back();
    return out.empty() ? "error " + std::to_string(code) : out;
}

int Fail(host::Ending ending, const std::string& why) {
    win32::ReportFailure(why);
    return host::exitCode(ending);
}

int Run(const win32::ConsoleSession& console) {
    const std::vector<std::string> arguments = win32::CommandLineArgumentsUtf8();
    if (const std::string why = host::refusedArguments(arguments); !why.empty())
        return Fail(host::Ending::ArgumentsRefused, why);

    const host::EngineProject project = host::makeProject(win32::ProgramPathUtf8(), arguments);
    // What the application library needs is looked for beside it, beside the
    // program (Qt's DLLs) and in System32: never in the current folder or PATH.
    const HMODULE library =
        LoadLibraryExW(win32::WideFromUtf8(project.libraryPath).c_str(), nullptr,
                       LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                           LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!library)
        return Fail(host::Ending::LibraryMissing,
                    "cannot load " + project.libraryPath + ": " + LastErrorText(GetLastError()));
    std::string error;
    const KorvalaEngineApi* api =
        host::engineApiFrom(reinterpret_cast<KorvalaEngineApiFunction>(reinterpret_cast<void (*)()>(
                                GetProcAddress(library, KORVALA_ENGINE_API_SYMBOL))),
                            &error);
    if (!api)
        return Fail(host::Ending::LibraryMissing, project.libraryPath + ": " + error);
    if (console.console())
        api->resync_output_streams();

    win32::HostWindow window(*api, project);
    if (!window.Create(L"Korvala IPTV Player", {host::kWindowX, host::kWindowY},
                       {host::kWindowWidth, host::kWindowHeight})) {
        const std::string why = window.error().empty() ? "the window could not be created" : window.error();
        return Fail(window.error().empty() ? host::Ending::WindowFailed : host::Ending::EngineFailed, why);
    }
    window.SetQuitOnClose(true);
    const host::Ending ending = win32::RunMessageLoop(&GetMessageW);
    window.Destroy();
    return host::exitCode(window.entryFailed() ? host::Ending::EntryFailed : ending);
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Before anything loads a library: only System32 and the program's own
    // folder, for every library loaded by name from now on (ours, Qt's and
    // Windows' own). A DLL planted in the current folder (beside a playlist
    // opened from a share) or on PATH would otherwise run inside the program.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_APPLICATION_DIR);
    SetDllDirectoryW(L"");
    const win32::ConsoleSession console;
    // The engine and the window procedure share this thread's apartment.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    const int code = Run(console);
    if (SUCCEEDED(com))
        CoUninitialize();
    return code;
}
