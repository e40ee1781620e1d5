// Starts the program the way Windows does, for the tests that run under wine:
//   launcher run PROGRAM HEX   the command line is "PROGRAM" followed by the
//                              UTF-16 code units HEX (little-endian, as hex),
//                              so blanks, quotes and lone surrogates arrive
//                              exactly; exits with the program's exit code
//                              (99 when it had to be stopped after 60 s)
//   launcher resources PROGRAM the version strings, the icon and the manifest
//                              of a built program, as JSON
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

// Converts UTF-16 to UTF-8 in two passes: the first call asks for the byte count, the second fills
// a string of exactly that size. Explicit lengths are passed, so no terminator is counted and none
// needs trimming. An empty input returns before either call.
std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr,
                        nullptr);
    return out;
}

std::string Json(const std::string& text) {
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

// The command line starts as the quoted program alone, with no blank added after it, so HEX must
// begin with a space code unit ("2000") for the program to see any arguments. A process that
// cannot be started gives 98.
int Run(const wchar_t* program, const wchar_t* hex) {
    std::wstring line = L"\"" + std::wstring(program) + L"\"";
    // Four hex digits make one code unit, low byte first: "4100" gives lo "41" and hi "00", so
    // 0x0041, "A". A trailing group of one to three digits is dropped by the loop condition.
    for (size_t i = 0; hex[i] && hex[i + 1] && hex[i + 2] && hex[i + 3]; i += 4) {
        const wchar_t lo[3] = {hex[i], hex[i + 1], 0};
        const wchar_t hi[3] = {hex[i + 2], hex[i + 3], 0};
        line += static_cast<wchar_t>(wcstoul(hi, nullptr, 16) << 8 | wcstoul(lo, nullptr, 16));
    }
    // STARTF_USESTDHANDLES, together with inheritance enabled in CreateProcessW, lets the child
    // write straight to the launcher's own standard streams.
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into its command-line buffer, which is why it gets the string's
    // mutable data.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                        &process)) {
        std::fprintf(stderr, "launcher: cannot start the program (%lu)\n", GetLastError());
        return 98;
    }
    // 99 stays when the wait times out or fails, or when GetExitCodeProcess fails. In the first
    // two cases the process is also killed with that same code.
    DWORD code = 99;
    if (WaitForSingleObject(process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 99);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// Reads one string through the first translation entry only. The path is built from the language
// and code page in hex, so language 0x0001 and code page 0x0002 give "\StringFileInfo\00010002\"
// plus the name. Any missing piece gives an empty string.
std::string VersionString(const void* block, const wchar_t* name) {
    struct Translation {
        WORD language;
        WORD codePage;
    }* translations = nullptr;
    UINT size = 0;
    // The size check ensures that at least one translation pair exists before translations[0] is
    // read.
    if (!VerQueryValueW(block, L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                        &size) ||
        size < sizeof(Translation))
        return {};
    wchar_t path[128];
    swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translations[0].language,
             translations[0].codePage, name);
    wchar_t* value = nullptr;
    if (!VerQueryValueW(block, path, reinterpret_cast<void**>(&value), &size) || !value)
        return {};
    return Utf8(value);
}

// Prints one JSON object. Each version entry ends with a comma, and manifest and icon_101_size
// always close the object, so no comma dangles. It always returns 0.
int Resources(const wchar_t* program) {
    std::string out = "{";
    DWORD ignored = 0;
    // A size of zero means there is no version resource; the version keys are then left out.
    const DWORD size = GetFileVersionInfoSizeW(program, &ignored);
    std::string block(size, '\0');
    if (size && GetFileVersionInfoW(program, 0, size, block.data())) {
        for (const wchar_t* name :
             {L"ProductName", L"FileDescription", L"CompanyName", L"InternalName", L"OriginalFilename",
              L"LegalCopyright", L"FileVersion", L"ProductVersion"})
            out += Json(Utf8(name)) + ":" + Json(VersionString(block.data(), name)) + ",";
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) && fixed) {
            char numbers[64];
            // Each 32-bit half holds two 16-bit numbers, high word first: MS 0x00020003 with LS
            // 0x00040005 prints [2,3,4,5].
            std::snprintf(numbers, sizeof numbers, "[%u,%u,%u,%u]", unsigned(HIWORD(fixed->dwFileVersionMS)),
                          unsigned(LOWORD(fixed->dwFileVersionMS)), unsigned(HIWORD(fixed->dwFileVersionLS)),
                          unsigned(LOWORD(fixed->dwFileVersionLS)));
            out += "\"fixed_file_version\":" + std::string(numbers) + ",";
        }
    }
    // Loaded as a data file, so its resources can be read without running the program's code.
    const HMODULE module =
        LoadLibraryExW(program, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    std::string manifest;
    // -1 remains when the module cannot be loaded or has no icon group 101.
    int iconSize = -1;
    if (module) {
        // This is the manifest with id 1. Its bytes are copied unchanged and escaped later by
        // Json.
        if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
            const char* data = static_cast<const char*>(LockResource(LoadResource(module, found)));
            manifest.assign(data, SizeofResource(module, found));
        }
        // The icon group's largest image; a width byte of 0 means 256.
        if (HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(101), MAKEINTRESOURCEW(14))) {
            const auto* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
            // The group begins with a 6-byte header whose count is a little-endian word at offset
            // 4. After it comes one 14-byte entry per image, each starting with the width byte.
            const int count = data[4] | data[5] << 8;
            for (int i = 0; i < count; ++i) {
                const int width = data[6 + i * 14] ? data[6 + i * 14] : 256;
                iconSize = width > iconSize ? width : iconSize;
            }
        }
        FreeLibrary(module);
    }
    out += "\"manifest\":" + Json(manifest) + ",\"icon_101_size\":" + std::to_string(iconSize) + "}";
    std::printf("%s\n", out.c_str());
    return 0;
}

} // namespace

// Dispatches on exact argument counts; anything else prints the usage and returns 2.
int wmain(int argc, wchar_t** argv) {
    if (argc == 4 && std::wstring(argv[1]) == L"run")
        return Run(argv[2], argv[3]);
    if (argc == 3 && std::wstring(argv[1]) == L"resources")
        return Resources(argv[2]);
    std::fprintf(stderr, "usage: launcher run PROGRAM HEX | launcher resources PROGRAM\n");
    return 2;
}
