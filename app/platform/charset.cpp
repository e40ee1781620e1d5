/*
 * Turns text in other character sets into UTF-8. A single-byte set gets a 256-entry code table,
 * built by asking Qt's decoder about each byte, or the built-in Windows-1254 table when Qt has no
 * converter of that name. The constructor precomputes the UTF-8 bytes of the upper half, so
 * converting is a table lookup per byte. Utf8Transcoder uses such a table when the set allows one
 * and otherwise streams through a QStringDecoder. charsetParameter pulls the set's name out of a
 * Content-Type value.
 */
#include "platform/charset.h"

#include <QList>
#include <QString>

namespace korvala {

namespace {

// Windows-1254 from 0x80 on, as ICU maps it (the five unassigned bytes are the
// C1 controls of the same number, as in the web's encoding standard).
constexpr char16_t kWindows1254High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152,
    0x008D, 0x008E, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122,
    0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF, 0x00B0, 0x00B1, 0x00B2, 0x00B3,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0,
    0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD,
    0x00CE, 0x00CF, 0x011E, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA,
    0x00DB, 0x00DC, 0x0130, 0x015E, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x011F, 0x00F1, 0x00F2, 0x00F3, 0x00F4,
    0x00F5, 0x00F6, 0x00F7, 0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0131, 0x015F, 0x00FF,
};

bool isWindows1254Name(QByteArrayView name) {
    // Trimming and lowercasing make " CP1254 " match; only these three spellings are recognised.
    const QByteArray lower = name.toByteArray().trimmed().toLower();
    return lower == "windows-1254" || lower == "cp1254" || lower == "x-cp1254";
}

// One character of the set, or nothing when the bytes do not make exactly one
// character of the Basic Multilingual Plane without error.
std::optional<char16_t> decodeOne(QByteArrayView name, QByteArrayView bytes) {
    // A new stateless decoder for each probe, so no bytes carry over from an earlier probe.
    QStringDecoder decoder(name.toByteArray().constData(), QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    // A size other than one rules out pairs and longer output; the surrogate check rules out a
    // lone half, which one char16_t could not stand for.
    if (decoder.hasError() || text.size() != 1 || text.front().isSurrogate())
        return std::nullopt;
    return text.front().unicode();
}

} // namespace

QByteArray charsetParameter(QByteArrayView contentType) {
    QByteArray charset;
    // Every part is checked, so a later charset overrides an earlier one: "a; charset=x;
    // charset=y" gives "y".
    for (const QByteArray& part : contentType.toByteArray().split(';')) {
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        charset = part.mid(equals + 1).trimmed();
        // The size of at least 2 keeps a lone quote from being taken as an opening and closing
        // pair.
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
    }
    return charset;
}

bool isUtf8Name(QByteArrayView name) {
    // An empty name is rejected before the lookup.
    return !name.isEmpty() &&
           QStringConverter::encodingForName(name.toByteArray().constData()) == QStringConverter::Utf8;
}

SingleByteCharset::SingleByteCharset(QByteArray name, const std::array<char16_t, 256>& codes)
    : m_name(std::move(name)), m_codes(codes) {
    // Each code point becomes 1, 2 or 3 UTF-8 bytes by its range. For example, U+00E7 is below
    // 0x800 and gives 2 bytes: 0xC0|0x03 = 0xC3, then 0x80|0x27 = 0xA7.
    for (int b = 0x80; b < 0x100; ++b) {
        std::array<char, 4>& out = m_utf8[size_t(b - 0x80)];
        const char16_t c = m_codes[size_t(b)];
        if (c < 0x80) {
            out = {1, char(c), 0, 0};
        } else if (c < 0x800) {
            out = {2, char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F)), 0};
        } else {
            out = {3, char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        }
    }
}

const SingleByteCharset& SingleByteCharset::windows1254() {
    // A function-local static, built once on first use; C++ makes that first build thread-safe.
    static const SingleByteCharset set = [] {
        std::array<char16_t, 256> codes{};
        // The lower half maps each byte to the code point of the same value.
        for (int b = 0; b < 0x80; ++b)
            codes[size_t(b)] = char16_t(b);
        for (int b = 0x80; b < 0x100; ++b)
            codes[size_t(b)] = kWindows1254High[b - 0x80];
        return SingleByteCharset(QByteArrayLiteral("windows-1254"), codes);
    }();
    return set;
}

