/*
 * Declares the program's concrete Routes: one override for each navigation target, each building
 * its screen from the stored context. It also declares an accessor for the single downloader
 * shared by the download routes.
 */
#pragma once

#include "ui/routes.h"

#include <QPointer>

namespace korvala {

class AppContext;
class VodDownloader;

// The routes of the program: the one place that constructs screens.
class ShellRoutes : public Routes {
public:
    // The context is held, not owned. It must outlive the routes, and it does, because
    // createApplication hands the routes to the context itself.
    explicit ShellRoutes(AppContext* context) : m_context(context) {}

    void openStartup() override;
    void openDashboard(const QString& profileUrl, Placement placement) override;
    void openEditor(const QString& profileUrl, Placement placement) override;
    void openPlayer(const QList<ChannelEntry>& playList, int startIndex, double startPosition,
                    const CategoryMap& categories) override;
    void openCatchup(const QList<ChannelEntry>& playList, int index, const EpgProgram& programme) override;
    void openBrowser(const Catalogue& catalogue, BrowseMode mode) override;
    void openMultiView(const Catalogue& catalogue) override;
    void openSearch(const Catalogue& catalogue) override;
    void openSettings() override;
    void openAccount(Placement placement) override;
    void openQrSetup() override;
    void openPlayerSettings() override;
    void openEpgSettings() override;
    void openLanguage() override;
    void openGuide(const QString& tvgId, const QString& name, const QString& logo) override;
    void openEntryGuide(const ChannelEntry& entry) override;
    // Starts a transfer rather than opening a screen.
    void openDownload(const QString& name, const ChannelEntry& entry) override;
    void openDownloads() override;
    void openGuideGrid(const Catalogue& catalogue) override;

    // The downloads of this run (made at the first download).
    VodDownloader* downloader();

private:
    AppContext* m_context;
    // A QPointer, so a destroyed downloader reads as null and downloader() builds a new one.
    QPointer<VodDownloader> m_downloader;
};

} // namespace korvala
