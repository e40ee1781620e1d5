/*
 * Keeps the profile list as one JSON array text in preferences, with every address scrambled.
 * Reading pairs each parsed element with its exact source text. Writing reuses that text for any
 * profile still equal to a stored one and rebuilds only the other records, so key order and number
 * forms survive. Free helpers map stored colour and icon texts to palette indexes, hash PINs, and
 * collect the hosts of profile addresses for the HTTP layer.
 */
#include "profiles/profile_store.h"

#include "catalogue/profile_source.h"
#include "platform/address_scrambler.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace korvala {

namespace {

// "#", case and length clean-up shared by colour and colour index.
std::optional<unsigned> parseColor(const ProfileRecord& profile) {
    // Every '#' is removed, then exactly six hex digits are required: "#1a2b3c" gives 0x1A2B3C,
    // while "#fff" or "12345g" give nothing.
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

QByteArray jsonValueText(const QJsonValue& value) {
    // Serialises the value as the only element of a compact array and strips the brackets, so Qt
    // does the quoting and escaping: the string ab becomes ["ab"] and then "ab" with its quotes.
    return QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact).chopped(1).mid(1);
}

// The texts of the elements of a JSON array text that QJsonDocument has
// already accepted, in order and exactly as stored.
QList<QByteArray> arrayElements(const QByteArray& text) {
    QList<QByteArray> out;
    // Scanning starts after the first '['. Only a comma or the closing bracket at depth 0 ends an
    // element. Inside strings a backslash skips the next byte, so an escaped quote does not end
    // the string. For example, [ {"a":"x,y"} , 3 ] yields {"a":"x,y"} and 3.
    qsizetype i = text.indexOf('[');
    if (i < 0)
        return out;
    ++i;
    int depth = 0;
    bool inString = false;
    qsizetype start = -1;
    const auto finish = [&](qsizetype end) {
        // trimmed() drops the whitespace between an element and its comma.
        if (start >= 0)
            out.append(text.mid(start, end - start).trimmed());
        start = -1;
    };
    for (; i < text.size(); ++i) {
        const char c = text.at(i);
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (depth == 0 && (c == ',' || c == ']')) {
            finish(i);
            if (c == ']')
                break;
            continue;
        }
        // An element starts at its first non-space byte, before the depth changes, so an opening
        // brace or bracket belongs to it.
        if (start < 0 && !QChar::isSpace(uchar(c)))
            start = i;
        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            ++depth;
        else if (c == ']' || c == '}')
            --depth;
    }
    return out;
}

} // namespace

QString _hashPin(const QString& pin) {
    // Lowercase hex of SHA-256 over the UTF-8 bytes, always 64 characters; equal digits always
    // give equal text, which is what _unlock compares.
    return QString::fromLatin1(QCryptographicHash::hash(pin.toUtf8(), QCryptographicHash::Sha256).toHex());
}

unsigned _profileColor(const ProfileRecord& profile) {
    // An unparsable colour falls back to the first palette entry, the same one that index 0 gives.
    return parseColor(profile).value_or(kProfileColors[0]);
}

ProfileIcon _profileIcon(const ProfileRecord& profile) {
    return kProfileIcons[_profileIconIdx(profile)];
}

int _profileColorIdx(const ProfileRecord& profile) {
    const auto value = parseColor(profile);
    if (!value)
        return 0;
    // A valid colour that is not in the palette also maps to index 0.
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
    // The index is clamped to 0..7. A palette entry of 0x1A2B3C gives "1A2B3C", and zero padding
    // keeps small values at six digits.
    return QStringLiteral("%1").arg(kProfileColors[qBound(0, index, 7)], 6, 16, QLatin1Char('0')).toUpper();
}

ProfileStore::ProfileStore(Preferences& preferences, const AddressScrambler& scrambler)
    : m_prefs(preferences), m_scrambler(scrambler) {}

ProfileRecord ProfileStore::fromStored(const QJsonValue& value, bool logErrors) const {
    ProfileRecord p;
    // An element that is not an object gives an empty record.
    if (!value.isObject())
        return p;
    const QJsonObject o = value.toObject();
    // Which decoder reads the address depends on logErrors: read() passes true and storedRecords()
    // false. Keys other than the five known ones go to extra as text, so recordJson can write them
    // back.
    for (auto it = o.begin(); it != o.end(); ++it) {
        // Values are strings; anything else reads as its text form, or empty.
        const QString text = it.value().isString()   ? it.value().toString()
                             : it.value().isDouble() ? QString::number(it.value().toDouble())
                                                     : QString();
        const QString& key = it.key();
        if (key == QLatin1String("name"))
            p.name = text;
        else if (key == QLatin1String("url"))
            p.url = logErrors ? m_scrambler._decodeUrl(text) : m_scrambler._decodeStreamUrl(text);
        else if (key == QLatin1String("iconCode"))
            p.iconCode = text;
        else if (key == QLatin1String("color"))
            p.color = text;
        else if (key == QLatin1String("pin"))
            p.pin = text;
        else
            p.extra.insert(key, text);
    }
    return p;
}

