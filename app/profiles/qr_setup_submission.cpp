#include "profiles/qr_setup_submission.h"

#include "catalogue/profile_source.h"
#include "platform/web_address.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

namespace korvala {

std::optional<QString> decryptSetupField(const QString& data, const QString& pin) {
    const QByteArray key = pin.toUtf8();
    if (key.isEmpty())
        return std::nullopt;
    for (const QChar c : data) {
        if (c.unicode() > 0x7F)
            return std::nullopt;
    }
    auto decoded = QByteArray::fromBase64Encoding(
        data.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QByteArray bytes = *decoded;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % key.size()]);
    QStringDecoder utf8(QStringDecoder::Utf8,
                        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

SetupSubmission readSetupSubmission(const QByteArray& body, const QString& pin,
                                    const QString& challengeWord) {
    using Outcome = SetupSubmission::Outcome;
    SetupSubmission result;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (!doc.isObject()) {
        result.outcome = Outcome::NotJson;
        result.problem = doc.isNull() ? error.errorString() : QStringLiteral("JSON nesnesi değil");
        return result;
    }
    const QJsonObject o = doc.object();
    for (const char* field : {"challenge", "type", "name", "m3uUrl", "server", "user", "pass"}) {
        const auto it = o.find(QLatin1String(field));
        if (it != o.end() && !it->isString())
            return result; // BadRequest
    }
    const QString challenge = o.value(QLatin1String("challenge")).toString();
    const QString type = o.value(QLatin1String("type")).toString(QStringLiteral("m3u"));
    const QString name = o.contains(QLatin1String("name"))
                             ? o.value(QLatin1String("name")).toString().trimmed()
                             : QStringLiteral("TV QR Profil");
    if (pin.isEmpty() || challenge.isEmpty()) {
        result.outcome = Outcome::NoPin;
        return result;
    }
    if (decryptSetupField(challenge, pin) != challengeWord) {
        result.outcome = Outcome::WrongPin;
        return result;
    }
    bool readable = true;
    const auto field = [&](const char* key) {
        const auto plain = decryptSetupField(o.value(QLatin1String(key)).toString(), pin);
        readable = readable && plain.has_value();
        return plain.value_or(QString());
    };
    const bool xtream = type == QLatin1String("xtream");
    const ProfileSource source = xtream ? ProfileSource::xtream(field("server"), field("user"), field("pass"))
                                        : ProfileSource::playlist(field("m3uUrl"));
    if (!readable)
        return result;
    // The same checks as the editor's, and only web addresses: a phone
    // cannot hand over a file of this machine.
    const QString scheme = addressScheme(xtream ? source.server() : source.link());
    if (name.isEmpty() || source.problem() != ProfileSource::Problem::None ||
        !scheme.startsWith(QLatin1String("http")))
        return result;
    result.outcome = Outcome::Accepted;
    result.name = name;
    result.url = source.toString();
    return result;
}

} // namespace korvala
