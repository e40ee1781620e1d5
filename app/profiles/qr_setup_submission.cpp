/*
 * Seals and opens set-up submissions with the random key of a start. Two subkeys come from that
 * key by HMAC-SHA256 with fixed labels. One produces a keystream that is XORed over the data; the
 * other tags the nonce and the enciphered data. readSetupSubmission checks the tag before
 * deciphering, then checks the fields and PIN and builds the profile through ProfileSource.
 * sealSetupSubmission writes the same JSON shape that readSetupSubmission reads.
 */
#include "profiles/qr_setup_submission.h"

#include "catalogue/profile_source.h"
#include "platform/web_address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QtEndian>

#include <optional>

namespace korvala {

namespace {

// The nonce is 16 bytes, and the tag is 32 bytes, the size of a SHA-256 HMAC.
constexpr qsizetype kNonceBytes = 16;
constexpr qsizetype kTagBytes = 32;

QByteArray hmac(const QByteArray& key, const QByteArray& message) {
    return QMessageAuthenticationCode::hash(message, key, QCryptographicHash::Sha256);
}

// Separate labels give separate subkeys, so enciphering and tagging never use the same key.
QByteArray encipherKey(const QByteArray& key) {
    return hmac(key, QByteArrayLiteral("korvala-setup encipher"));
}

QByteArray authenticateKey(const QByteArray& key) {
    return hmac(key, QByteArrayLiteral("korvala-setup authenticate"));
}

// Enciphers and deciphers alike.
QByteArray withKeyStream(QByteArray data, const QByteArray& key, const QByteArray& nonce) {
    const QByteArray streamKey = encipherKey(key);
    // Block n of 32 bytes is XORed with HMAC(streamKey, nonce + n as four big-endian bytes). For
    // example, 70 bytes use blocks 0, 1 and 2, the last taking only 6 stream bytes.
    for (qsizetype start = 0; start < data.size(); start += 32) {
        char counter[4];
        qToBigEndian<quint32>(quint32(start / 32), counter);
        const QByteArray stream = hmac(streamKey, nonce + QByteArray(counter, 4));
        for (qsizetype i = 0; i < 32 && start + i < data.size(); ++i)
            data[start + i] = char(data[start + i] ^ stream[i]);
    }
    return data;
}

// Compares every byte, so the time taken says nothing about where a forged
// tag first differs.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    // Sizes may be compared early, since a tag's length is not secret.
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// A field that is missing, not a string, holds a non-ASCII character, or is not strict standard
// base64 gives nullopt. The ASCII check makes toLatin1 lossless.
std::optional<QByteArray> base64Field(const QJsonObject& o, const char* name) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (!v.isString())
        return std::nullopt;
    const QString text = v.toString();
    for (const QChar c : text) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(
        text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QByteArray newSetupKey() {
    QByteArray key(kSetupKeyBytes, Qt::Uninitialized);
    // Fills the key from the system generator as 32-bit words.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(key.data()), kSetupKeyBytes / 4);
    return key;
}

QString setupKeyText(const QByteArray& key) {
    // URL-safe and without padding, so the key sits in the "#k=" part of an address unchanged.
    return QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Enciphers first, then tags nonce plus ciphertext; all three fields go out as standard base64,
// which is what base64Field accepts.
QByteArray sealSetupSubmission(const QByteArray& plain, const QByteArray& key, const QByteArray& nonce) {
    const QByteArray data = withKeyStream(plain, key, nonce);
    const QByteArray tag = hmac(authenticateKey(key), nonce + data);
    return QJsonDocument(QJsonObject{{"nonce", QString::fromLatin1(nonce.toBase64())},
                                     {"data", QString::fromLatin1(data.toBase64())},
                                     {"tag", QString::fromLatin1(tag.toBase64())}})
        .toJson(QJsonDocument::Compact);
}

SetupSubmission readSetupSubmission(const QByteArray& body, const QByteArray& key, const QString& pin) {
    using Outcome = SetupSubmission::Outcome;
    SetupSubmission result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Invalid JSON reports the parser's message; valid JSON that is not an object reports its own
    // problem text.
    if (!doc.isObject()) {
        result.outcome = Outcome::NotJson;
        result.problem = doc.isNull() ? error.errorString() : QStringLiteral("JSON nesnesi değil");
        return result;
    }
    const QJsonObject sealed = doc.object();
    const auto nonce = base64Field(sealed, "nonce");
    const auto data = base64Field(sealed, "data");
    const auto tag = base64Field(sealed, "tag");
    // A key of the wrong size, a bad field size, or a tag mismatch leaves the default outcome;
    // deciphering happens only after the tag matches.
    if (key.size() != kSetupKeyBytes || !nonce || nonce->size() != kNonceBytes || !data || !tag ||
        tag->size() != kTagBytes || !sameBytes(*tag, hmac(authenticateKey(key), *nonce + *data)))
        return result; // Unsealed
    // From here on the nonce is returned, so the caller can record it even when a later check
    // fails.
    result.nonce = *nonce;
    result.outcome = Outcome::BadRequest;

    const QJsonDocument inner = QJsonDocument::fromJson(withKeyStream(*data, key, *nonce));
    if (!inner.isObject())
        return result;
    const QJsonObject o = inner.object();
    // Each known field, when present, must be a string; for example, "pin": 1234 as a number gives
    // BadRequest.
    for (const char* field : {"pin", "type", "name", "m3uUrl", "server", "user", "pass"}) {
        const auto it = o.find(QLatin1String(field));
        if (it != o.end() && !it->isString())
            return result;
    }
    const QString sentPin = o.value(QLatin1String("pin")).toString();
    // An empty expected PIN, once used up or locked out, makes every submission NoPin before any
    // comparison.
    if (pin.isEmpty() || sentPin.isEmpty()) {
        result.outcome = Outcome::NoPin;
        return result;
    }
    if (sentPin != pin) {
        result.outcome = Outcome::WrongPin;
        return result;
    }
    // A missing type means "m3u", and any type other than "xtream" is read as a playlist.
    const QString type = o.value(QLatin1String("type")).toString(QStringLiteral("m3u"));
    // A missing name gets the default, but a name that is present and blank after trimming is
    // refused below.
    const QString name = o.contains(QLatin1String("name"))
                             ? o.value(QLatin1String("name")).toString().trimmed()
                             : QStringLiteral("TV QR Profil");
    const auto field = [&o](const char* name) { return o.value(QLatin1String(name)).toString(); };
    const bool xtream = type == QLatin1String("xtream");
    const ProfileSource source = xtream ? ProfileSource::xtream(field("server"), field("user"), field("pass"))
                                        : ProfileSource::playlist(field("m3uUrl"));
    // The same checks as the editor's, and only web addresses: a phone
    // cannot hand over a file of this machine.
    const QString scheme = addressScheme(xtream ? source.server() : source.link());
    if (name.isEmpty() || source.problem() != ProfileSource::Problem::None ||
        (scheme != u"http" && scheme != u"https"))
        return result;
    // Only this path sets name and url; every earlier return leaves them empty.
    result.outcome = Outcome::Accepted;
    result.name = name;
    result.url = source.toString();
    return result;
}

} // namespace korvala
