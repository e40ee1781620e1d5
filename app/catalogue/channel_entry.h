#pragma once

#include "catalogue/content_type.h"

#include <QByteArrayView>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <initializer_list>
#include <memory>
#include <utility>

namespace korvala {

namespace detail {
struct EntryData;
struct ArenaBlock;
struct SharedPrefix;
struct SharedCategory;
struct SnapshotAccess;
} // namespace detail

// Lets a bulk builder (the playlist parser) place its entries in large shared
// blocks instead of one allocation each: half a million entries then cost a few
// hundred allocations, and their addresses share the common start (up to the
// last "/") instead of repeating it. A block is freed when its last entry is;
// an entry copied out and changed gets its own allocation. Use one arena per
// thread.
class EntryArena {
public:
    EntryArena();
    ~EntryArena();
    EntryArena(const EntryArena&) = delete;
    EntryArena& operator=(const EntryArena&) = delete;

private:
    friend struct detail::EntryData;
    friend class ChannelEntry;
    struct SharedTexts;
    void* allocate(size_t bytes, detail::ArenaBlock** owner);
    detail::SharedPrefix* sharedPrefix(QByteArrayView text, int kind);
    detail::SharedCategory* sharedCategory(const QString& text); // a new reference
    detail::ArenaBlock* m_block = nullptr;
    std::unique_ptr<SharedTexts> m_shared;
};

// One catalogue item: behaves like a map from field name to string value.
//
// The ten fields the program knows are stored by name in one compact block
// (UTF-8 text, one allocation per entry); the category is shared, so that the
// thousands of entries of one group hold one copy of its name; any
// other field (as read back from a stored favourite or history record) is kept
// as well. Copies are cheap and safe across threads: the block is shared and
// copied only when one copy is changed.
//
// A field is either present (possibly with an empty value) or absent. value()
// reads an absent field as the empty string; has() tells the two apart, which
// matters for Xtream episodes, whose `tvgId` field is absent.
//
// Every change copies the entry's block once, so set all fields of a new
// entry in one go: ChannelEntry{{Field::Name, name}, {Field::Url, url}, ...}
// or setValues({...}).
class ChannelEntry {
public:
    enum class Field : quint8 {
        Name,
        TvgName,
        TvgId,
        Url,
        Logo,
        Category,
        Type,
        ShowTitle,   // added by the series grouping
        EpisodeInfo, // added by the series grouping
        Season,      // added by the series grouping
    };
    static constexpr int kFieldCount = 10;

    // The field names as stored and as shown in JSON ("name", "tvgName", ...).
    static QString fieldName(Field field);
    // The field for a name (field may be null), or false when the name is not
    // one of the ten.
    static bool fieldForName(QStringView name, Field* field);
    // The seven fields every parsed or fetched entry carries, in their usual order.
    static const Field kBaseFields[7];

    ChannelEntry() noexcept = default;
    ChannelEntry(std::initializer_list<std::pair<Field, QString>> values);
    ChannelEntry(const ChannelEntry& other) noexcept;
    ChannelEntry(ChannelEntry&& other) noexcept : d(std::exchange(other.d, nullptr)) {}
    ChannelEntry& operator=(const ChannelEntry& other) noexcept;
    ChannelEntry& operator=(ChannelEntry&& other) noexcept {
        std::swap(d, other.d);
        return *this;
    }
    ~ChannelEntry();

    // Reading. A missing field reads as the empty string.
    QString value(Field field) const;
    QString value(QStringView key) const;
    bool has(Field field) const;
    bool contains(QStringView key) const;
    bool isEmpty() const; // no field at all

    // The stored UTF-8 text of any field but Category (empty when absent), for
    // writers that never need a QString. An address may be stored in two pieces
    // (a shared start and the rest); the text is head followed by tail. The
    // views live as long as the entry.
    struct Utf8Text {
        QByteArrayView head;
        QByteArrayView tail;
        qsizetype size() const;
        bool isEmpty() const { return head.isEmpty() && tail.isEmpty(); }
        QByteArray toByteArray() const;
        QString toString() const;
        bool equals(QByteArrayView text) const;
        bool equals(const Utf8Text& other) const;
    };
    Utf8Text utf8(Field field) const;

