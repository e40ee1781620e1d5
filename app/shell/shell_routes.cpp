/*
 * Implements each route by building its screen with the shared context and handing it to the
 * navigator. Most routes push onto the stack. Those that take a Placement go through place(),
 * which chooses push, replace or clear-and-push, and openStartup always resets the stack to the
 * startup decider. Downloads differ: openDownload starts a transfer on a VodDownloader made on
 * first use rather than showing a screen, and openDownloads makes sure that downloader exists
 * before the list appears.
 */
#include "shell/shell_routes.h"

#include "browse/dashboard_screen.h"
#include "browse/downloads_screen.h"
#include "browse/global_search_screen.h"
#include "browse/guide_grid_screen.h"
#include "browse/main_content_screen.h"
#include "browse/vod_download.h"
#include "catalogue/request_headers.h"
#include "platform/http.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/multi_view_screen.h"
#include "profiles/account_screen.h"
#include "profiles/qr_setup_screen.h"
#include "profiles/startup_decider.h"
#include "profiles/welcome_screen.h"
#include "settings/epg_guide_screen.h"
#include "settings/epg_settings_screen.h"
#include "settings/language_screen.h"
#include "settings/player_settings_screen.h"
#include "settings/settings_screen.h"
#include "ui/app_context.h"
#include "ui/navigator.h"

namespace korvala {

namespace {

// Maps each Placement one-to-one onto a navigator call: Push to push, Replace to replace, Reset to
// clearAndPush. This lets callers choose how a screen enters without each route repeating the
// switch.
void place(Navigator* navigator, Screen* screen, Routes::Placement placement) {
    switch (placement) {
    case Routes::Placement::Push:
        navigator->push(screen);
        break;
    case Routes::Placement::Replace:
        navigator->replace(screen);
        break;
    case Routes::Placement::Reset:
        navigator->clearAndPush(screen);
        break;
    }
}

} // namespace

void ShellRoutes::openStartup() {
    // Always Reset, so the startup decider is the only screen on the stack, whatever was open
    // before.
    place(m_context->navigator(), new StartupDecider(m_context), Placement::Reset);
}

void ShellRoutes::openDashboard(const QString& profileUrl, Placement placement) {
    place(m_context->navigator(), new DashboardScreen(m_context, profileUrl), placement);
}

void ShellRoutes::openEditor(const QString& profileUrl, Placement placement) {
    place(m_context->navigator(), new WelcomeScreen(m_context, profileUrl), placement);
}

void ShellRoutes::openPlayer(const QList<ChannelEntry>& playList, int startIndex, double startPosition,
                             const CategoryMap& categories) {
    m_context->navigator()->push(
        new FullscreenPlayerScreen(m_context, playList, startIndex, startPosition, categories));
}

// Catch-up reuses the fullscreen player at start position 0 with an empty category map, and passes
// the programme as its extra argument.
void ShellRoutes::openCatchup(const QList<ChannelEntry>& playList, int index, const EpgProgram& programme) {
    m_context->navigator()->push(new FullscreenPlayerScreen(m_context, playList, index, 0, {}, programme));
}

void ShellRoutes::openBrowser(const Catalogue& catalogue, BrowseMode mode) {
    m_context->navigator()->push(new MainContentScreen(m_context, catalogue, mode));
}

void ShellRoutes::openMultiView(const Catalogue& catalogue) {
    m_context->navigator()->push(new MultiViewScreen(m_context, catalogue));
}

void ShellRoutes::openSearch(const Catalogue& catalogue) {
    m_context->navigator()->push(new GlobalSearchScreen(m_context, catalogue));
}

void ShellRoutes::openSettings() {
    m_context->navigator()->push(new SettingsScreen(m_context));
}

void ShellRoutes::openAccount(Placement placement) {
    place(m_context->navigator(), new AccountScreen(m_context), placement);
}

void ShellRoutes::openQrSetup() {
    m_context->navigator()->push(new QrSetupScreen(m_context));
}

void ShellRoutes::openPlayerSettings() {
    m_context->navigator()->push(new PlayerSettingsScreen(m_context));
}

void ShellRoutes::openEpgSettings() {
    m_context->navigator()->push(new EpgSettingsScreen(m_context));
}

void ShellRoutes::openLanguage() {
    m_context->navigator()->push(new LanguageScreen(m_context));
}

void ShellRoutes::openGuide(const QString& tvgId, const QString& name, const QString& logo) {
    m_context->navigator()->push(new EpgGuideScreen(m_context, tvgId, name, logo));
}

void ShellRoutes::openEntryGuide(const ChannelEntry& entry) {
    m_context->navigator()->push(new EpgGuideScreen(m_context, entry));
}

// Made on the first call and kept for the run. m_downloader is a QPointer: if the object is
// destroyed, it reads as null and the next call makes a new one instead of returning a dangling
// pointer.
VodDownloader* ShellRoutes::downloader() {
    if (!m_downloader)
        m_downloader = new VodDownloader(m_context, m_context);
    return m_downloader;
}

void ShellRoutes::openDownload(const QString& name, const ChannelEntry& entry) {
    // The entry's own request headers, together with kUserAgent, go with the download of its URL.
    downloader()->_downloadVodToDisk(name, entry.url(), streamRequestHeaders(entry, kUserAgent));
}

void ShellRoutes::openGuideGrid(const Catalogue& catalogue) {
    m_context->navigator()->push(new GuideGridScreen(m_context, catalogue));
}

void ShellRoutes::openDownloads() {
    // Made here too, so that the list's buttons reach a downloader.
    downloader();
    m_context->navigator()->push(new DownloadsScreen(m_context));
}

} // namespace korvala
