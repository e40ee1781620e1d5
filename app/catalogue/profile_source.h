#pragma once

#include "platform/address_rule.h"

#include <QString>

#include <optional>

namespace korvala {

// Where a profile's catalogue comes from, read from and written to its stored
// address: an M3U playlist (a web address or a "file" address) or an Xtream
// Codes account, stored as "xtream://" + server + ":::" + user + ":::" +
// password. The one place that knows that form.
class ProfileSource {
public:
    enum class Kind { Playlist, Xtream };

    // Why the editor refuses a source; None when it can be stored.
    enum class Problem {
        None,
        MissingField,          // an empty link, server, user name or password
        BadLink,               // a playlist link whose scheme is neither http(s) nor file
        BadServer,             // an Xtream Codes server without an http(s) scheme
        SeparatorInCredentials // ":::" in the user name or password cannot be stored
    };

    // As the editor takes them: trimmed, and the server without trailing "/".
    static ProfileSource playlist(const QString& link);
    static ProfileSource xtream(const QString& server, const QString& user, const QString& password);

    // Reads a stored (unscrambled) profile address. An "xtream://" address
    // splits at every ":::" and needs three parts (later ones are ignored);
    // nothing when it has fewer. Any other text is a playlist address.
    static std::optional<ProfileSource> parse(const QString& address);

    Kind kind() const { return m_kind; }
    bool isXtream() const { return m_kind == Kind::Xtream; }
    QString link() const { return m_link; } // playlist only
    QString server() const { return m_server; }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

    // The stored address form.
    QString toString() const;
    Problem problem() const;
    // The host the source's server contributes to the trusted set; empty
    // for files and addresses without one.
    QString host() const;
    // Where its entries' addresses come from, for streamAddressProblem: a
    // playlist file of this machine may name files of this machine; a web
    // playlist, a file on another machine and an Xtream Codes account may not.
    AddressOrigin addressOrigin() const;

    bool operator==(const ProfileSource&) const = default;

private:
    Kind m_kind = Kind::Playlist;
    QString m_link;
    QString m_server, m_user, m_password;
};

} // namespace korvala
