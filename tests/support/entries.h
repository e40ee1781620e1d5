#pragma once

#include "catalogue/channel_entry.h"

#include <QList>
#include <QString>

namespace korvala::test {

// One entry as the playlist parser makes it: the seven fields every parsed
// entry carries (empty ones included) and none that the grouping adds, so a
// test sees what the program sees. The address defaults to one made from the
// name.
ChannelEntry entry(const QString& name, const QString& type = QStringLiteral("Live"),
                   const QString& category = QStringLiteral("Genel"), const QString& url = {},
                   const QString& tvgId = {}, const QString& logo = {});

// The entries of an M3U text, through the real parser.
QList<ChannelEntry> parsedEntries(const QString& m3u);

} // namespace korvala::test
