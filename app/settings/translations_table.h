/*
 * Declares a constant table of 138 rows, each a key and three UTF-16 strings.
 */
#pragma once

#include <array>
#include <cstddef>

namespace korvala {

struct TranslationRow {
    const char16_t* key;
    const char16_t* tr;
    const char16_t* en;
    const char16_t* de;
};

extern const std::array<TranslationRow, 138> kTranslationRows;

} // namespace korvala
