#pragma once

#include "catalogue/channel_entry.h"

#include <QList>
#include <QString>

namespace korvala {

class Preferences;

// The favourites as stored: a JSON array of whole entries in the user's order
// (new ones at the end), one value of the preferences ("iptv_favorites"). The browser
// and the player both change it, each on the list as stored at that moment,
// so neither loses the other's change.
struct StoredFavourites {
    QList<ChannelEntry> entries;
    // The stored text is not an array of objects: what could be read is in
    // entries (objects of an array), and the text goes aside before the next
    // write.
    bool damaged = false;
};

// Reads the stored list; a damaged value is logged.
StoredFavourites readFavourites(const Preferences& prefs);

// Writes the whole list. A damaged stored value is first kept aside in a
// file of its own beside the preferences.
void writeFavourites(Preferences& prefs, const QList<ChannelEntry>& favourites);

// Adds the entry at the end when no favourite has its address, else removes
// every favourite with that address; works on the list as stored now and
// writes it. Returns the new list.
QList<ChannelEntry> toggleFavourite(Preferences& prefs, const ChannelEntry& entry);

bool isFavourite(const QList<ChannelEntry>& favourites, const QString& url);

// Adds the entries that are no favourites yet at the end, in their order (a
// whole category in one step), on the list as stored now; writes it and
// returns the new list.
QList<ChannelEntry> addFavourites(Preferences& prefs, const QList<ChannelEntry>& entries);

// The list with the favourites of these addresses first, in that order;
// the others (added meanwhile by another screen) keep their order after them.
QList<ChannelEntry> orderedFavourites(const QList<ChannelEntry>& favourites, const QStringList& urls);
// orderedFavourites on the list as stored now, written; returns the new list.
QList<ChannelEntry> storeFavouriteOrder(Preferences& prefs, const QStringList& urls);

} // namespace korvala
