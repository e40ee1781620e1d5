/*
 * Each row pairs a text key with its strings in the tr, en and de columns, read as UTF-16.
 */
#pragma once

#include <cstddef>
#include <span>

namespace korvala {

struct TranslationRow {
    const char16_t* key;
    const char16_t* tr;
    const char16_t* en;
    const char16_t* de;
};

extern const std::span<const TranslationRow> kTranslationRows;

} // namespace korvala