std::optional<SingleByteCharset> SingleByteCharset::named(QByteArrayView name) {
    QStringDecoder probe(name.toByteArray().constData());
    // Qt has no converter of that name: only the Windows-1254 spellings still give a set, the
    // built-in one.
    if (!probe.isValid())
        return isWindows1254Name(name) ? std::optional(windows1254()) : std::nullopt;
    std::array<char16_t, 256> codes{};
    // Each of the 256 bytes is decoded alone to fill its slot.
    for (int b = 0; b < 0x100; ++b) {
        const char byte = char(b);
        const std::optional<char16_t> c = decodeOne(name, QByteArrayView(&byte, 1));
        if (c) {
            // The XML reader and the playlist parser find their syntax by
            // its ASCII bytes.
            if (b < 0x80 && *c != b)
                return std::nullopt;
            codes[size_t(b)] = *c;
            continue;
        }
        // A byte below 0x80 that does not decode alone means the set is not ASCII-compatible.
        if (b < 0x80)
            return std::nullopt;
        // A byte that makes no character alone may start one of two bytes
        // (Shift_JIS, GBK, Big5, EUC-*): such sets are not taken.
        for (const char trail : {'\x40', '\x80', '\xA1'}) {
            const char pair[2] = {byte, trail};
            if (decodeOne(name, QByteArrayView(pair, 2)))
                return std::nullopt;
        }
        // A high byte that is neither a character nor a lead byte reads as U+FFFD.
        codes[size_t(b)] = 0xFFFD;
    }
    // Keeps the name as Qt spells it when the decoder reports one, otherwise the name as given.
    return SingleByteCharset(probe.name() ? QByteArray(probe.name()) : name.toByteArray(), codes);
}

void SingleByteCharset::appendUtf8(QByteArrayView bytes, QByteArray& out) const {
    const qsizetype start = out.size();
    // Each input byte needs at most 3 output bytes, so 4 bytes reserve 12, and the array is cut
    // back to what was written.
    out.resize(start + bytes.size() * 3);
    char* w = out.data() + start;
    for (const char ch : bytes) {
        const auto b = uchar(ch);
        if (b < 0x80) {
            *w++ = ch;
            continue;
        }
        const std::array<char, 4>& u = m_utf8[b - 0x80];
        // u[0] holds the length, and the bytes follow it.
        for (int k = 1; k <= u[0]; ++k)
            *w++ = u[size_t(k)];
    }
    out.resize(w - out.constData());
}

// The table is used when the set allows one; the decoder is set up only for other sets.
Utf8Transcoder::Utf8Transcoder(QByteArrayView charset) : m_table(SingleByteCharset::named(charset)) {
    if (!m_table)
        m_decoder = QStringDecoder(charset.toByteArray().constData());
}

QByteArray Utf8Transcoder::name() const {
    if (m_table)
        return m_table->name();
    // Empty when neither the table nor the decoder knows the set.
    return m_decoder.isValid() ? QByteArray(m_decoder.name()) : QByteArray();
}

void Utf8Transcoder::appendDecoded(QByteArrayView piece, QByteArray& out) {
    // The decoder is stateful, so it holds partial byte sequences between pieces itself; only a
    // trailing high surrogate has to be held here.
    QString text = m_highSurrogate + QString(m_decoder.decode(piece));
    m_highSurrogate.clear();
    // A pair of surrogates may be cut between two pieces: its first half
    // waits for the second.
    if (!text.isEmpty() && text.back().isHighSurrogate()) {
        m_highSurrogate = text.back();
        text.chop(1);
    }
    out.append(text.toUtf8());
}

void Utf8Transcoder::appendUtf8(QByteArrayView piece, QByteArray& out) {
    if (m_table)
        m_table->appendUtf8(piece, out);
    else if (m_decoder.isValid())
        appendDecoded(piece, out);
}

} // namespace korvala
