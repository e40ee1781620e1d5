#include "catalogue_json.h"

#include "json_out.h"

using korvala::Catalogue;
using korvala::ChannelEntry;
using Field = korvala::ChannelEntry::Field;

void printCatalogueJson(const Catalogue& catalogue) {
    korvala::tool::JsonWriter out(stdout);
    out.beginObject();
    out.key("epgUrl");
    out.string(catalogue.epgUrl);
    out.key("channels");
    out.beginArray();
    // Entries of one category share one QString, so its UTF-8 form is made once
    // per run of equal categories rather than once per entry.
    QByteArray names[ChannelEntry::kFieldCount];
    for (int i = 0; i < ChannelEntry::kFieldCount; ++i)
        names[i] = ChannelEntry::fieldName(Field(i)).toUtf8();
    const QChar* lastCategory = nullptr;
    QByteArray categoryUtf8;
    for (const ChannelEntry& entry : catalogue.channels) {
        out.newline();
        out.beginObject();
        for (int i = 0; i < ChannelEntry::kFieldCount; ++i) {
            const auto field = Field(i);
            if (!entry.has(field))
                continue;
            out.key(names[i]);
            if (field == Field::Category) {
                const QString category = entry.category();
                if (category.constData() != lastCategory || category.isEmpty()) {
                    categoryUtf8 = category.toUtf8();
                    lastCategory = category.constData();
                }
                out.string(QByteArrayView(categoryUtf8));
            } else {
                const ChannelEntry::Utf8Text text = entry.utf8(field);
                out.string(text.head, text.tail);
            }
        }
        out.endObject();
    }
    if (!catalogue.channels.isEmpty())
        out.newline();
    out.endArray();
    out.endObject();
    out.newline();
}
