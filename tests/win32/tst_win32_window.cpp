// The Windows window logic under wine: text conversion and the shell's
// splitting, the console decision, the theme through its seam, the window
// class's lifetime, placement, the messages and the message loop.
#include "console.h"
#include "message_loop.h"
#include "text.h"
#include "theme.h"
#include "win32_window.h"

#include <dwmapi.h>

#include <cstdio>
#include <string>
#include <vector>

using namespace korvala;
using namespace korvala::win32;

namespace {

int g_failures = 0;

#define CHECK(cond) check((cond), #cond, __LINE__, "")
#define CHECK_AT(cond, what) check((cond), #cond, __LINE__, (what))

void check(bool ok, const char* text, int line, const std::string& what) {
    if (ok)
        return;
    ++g_failures;
    std::fprintf(stderr, "FAIL line %d: %s %s\n", line, text, what.c_str());
}

std::string Show(const std::vector<std::string>& list) {
    std::string out = "[";
    for (const std::string& s : list)
        out += "<" + s + ">";
    return out + "]";
}

void TextConversion() {
    struct Case {
        const wchar_t* wide;
        const char* utf8;
    };
    const Case cases[] = {
        {nullptr, ""},
        {L"", ""},
        {L"abc", "abc"},
        {L"\u0130stanbul \u011f\u00fc\u015f\u00f6\u00e7\u0131",
         "\xC4\xB0stanbul \xC4\x9F\xC3\xBC\xC5\x9F\xC3\xB6\xC3\xA7\xC4\xB1"},
        {L"\xD83C\xDFAC film", "\xF0\x9F\x8E\xAC film"}, // outside the BMP
        {L"\xD800", ""},                                 // lone high surrogate
        {L"a\xDC00"
         L"b",
         ""},                  // lone low surrogate
        {L"\xDFAC\xD83C", ""}, // a pair the wrong way round
    };
    for (const Case& c : cases)
        CHECK_AT(Utf8FromWide(c.wide) == c.utf8, c.utf8);
}

void ShellSplitting() {
    struct Case {
        const wchar_t* line;
        std::vector<std::string> arguments;
        std::vector<int> unconvertible;
    };
    const std::vector<Case> cases = {
        {L"p.exe", {}, {}},
        {L"p.exe a b", {"a", "b"}, {}},
        {L"\"C:\\Program Files\\p.exe\" --tv", {"--tv"}, {}},
        {L"p.exe \"a b\"  c", {"a b", "c"}, {}},
        {L"p.exe \"\" x", {"", "x"}, {}},
        {L"p.exe a\\b\\\\c", {"a\\b\\\\c"}, {}},
        {L"p.exe \"a\\\"b\"", {"a\"b"}, {}},
        {L"p.exe a\\\\\"b c\"", {"a\\b c"}, {}},
        {L"p.exe a\\\\\\\"b", {"a\\\"b"}, {}},
        {L"p.exe --data-dir \"C:\\Users\\Zeynep \u00d6z\\\u0130\u00e7erik\\\\\"",
         {"--data-dir", "C:\\Users\\Zeynep \xC3\x96z\\\xC4\xB0\xC3\xA7"
                        "erik\\"},
         {}},
        {L"p.exe x \xD800 y", {"x", "", "y"}, {2}},
    };
    for (const Case& c : cases) {
        std::vector<int> unconvertible;
        const std::vector<std::string> got = CommandLineArgumentsUtf8(c.line, &unconvertible);
        CHECK_AT(got == c.arguments, Utf8FromWide(c.line) + " gave " + Show(got));
        CHECK_AT(unconvertible == c.unconvertible, Utf8FromWide(c.line));
    }
}

void ConsoleDecision() {
    struct Case {
        bool attached, debugger, outRedirected, errRedirected;
        ConsolePlan plan;
    };
    const Case cases[] = {
        // started from cmd or PowerShell: both streams onto its console, UTF-8
        {true, false, false, false, {false, true, true, true}},
        // from cmd with "> log.txt": standard output stays in the file
        {true, false, true, false, {false, false, true, true}},
        {true, false, true, true, {false, false, false, false}},
        // from Explorer: no console at all
        {false, false, false, false, {false, false, false, false}},
        // under a debugger without a console: a new one
        {false, true, false, false, {true, true, true, true}},
    };
    for (const Case& c : cases)
        CHECK(PlanConsole(c.attached, c.debugger, c.outRedirected, c.errRedirected) == c.plan);
}

// The dark mode attribute as the window set it, through the seam.
std::vector<std::pair<HWND, BOOL>> g_attributes;
HRESULT WINAPI RecordAttribute(HWND window, DWORD attribute, LPCVOID value, DWORD size) {
    if (attribute == kImmersiveDarkModeAttribute && size == sizeof(BOOL))
        g_attributes.emplace_back(window, *static_cast<const BOOL*>(value));
    return S_OK;
}

enum class Stored { Dark, Light, Missing, Text, Binary };
void StoreTheme(Stored how) {
    HKEY key;
    RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalizeKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr);
    RegDeleteValueW(key, kLightThemeValue);
    const DWORD value = how == Stored::Dark ? 0 : 1;
    const wchar_t text[] = L"0";
    if (how == Stored::Dark || how == Stored::Light)
        RegSetValueExW(key, kLightThemeValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                       sizeof value);
    else if (how == Stored::Text)
        RegSetValueExW(key, kLightThemeValue, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text);
    else if (how == Stored::Binary)
        RegSetValueExW(key, kLightThemeValue, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&value), 1);
    RegCloseKey(key);
}

