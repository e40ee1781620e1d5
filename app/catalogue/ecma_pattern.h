#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringView>

namespace korvala {

// Compiles a pattern written with the meaning it has in ECMAScript (the
// language the program's title rules were first written in) for Qt's engine,
// whose defaults differ in ways that show on real playlists:
// - `\s` and `\S` cover ECMAScript white space: besides the ASCII blanks also
//   U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F, U+3000
//   and U+FEFF (Qt's engine knows only the ASCII ones);
// - `\d` stays ASCII digits only (no Unicode property matching);
// - `.` matches neither line feed nor carriage return nor U+2028 and U+2029;
// - `$` matches only at the very end (Qt's engine also matches before a final
//   line feed);
// - ignoring case matches each letter with its upper and lower case only, never
//   an ASCII letter with a non-ASCII one (no long s for "s", no Kelvin sign
//   for "k").
// Letters inside a character class are widened one by one; ranges are kept as
// written. The pattern is compiled and optimised at once, so that matching
// only ever reads it.
QRegularExpression ecmaRegExp(QStringView pattern, bool ignoreCase = false);

// The translation ecmaRegExp compiles (exposed for tests).
QString ecmaToQtPattern(QStringView pattern, bool ignoreCase);

} // namespace korvala
