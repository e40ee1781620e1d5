#include "platform/address_scrambler.h"

#include "platform/log.h"

#include <QStringDecoder>

#include <optional>

namespace korvala {

namespace {
const QString kPrefix = QStringLiteral("enc://");
}

AddressScrambler::AddressScrambler(QByteArray key) : m_key(std::move(key)) {
    // An empty key would make the modulo in xorWithKey divide by zero. Release builds swap in a
    // one-byte key so the loop stays defined.
    Q_ASSERT(!m_key.isEmpty());
    if (m_key.isEmpty())
        m_key = QByteArray(1, '\0');
}

QByteArray AddressScrambler::xorWithKey(QByteArray bytes) const {
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ m_key[i % m_key.size()]);
    return bytes;
}

QString AddressScrambler::scramble(const QString& plain) const {
    // Base64 output is ASCII, so fromLatin1 keeps it exactly.
    return kPrefix + QString::fromLatin1(xorWithKey(plain.toUtf8()).toBase64());
}

std::optional<QString> AddressScrambler::unscramble(const QString& stored, QString* error) const {
    if (!stored.startsWith(kPrefix))
        return stored;
    // Decoding stops at any character outside Base64 rather than skipping it.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        if (error)
            *error = QStringLiteral("geçersiz Base64 metni");
        return std::nullopt;
    }
    // A leading U+FEFF is part of the text: without ConvertInitialBom the
    // decoder would drop it, and the round trip would lose it.
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = utf8.decode(xorWithKey(*decoded));
    // Bytes that are not valid UTF-8 after the XOR, for example from a different key, count as a
    // failure rather than turning into replacement characters.
    if (utf8.hasError()) {
        if (error)
            *error = QStringLiteral("geçersiz UTF-8 bayt dizisi");
        return std::nullopt;
    }
    return text;
}

QString AddressScrambler::_encodeUrl(const QString& plain) const {
    return scramble(plain);
}

QString AddressScrambler::_decodeUrl(const QString& stored) const {
    QString error;
    if (auto plain = unscramble(stored, &error))
        return *plain;
    logLine(QStringLiteral("[Auth] URL decode hatası: ") + error);
    // On failure the stored text is returned unchanged.
    return stored;
}

QString AddressScrambler::_encodeStreamUrl(const QString& address) const {
    // Leaves an already prefixed value alone, so it is never scrambled twice.
    if (address.startsWith(kPrefix))
        return address;
    return scramble(address);
}

QString AddressScrambler::_decodeStreamUrl(const QString& stored) const {
    return unscramble(stored).value_or(stored);
}

} // namespace korvala
