/*
 * Implements the arena a parse fills. It carves entries out of 1 MiB blocks that are
 * reference-counted per entry, and shares address prefixes and category texts among entries. The
 * shared tables are created on first use, and each table holds its own reference to every shared
 * object, dropped when the arena goes.
 */
#include "catalogue/entry_storage.h"

#include <memory>
#include <string_view>
#include <unordered_map>

namespace korvala {

using detail::EntryData;

EntryArena::EntryArena() = default;

struct EntryArena::SharedTexts {
    struct Hash {
        using is_transparent = void;
        // The transparent hash and equal_to<> let find take a string_view. The stored keys point
        // into each prefix's own bytes, so a key stays valid while the table holds it.
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    std::unordered_map<std::string_view, detail::SharedPrefix*, Hash, std::equal_to<>> table;
    // One cached prefix per kind, url or logo, so consecutive entries with the same start skip the
    // hash lookup.
    detail::SharedPrefix* last[2] = {nullptr, nullptr};
    // Keyed by the text's address: the parser hands over the same QString for
    // every entry of a category, and the shared copy keeps that address valid.
    std::unordered_map<const QChar*, detail::SharedCategory*> categories;
    detail::SharedCategory* lastCategory = nullptr;

    ~SharedTexts() {
        for (auto& kv : table)
            detail::SharedPrefix::release(kv.second);
        for (auto& kv : categories)
            detail::SharedCategory::release(kv.second);
    }
};

detail::SharedCategory* EntryArena::sharedCategory(const QString& text) {
    if (text.isEmpty())
        return nullptr;
    if (!m_shared)
        m_shared = std::make_unique<SharedTexts>();
    detail::SharedCategory*& last = m_shared->lastCategory;
    // Same pointer and size as the last category: reuse it with no lookup.
    if (!last || last->text.constData() != text.constData() || last->text.size() != text.size()) {
        detail::SharedCategory*& slot = m_shared->categories[text.constData()];
        // An address can be reused by a different text, so the contents are compared and a stale
        // slot is replaced.
        if (!slot || slot->text.size() != text.size() || slot->text != text) {
            detail::SharedCategory::release(slot);
            slot = detail::SharedCategory::create(text);
        }
        last = slot;
    }
    // Each call adds a reference that the caller owns.
    return detail::SharedCategory::retain(last);
}

EntryArena::~EntryArena() {
    if (m_block)
        detail::ArenaBlock::release(m_block);
}

detail::SharedPrefix* EntryArena::sharedPrefix(QByteArrayView text, int kind) {
    if (!m_shared)
        m_shared = std::make_unique<SharedTexts>();
    detail::SharedPrefix*& last = m_shared->last[kind];
    if (last && QByteArrayView(last->bytes(), last->size) == text)
        return last;
    const std::string_view key(text.data(), size_t(text.size()));
    auto it = m_shared->table.find(key);
    if (it == m_shared->table.end()) {
        // After kMostPrefixes (4096) distinct prefixes, new ones are not shared and nullptr is
        // returned.
        if (m_shared->table.size() >= detail::kMostPrefixes)
            return nullptr; // addresses without a common start: sharing would only cost
        detail::SharedPrefix* p = detail::SharedPrefix::create(text);
        it = m_shared->table.emplace(std::string_view(p->bytes(), p->size), p).first;
    }
    last = it->second;
    return last;
}

void* EntryArena::allocate(size_t bytes, detail::ArenaBlock** owner) {
    // Rounds up to EntryData's alignment: with 8, a 13-byte request takes 16.
    bytes = (bytes + alignof(EntryData) - 1) & ~(alignof(EntryData) - 1);
    // When the block is full, the arena drops its reference; the block lives until its last entry
    // releases it.
    if (!m_block || m_block->used + bytes > m_block->capacity) {
        if (m_block)
            detail::ArenaBlock::release(m_block);
        void* memory = ::operator new(sizeof(detail::ArenaBlock) + detail::kBlockSize);
        m_block = new (memory) detail::ArenaBlock;
        m_block->capacity = detail::kBlockSize;
    }
    void* p = m_block->data() + m_block->used;
    m_block->used += bytes;
    // One reference per entry; *owner receives the block that entry must release.
    m_block->refs.fetch_add(1, std::memory_order_relaxed);
    *owner = m_block;
    return p;
}

} // namespace korvala
