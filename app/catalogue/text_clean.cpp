/*
 * Two independent passes over UTF-16 text: one drops invisible marks and carriage returns before
 * trimming, the other lower-cases by code point and flattens Turkish letters into ASCII for
 * comparisons.
 */
#include "catalogue/text_clean.h"

namespace korvala {

QString _cleanText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == 0xFEFF || u == 0x200E || u == 0x200F || u == u'\r')
            continue;
        out.append(c);
    }
    return out.trimmed();
}

QString _normalizeTurkish(const QString& text) {
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        char32_t cp = text.at(i).unicode();
        // Pairs are joined so toLower sees the whole code point; a lone surrogate passes through
        // unchanged.
        if (QChar::isHighSurrogate(cp) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(char16_t(cp), text.at(i + 1).unicode());
            ++i;
        }
        // The full mapping turns İ into i plus a combining dot, and Qt leaves İ
        // unchanged in its one-to-one mapping; the fold wants a plain i.
        cp = cp == U'İ' ? U'i' : QChar::toLower(cp);
        // This runs after lower-casing, so capitals reach these cases too: "ŞEHİR" gives "sehir".
        switch (cp) {
        case U'ı':
            cp = U'i';
            break;
        case U'ş':
            cp = U's';
            break;
        case U'ğ':
            cp = U'g';
            break;
        case U'ç':
            cp = U'c';
            break;
        case U'ö':
            cp = U'o';
            break;
        case U'ü':
            cp = U'u';
            break;
        default:
            break;
        }
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(char16_t(cp)));
        }
    }
    return out;
}

} // namespace korvala
