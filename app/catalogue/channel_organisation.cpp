/*
 * Keeps what the user chose about categories and channels for the live, film and series modes, and
 * stores it per profile as JSON. Category order and hidden sets are plain names and channelKey()
 * strings. orderedCategories merges them with the provider's current list each time, so names the
 * catalogue lacks are kept but not shown. moveCategory and the two hide setters change one
 * ModeOrganisation in place and report whether anything changed. toJson/toStored and
 * fromStored/fromJson convert a whole organisation, and loadOrganisation/saveOrganisation connect
 * them to a preference key built from the profile hash.
 */
#include "catalogue/channel_organisation.h"

#include "platform/log.h"
#include "platform/preferences.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace korvala {

namespace {

using Field = ChannelEntry::Field;

// The modes that have an organisation, in the order they are written and read; Favourites is not
// among them.
constexpr BrowseMode kModes[] = {BrowseMode::Live, BrowseMode::Movie, BrowseMode::Series};

// The separator of a key without guide id: a control character, which the
// playlist reader never leaves in a name or category.
constexpr QChar kKeySeparator = QChar(0x1f);

QJsonArray toArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

// Sorted, so the stored text of equal choices is the same.
QJsonArray toArray(const QSet<QString>& set) {
    // Sorting makes equal sets produce identical JSON text whatever their hash order.
    QStringList list(set.cbegin(), set.cend());
    list.sort();
    return QJsonArray::fromStringList(list);
}

// A missing key is not an error and leaves out untouched. A non-list, or a list item that is not
// text, fails with the key named in error.
bool readStrings(const QJsonObject& object, const char* name, QStringList* out, QString* error) {
    const QJsonValue value = object.value(QLatin1String(name));
    if (value.isUndefined())
        return true;
    if (!value.isArray()) {
        *error = QStringLiteral("\"%1\" is not a list").arg(QLatin1String(name));
        return false;
    }
    const QJsonArray array = value.toArray();
    out->reserve(array.size());
    for (const QJsonValue& item : array) {
        if (!item.isString()) {
            *error = QStringLiteral("\"%1\" holds something other than text").arg(QLatin1String(name));
            return false;
        }
        out->append(item.toString());
    }
    return true;
}

bool readMode(const QJsonObject& object, ModeOrganisation* mode, QString* error) {
    QStringList order, hiddenCategories, hiddenChannels;
    if (!readStrings(object, "order", &order, error) ||
        !readStrings(object, "hiddenCategories", &hiddenCategories, error) ||
        !readStrings(object, "hiddenChannels", &hiddenChannels, error))
        return false;
    // A name twice in the order keeps its first place.
    QSet<QString> seen;
    // Keeps the first place of a name listed twice: ["A","B","A"] becomes ["A","B"].
    for (const QString& name : order) {
        if (!seen.contains(name)) {
            seen.insert(name);
            mode->categoryOrder.append(name);
        }
    }
    // Duplicates in the hidden lists collapse into the sets.
    mode->hiddenCategories = QSet<QString>(hiddenCategories.cbegin(), hiddenCategories.cend());
    mode->hiddenChannels = QSet<QString>(hiddenChannels.cbegin(), hiddenChannels.cend());
    return true;
}

} // namespace

bool ModeOrganisation::isHidden(const ChannelEntry& entry) const {
    // The emptiness test skips building the key string when nothing is hidden.
    return !hiddenChannels.isEmpty() && hiddenChannels.contains(channelKey(entry));
}

QString channelKey(const ChannelEntry& entry) {
    // A guide id of only spaces counts as none, so the entry falls back to a name key.
    const QString tvgId = entry.tvgId().trimmed();
    if (!tvgId.isEmpty())
        return QStringLiteral("id:") + tvgId;
    // Category "News" and name "One" give "name:News", the separator, then "One"; the separator
    // keeps "AB"+"C" apart from "A"+"BC".
    return QStringLiteral("name:") + entry.category() + kKeySeparator + entry.name();
}

