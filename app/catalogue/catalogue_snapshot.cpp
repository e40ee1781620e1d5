/*
 * Writes a loaded catalogue to a snapshot file and reads it back into entry blocks. The writer
 * puts each entry's fixed fields, slot ends and text into a separate records buffer while
 * numbering the shared category, prefix and extras objects by pointer identity. It then emits the
 * header strings, the three shared tables in first-seen order, the entry count and the records.
 * The reader walks the same layout, rebuilds the tables, checks every record against them, and
 * gives each rebuilt block its own references to the shared pieces. A failed decode discards the
 * file with a short reason.
 */
#include "catalogue/catalogue_snapshot.h"

#include "catalogue/entry_storage.h"
#include "platform/snapshot_file.h"

#include <QHash>

#include <algorithm>

namespace korvala {

namespace detail {

// The one place outside the entry itself that sees its block.
struct SnapshotAccess {
    // The writer reads the raw block, which is null for an empty entry; the reader wraps a block
    // that EntryData::create just built.
    static const EntryData* data(const ChannelEntry& entry) { return entry.d; }
    static ChannelEntry adopt(EntryData* data) { return ChannelEntry(data); }
};

} // namespace detail

namespace {

using detail::EntryData;
using detail::kSlotCount;

// Only these flag bits reach the file; a read record carrying any other bit is rejected in decode.
constexpr quint8 kStoredFlags = detail::kTvgNameIsName | detail::kWideEnds;
constexpr quint16 kAllFields = (1u << ChannelEntry::kFieldCount) - 1;
// The smallest entry record: the fixed part and nine 16-bit ends.
constexpr qsizetype kSmallestRecord = 4 + 4 * 4 + 2 * kSlotCount;

// Numbers things by identity: entries of one catalogue share their category,
// address starts and other fields, and the snapshot keeps that sharing.
template <typename Key> class Numbering {
public:
    // A null key is 0, meaning none. Distinct keys get 1, 2, … in first-seen order and a repeat
    // gets its old number, so each stored number is a 1-based index into order(). Example: keys A,
    // B, A give 1, 2, 1 and order() is [A, B].
    quint32 number(Key key) {
        if (!key)
            return 0;
        auto it = m_index.constFind(key);
        if (it == m_index.constEnd()) {
            it = m_index.insert(key, quint32(m_order.size()) + 1);
            m_order.append(key);
        }
        return *it;
    }
    const QList<Key>& order() const { return m_order; }

private:
    QHash<Key, quint32> m_index;
    QList<Key> m_order;
};

} // namespace

// Entries are numbered before the tables are written, because a table's size and order are known
// only after the last entry has been numbered.
bool writeCatalogueSnapshot(const QString& path, const QString& profileUrl,
                            const CatalogueSnapshot& snapshot) {
    const QList<ChannelEntry>& entries = snapshot.catalogue.channels;
    Numbering<const detail::SharedCategory*> categories;
    Numbering<const detail::SharedPrefix*> prefixes;
    Numbering<const std::pair<QString, QString>*> extras;
    QHash<const std::pair<QString, QString>*, const detail::Extras*> extrasLists;

    // Entries first, into their own buffer: the shared tables are known only
    // once every entry was seen.
    SnapshotWriter records;
    records.reserve(entries.size() * 96);
    for (const ChannelEntry& entry : entries) {
        const EntryData* d = detail::SnapshotAccess::data(entry);
        // An entry without a block becomes an all-zero record: present 0, flags 0 (so 16-bit
        // ends), every index 0, every end 0 and no text. The reader turns present 0 with extras 0
        // back into an empty ChannelEntry.
        if (!d) {
            records.number(quint16(0));
            records.number(quint8(0));
            records.number(quint8(0));
            for (int i = 0; i < 4; ++i)
                records.number(quint32(0));
            for (int s = 0; s < kSlotCount; ++s)
                records.number(quint16(0));
            continue;
        }
        records.number(d->present);
        records.number(d->typeCode);
        records.number(quint8(d->flags & kStoredFlags));
        records.number(categories.number(d->category));
        records.number(prefixes.number(d->prefix[0]));
        records.number(prefixes.number(d->prefix[1]));
        // An empty extras list is stored as 0, like no list. A non-empty list is keyed by the
        // address of its first pair, so entries sharing one list share one number, and extrasLists
        // keeps the list to write its pairs later.
        const std::pair<QString, QString>* extrasKey =
            d->extras && !d->extras->isEmpty() ? d->extras->constData() : nullptr;
        records.number(extras.number(extrasKey));
        if (extrasKey)
            extrasLists.insert(extrasKey, d->extras);
        // The end width follows kWideEnds, which is among the stored flags, so the reader picks
        // the same width for each record.
        const bool wide = d->flags & detail::kWideEnds;
        for (int s = 0; s < kSlotCount; ++s) {
            if (wide)
                records.number(quint32(d->endOf(s)));
            else
                records.number(quint16(d->endOf(s)));
        }
        // All slots' text is one run whose length is the last slot's end; the ends written above
        // mark where each slot stops.
        records.bytes(QByteArrayView(d->text(), qsizetype(d->endOf(kSlotCount - 1))));
    }

    SnapshotWriter out;
    out.reserve(records.data().size() + 4096);
    // This order (three strings, categories, prefixes, extras, entry count, records) is exactly
    // the order decode reads.
    out.text(snapshot.catalogue.epgUrl);
    out.text(snapshot.catalogue.epgShift);
    out.text(snapshot.guideAddress);
    out.number(quint32(categories.order().size()));
    for (const detail::SharedCategory* c : categories.order())
        out.text(c->text);
    out.number(quint32(prefixes.order().size()));
    for (const detail::SharedPrefix* p : prefixes.order())
        out.utf8(QByteArrayView(p->bytes(), p->size));
    out.number(quint32(extras.order().size()));
    for (const auto* key : extras.order()) {
        const detail::Extras& list = *extrasLists.value(key);
        out.number(quint32(list.size()));
        for (const auto& [name, value] : list) {
            out.text(name);
            out.text(value);
        }
    }
    out.number(quint64(entries.size()));
    out.bytes(records.data());

    // The entry and category counts also go into the file header; decode rejects a body whose own
    // counts disagree with it.
    SnapshotInfo info;
    info.createdMs = snapshot.createdMs;
    info.counts[0] = quint64(entries.size());
    info.counts[1] = quint64(categories.order().size());
    return writeSnapshotFile(path, profileUrl, SnapshotKind::Catalogue, info, out.data());
}

namespace {

// Owns the shared pieces while the entries are built; each entry takes its
// own reference.
struct SharedTables {
    // Each created category and prefix holds one reference owned by this struct, and entries
    // retain their own. The destructor drops the table's reference, so after a successful decode
    // only pieces some entry uses stay alive, and after a failure all of them are freed.
    QList<detail::SharedCategory*> categories;
    QList<detail::SharedPrefix*> prefixes;
    QList<detail::Extras> extras;
    ~SharedTables() {
        for (detail::SharedCategory* c : categories)
            detail::SharedCategory::release(c);
        for (detail::SharedPrefix* p : prefixes)
            detail::SharedPrefix::release(p);
    }
};

// Whole when every count and offset agrees with the bytes; otherwise the
// reader reports the first disagreement.
std::optional<CatalogueSnapshot> decode(SnapshotReader& in, const SnapshotInfo& info, QString* why) {
    // Reads strictly in the writer's order. After the reader fails, its values are not trusted,
    // and the ok() checks below decide.
    CatalogueSnapshot snapshot;
    snapshot.createdMs = info.createdMs;
    snapshot.catalogue.epgUrl = in.text();
    snapshot.catalogue.epgShift = in.text();
    snapshot.guideAddress = in.text();

    SharedTables tables;
    const quint32 categoryCount = in.number<quint32>();
    // The category count must match the header before any category is built.
    if (categoryCount != info.counts[1]) {
        *why = QStringLiteral("sayılar");
        return std::nullopt;
    }
    // The loops stop as soon as the reader fails; the ok() check before the entries reports the
    // failure.
    for (quint32 i = 0; i < categoryCount && in.ok(); ++i)
        tables.categories.append(detail::SharedCategory::create(in.text()));
    const quint32 prefixCount = in.number<quint32>();
    for (quint32 i = 0; i < prefixCount && in.ok(); ++i) {
        // A prefix is created only from bytes the reader actually delivered.
        const QByteArrayView text = in.utf8();
        if (in.ok())
            tables.prefixes.append(detail::SharedPrefix::create(text));
    }
    const quint32 extrasCount = in.number<quint32>();
    for (quint32 i = 0; i < extrasCount && in.ok(); ++i) {
        detail::Extras list;
        const quint32 pairs = in.number<quint32>();
        for (quint32 k = 0; k < pairs && in.ok(); ++k) {
            QString name = in.text();
            QString value = in.text();
            list.append({std::move(name), std::move(value)});
        }
        tables.extras.append(std::move(list));
    }
    const quint64 entryCount = in.number<quint64>();
    if (!in.ok() || entryCount != info.counts[0]) {
        *why = QStringLiteral("sayılar");
        return std::nullopt;
    }

    EntryArena arena;
    QList<ChannelEntry>& channels = snapshot.catalogue.channels;
    // A count that lies must not reserve more than the bytes could hold.
    channels.reserve(qsizetype(std::min<quint64>(entryCount, quint64(in.remaining() / kSmallestRecord))));
    for (quint64 i = 0; i < entryCount; ++i) {
        const quint16 present = in.number<quint16>();
        const quint8 typeCode = in.number<quint8>();
        const quint8 flags = in.number<quint8>();
        const quint32 category = in.number<quint32>();
        const quint32 prefix[2] = {in.number<quint32>(), in.number<quint32>()};
        const quint32 extras = in.number<quint32>();
        quint32 ends[kSlotCount];
        const bool wide = flags & detail::kWideEnds;
        for (quint32& end : ends)
            end = wide ? in.number<quint32>() : in.number<quint16>();
        // The text length is the last end, read before the ends are checked. If it asks for more
        // than remains, the reader turns not-ok and the record is rejected below.
        const QByteArrayView text = in.bytes(qsizetype(ends[kSlotCount - 1]));
        // Indexes are 1-based, so a value equal to the table size is the last item and 0 means
        // none. Ascending ends guarantee every slice below lies inside text with a non-negative
        // length.
        if (!in.ok() || (present & ~kAllFields) || typeCode > detail::TypeSeries || (flags & ~kStoredFlags) ||
            category > quint32(tables.categories.size()) || prefix[0] > quint32(tables.prefixes.size()) ||
            prefix[1] > quint32(tables.prefixes.size()) || extras > quint32(tables.extras.size()) ||
            !std::is_sorted(std::begin(ends), std::end(ends))) {
            *why = QStringLiteral("kayıt %1").arg(i);
            return std::nullopt;
        }
        // The writer's all-zero record for an entry without a block comes back as an empty entry.
        if (present == 0 && extras == 0) {
            channels.append(ChannelEntry());
            continue;
        }
        QByteArrayView parts[kSlotCount];
        for (int s = 0; s < kSlotCount; ++s) {
            // Example: ends 3, 3, 7 give slot 0 bytes [0,3), an empty slot 1, and slot 2 bytes
            // [3,7).
            const quint32 begin = s == 0 ? 0 : ends[s - 1];
            parts[s] = text.sliced(begin, ends[s] - begin);
        }
        EntryData* d = EntryData::create(parts, &arena);
        d->present = present;
        d->typeCode = typeCode;
        // Only the name flag is copied from the file; kWideEnds described the record layout and is
        // left to EntryData::create.
        d->flags |= flags & detail::kTvgNameIsName;
        if (category)
            d->category = detail::SharedCategory::retain(tables.categories.at(category - 1));
        for (int k = 0; k < 2; ++k) {
            if (prefix[k]) {
                d->prefix[k] = tables.prefixes.at(prefix[k] - 1);
                // The prefix reference is counted here directly, with relaxed ordering, in place
                // of a retain call.
                d->prefix[k]->ref.fetch_add(1, std::memory_order_relaxed);
            }
        }
        if (extras)
            d->extras = new detail::Extras(tables.extras.at(extras - 1));
        channels.append(detail::SnapshotAccess::adopt(d));
    }
    // Bytes left after the last record make the whole snapshot invalid.
    if (!in.atEnd()) {
        *why = QStringLiteral("fazla bayt");
        return std::nullopt;
    }
    return snapshot;
}

} // namespace

// Nothing is returned when the file cannot be opened for this profile and kind. A body that fails
// to decode is discarded with decode's reason.
std::optional<CatalogueSnapshot> readCatalogueSnapshot(const QString& path, const QString& profileUrl) {
    std::optional<MappedSnapshot> file = MappedSnapshot::open(path, profileUrl, SnapshotKind::Catalogue);
    if (!file)
        return std::nullopt;
    SnapshotReader in(file->body());
    QString why;
    std::optional<CatalogueSnapshot> snapshot = decode(in, file->info(), &why);
    if (!snapshot)
        file->discard(why);
    return snapshot;
}

} // namespace korvala
