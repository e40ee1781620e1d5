#pragma once

#include <QString>

namespace korvala {

// Diagnostic lines go to the debug output as "<tag> <text>", for example
// "[M3U] ..." or "[SSL] ...". Tests watch them with QTest::ignoreMessage.
void logLine(const QString& tag, const QString& text);

// A line that already carries its tag.
void logLine(const QString& line);

} // namespace korvala