// With no user order, the provider's order is returned unchanged.
QStringList orderedCategories(const QStringList& providerOrder, const ModeOrganisation& organisation) {
    if (organisation.categoryOrder.isEmpty())
        return providerOrder;
    // Provider [A,B,C,D] with user order [C,X,A] gives [C,A,B,D]: X is absent from the catalogue
    // and skipped, and unordered names follow in provider order.
    const QSet<QString> present(providerOrder.cbegin(), providerOrder.cend());
    QStringList result;
    result.reserve(providerOrder.size());
    QSet<QString> placed;
    for (const QString& name : organisation.categoryOrder) {
        if (present.contains(name) && !placed.contains(name)) {
            placed.insert(name);
            result.append(name);
        }
    }
    for (const QString& name : providerOrder) {
        if (!placed.contains(name))
            result.append(name);
    }
    return result;
}

bool moveCategory(ModeOrganisation& organisation, const QStringList& providerOrder, const QString& name,
                  CategoryMove move) {
    // Works on the full merged order, so the stored result also fixes the places of categories the
    // user never moved.
    QStringList order = orderedCategories(providerOrder, organisation);
    const qsizetype from = order.indexOf(name);
    if (from < 0)
        return false;
    qsizetype to = from;
    // Hidden categories are stepped over by Up and Down, because the user does not see them.
    const auto visible = [&](qsizetype i) { return !organisation.hiddenCategories.contains(order[i]); };
    switch (move) {
    // Top goes to index 0 even when hidden categories come first. A category already at index 0
    // yields no change.
    case CategoryMove::Top:
        to = 0;
        break;
    case CategoryMove::Up:
        // Order [A,B,C] with B hidden: moving C up picks index 0, and the move gives [C,A,B].
        for (qsizetype i = from - 1; i >= 0; --i) {
            if (visible(i)) {
                to = i;
                break;
            }
        }
        break;
    case CategoryMove::Down:
        for (qsizetype i = from + 1; i < order.size(); ++i) {
            if (visible(i)) {
                to = i;
                break;
            }
        }
        break;
    }
    // No visible neighbour in that direction, or already at the top: nothing is stored.
    if (to == from)
        return false;
    order.move(from, to);
    // Names ordered before that the catalogue lacks now keep their place
    // after the shown ones, so they come back where the user last saw them
    // relative to each other.
    const QSet<QString> shown(order.cbegin(), order.cend());
    // Earlier order [X,C] with X absent from the catalogue turns [C,A,B] into [C,A,B,X].
    for (const QString& old : std::as_const(organisation.categoryOrder)) {
        if (!shown.contains(old))
            order.append(old);
    }
    organisation.categoryOrder = order;
    return true;
}

bool setCategoryHidden(ModeOrganisation& organisation, const QString& name, bool hidden) {
    // Asking for the current state changes nothing and returns false.
    if (hidden == organisation.hiddenCategories.contains(name))
        return false;
    if (hidden)
        organisation.hiddenCategories.insert(name);
    else
        organisation.hiddenCategories.remove(name);
    return true;
}

bool setChannelHidden(ModeOrganisation& organisation, const ChannelEntry& entry, bool hidden) {
    const QString key = channelKey(entry);
    if (hidden == organisation.hiddenChannels.contains(key))
        return false;
    if (hidden)
        organisation.hiddenChannels.insert(key);
    else
        organisation.hiddenChannels.remove(key);
    return true;
}

// Favourites returns m_none, cleared on each call, so writes to it never show on a later call and
// are never saved.
ModeOrganisation& ChannelOrganisation::mode(BrowseMode mode) {
    switch (mode) {
    case BrowseMode::Live:
        return m_modes[0];
    case BrowseMode::Movie:
        return m_modes[1];
    case BrowseMode::Series:
        return m_modes[2];
    case BrowseMode::Favourites:
        break;
    }
    m_none = {};
    return m_none;
}

