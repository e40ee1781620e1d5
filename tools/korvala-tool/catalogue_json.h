#pragma once

#include "catalogue/channel_entry.h"

#include <QByteArray>

namespace korvala::tool {
class JsonWriter;
}

// Prints {"epgUrl": ..., "channels": [...]} to standard output, one entry per
// line with exactly its present fields, request headers included (the output
// of `m3u` and `load`).
void printCatalogueJson(const korvala::Catalogue& catalogue);

// Writes entries as JSON objects with exactly their present fields, all values
// strings. Parsed entries of one category share one QString, so its UTF-8 form
// is made once per run of equal categories rather than once per entry.
class EntryJson {
public:
    EntryJson();
    // withOtherFields: also the fields beyond the ten the program knows: the
    // request headers a playlist names, and what a stored record carries.
    void write(korvala::tool::JsonWriter& out, const korvala::ChannelEntry& entry,
               bool withOtherFields = false);

private:
    QByteArray m_names[korvala::ChannelEntry::kFieldCount];
    const QChar* m_lastCategory = nullptr;
    QByteArray m_categoryUtf8;
};
