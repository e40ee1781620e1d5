#pragma once

// Byte-level counterparts of the text helpers, used by the playlist parser so
// that a large playlist is never converted to UTF-16 as a whole. Each one gives
// the same result as decoding with replacement, applying the QString helper and
// encoding again.

#include <QByteArray>
#include <QByteArrayView>

namespace korvala::utf8 {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool isValid(QByteArrayView bytes);
// The same, telling also whether the bytes hold a mark that _cleanText removes
// (U+FEFF, U+200E, U+200F); hasMarks is set only for valid bytes.
bool validate(QByteArrayView bytes, bool* hasMarks);

// True when the bytes hold no byte >= 0x80 and no carriage return: such a line
// needs nothing but trimming of ASCII white space.
bool isPlainAscii(QByteArrayView bytes);

// Trims the white space QString::trimmed() trims, on valid UTF-8.
QByteArrayView trimmed(QByteArrayView bytes);

// _cleanText on one line of raw bytes. Returns a view into `line` or into
// `scratch`; the result is always valid UTF-8.
QByteArrayView cleanLine(QByteArrayView line, QByteArray& scratch);

// Length in UTF-16 code units of valid UTF-8.
qsizetype utf16Length(QByteArrayView bytes);

} // namespace korvala::utf8
