/*
 * Implements ChannelEntry as one pointer to a reference-counted EntryData block: the ten known
 * fields sit in UTF-8 slots, except Category, which points to a SharedCategory, and Type, which is
 * reduced to a one-byte code when it is one of the three known names. Any other key lives in a
 * sorted Extras list. Reads test the present bitmask through has() and then take the category, the
 * type code's text or the slot's pieces. Writes go through apply() or setExtra(), and neither
 * edits a block another copy still holds. fromUtf8() is the bulk parser path and may place blocks
 * and address starts in an EntryArena; fromVariantMap() and fromJsonObject() rebuild stored
 * records.
 */
#include "catalogue/channel_entry.h"

#include "catalogue/entry_storage.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVarLengthArray>

#include <algorithm>

namespace korvala {

using detail::EntryData;
using detail::kSlotCount;
using detail::kSlotOf;

namespace {

// A field's bit in the present mask; all ten fields fit in the sixteen bits of quint16.
constexpr quint16 bit(ChannelEntry::Field f) {
    return quint16(1u << int(f));
}

// Indexed by Field's numeric value, so its order must follow the enum; fieldName, fieldForName,
// keys and the JSON and map writers all depend on it.
const char* const kFieldNames[ChannelEntry::kFieldCount] = {
    "name", "tvgName", "tvgId", "url", "logo", "category", "type", "showTitle", "episodeInfo", "season",
};

// Only the exact, case-sensitive spellings get a code; "live" or an empty string stays TypeAsText
// and is kept as UTF-8 in the Type slot.
quint8 typeCodeOf(QStringView type) {
    if (type == u"Live")
        return detail::TypeLive;
    if (type == u"Movie")
        return detail::TypeMovie;
    if (type == u"Series")
        return detail::TypeSeries;
    return detail::TypeAsText;
}

// Inverse of typeCodeOf for the three codes; TypeAsText yields an empty view.
QByteArrayView typeCodeText(quint8 code) {
    switch (code) {
    case detail::TypeLive:
        return "Live";
    case detail::TypeMovie:
        return "Movie";
    case detail::TypeSeries:
        return "Series";
    default:
        return {};
    }
}

// Sets ok to false for any type not listed, which makes fromVariantMap skip that member.
QString variantText(const QVariant& v, bool* ok) {
    *ok = true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    case QMetaType::Double: {
        const double x = v.toDouble();
        // JSON numbers arrive as doubles; whole numbers keep their integer text
        // (tested in range first: converting a larger one is undefined).
        if (x >= -9223372036854775808.0 && x < 9223372036854775808.0 && x == double(qint64(x)))
            return QString::number(qint64(x));
        // Other doubles keep 17 significant digits, so 3.0 gives "3" through the integer branch,
        // while 0.1 gives "0.10000000000000001".
        return QString::number(x, 'g', 17);
    }
    default:
        *ok = false;
        return {};
    }
}

} // namespace

const ChannelEntry::Field ChannelEntry::kBaseFields[7] = {
    Field::Name, Field::TvgName, Field::TvgId, Field::Url, Field::Logo, Field::Category, Field::Type,
};

QString ChannelEntry::fieldName(Field field) {
    return QString::fromLatin1(kFieldNames[int(field)]);
}

// A linear, case-sensitive scan over the ten names.
bool ChannelEntry::fieldForName(QStringView name, Field* field) {
    for (int i = 0; i < kFieldCount; ++i) {
        if (name == QLatin1StringView(kFieldNames[i])) {
            if (field)
                *field = Field(i);
            return true;
        }
    }
    return false;
}

ChannelEntry::ChannelEntry(std::initializer_list<std::pair<Field, QString>> values) {
    setValues(values);
}

// The copy shares the block and only raises its count.
ChannelEntry::ChannelEntry(const ChannelEntry& other) noexcept : d(other.d) {
    if (d)
        d->ref.fetch_add(1, std::memory_order_relaxed);
}

// Raising other's count before releasing the old block keeps self-assignment from freeing the
// block it keeps.
ChannelEntry& ChannelEntry::operator=(const ChannelEntry& other) noexcept {
    if (other.d)
        other.d->ref.fetch_add(1, std::memory_order_relaxed);
    EntryData::release(std::exchange(d, other.d));
    return *this;
}

ChannelEntry::~ChannelEntry() {
    EntryData::release(d);
}

bool ChannelEntry::has(Field field) const {
    return d && (d->present & bit(field));
}

// A block whose fields were all removed and that has no extras still counts as empty.
bool ChannelEntry::isEmpty() const {
    return !d || (d->present == 0 && (!d->extras || d->extras->isEmpty()));
}

