#include "platform/address_rule.h"

#include <QUrl>

namespace korvala {

namespace {

// The scheme before the first ':' when the text starts with one (RFC 3986:
// a letter, then letters, digits, '+', '-', '.'); empty otherwise.
QString leadingScheme(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return {};
    for (qsizetype i = 0; i < colon; ++i) {
        const char16_t c = text.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return {};
    }
    return text.first(colon).toLower();
}

bool isShare(const QString& text) {
    return text.startsWith(QLatin1String("\\\\")) || text.startsWith(QLatin1String("//")) ||
           text.startsWith(QLatin1String("/\\")) || text.startsWith(QLatin1String("\\/"));
}

// A "file" address of another machine: a host after "//" ("localhost"
// included), a share path after it, or backslashes in place of the slashes.
bool isHostFile(const QString& text) {
    if (isShare(text.mid(5)) && text.mid(5, 3) != u"///")
        return true;
    const QUrl file(text, QUrl::TolerantMode);
    return file.isValid() && (!file.host().isEmpty() || isShare(file.path()));
}

bool isWebAddress(const QString& text, const QString& scheme) {
    if (scheme != u"http" && scheme != u"https")
        return false;
    // "http:host" or "http:\\host" is a file name to mpv, not a web address.
    if (text.mid(scheme.size(), 3) != u"://")
        return false;
    const QUrl url(text, QUrl::TolerantMode);
    return url.isValid() && !url.host().isEmpty();
}

} // namespace

std::optional<QString> streamAddressProblem(const QString& url, AddressOrigin origin) {
    const QString text = url.trimmed();
    if (isShare(text))
        return QString::fromLatin1(kAddressNetworkShare);
    const QString scheme = leadingScheme(text);
    if (isWebAddress(text, scheme))
        return std::nullopt;
    if (scheme == u"file" && isHostFile(text))
        return QString::fromLatin1(kAddressNetworkShare);
    if (origin != AddressOrigin::LocalFile || text.isEmpty())
        return QString::fromLatin1(kAddressNotWeb);
    if (scheme.isEmpty()) // a path of this machine; "-" is standard input to mpv
        return text == u"-" ? std::optional(QString::fromLatin1(kAddressNotWeb)) : std::nullopt;
    // "C:\films\a.mkv", "c:/films/a.mkv": a drive, not a scheme.
    if (scheme.size() == 1 && text.size() > 2 && (text.at(2) == u'\\' || text.at(2) == u'/'))
        return isShare(text.mid(2)) ? std::optional(QString::fromLatin1(kAddressNetworkShare)) : std::nullopt;
    if (scheme == u"file")
        return QUrl(text, QUrl::TolerantMode).isValid() ? std::nullopt
                                                        : std::optional(QString::fromLatin1(kAddressNotWeb));
    return QString::fromLatin1(kAddressNotWeb);
}

QString pictureAddress(const QString& url) {
    const QString text = url.trimmed();
    return !isShare(text) && isWebAddress(text, leadingScheme(text)) ? text : QString();
}

} // namespace korvala