// A window with a content child, as the host has.
class TestWindow : public Win32Window {
public:
    HWND content = nullptr;
    int creates = 0;
    int destroys = 0;

protected:
    bool OnCreate() override {
        ++creates;
        content = CreateWindowW(L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, GetHandle(), nullptr,
                                GetModuleHandleW(nullptr), nullptr);
        SetChildContent(content);
        return true;
    }
    void OnDestroy() override { ++destroys; }
};

UINT Dpi144(HMONITOR, void*) {
    return 144;
}

void Theme() {
    g_setWindowAttribute = &RecordAttribute;
    struct Case {
        Stored stored;
        bool set;
        BOOL dark;
    };
    const Case cases[] = {{Stored::Dark, true, TRUE},
                          {Stored::Light, true, FALSE},
                          {Stored::Missing, false, FALSE},
                          {Stored::Text, false, FALSE},
                          {Stored::Binary, false, FALSE}};
    for (const Case& c : cases) {
        StoreTheme(c.stored);
        g_attributes.clear();
        TestWindow w;
        CHECK(w.Create(L"theme", {10, 10}, {300, 200}));
        CHECK_AT(g_attributes.size() == (c.set ? 1u : 0u), std::to_string(int(c.stored)));
        if (c.set && !g_attributes.empty())
            CHECK(g_attributes[0].first == w.GetHandle() && g_attributes[0].second == c.dark);
    }

    // The colourisation message reads the value again and applies the change.
    StoreTheme(Stored::Light);
    TestWindow w;
    CHECK(w.Create(L"theme", {10, 10}, {300, 200}));
    g_attributes.clear();
    StoreTheme(Stored::Dark);
    SendMessageW(w.GetHandle(), kColorizationChanged, 0, 0);
    CHECK(g_attributes.size() == 1 && g_attributes[0].second == TRUE);
    StoreTheme(Stored::Missing);
    SendMessageW(w.GetHandle(), kColorizationChanged, 0, 0);
    CHECK(g_attributes.size() == 1); // nothing readable: the caption stays
    g_setWindowAttribute = &DwmSetWindowAttribute;
}

