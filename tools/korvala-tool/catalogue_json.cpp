/*
 * Turns catalogue entries into JSON through JsonWriter. EntryJson converts each known field's key
 * to UTF-8 once, and write() emits the present known fields in field order, then the other fields
 * if asked. The category's UTF-8 bytes are reused while consecutive entries share the same QString
 * data. printCatalogueJson wraps the channel list with the guide address, one entry per line.
 */
#include "catalogue_json.h"

#include "json_out.h"

using korvala::Catalogue;
using korvala::ChannelEntry;
using Field = korvala::ChannelEntry::Field;

EntryJson::EntryJson() {
    for (int i = 0; i < ChannelEntry::kFieldCount; ++i)
        m_names[i] = ChannelEntry::fieldName(Field(i)).toUtf8();
}

void EntryJson::write(korvala::tool::JsonWriter& out, const ChannelEntry& entry, bool withOtherFields) {
    out.beginObject();
    for (int i = 0; i < ChannelEntry::kFieldCount; ++i) {
        const auto field = Field(i);
        if (!entry.has(field))
            continue;
        out.key(m_names[i]);
        if (field == Field::Category) {
            const QString category = entry.category();
            // Matching is by data pointer, not by text, so entries that share one string skip the
            // conversion. An empty category is always converted afresh rather than matched by
            // pointer.
            if (category.constData() != m_lastCategory || category.isEmpty()) {
                m_categoryUtf8 = category.toUtf8();
                m_lastCategory = category.constData();
            }
            out.string(QByteArrayView(m_categoryUtf8));
        } else {
            const ChannelEntry::Utf8Text text = entry.utf8(field);
            out.string(text.head, text.tail);
        }
    }
    if (withOtherFields && entry.hasOtherFields()) {
        // keys() lists the known fields first, then the others sorted.
        for (const QString& key : entry.keys()) {
            // Names of known fields were already written by the first loop; skipping them here
            // keeps each key once in the object.
            if (ChannelEntry::fieldForName(key, nullptr))
                continue;
            out.key(key.toUtf8());
            out.string(entry.value(key));
        }
    }
    out.endObject();
}

void printCatalogueJson(const Catalogue& catalogue) {
    korvala::tool::JsonWriter out(stdout);
    out.beginObject();
    out.key("epgUrl");
    out.string(catalogue.epgUrl);
    out.key("channels");
    out.beginArray();
    EntryJson entries;
    for (const ChannelEntry& entry : catalogue.channels) {
        out.newline();
        entries.write(out, entry, true);
    }
    // A newline comes before each entry, and one more before the closing bracket only when there
    // was an entry, so an empty list prints as [].
    if (!catalogue.channels.isEmpty())
        out.newline();
    out.endArray();
    out.endObject();
    out.newline();
}
