#include "catalogue/channel_entry.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVarLengthArray>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>

namespace korvala {

namespace detail {

// Every field but Category lives in the text block behind the header; Type
// needs no text for its three usual values.
constexpr int kSlotCount = 9;
constexpr int kNoSlot = -1;
constexpr int kSlotOf[ChannelEntry::kFieldCount] = {0, 1, 2, 3, 4, kNoSlot, 5, 6, 7, 8};
constexpr int kNameSlot = 0;
constexpr int kTvgNameSlot = 1;

enum TypeCode : quint8 { TypeAsText = 0, TypeLive, TypeMovie, TypeSeries };

// Most playlists repeat the title as the guide name; such an entry stores it once.
constexpr quint8 kTvgNameIsName = 1;
// Text of 64 KiB or more: the slot ends are 32-bit and stored before the text.
constexpr quint8 kWideEnds = 2;

using Extras = QList<std::pair<QString, QString>>; // sorted by key

// A large block that holds many entries; it goes when its last entry goes.
struct ArenaBlock {
    std::atomic<qint64> refs{1};
    size_t used = 0;
    size_t capacity = 0;
    char* data() { return reinterpret_cast<char*>(this + 1); }

    static void release(ArenaBlock* b) {
        if (b->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            b->~ArenaBlock();
            ::operator delete(b);
        }
    }
};

// The start of an address up to its last "/", shared by every entry that has it:
// a provider's stream addresses differ only after the credentials.
struct SharedPrefix {
    std::atomic<int> ref{1};
    quint32 size = 0;
    const char* bytes() const { return reinterpret_cast<const char*>(this + 1); }
    char* bytes() { return reinterpret_cast<char*>(this + 1); }

    static SharedPrefix* create(QByteArrayView text) {
        void* memory = ::operator new(sizeof(SharedPrefix) + size_t(text.size()));
        auto* p = new (memory) SharedPrefix;
        p->size = quint32(text.size());
        std::memcpy(p->bytes(), text.data(), size_t(text.size()));
        return p;
    }
    static void release(SharedPrefix* p) {
        if (p && p->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            p->~SharedPrefix();
            ::operator delete(p);
        }
    }
};

// A category, shared by all entries of one playlist group.
struct SharedCategory {
    std::atomic<int> ref{1};
    QString text;

    static SharedCategory* create(const QString& text) {
        auto* c = new SharedCategory;
        c->text = text;
        return c;
    }
    static SharedCategory* retain(SharedCategory* c) {
        if (c)
            c->ref.fetch_add(1, std::memory_order_relaxed);
        return c;
    }
    static void release(SharedCategory* c) {
        if (c && c->ref.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete c;
    }
};

constexpr int kUrlSlot = 3;
constexpr int kLogoSlot = 4;
constexpr qsizetype kShortestPrefix = 12;
constexpr size_t kMostPrefixes = 4096;

constexpr size_t kBlockSize = size_t(1) << 20;
constexpr size_t kLargestArenaEntry = 16 * 1024;

struct EntryData {
    std::atomic<int> ref{1};
    quint16 present = 0;
    quint8 typeCode = TypeAsText;
    quint8 flags = 0;
    SharedCategory* category = nullptr;
    Extras* extras = nullptr;
    ArenaBlock* block = nullptr;                  // null: allocated on its own
    SharedPrefix* prefix[2] = {nullptr, nullptr}; // of the url and the logo
    quint16 ends[kSlotCount] = {};                // unless kWideEnds

    static constexpr size_t kWideSize = sizeof(quint32) * kSlotCount;
    char* tail() { return reinterpret_cast<char*>(this + 1); }
    const char* tail() const { return reinterpret_cast<const char*>(this + 1); }
    const char* text() const { return (flags & kWideEnds) ? tail() + kWideSize : tail(); }
    char* text() { return (flags & kWideEnds) ? tail() + kWideSize : tail(); }
    quint32 endOf(int s) const {
        if (!(flags & kWideEnds))
            return ends[s];
        quint32 end;
        std::memcpy(&end, tail() + sizeof(quint32) * size_t(s), sizeof end);
        return end;
    }
    QByteArrayView slot(int s) const {
        if (s == kTvgNameSlot && (flags & kTvgNameIsName))
            s = kNameSlot;
        const quint32 begin = s == 0 ? 0 : endOf(s - 1);
        return QByteArrayView(text() + begin, qsizetype(endOf(s) - begin));
    }
    QString categoryText() const { return category ? category->text : QString(); }
    ChannelEntry::Utf8Text pieces(int s) const {
        const SharedPrefix* p = (s == kUrlSlot || s == kLogoSlot) ? prefix[s - kUrlSlot] : nullptr;
        if (!p)
            return {{}, slot(s)};
        return {QByteArrayView(p->bytes(), p->size), slot(s)};
    }
    // Every slot's full text; prefixed ones are joined into `storage`.
    void fullParts(QByteArrayView (&parts)[kSlotCount], QByteArray (&storage)[2]) const {
        for (int s = 0; s < kSlotCount; ++s)
            parts[s] = slot(s);
        for (int k = 0; k < 2; ++k) {
            if (prefix[k]) {
                storage[k] = pieces(kUrlSlot + k).toByteArray();
                parts[kUrlSlot + k] = storage[k];
            }
        }
    }

