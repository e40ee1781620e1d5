#include "catalogue/search_fold.h"

namespace korvala {

namespace {

bool isCombiningMark(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF);
}

// The folded form of one character, or 0 when it disappears.
char32_t foldChar(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
    switch (c) {
    case U'İ':
    case U'ı':
        return U'i';
    default:
        break;
    }
    if (isCombiningMark(c))
        return 0;
    char32_t lower = QChar::toLower(c);
    // Latin letters with marks: their canonical decomposition starts with the
    // plain letter (ş = s + cedilla, ğ = g + breve, é = e + acute).
    if (lower >= 0xC0 && lower <= 0x24F && QChar::decompositionTag(lower) == QChar::Canonical) {
        const QString parts = QChar::decomposition(lower);
        if (!parts.isEmpty() && parts.at(0).unicode() < 0x80)
            lower = parts.at(0).toLower().unicode();
    }
    return lower;
}

void appendChar(QString& out, char32_t c) {
    if (c == 0)
        return;
    if (QChar::requiresSurrogates(c)) {
        out.append(QChar(QChar::highSurrogate(c)));
        out.append(QChar(QChar::lowSurrogate(c)));
    } else {
        out.append(QChar(char16_t(c)));
    }
}

} // namespace

QString foldForSearch(QStringView text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text.at(i + 1).unicode());
            ++i;
        }
        appendChar(out, foldChar(c));
    }
    return out;
}

void appendFoldedUtf8(QByteArray& out, QByteArrayView utf8) {
    qsizetype i = 0;
    const qsizetype n = utf8.size();
    while (i < n) {
        // ASCII runs byte by byte; the rest through UTF-16 up to the next ASCII byte.
        qsizetype j = i;
        while (j < n && static_cast<unsigned char>(utf8[j]) < 0x80)
            ++j;
        if (j > i) {
            const qsizetype at = out.size();
            out.append(utf8.sliced(i, j - i));
            char* p = out.data() + at;
            for (qsizetype k = 0; k < j - i; ++k) {
                if (p[k] >= 'A' && p[k] <= 'Z')
                    p[k] = char(p[k] + ('a' - 'A'));
            }
            i = j;
        }
        while (j < n && static_cast<unsigned char>(utf8[j]) >= 0x80)
            ++j;
        if (j > i) {
            out.append(foldForSearch(QString::fromUtf8(utf8.sliced(i, j - i))).toUtf8());
            i = j;
        }
    }
}

} // namespace korvala
