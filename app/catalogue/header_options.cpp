/*
 * Gathers the request headers of one playlist item from its #EXTVLCOPT, #EXTHTTP and #KODIPROP
 * lines and the text after the "|" of its address, and turns them into sorted entry fields. Every
 * header enters through add(), which checks the name and value and lets a later header replace an
 * earlier one of the same name in m_headers. read() runs clear(), then readOptionLine() for each
 * line, then readAddressOptions(), then fields(). It skips all of that when the option text equals
 * the previous item's and that read logged nothing. fields() separately reuses its last result
 * while the gathered headers stay unchanged.
 */
#include "catalogue/header_options.h"

#include "catalogue/utf8_text.h"
#include "platform/log.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cstring>
#include <string_view>

namespace korvala {

namespace {

constexpr QByteArrayView kVlcOption = "#EXTVLCOPT:";
constexpr QByteArrayView kHttpOption = "#EXTHTTP:";
constexpr QByteArrayView kKodiOption = "#KODIPROP:";

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool equalsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return asciiLower(x) == asciiLower(y); });
}

// Only prefix.size() bytes are compared, so callers that want a whole key also check its length,
// e.g. "http-origin" is 11 bytes.
bool startsWithNoCase(QByteArrayView s, QByteArrayView prefix) {
    return s.size() >= prefix.size() && equalsNoCase(std::string_view(s.data(), size_t(prefix.size())),
                                                     std::string_view(prefix.data(), size_t(prefix.size())));
}

// Trims spaces and tabs only; other whitespace stays in the view.
QByteArrayView trimmedAscii(QByteArrayView s) {
    while (!s.isEmpty() && (s.front() == ' ' || s.front() == '\t'))
        s = s.sliced(1);
    while (!s.isEmpty() && (s.back() == ' ' || s.back() == '\t'))
        s.chop(1);
    return s;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    c = asciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// False for a "%" not followed by two hexadecimal digits.
bool percentDecode(QByteArrayView in, std::string& out) {
    out.clear();
    out.reserve(size_t(in.size()));
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.push_back(in[i]);
            continue;
        }
        // Both digits must exist: for "a%4" (size 3) at i = 1, 3 < 3 fails, hi is -1 and decoding
        // fails; for "%41", hi = 4 and lo = 1 give 65.
        const int hi = i + 2 < in.size() ? hexValue(in[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue(in[i + 2]) : -1;
        if (lo < 0)
            return false;
        out.push_back(char(hi * 16 + lo));
        i += 2;
    }
    return true;
}

enum class Kind { UserAgent, Referrer, Other };

// "Referer" and "Referrer" share one kind, so add() treats the two spellings as one header.
Kind kindOf(std::string_view name) {
    if (equalsNoCase(name, "User-Agent"))
        return Kind::UserAgent;
    if (equalsNoCase(name, "Referer") || equalsNoCase(name, "Referrer"))
        return Kind::Referrer;
    return Kind::Other;
}

} // namespace

// Bytes from 0x80 up pass, so UTF-8 text is sendable; only bytes below 0x20 and DEL fail.
bool isSendableHeaderValue(QByteArrayView value) {
    if (value.size() > kMaxHeaderValue)
        return false;
    return std::none_of(value.begin(), value.end(),
                        [](char c) { return uchar(c) < 0x20 || uchar(c) == 0x7F; });
}

bool isHeaderName(QByteArrayView name) {
    static constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
    return !name.isEmpty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               kSymbols.find(c) != std::string_view::npos;
    });
}

bool HeaderOptions::isHeaderOptionLine(QByteArrayView line) {
    return startsWithNoCase(line, kVlcOption) || startsWithNoCase(line, kHttpOption) ||
           startsWithNoCase(line, kKodiOption);
}