// Category has no UTF-8 slot, so it reads as empty here; a coded type answers with its fixed text
// as tail and an empty head.
ChannelEntry::Utf8Text ChannelEntry::utf8(Field field) const {
    if (!has(field) || field == Field::Category)
        return {};
    if (field == Field::Type && d->typeCode != detail::TypeAsText)
        return {{}, typeCodeText(d->typeCode)};
    return d->pieces(kSlotOf[int(field)]);
}

qsizetype ChannelEntry::Utf8Text::size() const {
    return head.size() + tail.size();
}

QByteArray ChannelEntry::Utf8Text::toByteArray() const {
    if (head.isEmpty())
        return tail.toByteArray();
    QByteArray out;
    out.reserve(size());
    out.append(head).append(tail);
    return out;
}

QString ChannelEntry::Utf8Text::toString() const {
    // With no head the tail is decoded directly, with no joined copy.
    return head.isEmpty() ? QString::fromUtf8(tail) : QString::fromUtf8(toByteArray());
}

bool ChannelEntry::Utf8Text::equals(QByteArrayView text) const {
    return text.size() == size() && text.first(head.size()) == head && text.sliced(head.size()) == tail;
}

// When either side has a single piece, it is compared piecewise; only two split texts are joined.
bool ChannelEntry::Utf8Text::equals(const Utf8Text& other) const {
    if (other.head.isEmpty())
        return equals(other.tail);
    if (head.isEmpty())
        return other.equals(tail);
    return toByteArray() == other.toByteArray();
}

QString ChannelEntry::value(Field field) const {
    if (!has(field))
        return {};
    // The category is stored as a shared QString, not as a UTF-8 slot.
    if (field == Field::Category)
        return d->categoryText();
    if (field == Field::Type) {
        switch (d->typeCode) {
        case detail::TypeLive:
            return typeLive();
        case detail::TypeMovie:
            return typeMovie();
        case detail::TypeSeries:
            return typeSeries();
        default:
            break;
        }
    }
    return d->pieces(kSlotOf[int(field)]).toString();
}

// Known names are checked first, and the extras are searched linearly after them.
QString ChannelEntry::value(QStringView key) const {
    Field f;
    if (fieldForName(key, &f))
        return value(f);
    if (d && d->extras) {
        for (const auto& [k, v] : *d->extras) {
            if (k == key)
                return v;
        }
    }
    return {};
}

bool ChannelEntry::contains(QStringView key) const {
    Field f;
    if (fieldForName(key, &f))
        return has(f);
    if (d && d->extras) {
        for (const auto& kv : *d->extras) {
            if (kv.first == key)
                return true;
        }
    }
    return false;
}

// Starts from the current block's full slot texts and overwrites the changed slots, so a later
// change to the same field wins. It then builds one new block, leaving the old one to any other
// holders.
void ChannelEntry::apply(const Change* changes, qsizetype count) {
    // One new block for all changes: builders that set every field at once pay
    // for one allocation, not one per field.
    QByteArray storage[2], utf8Values[kSlotCount];
    QByteArrayView parts[kSlotCount];
    quint8 typeCode = d ? d->typeCode : quint8(detail::TypeAsText);
    quint16 present = d ? d->present : 0;
    QString category;
    bool categoryChanged = false;
    // parts may point into storage, so storage must outlive the create() call below.
    if (d)
        d->fullParts(parts, storage);
    for (const Change* c = changes; c != changes + count; ++c) {
        const int target = kSlotOf[int(c->field)];
        if (c->value)
            present |= bit(c->field);
        else
            present &= quint16(~bit(c->field));
        // A cleared category (null or empty) drops the shared pointer but keeps the present bit
        // when a value was given, so has(Category) stays true and value() reads "".
        if (c->field == Field::Category) {
            category = c->value ? *c->value : QString();
            categoryChanged = true;
            continue;
        }
        if (c->field == Field::Type)
            typeCode = c->value ? typeCodeOf(*c->value) : quint8(detail::TypeAsText);
        parts[target] = {};
        // A recognised type keeps only its code and leaves its slot empty.
        if (c->value && !(c->field == Field::Type && typeCode != detail::TypeAsText)) {
            utf8Values[target] = c->value->toUtf8();
            parts[target] = utf8Values[target];
        }
    }
    // create() must copy the texts, since utf8Values and storage die with this call.
    EntryData* n = EntryData::create(parts);
    n->typeCode = typeCode;
    n->present = present;
    // An unchanged category is shared with the old block by reference rather than copied.
    if (categoryChanged)
        n->category = category.isEmpty() ? nullptr : detail::SharedCategory::create(category);
    else if (d)
        n->category = detail::SharedCategory::retain(d->category);
    if (d && d->extras)
        n->extras = new detail::Extras(*d->extras);
    EntryData::release(std::exchange(d, n));
}

