#include "catalogue/utf8_text.h"

#include "catalogue/text_clean.h"

#include <QString>

#include <cstring>

namespace korvala::utf8 {

namespace {

inline unsigned char byteAt(QByteArrayView b, qsizetype i) {
    return static_cast<unsigned char>(b[i]);
}

inline bool isAsciiSpace(unsigned char c) {
    return c == ' ' || (c >= 0x09 && c <= 0x0d);
}

// Length of the white-space character that starts at i (0 when none). The set
// is QChar::isSpace: ASCII 9-13 and 32, U+0085, and the separators Zs, Zl, Zp.
qsizetype spaceAt(QByteArrayView b, qsizetype i) {
    const qsizetype n = b.size() - i;
    const unsigned char c = byteAt(b, i);
    if (isAsciiSpace(c))
        return 1;
    if (c == 0xC2 && n >= 2)
        return (byteAt(b, i + 1) == 0x85 || byteAt(b, i + 1) == 0xA0) ? 2 : 0;
    if (n < 3)
        return 0;
    const unsigned char c1 = byteAt(b, i + 1), c2 = byteAt(b, i + 2);
    if (c == 0xE1)
        return (c1 == 0x9A && c2 == 0x80) ? 3 : 0; // U+1680
    if (c == 0xE2 && c1 == 0x80)
        return (c2 <= 0x8A || c2 == 0xA8 || c2 == 0xA9 || c2 == 0xAF) ? 3
                                                                      : 0; // U+2000-200A, 2028, 2029, 202F
    if (c == 0xE2 && c1 == 0x81)
        return c2 == 0x9F ? 3 : 0; // U+205F
    if (c == 0xE3)
        return (c1 == 0x80 && c2 == 0x80) ? 3 : 0; // U+3000
    return 0;
}

// Length of the white-space character that ends just before `end` (0 when none).
qsizetype spaceBefore(QByteArrayView b, qsizetype end) {
    if (end < 1)
        return 0;
    if (isAsciiSpace(byteAt(b, end - 1)))
        return 1;
    if (end >= 2 && byteAt(b, end - 2) == 0xC2 && spaceAt(b, end - 2) == 2)
        return 2;
    if (end >= 3 && spaceAt(b, end - 3) == 3)
        return 3;
    return 0;
}

// The marks _cleanText removes: U+FEFF, U+200E, U+200F.
inline bool isMarkAt(const unsigned char* p, qsizetype left) {
    if (left < 3)
        return false;
    if (p[0] == 0xEF)
        return p[1] == 0xBB && p[2] == 0xBF;
    if (p[0] == 0xE2)
        return p[1] == 0x80 && (p[2] == 0x8E || p[2] == 0x8F);
    return false;
}

} // namespace

bool isValid(QByteArrayView bytes) {
    return validate(bytes, nullptr);
}

namespace {

// Length of the well-formed sequence at p (end - p > 0, *p >= 0x80), or 0
// when it is malformed; `fits` is how many of its bytes fit before it broke.
inline qsizetype sequenceAt(const unsigned char* p, const unsigned char* end, qsizetype* fits) {
    const unsigned char c = *p;
    qsizetype len;
    unsigned char lo = 0x80, hi = 0xBF; // allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0)
            lo = 0xA0; // overlong
        else if (c == 0xED)
            hi = 0x9F; // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0)
            lo = 0x90; // overlong
        else if (c == 0xF4)
            hi = 0x8F; // beyond U+10FFFF
    } else {
        *fits = 1;
        return 0;
    }
    qsizetype k = 1;
    if (k < end - p && p[1] >= lo && p[1] <= hi) {
        ++k;
        while (k < len && k < end - p && (p[k] & 0xC0) == 0x80)
            ++k;
    }
    *fits = k;
    return k == len ? len : 0;
}

// Skips a run of ASCII bytes after p, a machine word at a time.
inline const unsigned char* skipAscii(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        if (w & 0x8080808080808080ull)
            break;
        p += 8;
    }
    return p;
}

} // namespace