void ClassLifetime() {
    CHECK(!Win32Window::ClassRegistered());
    {
        TestWindow first, second;
        CHECK(first.Create(L"one", {10, 10}, {300, 200}));
        CHECK(Win32Window::ClassRegistered());
        CHECK(second.Create(L"two", {20, 20}, {300, 200}));
        first.Destroy();
        CHECK(Win32Window::ClassRegistered()); // the second still lives
        CHECK(first.GetHandle() == nullptr && first.destroys > 0);
        // Closed by the user: the window goes at once, the class with the object.
        SendMessageW(second.GetHandle(), WM_CLOSE, 0, 0);
        CHECK(second.GetHandle() == nullptr);
    }
    CHECK(!Win32Window::ClassRegistered());
    WNDCLASSW wc;
    CHECK(!GetClassInfoW(GetModuleHandleW(nullptr), kWindowClassName, &wc));
}

RECT WindowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

bool Same(const RECT& r, int x, int y, int width, int height) {
    return r.left == x && r.top == y && r.right - r.left == width && r.bottom - r.top == height;
}

void PlacementAndMessages() {
    {
        TestWindow w;
        CHECK(w.Create(L"96", {10, 10}, {1280, 720}));
        CHECK(Same(WindowRect(w.GetHandle()), 10, 10, 1280, 720));
        CHECK(!IsWindowVisible(w.GetHandle())); // created hidden
        CHECK(!w.Show());                       // was not visible before
        CHECK(w.Show());
    }
    TestWindow w;
    w.SetDpiSource(&Dpi144, nullptr);
    CHECK(w.Create(L"144", {10, 10}, {1280, 720}));
    CHECK(Same(WindowRect(w.GetHandle()), 15, 15, 1920, 1080));
    w.Show();

    // The content fills the client area, also after a resize.
    SetWindowPos(w.GetHandle(), nullptr, 0, 0, 640, 480, SWP_NOMOVE | SWP_NOZORDER);
    RECT client = w.GetClientArea(), content{};
    GetClientRect(w.content, &content);
    CHECK(content.right == client.right && content.bottom == client.bottom);

    // A DPI change moves the window to the rectangle the system suggests.
    RECT suggested{200, 100, 200 + 960, 100 + 540};
    SendMessageW(w.GetHandle(), WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
    CHECK(Same(WindowRect(w.GetHandle()), 200, 100, 960, 540));

    // Activation gives the content the keyboard focus.
    SetFocus(nullptr);
    SendMessageW(w.GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
    CHECK(GetFocus() == w.content);
}

BOOL WINAPI GetMessageFails(LPMSG, HWND, UINT, UINT) {
    return -1;
}
int g_messages = 0;
BOOL WINAPI TwoMessagesThenQuit(LPMSG message, HWND, UINT, UINT) {
    *message = MSG{};
    message->message = WM_NULL;
    return ++g_messages <= 2 ? TRUE : FALSE;
}

void MessageLoop() {
    CHECK(RunMessageLoop(&GetMessageFails) == host::Ending::MessageLoopFailed);
    CHECK(host::exitCode(RunMessageLoop(&GetMessageFails)) == 1);
    CHECK(RunMessageLoop(&TwoMessagesThenQuit) == host::Ending::Closed);
    CHECK(g_messages == 3);

    // Closing a window that quits on close ends the real loop with 0.
    TestWindow w;
    CHECK(w.Create(L"loop", {10, 10}, {300, 200}));
    w.SetQuitOnClose(true);
    PostMessageW(w.GetHandle(), WM_CLOSE, 0, 0);
    CHECK(RunMessageLoop(&GetMessageW) == host::Ending::Closed);
    CHECK(w.GetHandle() == nullptr);
}

} // namespace

int main() {
    TextConversion();
    ShellSplitting();
    ConsoleDecision();
    Theme();
    ClassLifetime();
    PlacementAndMessages();
    MessageLoop();
    std::printf("%s: %d failure(s)\n", g_failures ? "FAIL" : "PASS", g_failures);
    return g_failures ? 1 : 0;
}
