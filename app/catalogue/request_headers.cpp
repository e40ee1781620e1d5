#include "catalogue/request_headers.h"

namespace korvala {

RequestHeaders streamRequestHeaders(const ChannelEntry& entry, QByteArrayView defaultUserAgent) {
    Q_UNUSED(entry);
    return {{QByteArrayLiteral("User-Agent"), defaultUserAgent.toByteArray()}};
}

} // namespace korvala