// apply() with no changes rebuilds the block through create() without an arena, so the copy no
// longer points into an arena block or a shared address start.
ChannelEntry ChannelEntry::standalone() const {
    ChannelEntry copy = *this;
    if (copy.d)
        copy.apply(nullptr, 0);
    return copy;
}

void ChannelEntry::setValue(Field field, const QString& value) {
    const Change change{field, &value};
    apply(&change, 1);
}

void ChannelEntry::remove(Field field) {
    // Removing an absent field would otherwise cost a block copy for nothing.
    if (has(field)) {
        const Change change{field, nullptr};
        apply(&change, 1);
    }
}

// Changes point at the initializer list's strings, which stay alive through apply(); more than ten
// pairs spill the array to the heap.
void ChannelEntry::setValues(std::initializer_list<std::pair<Field, QString>> values) {
    QVarLengthArray<Change, kFieldCount> changes;
    for (const auto& [field, value] : values)
        changes.append({field, &value});
    apply(changes.constData(), changes.size());
}

void ChannelEntry::setExtra(const QString& key, const QString* value) {
    // Copy on write: extras are as rare as they are small, so a full copy is fine.
    if (!d) {
        // Removing from an empty entry allocates nothing.
        if (!value)
            return;
        const QByteArrayView none[kSlotCount];
        d = EntryData::create(none);
    } else if (d->ref.load(std::memory_order_acquire) != 1) {
        QByteArrayView parts[kSlotCount];
        QByteArray storage[2];
        d->fullParts(parts, storage);
        EntryData* n = EntryData::create(parts);
        n->present = d->present;
        n->typeCode = d->typeCode;
        n->category = detail::SharedCategory::retain(d->category);
        if (d->extras)
            n->extras = new detail::Extras(*d->extras);
        EntryData::release(std::exchange(d, n));
    }
    if (!d->extras)
        d->extras = new detail::Extras;
    detail::Extras& extras = *d->extras;
    // Extras stay sorted by key, so keys() lists them in order and operator== can compare two
    // lists directly; an existing key is overwritten, not duplicated.
    auto it = std::lower_bound(extras.begin(), extras.end(), key,
                               [](const auto& kv, const QString& k) { return kv.first < k; });
    const bool found = it != extras.end() && it->first == key;
    if (value) {
        if (found)
            it->second = *value;
        else
            extras.insert(it, {key, *value});
    } else if (found) {
        extras.erase(it);
    }
}

void ChannelEntry::setValue(const QString& key, const QString& value) {
    Field f;
    if (fieldForName(key, &f))
        setValue(f, value);
    else
        setExtra(key, &value);
}

void ChannelEntry::remove(const QString& key) {
    Field f;
    if (fieldForName(key, &f))
        remove(f);
    else if (contains(key))
        setExtra(key, nullptr);
}

QStringList ChannelEntry::keys() const {
    QStringList out;
    if (!d)
        return out;
    for (int i = 0; i < kFieldCount; ++i) {
        if (d->present & (1u << i))
            out.append(fieldName(Field(i)));
    }
    if (d->extras) {
        for (const auto& kv : *d->extras)
            out.append(kv.first);
    }
    return out;
}

bool ChannelEntry::hasOtherFields() const {
    return d && d->extras && !d->extras->isEmpty();
}

QJsonObject ChannelEntry::toJsonObject() const {
    QJsonObject o;
    if (!d)
        return o;
    for (int i = 0; i < kFieldCount; ++i) {
        if (d->present & (1u << i))
            o.insert(QLatin1StringView(kFieldNames[i]), value(Field(i)));
    }
    if (d->extras) {
        for (const auto& [k, v] : *d->extras)
            o.insert(k, v);
    }
    return o;
}

QVariantMap ChannelEntry::toVariantMap() const {
    QVariantMap m;
    if (!d)
        return m;
    for (int i = 0; i < kFieldCount; ++i) {
        if (d->present & (1u << i))
            m.insert(fieldName(Field(i)), value(Field(i)));
    }
    if (d->extras) {
        for (const auto& [k, v] : *d->extras)
            m.insert(k, v);
    }
    return m;
}