QByteArray ProfileStore::recordJson(const ProfileRecord& p) const {
    QByteArray out = "{";
    const auto add = [&out](const QString& key, const QString& value) {
        if (out.size() > 1)
            out += ',';
        out += jsonValueText(key) + ':' + jsonValueText(value);
    };
    // Key order is fixed: name and url, then iconCode, color and pin only when non-empty, then the
    // extra keys.
    add(QStringLiteral("name"), p.name);
    // An address that is still in its stored form (it did not unscramble with
    // this installation's key) stays as it is: scrambling it again would lose
    // it for good.
    const bool stillStored = p.url.startsWith(QLatin1String("enc://")) && !m_scrambler.unscramble(p.url);
    add(QStringLiteral("url"), stillStored ? p.url : m_scrambler._encodeUrl(p.url));
    if (!p.iconCode.isEmpty())
        add(QStringLiteral("iconCode"), p.iconCode);
    if (!p.color.isEmpty())
        add(QStringLiteral("color"), p.color);
    if (!p.pin.isEmpty())
        add(QStringLiteral("pin"), p.pin);
    for (auto it = p.extra.begin(); it != p.extra.end(); ++it) {
        static const QStringList known = {QStringLiteral("name"), QStringLiteral("url"),
                                          QStringLiteral("iconCode"), QStringLiteral("color"),
                                          QStringLiteral("pin")};
        // Extra keys that repeat a known name are skipped, so no key is written twice.
        if (!known.contains(it.key()))
            add(it.key(), it.value());
    }
    return out + '}';
}

QList<ProfileStore::Stored> ProfileStore::records(const QByteArray& text, const QJsonArray& array,
                                                  bool logErrors) const {
    // The parsed values give the fields, the element texts what is written
    // back; both come from the same array, in the same order.
    const QList<QByteArray> elements = arrayElements(text);
    QList<Stored> out;
    out.reserve(array.size());
    // Pairs by position and stops at the shorter of the two lists.
    for (qsizetype i = 0; i < array.size() && i < elements.size(); ++i)
        out.append(Stored{elements.at(i), fromStored(array.at(i), logErrors)});
    return out;
}

QList<ProfileStore::Stored> ProfileStore::storedRecords() const {
    const auto stored = m_prefs.getString(QLatin1String(keys::kProfiles));
    if (!stored)
        return {};
    const QByteArray text = stored->toUtf8();
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    // A missing or non-array value gives no stored records, so toJson rebuilds every record.
    return doc.isArray() ? records(text, doc.array(), false) : QList<Stored>{};
}

QByteArray ProfileStore::toJson(const QList<ProfileRecord>& profiles) const {
    // Records that are still as stored go back exactly as they were: key
    // order, number forms and an address that did not unscramble included.
    QList<Stored> stored = storedRecords();
    QByteArray out = "[";
    for (const ProfileRecord& p : profiles) {
        if (out.size() > 1)
            out += ',';
        // Each profile is matched against the decoded stored records. Erasing a match means each
        // stored text is reused at most once: two equal profiles take two equal stored elements,
        // and a third equal one is rebuilt.
        const auto same =
            std::find_if(stored.begin(), stored.end(), [&p](const Stored& s) { return s.record == p; });
        if (same != stored.end()) {
            out += same->text;
            stored.erase(same);
        } else {
            out += recordJson(p);
        }
    }
    return out + ']';
}

ProfileList ProfileStore::read() const {
    ProfileList result;
    const QString key = QLatin1String(keys::kProfiles);
    const auto stored = m_prefs.getString(key);
    if (!stored) {
        // A missing key is an empty list, not an error; a key holding something other than a
        // string is reported as unreadable.
        if (m_prefs.contains(key)) {
            result.unreadable = true;
            logLine(QStringLiteral("[Auth]"),
                    QStringLiteral("iptv_profiles metin değil; profil listesi boş sayıldı"));
        }
        return result;
    }
    const QByteArray text = stored->toUtf8();
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (!doc.isArray()) {
        result.unreadable = true;
        // The text that did not parse is kept aside before the empty list is returned.
        result.keptAsidePath = m_prefs.keepAside(key, text);
        logLine(QStringLiteral("[Auth]"),
                QStringLiteral("iptv_profiles okunamadı (%1); profil listesi boş sayıldı, metin saklandı: %2")
                    .arg(doc.isNull() ? error.errorString() : QStringLiteral("JSON dizisi değil"),
                         result.keptAsidePath));
        return result;
    }
    for (const Stored& stored : records(text, doc.array(), true))
        result.profiles.append(stored.record);
    return result;
}

bool ProfileStore::write(const QList<ProfileRecord>& profiles) {
    m_prefs.setString(QLatin1String(keys::kProfiles), QString::fromUtf8(toJson(profiles)));
    // The caller learns only whether the flush succeeded; the value was set before the flush
    // either way.
    return m_prefs.flush();
}

QString ProfileStore::activeUrl() const {
    const QString stored = m_prefs.stringOr(QLatin1String(keys::kActiveProfileUrl));
    // An empty stored value is returned as an empty address without decoding.
    return stored.isEmpty() ? QString() : m_scrambler._decodeUrl(stored);
}

bool ProfileStore::setActiveUrl(const QString& plainUrl) {
    m_prefs.setString(QLatin1String(keys::kActiveProfileUrl), m_scrambler._encodeUrl(plainUrl));
    return m_prefs.flush();
}

QString profileHost(const QString& plainUrl) {
    // Addresses ProfileSource cannot parse have no host.
    const auto source = ProfileSource::parse(plainUrl);
    return source ? source->host() : QString();
}

void _syncAllowedHosts(HttpClientFactory& http, const QList<ProfileRecord>& profiles) {
    QStringList hosts;
    for (const ProfileRecord& p : profiles) {
        const QString host = profileHost(p.url);
        if (!host.isEmpty())
            hosts << host;
    }
    // Hosts of every profile with a parsable address go under the Profiles source, in profile
    // order, duplicates kept.
    http.updateAllowedHosts(HttpClientFactory::TrustSource::Profiles, hosts);
}

bool profileAddressTaken(const QList<ProfileRecord>& profiles, const QString& url, const QString& exceptUrl) {
    const QString wanted = url.trimmed();
    for (const ProfileRecord& p : profiles) {
        if (p.url.trimmed() == wanted && (exceptUrl.isNull() || p.url != exceptUrl))
            return true;
    }
    return false;
}

} // namespace korvala
