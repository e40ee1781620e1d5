#pragma once

// Character sets other than UTF-8: playlists saved by old Windows editors,
// guides that declare ISO-8859-9, panels that answer in Windows-1254.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <array>
#include <optional>

namespace korvala {

// The charset parameter of a Content-Type value, without quotes:
// "text/plain; charset=\"ISO-8859-9\"" gives "ISO-8859-9"; empty when none.
QByteArray charsetParameter(QByteArrayView contentType);

// True when the name is one of UTF-8's ("UTF-8", "utf8", as Qt matches names).
bool isUtf8Name(QByteArrayView name);

// A set of one byte per character whose lower half is ASCII (ISO-8859-x,
// Windows-125x, KOI8-R, ...): the code point of each of the 256 bytes. Bytes
// the set leaves undefined read as U+FFFD.
class SingleByteCharset {
public:
    // The set of that name as the system's converters know it (Qt uses ICU
    // where it has it). Windows-1254 is built in, so it is always known.
    // Nothing for unknown names, for sets of several bytes per character
    // (Shift_JIS, GBK, UTF-16, ...) and for sets that are not ASCII below 0x80.
    static std::optional<SingleByteCharset> named(QByteArrayView name);
    // Turkish Windows, the fallback for playlists that are not UTF-8.
    static const SingleByteCharset& windows1254();

    const QByteArray& name() const { return m_name; }
    char16_t codePoint(uchar byte) const { return m_codes[byte]; }
    // Appends the UTF-8 form of the bytes to out.
    void appendUtf8(QByteArrayView bytes, QByteArray& out) const;

private:
    SingleByteCharset(QByteArray name, const std::array<char16_t, 256>& codes);

    QByteArray m_name;
    std::array<char16_t, 256> m_codes;
    // The UTF-8 form of each byte at or above 0x80: length, then up to 3 bytes.
    std::array<std::array<char, 4>, 128> m_utf8;
};

// Text in a named set to UTF-8, piece by piece: a character whose bytes are
// split between two pieces comes out whole. Single-byte sets go through their
// table, others through Qt's converter with replacement (a character left
// unfinished at the very end is dropped).
class Utf8Transcoder {
public:
    explicit Utf8Transcoder(QByteArrayView charset);

    bool isValid() const { return m_table.has_value() || m_decoder.isValid(); }
    // The set's name as the converter spells it.
    QByteArray name() const;
    void appendUtf8(QByteArrayView piece, QByteArray& out);

private:
    void appendDecoded(QByteArrayView piece, QByteArray& out);

    std::optional<SingleByteCharset> m_table;
    QStringDecoder m_decoder;
    QString m_highSurrogate;
};

} // namespace korvala
