#pragma once

#include <QString>

namespace korvala {

// Removes every byte-order mark (U+FEFF), left-to-right and right-to-left mark
// (U+200E, U+200F) and carriage return anywhere in the text, then trims white
// space at both ends. Playlists edited on Windows or pasted from web pages carry
// these invisibly, and they would otherwise break prefix tests and titles.
QString _cleanText(const QString& text);

// Folds Turkish letters so that category and title tests need only plain ASCII
// words: lower-cases each character by its simple one-to-one mapping (a dotted
// capital I becomes a plain "i"), then maps ı ş ğ ç ö ü to i s g c o u.
QString _normalizeTurkish(const QString& text);

} // namespace korvala
