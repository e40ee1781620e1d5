#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace korvala {

// The page's cipher backwards: Base64, XOR with the PIN's UTF-8 bytes, strict
// UTF-8. Nothing when any step fails.
std::optional<QString> decryptSetupField(const QString& data, const QString& pin);

// What the body of a phone's submission asks for, checked against the PIN
// on the screen and the challenge word of the page.
struct SetupSubmission {
    enum class Outcome {
        NotJson,    // not a JSON object: `problem` says why
        BadRequest, // a field of the wrong kind, unreadable, or not a usable web address
        NoPin,      // no PIN to check against, or no challenge
        WrongPin,   // the challenge does not decipher to the word
        Accepted,   // `name` and `url` (a profile address) are set
    };
    Outcome outcome = Outcome::BadRequest;
    QString name, url, problem;
};
SetupSubmission readSetupSubmission(const QByteArray& body, const QString& pin, const QString& challengeWord);

} // namespace korvala
