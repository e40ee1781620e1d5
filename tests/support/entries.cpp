/*
 * Builds channel entries for tests, either by hand with the parser's seven fields or by running
 * M3U text through the real parser.
 */
#include "support/entries.h"

#include "catalogue/m3u_parser.h"

namespace korvala::test {

ChannelEntry entry(const QString& name, const QString& type, const QString& category, const QString& url,
                   const QString& tvgId, const QString& logo) {
    using Field = ChannelEntry::Field;
    // Without a url the address is a loopback URL on port 1 ending in a hash of name plus type.
    const QString address =
        url.isEmpty() ? QStringLiteral("http://127.0.0.1:1/") + QString::number(qHash(name + type)) : url;
    return ChannelEntry{{Field::Name, name},   {Field::TvgName, QString()}, {Field::TvgId, tvgId},
                        {Field::Url, address}, {Field::Logo, logo},         {Field::Category, category},
                        {Field::Type, type}};
}

QList<ChannelEntry> parsedEntries(const QString& m3u) {
    return _parseM3U(m3u).channels;
}

} // namespace korvala::test
