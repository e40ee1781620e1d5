/*
 * Converts between Windows' UTF-16 and UTF-8, splits the command line and finds the program's own
 * path. Each conversion measures first and then converts into a buffer of that size. The argument
 * splitter converts each argument with Utf8FromWide and spots failures as empty results from
 * non-empty input.
 */
#include "text.h"

#include <windows.h>

#include <shellapi.h>

#include <cstdio>

namespace korvala::win32 {

std::string Utf8FromWide(const wchar_t* text) {
    if (!text || !*text)
        return {};
    // With WC_ERR_INVALID_CHARS an unpaired surrogate makes the call fail with 0 instead of being
    // replaced. With a length of -1 the size counts the terminator, so "ab" gives 3.
    const int size =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failure and 1 is only the terminator; both give "".
    if (size <= 1)
        return {};
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr) !=
        size)
        return {};
    // Drops the terminator that was counted: 3 becomes 2 for "ab".
    out.resize(static_cast<size_t>(size) - 1);
    return out;
}

std::wstring WideFromUtf8(const std::string& text) {
    if (text.empty())
        return {};
    // The explicit length means no terminator is counted. Flags of 0 do not make invalid UTF-8
    // fail the call.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::vector<std::string> CommandLineArgumentsUtf8(const wchar_t* commandLine,
                                                  std::vector<int>* unconvertible) {
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(commandLine, &count);
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    // Starts at 1 to skip the program path, so i is already the 1-based position after the
    // program.
    for (int i = 1; i < count; ++i) {
        arguments.push_back(Utf8FromWide(argv[i]));
        // An argument that really is empty converts to "" as well, so it is not reported; only a
        // non-empty one that came back empty counts as unconvertible.
        if (arguments.back().empty() && argv[i][0] != L'\0' && unconvertible)
            unconvertible->push_back(i);
    }
    LocalFree(argv);
    return arguments;
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    std::vector<int> unconvertible;
    std::vector<std::string> arguments = CommandLineArgumentsUtf8(GetCommandLineW(), &unconvertible);
    for (int position : unconvertible)
        std::fprintf(stderr, "korvala_iptv_player: argument %d is not valid UTF-16; it is passed as empty\n",
                     position);
    return arguments;
}

std::string ProgramPathUtf8() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // A truncated path fills the whole buffer, so only n below the size proves the path fit.
        // Otherwise the buffer doubles: 260, then 520, then 1040.
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return Utf8FromWide(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

} // namespace korvala::win32
