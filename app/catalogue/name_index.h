#pragma once

#include "catalogue/channel_entry.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

namespace korvala {

// The entry names of a catalogue, folded once (catalogue/search_fold: the
// browser's filter and the channel picker use the same rule), for the global
// search: a name matches when its folded text contains the folded query.
//
// The folded names lie in one UTF-8 block, each closed by a zero byte, so a
// search is one substring scan over the block; a substring of valid UTF-8 found
// at a character boundary is the same as a substring of the characters.
class NameIndex {
public:
    // Which `type` values a search keeps ("All" keeps every entry).
    enum class TypeFilter : quint8 { All, Live, Movie, Series };

    // Built on a worker from the catalogue's entries, in catalogue order.
    static NameIndex build(const QList<ChannelEntry>& entries);

    // The text as the index keeps it: `foldForSearch`, UTF-8.
    static QByteArray fold(const QString& text);
    // "All", "Live", "Movie", "Series"; anything else reads as All.
    static TypeFilter filterFor(const QString& text);

    // Positions (catalogue order) of the entries whose folded name contains
    // the folded query and whose type passes the filter. An empty query finds
    // nothing. When `stale` turns true the search gives up and returns what it
    // has (its caller has a newer query).
    QList<qint32> find(const QByteArray& foldedQuery, TypeFilter filter,
                       const std::atomic<bool>* stale = nullptr) const;

    qsizetype size() const { return qsizetype(m_types.size()); }
    // Bytes held by the index.
    qsizetype memoryBytes() const;

private:
    QByteArray m_text;               // folded names, each followed by '\0'
    std::vector<qint64> m_starts;    // where each name starts, plus the end of the block
    std::vector<TypeFilter> m_types; // an entry's type (All: none of the three)
};

using NameIndexPtr = std::shared_ptr<const NameIndex>;

} // namespace korvala
