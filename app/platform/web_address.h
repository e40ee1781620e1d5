#pragma once

#include <QString>
#include <QUrl>

namespace korvala {

// Reads an address the way a browser's address bar does: blanks, '|', '{',
// '}', '^', '"' and a lone '%' are taken and percent-encoded rather than
// refused. Leading and trailing blanks are dropped. Playlist links such as
// ".../get.php?...&type=m3u_plus|User-Agent=x" are common and must load.
QUrl parseWebAddress(const QString& text);

// The address's scheme in lower case, or empty when it has none or does not
// parse.
QString addressScheme(const QString& text);

} // namespace korvala