const ModeOrganisation& ChannelOrganisation::mode(BrowseMode mode) const {
    // The const overload returns one shared empty organisation for Favourites instead.
    static const ModeOrganisation none;
    switch (mode) {
    case BrowseMode::Live:
        return m_modes[0];
    case BrowseMode::Movie:
        return m_modes[1];
    case BrowseMode::Series:
        return m_modes[2];
    case BrowseMode::Favourites:
        break;
    }
    return none;
}

bool ChannelOrganisation::isEmpty() const {
    return std::all_of(m_modes.cbegin(), m_modes.cend(),
                       [](const ModeOrganisation& m) { return m.isEmpty(); });
}

QJsonObject ChannelOrganisation::toJson() const {
    QJsonObject object{{QStringLiteral("version"), kVersion}};
    for (BrowseMode m : kModes) {
        const ModeOrganisation& mo = mode(m);
        // A mode with no choices is left out of the object, and so are its empty lists.
        if (mo.isEmpty())
            continue;
        QJsonObject part;
        if (!mo.categoryOrder.isEmpty())
            part.insert(QStringLiteral("order"), toArray(mo.categoryOrder));
        if (!mo.hiddenCategories.isEmpty())
            part.insert(QStringLiteral("hiddenCategories"), toArray(mo.hiddenCategories));
        if (!mo.hiddenChannels.isEmpty())
            part.insert(QStringLiteral("hiddenChannels"), toArray(mo.hiddenChannels));
        object.insert(browseModeText(m), part);
    }
    return object;
}

QByteArray ChannelOrganisation::toStored() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

std::optional<ChannelOrganisation> ChannelOrganisation::fromJson(const QJsonObject& object, QString* error) {
    QString reason;
    const QJsonValue version = object.value(QStringLiteral("version"));
    // The version must be a JSON number equal to kVersion; a missing one, a string or 2 fails.
    if (!version.isDouble() || version.toDouble() != kVersion) {
        if (error)
            *error = QStringLiteral("not an organisation of version %1").arg(kVersion);
        return std::nullopt;
    }
    ChannelOrganisation result;
    for (BrowseMode m : kModes) {
        const QJsonValue part = object.value(browseModeText(m));
        if (part.isUndefined())
            continue;
        if (!part.isObject()) {
            if (error)
                *error = QStringLiteral("\"%1\" is not an object").arg(browseModeText(m));
            return std::nullopt;
        }
        // readMode fills the result in place; on any failure the whole result is dropped, so no
        // partial organisation is returned.
        if (!readMode(part.toObject(), &result.mode(m), &reason)) {
            if (error)
                *error = browseModeText(m) + QStringLiteral(": ") + reason;
            return std::nullopt;
        }
    }
    return result;
}

std::optional<ChannelOrganisation> ChannelOrganisation::fromStored(const QByteArray& text, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    // The error names the parser's reason and the byte offset where parsing stopped.
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = QStringLiteral("not JSON: %1 at byte %2")
                         .arg(parseError.errorString())
                         .arg(parseError.offset);
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("not a JSON object");
        return std::nullopt;
    }
    return fromJson(doc.object(), error);
}

QString organisationKey(const QString& profileHash) {
    return QStringLiteral("channel_organisation_") + profileHash;
}

ChannelOrganisation loadOrganisation(const Preferences& prefs, const QString& profileHash) {
    // No stored text gives the default, empty organisation.
    const std::optional<QString> stored = prefs.getString(organisationKey(profileHash));
    if (!stored)
        return {};
    QString error;
    std::optional<ChannelOrganisation> organisation =
        ChannelOrganisation::fromStored(stored->toUtf8(), &error);
    if (!organisation) {
        logLine(QStringLiteral("[Organisation]"), QStringLiteral("stored organisation ignored: ") + error);
        return {};
    }
    return *std::move(organisation);
}

void saveOrganisation(Preferences& prefs, const QString& profileHash,
                      const ChannelOrganisation& organisation) {
    // An empty organisation removes the key rather than storing an object with only a version.
    if (organisation.isEmpty())
        prefs.remove(organisationKey(profileHash));
    else
        prefs.setString(organisationKey(profileHash), QString::fromUtf8(organisation.toStored()));
}

} // namespace korvala