    static EntryData* create(const QByteArrayView (&parts)[kSlotCount], EntryArena* arena = nullptr) {
        qsizetype total = 0;
        for (const QByteArrayView& v : parts)
            total += v.size();
        const bool wide = total > 0xFFFF;
        const size_t bytes = sizeof(EntryData) + (wide ? kWideSize : 0) + size_t(total);
        ArenaBlock* block = nullptr;
        void* memory =
            arena && bytes <= kLargestArenaEntry ? arena->allocate(bytes, &block) : ::operator new(bytes);
        auto* d = new (memory) EntryData;
        d->block = block;
        d->flags = wide ? kWideEnds : 0;
        quint32 end = 0;
        for (int s = 0; s < kSlotCount; ++s) {
            if (!parts[s].isEmpty())
                std::memcpy(d->text() + end, parts[s].data(), size_t(parts[s].size()));
            end += quint32(parts[s].size());
            if (wide)
                std::memcpy(d->tail() + sizeof(quint32) * size_t(s), &end, sizeof end);
            else
                d->ends[s] = quint16(end);
        }
        return d;
    }

    static void release(EntryData* d) {
        if (d && d->ref.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete d->extras;
            SharedCategory::release(d->category);
            SharedPrefix::release(d->prefix[0]);
            SharedPrefix::release(d->prefix[1]);
            ArenaBlock* block = d->block;
            d->~EntryData();
            if (block)
                ArenaBlock::release(block);
            else
                ::operator delete(d);
        }
    }
};

} // namespace detail

using detail::EntryData;

EntryArena::EntryArena() = default;

struct EntryArena::Prefixes {
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string_view, detail::SharedPrefix*, Hash, std::equal_to<>> table;
    detail::SharedPrefix* last[2] = {nullptr, nullptr};
    // Keyed by the text's address: the parser hands over the same QString for
    // every entry of a category, and the shared copy keeps that address valid.
    std::unordered_map<const QChar*, detail::SharedCategory*> categories;
    detail::SharedCategory* lastCategory = nullptr;

