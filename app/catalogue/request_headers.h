#pragma once

#include "catalogue/channel_entry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace korvala {

// Header name and value pairs of one request, in the order they are sent.
using RequestHeaders = QList<QPair<QByteArray, QByteArray>>;

// The headers every request for this entry's stream carries (player, preview,
// multi-view, download): `defaultUserAgent` unless the playlist names the
// entry's own.
RequestHeaders streamRequestHeaders(const ChannelEntry& entry, QByteArrayView defaultUserAgent);

} // namespace korvala
