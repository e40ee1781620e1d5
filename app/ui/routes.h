#pragma once

#include "catalogue/channel_entry.h"

#include <QList>
#include <QString>

namespace korvala {

struct EpgProgram;

// One category of an ordered category map: the name and its entries.
struct CategoryEntries {
    QString name;
    QList<ChannelEntry> entries;
};
// Category name to entries, in display order (the player's side panels).
using CategoryMap = QList<CategoryEntries>;

// Where a screen goes next. Screens never construct the screens they open;
// they ask the routes, which the shell implements and which alone knows
// every screen. Tests use the shell's routes too, so what a screen opens is
// the real screen.
class Routes {
public:
    // How the new screen enters the navigation stack.
    enum class Placement {
        Push,    // on top; back returns to the caller
        Replace, // in place of the caller
        Reset    // alone: every other screen closes
    };

    virtual ~Routes() = default;

    // The start-up decider, alone (first start, language change, profile deleted).
    virtual void openStartup() = 0;
    virtual void openDashboard(const QString& profileUrl, Placement placement) = 0;
    // The profile editor; an empty address makes a new profile.
    virtual void openEditor(const QString& profileUrl, Placement placement) = 0;
    virtual void openPlayer(const QList<ChannelEntry>& playList, int startIndex, double startPosition,
                            const CategoryMap& categories) = 0;
    // A past (or running) programme of the live channel at index, from the
    // channel's archive and from the programme's start; the player's "live"
    // goes back to the channel, and a zap to the channels of playList.
    virtual void openCatchup(const QList<ChannelEntry>& playList, int index, const EpgProgram& programme) = 0;
    virtual void openBrowser(const Catalogue& catalogue, BrowseMode mode) = 0;
    virtual void openMultiView(const Catalogue& catalogue) = 0;
    virtual void openSearch(const Catalogue& catalogue) = 0;
    virtual void openSettings() = 0;
    virtual void openAccount(Placement placement) = 0;
    virtual void openQrSetup() = 0;
    // The settings hub's pages, each on top of it.
    virtual void openPlayerSettings() = 0;
    virtual void openEpgSettings() = 0;
    virtual void openLanguage() = 0;
    // Today's programmes of one channel (its guide id, name and logo address).
    virtual void openGuide(const QString& tvgId, const QString& name, const QString& logo) = 0;
    // The same for a catalogue entry, with the choice of its guide channel.
    virtual void openEntryGuide(const ChannelEntry& entry) = 0;
    // Saves a film or an episode to the downloads folder in the background:
    // a row of the downloads list (and the progress chip) while it runs, then
    // a note on whichever screen is in front. name is the entry's
    // `name` ("video" when it has none); the request goes to the entry's
    // address with the entry's request headers.
    virtual void openDownload(const QString& name, const ChannelEntry& entry) = 0;
    // The downloads of this run, with their progress, cancel and "open folder".
    virtual void openDownloads() = 0;
    // The programme guide of the catalogue's live channels as a grid.
    virtual void openGuideGrid(const Catalogue& catalogue) = 0;
};

} // namespace korvala
