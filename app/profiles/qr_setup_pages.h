#pragma once

#include <QByteArray>
#include <QString>

namespace korvala {

// The two web pages of the phone set-up and their texts in "tr", "en" and
// "de". Both pages are self-contained (no outside font or script: the phone
// may have no internet), and every inserted text is escaped.
namespace qrpages {

// The text of key in language; else in "en"; else empty.
QString text(const QString& language, const QString& key);

// The language whose texts a page shows: language when the table has it,
// else "en".
QString pageLanguage(const QString& language);

// The form. Its script seals the PIN typed on the phone and the fields with
// the key its address carries after "#k=" (see qr_setup_submission.h) and
// posts them to /submit.
QByteArray formPage(const QString& language);

// The page the form replaces itself with after an accepted submission.
QByteArray successPage(const QString& language);

// Text for an HTML element or a quoted attribute.
QString htmlEscaped(const QString& text);
// A JavaScript string literal (with its quotes) that is safe inside <script>.
QString jsString(const QString& text);

} // namespace qrpages

} // namespace korvala