void HeaderOptions::readOptionLine(QByteArrayView line) {
    // Each key test pairs a prefix match with an exact length, which makes it a whole-key
    // comparison without regard to case.
    if (startsWithNoCase(line, kVlcOption)) {
        const QByteArrayView option = trimmedAscii(line.sliced(kVlcOption.size()));
        const qsizetype eq = option.indexOf('=');
        const QByteArrayView key = trimmedAscii(eq < 0 ? option : option.first(eq));
        const char* name = nullptr;
        if (startsWithNoCase(key, "http-user-agent") && key.size() == 15)
            name = "User-Agent";
        else if ((startsWithNoCase(key, "http-referrer") && key.size() == 13) ||
                 (startsWithNoCase(key, "http-referer") && key.size() == 12))
            name = "Referer";
        else if (startsWithNoCase(key, "http-origin") && key.size() == 11)
            name = "Origin";
        // An unrecognised key returns without logging, so it leaves m_logged false and does not
        // block read() from reusing the result.
        if (!name)
            return; // an option of the player's, not a header
        if (eq < 0)
            return ignored("#EXTVLCOPT", "no \"=\"");
        add(name, trimmedAscii(option.sliced(eq + 1)));
    } else if (startsWithNoCase(line, kHttpOption)) {
        QJsonParseError error;
        // Only string members become headers; numbers, arrays and nested objects are skipped
        // silently.
        const QJsonDocument json =
            QJsonDocument::fromJson(line.sliced(kHttpOption.size()).toByteArray(), &error);
        if (error.error != QJsonParseError::NoError || !json.isObject())
            return ignored("#EXTHTTP", "not a JSON object");
        const QJsonObject object = json.object();
        for (auto it = object.begin(); it != object.end(); ++it) {
            if (it.value().isString())
                add(it.key().toUtf8(), it.value().toString().toUtf8());
        }
    } else if (startsWithNoCase(line, kKodiOption)) {
        const QByteArrayView option = trimmedAscii(line.sliced(kKodiOption.size()));
        const qsizetype eq = option.indexOf('=');
        const QByteArrayView key = trimmedAscii(eq < 0 ? option : option.first(eq));
        // 35 and 37 are the lengths of the two key strings, so only those exact keys pass.
        const bool headers =
            (startsWithNoCase(key, "inputstream.adaptive.stream_headers") && key.size() == 35) ||
            (startsWithNoCase(key, "inputstream.adaptive.manifest_headers") && key.size() == 37);
        if (!headers)
            return;
        if (eq < 0)
            return ignored("#KODIPROP", "no \"=\"");
        readPairs(option.sliced(eq + 1), "#KODIPROP");
    }
}

void HeaderOptions::ignored(const char* form, const char* why) {
    // Setting m_logged keeps read() from reusing this item's result for the next item, so that
    // item logs its own faults.
    m_logged = true;
    logLine(QStringLiteral("[M3U]"), QStringLiteral("ignored a header option (%1): %2")
                                         .arg(QLatin1StringView(form), QLatin1StringView(why)));
}

void HeaderOptions::readAddressOptions(QByteArrayView text) {
    readPairs(text, "|");
}

// The first pass decodes every pair into m_pairs and adds none, so a malformed pair drops the
// whole option. Only after all pairs decode does the second loop add them. Blank segments are
// skipped, so "a=1&&b=2" gives two pairs. The text splits at the first "=", so a value may hold
// "=".
bool HeaderOptions::readPairs(QByteArrayView text, const char* form) {
    m_pairCount = 0;
    while (!text.isEmpty()) {
        const qsizetype amp = text.indexOf('&');
        const QByteArrayView pair = amp < 0 ? text : text.first(amp);
        text = amp < 0 ? QByteArrayView() : text.sliced(amp + 1);
        if (trimmedAscii(pair).isEmpty())
            continue;
        const qsizetype eq = pair.indexOf('=');
        if (eq < 0) {
            ignored(form, "no \"=\"");
            return false;
        }
        // Slots in m_pairs are reused from call to call, keeping their string buffers.
        if (m_pairCount == m_pairs.size())
            m_pairs.emplace_back();
        Header& h = m_pairs[m_pairCount++];
        // Splitting at "=" happens before decoding, so an encoded "%3D" in a name stays part of
        // the name.
        if (!percentDecode(pair.first(eq), h.first) || !percentDecode(pair.sliced(eq + 1), h.second)) {
            ignored(form, "a lone \"%\"");
            return false;
        }
    }
    for (size_t i = 0; i < m_pairCount; ++i) {
        const Header& h = m_pairs[i];
        add(QByteArrayView(h.first.data(), qsizetype(h.first.size())),
            QByteArrayView(h.second.data(), qsizetype(h.second.size())));
    }
    return true;
}

