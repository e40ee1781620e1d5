/*
 * Builds profile sources from editor input or from a stored address, writes them back in the
 * stored form and checks them. Editor input is trimmed on the way in, while parse keeps the stored
 * parts exactly as written. As a result, toString of a parsed source gives back the parsed address
 * when an Xtream Codes address had exactly three parts. problem, host and addressOrigin read the
 * link for a playlist and the server for an Xtream Codes account.
 */
#include "catalogue/profile_source.h"

#include "platform/web_address.h"

#include <QRegularExpression>
#include <QStringList>

namespace korvala {

namespace {
const QString kXtreamPrefix = QStringLiteral("xtream://");
const QString kSeparator = QStringLiteral(":::");
} // namespace

ProfileSource ProfileSource::playlist(const QString& link) {
    ProfileSource s;
    s.m_kind = Kind::Playlist;
    s.m_link = link.trimmed();
    return s;
}

ProfileSource ProfileSource::xtream(const QString& server, const QString& user, const QString& password) {
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    ProfileSource s;
    s.m_kind = Kind::Xtream;
    s.m_server = server.trimmed().remove(trailingSlashes);
    s.m_user = user.trimmed();
    s.m_password = password.trimmed();
    return s;
}

std::optional<ProfileSource> ProfileSource::parse(const QString& address) {
    // Any text without the prefix, empty text included, becomes a playlist link and is kept
    // untrimmed.
    if (!address.startsWith(kXtreamPrefix)) {
        ProfileSource s;
        s.m_link = address;
        return s;
    }
    const QStringList parts = address.mid(kXtreamPrefix.size()).split(kSeparator);
    if (parts.size() < 3)
        return std::nullopt;
    ProfileSource s;
    s.m_kind = Kind::Xtream;
    s.m_server = parts.at(0);
    s.m_user = parts.at(1);
    s.m_password = parts.at(2);
    return s;
}

QString ProfileSource::toString() const {
    if (m_kind == Kind::Playlist)
        return m_link;
    return kXtreamPrefix + m_server + kSeparator + m_user + kSeparator + m_password;
}

ProfileSource::Problem ProfileSource::problem() const {
    if (m_kind == Kind::Playlist) {
        if (m_link.isEmpty())
            return Problem::MissingField;
        const QString scheme = addressScheme(m_link);
        // A scheme starting with "http", or exactly "file", passes; anything else, an empty scheme
        // included, is BadLink.
        if (!scheme.startsWith(QLatin1String("http")) && scheme != QLatin1String("file"))
            return Problem::BadLink;
        return Problem::None;
    }
    if (m_server.isEmpty() || m_user.isEmpty() || m_password.isEmpty())
        return Problem::MissingField;
    if (!addressScheme(m_server).startsWith(QLatin1String("http")))
        return Problem::BadServer;
    // A ":::" inside the user name or password would make parse split the stored address into
    // different parts.
    if (m_user.contains(kSeparator) || m_password.contains(kSeparator))
        return Problem::SeparatorInCredentials;
    return Problem::None;
}

QString ProfileSource::host() const {
    const QUrl url = parseWebAddress(m_kind == Kind::Playlist ? m_link : m_server);
    return url.isValid() ? url.host() : QString();
}

AddressOrigin ProfileSource::addressOrigin() const {
    if (m_kind != Kind::Playlist)
        return AddressOrigin::Remote;
    const QUrl link = parseWebAddress(m_link);
    // Only a valid file address with no host counts as this machine's file; a file address that
    // names a host is Remote.
    const bool ownFile =
        link.isValid() && link.scheme().compare(u"file", Qt::CaseInsensitive) == 0 && link.host().isEmpty();
    return ownFile ? AddressOrigin::LocalFile : AddressOrigin::Remote;
}

} // namespace korvala
