#include "catalogue/request_headers.h"

#include "catalogue/header_options.h"

namespace korvala {

namespace {

// Headers a playlist may not set. Some frame the request itself (the HTTP
// client sets them, and a playlist that names them would break the request
// rather than pass a value); the others change what the answer is (a part of
// the body, another encoding, another protocol) or speak to a proxy on the way.
bool isRefusedHeader(QByteArrayView name) {
    for (QByteArrayView refused : {"Host", "Content-Length", "Transfer-Encoding", "Connection", "Range",
                                   "Accept-Encoding", "TE", "Expect", "Upgrade", "Cookie2"}) {
        if (name.compare(refused, Qt::CaseInsensitive) == 0)
            return true;
    }
    return name.size() >= 6 && name.first(6).compare("Proxy-", Qt::CaseInsensitive) == 0;
}

bool isNamed(QByteArrayView name, std::initializer_list<QByteArrayView> names) {
    for (QByteArrayView n : names) {
        if (name.compare(n, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// An entry's field as a header value, or empty when it cannot be sent (a
// stored record may have been edited by hand).
QByteArray sendable(const ChannelEntry& entry, const char* field) {
    const QByteArray value = entry.value(QString::fromLatin1(field)).toUtf8().trimmed();
    return isSendableHeaderValue(value) ? value : QByteArray();
}

} // namespace

RequestHeaders streamRequestHeaders(const ChannelEntry& entry, QByteArrayView defaultUserAgent) {
    const QByteArray userAgent = sendable(entry, kUserAgentField);
    RequestHeaders headers{
        {QByteArrayLiteral("User-Agent"), userAgent.isEmpty() ? defaultUserAgent.toByteArray() : userAgent}};
    if (const QByteArray referrer = sendable(entry, kReferrerField); !referrer.isEmpty())
        headers.append({QByteArrayLiteral("Referer"), referrer});
    const QByteArray lines = entry.value(QString::fromLatin1(kHttpHeadersField)).toUtf8();
    for (const QByteArray& line : lines.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.first(colon).trimmed();
        const QByteArray value = line.sliced(colon + 1).trimmed();
        if (!isHeaderName(name) || value.isEmpty() || !isSendableHeaderValue(value) ||
            isRefusedHeader(name) || isNamed(name, {"User-Agent", "Referer", "Referrer"}))
            continue;
        headers.append({name, value});
    }
    return headers;
}

} // namespace korvala
