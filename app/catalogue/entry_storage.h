#pragma once

// How entries are kept in memory: the header and text block of one entry, the
// large blocks a parse fills, and the strings entries share. Only
// channel_entry.cpp and the arena use this.

#include "catalogue/channel_entry.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <atomic>
#include <cstring>
#include <new>
#include <utility>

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

} // namespace korvala
