#pragma once

#include <QString>

namespace korvala {

// Diagnostic lines go to the debug output as "<tag> <text>", for example
// "[M3U] ..." or "[SSL] ...". Tests watch them with QTest::ignoreMessage.
void logLine(const QString& tag, const QString& text);

// A line that already carries its tag.
void logLine(const QString& line);

// The text with every address in it cut to its scheme, host and port
// ("http://panel:8080/..."): user names, passwords and tokens travel in
// paths, queries and before the "@", so nothing after the host is kept.
// Credentials named in a query outside an address ("username=...") are
// masked too. The one place that makes a text fit for the log.
QString sanitizeUrlForLog(const QString& text);

} // namespace korvala
