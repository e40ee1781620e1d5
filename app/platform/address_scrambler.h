#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvala {

// Reversible scrambling of profile and stream addresses, so that Xtream Codes
// user names and passwords are not stored as plain text: "enc://" + Base64 of
// the UTF-8 bytes XOR the installation's 8-byte key (repeating). The key is
// an installation setting; every scrambler of the program uses the same one.
class AddressScrambler {
public:
    explicit AddressScrambler(QByteArray key);

    // Always scrambles, even text that already starts with "enc://".
    QString _encodeUrl(const QString& plain) const;
    // Text without the prefix comes back unchanged; a value that does not
    // unscramble comes back as stored and logs "[Auth] URL decode hatası: ".
    QString _decodeUrl(const QString& stored) const;
    // Like _encodeUrl, but leaves "enc://" values alone.
    QString _encodeStreamUrl(const QString& address) const;
    // Like _decodeUrl, but silent on failure.
    QString _decodeStreamUrl(const QString& stored) const;

    // The plain text, or nothing when the value is scrambled and does not
    // unscramble (error says why).
    std::optional<QString> unscramble(const QString& stored, QString* error = nullptr) const;

private:
    QByteArray xorWithKey(QByteArray bytes) const;
    QString scramble(const QString& plain) const;

    QByteArray m_key;
};

} // namespace korvala
