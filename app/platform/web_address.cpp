/*
 * Trims the text, parses it in tolerant mode, and gives the lower-cased scheme of a valid result.
 */
#include "platform/web_address.h"

namespace korvala {

QUrl parseWebAddress(const QString& text) {
    return QUrl(text.trimmed(), QUrl::TolerantMode);
}

QString addressScheme(const QString& text) {
    const QUrl url = parseWebAddress(text);
    return url.isValid() ? url.scheme().toLower() : QString();
}

} // namespace korvala