// Builds the block in one pass, with the same slot rules as apply(): the category stays outside
// the slots and a coded type leaves its slot empty.
ChannelEntry ChannelEntry::fromVariantMap(const QVariantMap& map) {
    // Build the block once rather than once per field.
    QByteArray utf8[kSlotCount];
    QByteArrayView parts[kSlotCount];
    quint16 present = 0;
    quint8 typeCode = detail::TypeAsText;
    QString category;
    detail::Extras extras;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        bool ok = false;
        const QString text = variantText(it.value(), &ok);
        if (!ok)
            continue;
        Field f;
        if (!fieldForName(it.key(), &f)) {
            extras.append({it.key(), text}); // QVariantMap is already sorted by key
            continue;
        }
        present |= bit(f);
        if (f == Field::Category) {
            category = text;
            continue;
        }
        if (f == Field::Type) {
            typeCode = typeCodeOf(text);
            if (typeCode != detail::TypeAsText)
                continue;
        }
        const int s = kSlotOf[int(f)];
        utf8[s] = text.toUtf8();
        parts[s] = utf8[s];
    }
    // A map with nothing usable yields the null entry, not an allocated empty block.
    if (present == 0 && extras.isEmpty())
        return {};
    EntryData* d = EntryData::create(parts);
    d->present = present;
    d->typeCode = typeCode;
    d->category = category.isEmpty() ? nullptr : detail::SharedCategory::create(category);
    if (!extras.isEmpty())
        d->extras = new detail::Extras(std::move(extras));
    return ChannelEntry(d);
}

ChannelEntry ChannelEntry::fromJsonObject(const QJsonObject& object) {
    return fromVariantMap(object.toVariantMap());
}

ChannelEntry ChannelEntry::fromUtf8(const Utf8Fields& f, EntryArena* arena) {
    // When tvgName equals name, its slot stays empty and a flag records the match, so the text is
    // stored once.
    const bool sameNames = f.tvgName == f.name;
    QByteArrayView parts[kSlotCount] = {f.name, sameNames ? QByteArrayView() : f.tvgName, f.tvgId, f.url,
                                        f.logo};
    const quint8 typeCode = typeCodeOf(f.type);
    QByteArray typeText;
    if (typeCode == detail::TypeAsText) {
        typeText = f.type.toUtf8();
        parts[kSlotOf[int(Field::Type)]] = typeText;
    }
    detail::SharedPrefix* prefixes[2] = {nullptr, nullptr};
    if (arena) {
        for (int k = 0; k < 2; ++k) {
            QByteArrayView& text = parts[detail::kUrlSlot + k];
            const qsizetype cut = text.lastIndexOf('/') + 1;
            if (cut < detail::kShortestPrefix)
                continue;
            prefixes[k] = arena->sharedPrefix(text.first(cut), k);
            // sharedPrefix can return null; the full text then stays in the slot.
            if (prefixes[k]) {
                prefixes[k]->ref.fetch_add(1, std::memory_order_relaxed);
                text = text.sliced(cut);
            }
        }
    }
    EntryData* d = EntryData::create(parts, arena);
    d->prefix[0] = prefixes[0];
    d->prefix[1] = prefixes[1];
    d->typeCode = typeCode;
    if (sameNames)
        d->flags |= detail::kTvgNameIsName;
    // With an arena, equal category texts share one object; without one, an empty category stores
    // no pointer.
    d->category = arena ? arena->sharedCategory(f.category)
                        : (f.category.isEmpty() ? nullptr : detail::SharedCategory::create(f.category));
    // Every base field is marked present, even with an empty value.
    for (Field field : kBaseFields)
        d->present |= bit(field);
    if (!f.others.isEmpty())
        d->extras = new detail::Extras(f.others);
    return ChannelEntry(d);
}

// Same block or both empty means equal. Fields are compared through utf8(), so an address split
// into a shared start and rest equals the same address stored whole.
bool operator==(const ChannelEntry& a, const ChannelEntry& b) {
    if (a.d == b.d)
        return true;
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    if (a.d->present != b.d->present)
        return false;
    for (int i = 0; i < ChannelEntry::kFieldCount; ++i) {
        const auto f = ChannelEntry::Field(i);
        if (!a.has(f))
            continue;
        if (f == ChannelEntry::Field::Category ? a.d->categoryText() != b.d->categoryText()
                                               : !a.utf8(f).equals(b.utf8(f)))
            return false;
    }
    const detail::Extras none;
    const detail::Extras& ea = a.d->extras ? *a.d->extras : none;
    const detail::Extras& eb = b.d->extras ? *b.d->extras : none;
    return ea == eb;
}

QJsonObject Catalogue::toJsonObject() const {
    QJsonArray list;
    // Each entry writes only its present fields.
    for (const ChannelEntry& e : channels)
        list.append(e.toJsonObject());
    QJsonObject o;
    o.insert(QStringLiteral("epgUrl"), epgUrl);
    o.insert(QStringLiteral("channels"), list);
    return o;
}

// Anything other than "Live" or "Movie", including an absent type, counts as a series.
ContentType ChannelEntry::contentType() const {
    const Utf8Text type = utf8(Field::Type);
    if (type.equals("Live"))
        return ContentType::Live;
    if (type.equals("Movie"))
        return ContentType::Movie;
    return ContentType::Series;
}

} // namespace korvala