    ~Prefixes() {
        for (auto& kv : table)
            detail::SharedPrefix::release(kv.second);
        for (auto& kv : categories)
            detail::SharedCategory::release(kv.second);
    }
};

detail::SharedCategory* EntryArena::sharedCategory(const QString& text) {
    if (text.isEmpty())
        return nullptr;
    if (!m_prefixes)
        m_prefixes = std::make_unique<Prefixes>();
    detail::SharedCategory*& last = m_prefixes->lastCategory;
    if (!last || last->text.constData() != text.constData() || last->text.size() != text.size()) {
        detail::SharedCategory*& slot = m_prefixes->categories[text.constData()];
        if (!slot || slot->text.size() != text.size() || slot->text != text) {
            detail::SharedCategory::release(slot);
            slot = detail::SharedCategory::create(text);
        }
        last = slot;
    }
    return detail::SharedCategory::retain(last);
}

EntryArena::~EntryArena() {
    if (m_block)
        detail::ArenaBlock::release(m_block);
}

detail::SharedPrefix* EntryArena::sharedPrefix(QByteArrayView text, int kind) {
    if (!m_prefixes)
        m_prefixes = std::make_unique<Prefixes>();
    detail::SharedPrefix*& last = m_prefixes->last[kind];
    if (last && QByteArrayView(last->bytes(), last->size) == text)
        return last;
    const std::string_view key(text.data(), size_t(text.size()));
    auto it = m_prefixes->table.find(key);
    if (it == m_prefixes->table.end()) {
        if (m_prefixes->table.size() >= detail::kMostPrefixes)
            return nullptr; // addresses without a common start: sharing would only cost
        detail::SharedPrefix* p = detail::SharedPrefix::create(text);
        it = m_prefixes->table.emplace(std::string_view(p->bytes(), p->size), p).first;
    }
    last = it->second;
    return last;
}

void* EntryArena::allocate(size_t bytes, detail::ArenaBlock** owner) {
    bytes = (bytes + alignof(EntryData) - 1) & ~(alignof(EntryData) - 1);
    if (!m_block || m_block->used + bytes > m_block->capacity) {
        if (m_block)
            detail::ArenaBlock::release(m_block);
        void* memory = ::operator new(sizeof(detail::ArenaBlock) + detail::kBlockSize);
        m_block = new (memory) detail::ArenaBlock;
        m_block->capacity = detail::kBlockSize;
    }
    void* p = m_block->data() + m_block->used;
    m_block->used += bytes;
    m_block->refs.fetch_add(1, std::memory_order_relaxed);
    *owner = m_block;
    return p;
}
using detail::kSlotCount;
using detail::kSlotOf;

namespace {

constexpr quint16 bit(ChannelEntry::Field f) {
    return quint16(1u << int(f));
}

const char* const kFieldNames[ChannelEntry::kFieldCount] = {
    "name", "tvgName", "tvgId", "url", "logo", "category", "type", "showTitle", "episodeInfo", "season",
};

quint8 typeCodeOf(QStringView type) {
    if (type == u"Live")
        return detail::TypeLive;
    if (type == u"Movie")
        return detail::TypeMovie;
    if (type == u"Series")
        return detail::TypeSeries;
    return detail::TypeAsText;
}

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
        // JSON numbers arrive as doubles; whole numbers keep their integer text.
        if (x == double(qint64(x)))
            return QString::number(qint64(x));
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

ChannelEntry::ChannelEntry(const ChannelEntry& other) noexcept : d(other.d) {
    if (d)
        d->ref.fetch_add(1, std::memory_order_relaxed);
}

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

bool ChannelEntry::isEmpty() const {
    return !d || (d->present == 0 && (!d->extras || d->extras->isEmpty()));
}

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
    return head.isEmpty() ? QString::fromUtf8(tail) : QString::fromUtf8(toByteArray());
}

bool ChannelEntry::Utf8Text::equals(QByteArrayView text) const {
    return text.size() == size() && text.first(head.size()) == head && text.sliced(head.size()) == tail;
}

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

void ChannelEntry::apply(const Change* changes, qsizetype count) {
    // One new block for all changes: builders that set every field at once pay
    // for one allocation, not one per field.
    QByteArray storage[2], utf8Values[kSlotCount];
    QByteArrayView parts[kSlotCount];
    quint8 typeCode = d ? d->typeCode : quint8(detail::TypeAsText);
    quint16 present = d ? d->present : 0;
    QString category;
    bool categoryChanged = false;
    if (d)
        d->fullParts(parts, storage);
    for (const Change* c = changes; c != changes + count; ++c) {
        const int target = kSlotOf[int(c->field)];
        if (c->value)
            present |= bit(c->field);
        else
            present &= quint16(~bit(c->field));
        if (c->field == Field::Category) {
            category = c->value ? *c->value : QString();
            categoryChanged = true;
            continue;
        }
        if (c->field == Field::Type)
            typeCode = c->value ? typeCodeOf(*c->value) : quint8(detail::TypeAsText);
        parts[target] = {};
        if (c->value && !(c->field == Field::Type && typeCode != detail::TypeAsText)) {
            utf8Values[target] = c->value->toUtf8();
            parts[target] = utf8Values[target];
        }
    }
    EntryData* n = EntryData::create(parts);
    n->typeCode = typeCode;
    n->present = present;
    if (categoryChanged)
        n->category = category.isEmpty() ? nullptr : detail::SharedCategory::create(category);
    else if (d)
        n->category = detail::SharedCategory::retain(d->category);
    if (d && d->extras)
        n->extras = new detail::Extras(*d->extras);
    EntryData::release(std::exchange(d, n));
}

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
    if (has(field)) {
        const Change change{field, nullptr};
        apply(&change, 1);
    }
}

void ChannelEntry::setValues(std::initializer_list<std::pair<Field, QString>> values) {
    QVarLengthArray<Change, kFieldCount> changes;
    for (const auto& [field, value] : values)
        changes.append({field, &value});
    apply(changes.constData(), changes.size());
}

void ChannelEntry::setExtra(const QString& key, const QString* value) {
    // Copy on write: extras are as rare as they are small, so a full copy is fine.
    if (!d) {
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
    d->category = arena ? arena->sharedCategory(f.category)
                        : (f.category.isEmpty() ? nullptr : detail::SharedCategory::create(f.category));
    for (Field field : kBaseFields)
        d->present |= bit(field);
    return ChannelEntry(d);
}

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
    for (const ChannelEntry& e : channels)
        list.append(e.toJsonObject());
    QJsonObject o;
    o.insert(QStringLiteral("epgUrl"), epgUrl);
    o.insert(QStringLiteral("channels"), list);
    return o;
}

} // namespace korvala
