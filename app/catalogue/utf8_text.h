#pragma once

// Byte-level counterparts of the text helpers, used by the playlist parser so
// that a large playlist is never converted to UTF-16 as a whole. Each one gives
// the same result as decoding with replacement, applying the QString helper and
// encoding again.

#include <QByteArray>
#include <QByteArrayView>

namespace korvala::utf8 {

// How text reads as UTF-8: the characters of two to four bytes, and the
// malformed stretches that decoding replaces by U+FFFD.
struct Utf8Census {
    qint64 multiByte = 0;
    qint64 invalid = 0;

    Utf8Census& operator+=(const Utf8Census& other) {
        multiByte += other.multiByte;
        invalid += other.invalid;
        return *this;
    }
};

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points beyond U+10FFFF).
bool isValid(QByteArrayView bytes);
// The same, telling also whether the bytes hold a mark that _cleanText removes
// (U+FEFF, U+200E, U+200F) and how many characters of several bytes they hold;
// both are set only for valid bytes.
bool validate(QByteArrayView bytes, bool* hasMarks, qint64* multiByte = nullptr);
// Counts both kinds; an invalid stretch is what QStringDecoder replaces by one
// U+FFFD (a start byte with the continuation bytes that fit it, or one byte).
Utf8Census census(QByteArrayView bytes);

// True when the bytes hold no byte >= 0x80 and no carriage return: such a line
// needs nothing but trimming of ASCII white space.
bool isPlainAscii(QByteArrayView bytes);

// Trims the white space QString::trimmed() trims, on valid UTF-8.
QByteArrayView trimmed(QByteArrayView bytes);

// _cleanText on one line of raw bytes. Returns a view into `line` or into
// `scratch`; the result is always valid UTF-8. With `seen`, adds the census
// of the raw line to it (at almost no cost: the line is checked anyway).
QByteArrayView cleanLine(QByteArrayView line, QByteArray& scratch, Utf8Census* seen = nullptr);

// Length in UTF-16 code units of valid UTF-8.
qsizetype utf16Length(QByteArrayView bytes);

} // namespace korvala::utf8
