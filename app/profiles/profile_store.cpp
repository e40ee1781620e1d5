#include "profiles/profile_store.h"

#include "platform/http.h"
#include "platform/install_settings.h"
#include "platform/log.h"
#include "platform/preferences.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QUrl>

namespace korvala {

namespace {

const QString kPrefix = QStringLiteral("enc://");

QByteArray xorWithKey(QByteArray bytes) {
    const QByteArray& key = InstallSettings::current().scrambleKey;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ key[i % key.size()]);
    return bytes;
}

QString scramble(const QString& plain) {
    return kPrefix + QString::fromLatin1(xorWithKey(plain.toUtf8()).toBase64());
}

// The plain text, or an error text when the value does not unscramble.
std::optional<QString> unscramble(const QString& stored, QString* error) {
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kPrefix.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        *error = QStringLiteral("geçersiz Base64 metni");
        return std::nullopt;
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(xorWithKey(*decoded));
    if (utf8.hasError()) {
        *error = QStringLiteral("geçersiz UTF-8 bayt dizisi");
        return std::nullopt;
    }
    return text;
}

// "#", case and length clean-up shared by colour and colour index.
std::optional<unsigned> parseColor(const ProfileRecord& profile) {
    QString text = profile.color;
    text.remove(QLatin1Char('#'));
    if (text.size() != 6)
        return std::nullopt;
    bool ok = false;
    const unsigned value = text.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<int> parseIconCode(const ProfileRecord& profile) {
    bool ok = false;
    const int code = profile.iconCode.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return code;
}

QJsonObject toJson(const ProfileRecord& p, bool scrambleUrl) {
    QJsonObject o;
    for (auto it = p.extra.begin(); it != p.extra.end(); ++it)
        o.insert(it.key(), it.value());
    o.insert(QStringLiteral("name"), p.name);
    o.insert(QStringLiteral("url"), scrambleUrl ? _encodeUrl(p.url) : p.url);
    if (!p.iconCode.isEmpty())
        o.insert(QStringLiteral("iconCode"), p.iconCode);
    if (!p.color.isEmpty())
        o.insert(QStringLiteral("color"), p.color);
    if (!p.pin.isEmpty())
        o.insert(QStringLiteral("pin"), p.pin);
    return o;
}

ProfileRecord fromJson(const QJsonObject& o) {
    ProfileRecord p;
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Values are strings; anything else reads as its text form, or empty.
        const QString value = it.value().isString()   ? it.value().toString()
                              : it.value().isDouble() ? QString::number(it.value().toDouble())
                                                      : QString();
        const QString& key = it.key();
        if (key == QLatin1String("name"))
            p.name = value;
        else if (key == QLatin1String("url"))
            p.url = value;
        else if (key == QLatin1String("iconCode"))
            p.iconCode = value;
        else if (key == QLatin1String("color"))
            p.color = value;
        else if (key == QLatin1String("pin"))
            p.pin = value;
        else
            p.extra.insert(key, value);
    }
    return p;
}

} // namespace

QString _encodeUrl(const QString& plain) {
    return scramble(plain);
}

QString _decodeUrl(const QString& stored) {
    if (!stored.startsWith(kPrefix))
        return stored;
    QString error;
    if (auto plain = unscramble(stored, &error))
        return *plain;
    logLine(QStringLiteral("[Auth] URL decode hatası: ") + error);
    return stored;
}

QString _encodeStreamUrl(const QString& address) {
    if (address.startsWith(kPrefix))
        return address;
    return scramble(address);
}

QString _decodeStreamUrl(const QString& stored) {
    if (!stored.startsWith(kPrefix))
        return stored;
    QString error;
    return unscramble(stored, &error).value_or(stored);
}

QString _hashPin(const QString& pin) {
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

unsigned _profileColor(const ProfileRecord& profile) {
    return parseColor(profile).value_or(kProfileColors[0]);
}

ProfileIcon _profileIcon(const ProfileRecord& profile) {
    return kProfileIcons[_profileIconIdx(profile)];
}

int _profileColorIdx(const ProfileRecord& profile) {
    const auto value = parseColor(profile);
    if (!value)
        return 0;
    for (int i = 0; i < 8; ++i) {
        if (kProfileColors[i] == *value)
            return i;
    }
    return 0;
}

int _profileIconIdx(const ProfileRecord& profile) {
    const auto code = parseIconCode(profile);
    if (!code)
        return 0;
    for (int i = 0; i < 8; ++i) {
        if (kProfileIcons[i].codePoint == *code)
            return i;
    }
    return 0;
}

QString profileColorText(int index) {
    return QStringLiteral("%1").arg(kProfileColors[qBound(0, index, 7)], 6, 16, QLatin1Char('0')).toUpper();
}

QByteArray profilesToJson(const QList<ProfileRecord>& profiles, bool scrambleUrls) {
    QJsonArray array;
    for (const ProfileRecord& p : profiles)
        array.append(toJson(p, scrambleUrls));
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

ProfileList readProfiles(Preferences& prefs) {
    ProfileList result;
    const auto stored = prefs.getString(QLatin1String(kProfilesKey));
    if (!stored) {
        if (prefs.contains(QLatin1String(kProfilesKey))) {
            result.unreadable = true;
            logLine(QStringLiteral("[Auth]"),
                    QStringLiteral("iptv_profiles metin değil; profil listesi boş sayıldı"));
        }
        return result;
    }
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(stored->toUtf8(), &error);
    if (!doc.isArray()) {
        result.unreadable = true;
        result.keptAsidePath = prefs.keepAside(QStringLiteral("iptv_profiles"), stored->toUtf8());
        logLine(QStringLiteral("[Auth]"),
                QStringLiteral("iptv_profiles okunamadı (%1); profil listesi boş sayıldı, metin saklandı: %2")
                    .arg(doc.isNull() ? error.errorString() : QStringLiteral("JSON dizisi değil"),
                         result.keptAsidePath));
        return result;
    }
    for (const QJsonValue& item : doc.array()) {
        ProfileRecord p = item.isObject() ? fromJson(item.toObject()) : ProfileRecord{};
        p.url = _decodeUrl(p.url);
        result.profiles.append(p);
    }
    return result;
}

void writeProfiles(Preferences& prefs, const QList<ProfileRecord>& profiles) {
    prefs.setString(QLatin1String(kProfilesKey), QString::fromUtf8(profilesToJson(profiles, true)));
}

QString readActiveProfileUrl(const Preferences& prefs) {
    const QString stored = prefs.stringOr(QLatin1String(kActiveProfileKey));
    return stored.isEmpty() ? QString() : _decodeUrl(stored);
}

void writeActiveProfileUrl(Preferences& prefs, const QString& plainUrl) {
    prefs.setString(QLatin1String(kActiveProfileKey), _encodeUrl(plainUrl));
}

QString profileHost(const QString& plainUrl) {
    QString address = plainUrl;
    static const QString xtream = QStringLiteral("xtream://");
    if (address.startsWith(xtream))
        address = address.mid(xtream.size()).section(QStringLiteral(":::"), 0, 0);
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() ? url.host() : QString();
}

void _syncAllowedHosts(HttpClientFactory& http, const QList<ProfileRecord>& profiles) {
    QStringList hosts;
    for (const ProfileRecord& p : profiles) {
        const QString host = profileHost(_decodeUrl(p.url));
        if (!host.isEmpty())
            hosts << host;
    }
    http.updateAllowedHosts(hosts);
}

} // namespace korvala