bool validate(QByteArrayView bytes, bool* hasMarks, qint64* multiByte) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    bool marks = false;
    qint64 sequences = 0;
    while (p < end) {
        if (*p < 0x80) {
            // Titles are mostly ASCII with a few letters between: skip words of it.
            p = skipAscii(p + 1, end);
            continue;
        }
        qsizetype fits;
        const qsizetype len = sequenceAt(p, end, &fits);
        if (!len)
            return false;
        marks = marks || (len == 3 && isMarkAt(p, 3));
        ++sequences;
        p += len;
    }
    if (hasMarks)
        *hasMarks = marks;
    if (multiByte)
        *multiByte = sequences;
    return true;
}

Utf8Census census(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    Utf8Census seen;
    while (p < end) {
        if (*p < 0x80) {
            p = skipAscii(p + 1, end);
            continue;
        }
        qsizetype fits;
        const qsizetype len = sequenceAt(p, end, &fits);
        if (len) {
            ++seen.multiByte;
            p += len;
        } else {
            ++seen.invalid;
            p += fits;
        }
    }
    return seen;
}

bool isPlainAscii(QByteArrayView bytes) {
    const char* p = bytes.data();
    qsizetype n = bytes.size();
    constexpr quint64 kHigh = 0x8080808080808080ull;
    constexpr quint64 kOnes = 0x0101010101010101ull;
    constexpr quint64 kCr = kOnes * '\r';
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p, 8);
        const quint64 x = w ^ kCr; // a zero byte where w holds '\r'
        if ((w & kHigh) || ((x - kOnes) & ~x & kHigh))
            return false;
        p += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++p) {
        if (static_cast<unsigned char>(*p) >= 0x80 || *p == '\r')
            return false;
    }
    return true;
}

QByteArrayView trimmed(QByteArrayView b) {
    qsizetype begin = 0, end = b.size();
    while (begin < end) {
        const qsizetype k = spaceAt(b.first(end), begin);
        if (!k)
            break;
        begin += k;
    }
    while (end > begin) {
        const qsizetype k = spaceBefore(b.first(end), end);
        if (!k || end - k < begin)
            break;
        end -= k;
    }
    return b.sliced(begin, end - begin);
}

QByteArrayView cleanLine(QByteArrayView line, QByteArray& scratch, Utf8Census* seen) {
    while (!line.isEmpty() && line.back() == '\r')
        line.chop(1);
    if (isPlainAscii(line)) {
        qsizetype begin = 0, end = line.size();
        while (begin < end && isAsciiSpace(byteAt(line, begin)))
            ++begin;
        while (end > begin && isAsciiSpace(byteAt(line, end - 1)))
            --end;
        return line.sliced(begin, end - begin);
    }
    bool marks = false;
    qint64 multiByte = 0;
    if (!validate(line, &marks, &multiByte)) {
        if (seen)
            *seen += census(line);
        // Rare: removing a mark could join the bytes around it into a character
        // that the decoder would not have seen, so go through UTF-16.
        scratch = _cleanText(QString::fromUtf8(line)).toUtf8();
        return scratch;
    }
    if (seen)
        seen->multiByte += multiByte;
    if (!marks && !line.contains('\r'))
        return trimmed(line);
    scratch.resize(line.size());
    char* out = scratch.data();
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const auto* end = p + line.size();
    while (p < end) {
        if (*p == '\r') {
            ++p;
        } else if (isMarkAt(p, end - p)) {
            p += 3;
        } else {
            *out++ = char(*p++);
        }
    }
    return trimmed(QByteArrayView(scratch.constData(), out - scratch.constData()));
}

qsizetype utf16Length(QByteArrayView bytes) {
    qsizetype n = 0;
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        n += (c & 0xC0) != 0x80;
        n += c >= 0xF0;
    }
    return n;
}

} // namespace korvala::utf8