    QString name() const { return value(Field::Name); }
    QString tvgName() const { return value(Field::TvgName); }
    QString tvgId() const { return value(Field::TvgId); }
    QString url() const { return value(Field::Url); }
    QString logo() const { return value(Field::Logo); }
    QString category() const { return value(Field::Category); }
    QString type() const { return value(Field::Type); }
    // The type field as an enum (any unknown value counts as a series).
    ContentType contentType() const;

    // Writing. Each call makes the field present; remove() makes it absent.
    void setValue(Field field, const QString& value);
    void setValue(const QString& key, const QString& value);
    void setValues(std::initializer_list<std::pair<Field, QString>> values);
    void remove(Field field);
    void remove(const QString& key);

    // Present field names: the known ones in Field order, then the others sorted.
    QStringList keys() const;
    // Any field beyond the ten (a parsed entry's request headers, say).
    bool hasOtherFields() const;

    // Exactly the present fields, all values strings.
    QJsonObject toJsonObject() const;
    QVariantMap toVariantMap() const;
    // Takes every member; strings as they are, numbers and booleans as their
    // text (a stored record written by hand may hold them); null, arrays and
    // objects are skipped.
    static ChannelEntry fromJsonObject(const QJsonObject& object);
    static ChannelEntry fromVariantMap(const QVariantMap& map);

    // A copy that owns its memory. A parsed entry shares its block with its
    // neighbours in the catalogue and keeps that block alive; a holder that
    // outlives the catalogue (a list of favourites, say) can keep a standalone
    // copy instead.
    ChannelEntry standalone() const;

    // Same present fields with the same values.
    friend bool operator==(const ChannelEntry& a, const ChannelEntry& b);
    // The same entry, not merely an equal one: copies share their data until
    // one is changed, so this tells apart two playlist lines with equal fields.
    bool isSameEntry(const ChannelEntry& other) const { return d != nullptr && d == other.d; }
    friend bool operator!=(const ChannelEntry& a, const ChannelEntry& b) { return !(a == b); }

    // For the parser: builds an entry from UTF-8 views (valid UTF-8) of the
    // five text fields plus an already shared category and a type, and any
    // other fields (sorted by name; entries of one playlist share the list).
    struct Utf8Fields {
        QByteArrayView name, tvgName, tvgId, url, logo;
        QString category;
        QString type;
        QList<std::pair<QString, QString>> others = {};
    };
    static ChannelEntry fromUtf8(const Utf8Fields& fields, EntryArena* arena = nullptr);

private:
    friend struct detail::SnapshotAccess; // writes and rebuilds the blocks as they are
    explicit ChannelEntry(detail::EntryData* data) noexcept : d(data) {}
    struct Change {
        Field field;
        const QString* value; // null removes the field
    };
    void apply(const Change* changes, qsizetype count);
    void setExtra(const QString& key, const QString* value);

    detail::EntryData* d = nullptr;
};

// The result of loading one profile. Copying is cheap: both members are
// implicitly shared, so a catalogue handed by value to a worker or a screen
// costs two reference counts.
struct Catalogue {
    QString epgUrl;   // one guide address or several (url-tvg="a,b")
    QString epgShift; // the header's tvg-shift: hours for every channel's guide
    QList<ChannelEntry> channels;

    // {"epgUrl": ..., "channels": [ ... ]} with every entry's present fields.
    QJsonObject toJsonObject() const;
};

} // namespace korvala

Q_DECLARE_TYPEINFO(korvala::ChannelEntry, Q_RELOCATABLE_TYPE);
Q_DECLARE_METATYPE(korvala::ChannelEntry)
Q_DECLARE_METATYPE(korvala::Catalogue)
