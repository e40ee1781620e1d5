// Text at the edge of Windows: wide strings in, UTF-8 out.
#pragma once

#include <string>
#include <vector>

namespace korvala::win32 {

// UTF-8 of a wide string without the terminating zero; an absent or empty
// string, or one that is not valid UTF-16 (an unpaired surrogate), gives "".
std::string Utf8FromWide(const wchar_t* text);
std::wstring WideFromUtf8(const std::string& text);

// The command line split by the shell's rules, without the program path, as
// UTF-8. An argument that cannot be converted is passed as "" and named in
// *unconvertible (1-based positions after the program). A line that cannot
// be split gives nothing.
std::vector<std::string> CommandLineArgumentsUtf8(const wchar_t* commandLine,
                                                  std::vector<int>* unconvertible = nullptr);
std::vector<std::string> CommandLineArgumentsUtf8();

// The program file's own path (never the current folder).
std::string ProgramPathUtf8();

} // namespace korvala::win32
