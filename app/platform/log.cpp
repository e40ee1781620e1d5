#include "platform/log.h"

#include <QDebug>

namespace korvala {

void logLine(const QString& tag, const QString& text) {
    qDebug().noquote() << (tag + QLatin1Char(' ') + text);
}

void logLine(const QString& line) {
    qDebug().noquote() << line;
}

} // namespace korvala
