// The program's window: the engine's view inside, the engine's messages
// offered first.
#pragma once

#include "host_core.h"
#include "win32_window.h"

namespace korvala::win32 {

class HostWindow : public Win32Window, private host::EngineHost::Window {
public:
    HostWindow(const KorvalaEngineApi& api, host::EngineProject project);
    ~HostWindow() override;

    // Why the engine could not start, or why the application gave up.
    const std::string& error() const { return m_engine.error(); }
    // The application reported that its entry failed.
    bool entryFailed() const { return m_entryFailed; }

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
    bool OnCreate() override;
    void OnDestroy() override;

private:
    void setContent(KorvalaNativeWindow view) override;
    void show() override;
    void close() override;
    void fail(const std::string& message) override;
    static UINT EngineDpi(HMONITOR monitor, void* self);

    const KorvalaEngineApi& m_api;
    host::EngineHost m_engine;
    bool m_entryFailed = false;
};

// Says why the program cannot go on: on standard error, or in a message box
// when there is nowhere to write.
void ReportFailure(const std::string& message);

} // namespace korvala::win32
