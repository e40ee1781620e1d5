#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvala {

// The one rule by which typed text finds names: the browser's filter, the
// global search and the channel picker all compare folded text.
//
// - Case goes, as Turkish writes it: "I", "ı", "İ" and "i" all become "i"
//   (a Turkish "KIŞ" is "kış", an "İSTANBUL" is "istanbul", and an English
//   "I" still finds "i").
// - Letters with marks are matched by their plain forms: ç ğ ö ş ü (and é,
//   ä, ñ ... of Latin script) become c g o s u (e a n), so a keyboard without
//   Turkish letters finds "Kayıp Şehir" by "kayip sehir". Combining marks go
//   too, so a name written with them reads as the precomposed one.
// - Nothing else changes: other scripts are only lower-cased.
QString foldForSearch(QStringView text);

// The same fold of UTF-8 text, appended to `out` as UTF-8 (ASCII runs are
// lower-cased in place, without a detour through UTF-16).
void appendFoldedUtf8(QByteArray& out, QByteArrayView utf8);

} // namespace korvala
