/*
 * Builds the search index from catalogue entries and searches it. build folds each entry's name
 * into one UTF-8 block, ending each name with a zero byte, and keeps two parallel lists: where
 * each name starts and the entry's type. find scans that block with substring searches and maps
 * each hit back to its entry by a binary search over the starts. The index is only read after
 * build returns, so one built index can serve many find calls.
 */
#include "catalogue/name_index.h"

#include "catalogue/search_fold.h"

#include <algorithm>
#include <string_view>

namespace korvala {

namespace {

// Maps the entry's stored type text to a filter value. Any other text, empty included, becomes
// All, and an entry of type All is kept only by a search whose filter is All.
NameIndex::TypeFilter typeOf(const ChannelEntry& entry) {
    const ChannelEntry::Utf8Text type = entry.utf8(ChannelEntry::Field::Type);
    if (type.equals("Live"))
        return NameIndex::TypeFilter::Live;
    if (type.equals("Movie"))
        return NameIndex::TypeFilter::Movie;
    if (type.equals("Series"))
        return NameIndex::TypeFilter::Series;
    return NameIndex::TypeFilter::All;
}

} // namespace

NameIndex NameIndex::build(const QList<ChannelEntry>& entries) {
    NameIndex index;
    // Holds one start per entry plus a closing one, so find can read the following start for every
    // entry, the last included.
    index.m_starts.reserve(size_t(entries.size()) + 1);
    index.m_types.reserve(size_t(entries.size()));
    // Adds each name's byte length plus one for its closing zero, so the block is reserved once
    // before folding.
    qsizetype bytes = 0;
    for (const ChannelEntry& entry : entries)
        bytes += entry.utf8(ChannelEntry::Field::Name).size() + 1;
    index.m_text.reserve(bytes + bytes / 16); // lower case may be longer in a few scripts
    for (const ChannelEntry& entry : entries) {
        index.m_starts.push_back(index.m_text.size());
        const ChannelEntry::Utf8Text name = entry.utf8(ChannelEntry::Field::Name);
        appendFoldedUtf8(index.m_text, name.head);
        appendFoldedUtf8(index.m_text, name.tail);
        index.m_text.append('\0');
        index.m_types.push_back(typeOf(entry));
    }
    // This closing start equals the block's end and bounds the last name.
    index.m_starts.push_back(index.m_text.size());
    index.m_text.squeeze();
    return index;
}

QByteArray NameIndex::fold(const QString& text) {
    return foldForSearch(text).toUtf8();
}

NameIndex::TypeFilter NameIndex::filterFor(const QString& text) {
    if (text == QLatin1String("Live"))
        return TypeFilter::Live;
    if (text == QLatin1String("Movie"))
        return TypeFilter::Movie;
    if (text == QLatin1String("Series"))
        return TypeFilter::Series;
    return TypeFilter::All;
}

QList<qint32> NameIndex::find(const QByteArray& query, TypeFilter filter,
                              const std::atomic<bool>* stale) const {
    QList<qint32> found;
    // An empty needle would match at every position, so it is refused here to keep the rule that
    // an empty query finds nothing.
    if (query.isEmpty() || m_types.empty())
        return found;
    const char* text = m_text.constData();
    const qint64 end = m_text.size();
    const size_t length = size_t(query.size());
    const std::string_view needle(query.constData(), length);
    qint64 pos = 0;
    auto entry = m_starts.begin();
    int sinceCheck = 0;
    while (pos < end) {
        const size_t offset = std::string_view(text + pos, size_t(end - pos)).find(needle);
        if (offset == std::string_view::npos)
            break;
        const qint64 at = pos + qint64(offset);
        // upper_bound starts from the current entry, since starts only grow and pos only moves
        // forward, and one step back gives the name that holds the hit. Example: with starts 0, 4,
        // 9 and a hit at 5, upper_bound lands on 9, so the hit belongs to entry 1.
        entry = std::upper_bound(entry, m_starts.end(), at) - 1;
        const qint64 next = *(entry + 1); // start of the following name
        if (at + qint64(length) < next) { // within the name (its closing zero excluded)
            const auto row = qint32(entry - m_starts.begin());
            if (filter == TypeFilter::All || m_types[size_t(row)] == filter)
                found.append(row);
            // Jumping to the next name's start reports each entry once, however often its name
            // contains the query.
            pos = next;
            ++entry;
        } else {
            pos = at + 1; // the query itself holds a zero and ran into the next name
        }
        // The atomic flag is read only once every 4096 loop passes that found something, keeping
        // the load out of most iterations; a found row is kept even if the search then stops.
        if (stale && ++sinceCheck == 4096) {
            sinceCheck = 0;
            if (stale->load(std::memory_order_relaxed))
                break;
        }
    }
    return found;
}

// Counts reserved capacity rather than used size, so the squeeze in build lowers this figure for
// the text block.
qsizetype NameIndex::memoryBytes() const {
    return m_text.capacity() + qsizetype(m_starts.capacity() * sizeof(qint64)) +
           qsizetype(m_types.capacity() * sizeof(TypeFilter));
}

} // namespace korvala