void HeaderOptions::add(QByteArrayView name, QByteArrayView value) {
    name = trimmedAscii(name);
    value = trimmedAscii(value);
    // An empty value drops the header without logging, unlike a bad name or an unsendable value.
    if (value.isEmpty())
        return;
    if (!isHeaderName(name)) {
        m_logged = true;
        logLine(QStringLiteral("[M3U]"), QStringLiteral("dropped a request header: not a header name"));
        return;
    }
    if (!isSendableHeaderValue(value)) {
        m_logged = true;
        logLine(QStringLiteral("[M3U]"),
                QStringLiteral("dropped the request header %1: its value holds control characters or is "
                               "longer than %2 bytes")
                    .arg(QString::fromLatin1(name), QString::number(kMaxHeaderValue)));
        return;
    }
    const std::string_view n(name.data(), size_t(name.size()));
    const std::string_view v(value.data(), size_t(value.size()));
    const Kind kind = kindOf(n);
    for (size_t i = 0; i < m_count; ++i) {
        Header& h = m_headers[i];
        // Both spellings of the Referer are one header.
        if (kind == Kind::Other ? equalsNoCase(h.first, n) : kindOf(h.first) == kind) {
            h.first.assign(n);
            h.second.assign(v);
            return;
        }
    }
    // Slots past m_count keep their strings from earlier items, so the vector only grows when
    // every slot is in use.
    if (m_count == m_headers.size())
        m_headers.emplace_back();
    m_headers[m_count].first.assign(n);
    m_headers[m_count].second.assign(v);
    ++m_count;
}

QList<std::pair<QString, QString>> HeaderOptions::fields() {
    if (m_count == 0)
        return {};
    if (m_count == m_lastHeaders.size() &&
        std::equal(m_lastHeaders.begin(), m_lastHeaders.end(), m_headers.begin()))
        return m_lastFields;
    // A repeated User-Agent or Referer keeps the last value. The other headers are joined as
    // "Name: value" lines in the order they were added.
    QString userAgent, referrer, others;
    for (size_t i = 0; i < m_count; ++i) {
        const auto& [name, value] = m_headers[i];
        const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
        switch (kindOf(name)) {
        case Kind::UserAgent:
            userAgent = text;
            break;
        case Kind::Referrer:
            referrer = text;
            break;
        case Kind::Other:
            if (!others.isEmpty())
                others += QLatin1Char('\n');
            // Names passed isHeaderName, so they are ASCII and the Latin-1 conversion is exact.
            others += QString::fromLatin1(name.data(), qsizetype(name.size())) + QLatin1String(": ") + text;
            break;
        }
    }
    // Sorted by name, as an entry keeps its other fields.
    QList<std::pair<QString, QString>> fields;
    if (!others.isEmpty())
        fields.append({QLatin1String(kHttpHeadersField), others});
    if (!referrer.isEmpty())
        fields.append({QLatin1String(kReferrerField), referrer});
    if (!userAgent.isEmpty())
        fields.append({QLatin1String(kUserAgentField), userAgent});
    // Copies the headers rather than referring to them, because add() overwrites the strings in
    // m_headers in place.
    m_lastHeaders.assign(m_headers.begin(), m_headers.begin() + qsizetype(m_count));
    m_lastFields = fields;
    return fields;
}

QList<std::pair<QString, QString>> HeaderOptions::read(const QByteArrayView* optionLines, int count,
                                                       QByteArrayView addressOptions) {
    // Returns before clear(), so the header state and both caches stay as the previous item left
    // them.
    if (count == 0 && addressOptions.isEmpty())
        return {};
    // The option text is each line ended by a line feed (which no line holds),
    // then the address options: equal texts read alike.
    if (m_lastReadReusable) {
        // The pieces are compared where they stand instead of joining them, so an unchanged item
        // allocates nothing. For lines "A", "B" and address "x", the text is "A\nB\nx". at must
        // end at exactly m_lastText.size(), so a stored text with a longer tail does not count as
        // equal.
        qsizetype at = 0;
        bool same = true;
        const auto compare = [&](QByteArrayView piece) {
            // An empty piece may have no bytes at all to point at: memcmp is never given one.
            same = same && at + piece.size() <= m_lastText.size() &&
                   (piece.isEmpty() ||
                    std::memcmp(m_lastText.constData() + at, piece.data(), size_t(piece.size())) == 0);
            at += piece.size();
        };
        for (int k = 0; k < count; ++k) {
            compare(optionLines[k]);
            compare("\n");
        }
        compare(addressOptions);
        if (same && at == m_lastText.size())
            return m_lastRead;
    }
    // truncate keeps the buffer's capacity for the next item's text.
    m_lastText.truncate(0);
    // m_lastText holds the raw lines, before cleaning, because those are what the next call
    // compares against.
    for (int k = 0; k < count; ++k)
        m_lastText.append(optionLines[k]).append('\n');
    m_lastText.append(addressOptions);
    clear();
    for (int k = 0; k < count; ++k)
        readOptionLine(utf8::cleanLine(optionLines[k], m_lineScratch));
    readAddressOptions(addressOptions);
    m_lastRead = fields();
    // Reuse is allowed only when nothing was logged, so every item with a fault logs it again.
    m_lastReadReusable = !m_logged;
    return m_lastRead;
}

} // namespace korvala
