#include "catalogue/ecma_pattern.h"

#include "platform/log.h"

namespace korvala {

namespace {

// ECMAScript's WhiteSpace and LineTerminator characters, as class contents.
constexpr QStringView kSpaceClass =
    u"\\t\\n\\x{0B}\\f\\r "
    u"\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}";

// The characters that match `c` when case is ignored: `c` and its upper and
// lower case, unless one is ASCII and the other not.
QString caseVariants(QChar c) {
    QString out(c);
    for (QChar v : {c.toUpper(), c.toLower()}) {
        if (v != c && !out.contains(v) && (v.unicode() < 128) == (c.unicode() < 128))
            out.append(v);
    }
    return out;
}

} // namespace

QString ecmaToQtPattern(QStringView pattern, bool ignoreCase) {
    QString out;
    out.reserve(pattern.size() * 2);
    bool inClass = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'\\' && i + 1 < pattern.size()) {
            const QChar e = pattern[++i];
            if (e == u's') {
                if (!inClass)
                    out += u'[';
                out += kSpaceClass;
                if (!inClass)
                    out += u']';
            } else if (e == u'S' && !inClass) {
                out += QLatin1String("[^");
                out += kSpaceClass;
                out += u']';
            } else {
                out += c;
                out += e;
                // \x{...} and the like: the braces hold no letters to widen.
                if (i + 1 < pattern.size() && pattern[i + 1] == u'{') {
                    while (i + 1 < pattern.size() && pattern[i] != u'}')
                        out += pattern[++i];
                }
            }
            continue;
        }
        if (inClass) {
            if (c == u']')
                inClass = false;
            out += ignoreCase && c.isLetter() ? caseVariants(c) : QString(c);
            continue;
        }
        if (c == u'[') {
            inClass = true;
            out += c;
            // A leading "^" or "]" belongs to the class syntax, not its letters.
            if (i + 1 < pattern.size() && pattern[i + 1] == u'^')
                out += pattern[++i];
        } else if (c == u'.') {
            out += u"[^\\n\\r\\x{2028}\\x{2029}]";
        } else if (c == u'$') {
            out += u"\\z";
        } else if (ignoreCase && c.isLetter()) {
            const QString variants = caseVariants(c);
            out += variants.size() > 1 ? QLatin1Char('[') + variants + QLatin1Char(']') : variants;
        } else {
            out += c;
        }
    }
    return out;
}

QRegularExpression ecmaRegExp(QStringView pattern, bool ignoreCase) {
    QRegularExpression re(ecmaToQtPattern(pattern, ignoreCase));
    if (!re.isValid())
        logLine(QStringLiteral("Pattern"),
                QStringLiteral("cannot compile %1: %2").arg(pattern, re.errorString()));
    re.optimize();
    return re;
}

} // namespace korvala
