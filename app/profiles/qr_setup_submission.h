#pragma once

#include <QByteArray>
#include <QString>

namespace korvala {

// The phone set-up's key: 16 random bytes made for each start of the server
// and carried in the code's address after "#". A browser never sends that
// part of an address, so the key reaches only a phone that read the code on
// the screen, and a submission captured on the network cannot be read or
// made without it. The PIN, sealed inside, still proves that the sender sees
// the screen.
inline constexpr int kSetupKeyBytes = 16;
QByteArray newSetupKey();
// The key as the address carries it: Base64url without padding.
QString setupKeyText(const QByteArray& key);

// How the page seals a submission (here for tests and the fuzzer's seeds):
// the JSON text XOR a key stream of HMAC-SHA256(encipher key, nonce | block
// number, 32-bit big-endian), then HMAC-SHA256(authenticate key, nonce |
// cipher text) as tag. Both keys are HMAC-SHA256(set-up key, their label).
// The body is {"nonce", "data", "tag"}, each in standard Base64; the nonce
// is 16 random bytes.
QByteArray sealSetupSubmission(const QByteArray& plain, const QByteArray& key, const QByteArray& nonce);

// What the body of a phone's submission asks for, opened with the key and
// checked against the PIN on the screen.
struct SetupSubmission {
    enum class Outcome {
        NotJson,    // not a JSON object: `problem` says why
        Unsealed,   // no nonce, data or tag of the right size, or a tag the key did not make
        BadRequest, // sealed, but a field of the wrong kind, or not a usable web address
        NoPin,      // no PIN to check against, or none sent
        WrongPin,   // sealed with the key, with another PIN
        Accepted,   // `name` and `url` (a profile address) are set
    };
    Outcome outcome = Outcome::Unsealed;
    QString name, url, problem;
    QByteArray nonce; // of a sealed submission: a second one with the same nonce is a replay
};
SetupSubmission readSetupSubmission(const QByteArray& body, const QByteArray& key, const QString& pin);

} // namespace korvala
