/*
 * Computes an EpgProgram's elapsed fraction at a given instant and its local "HH:MM - HH:MM" label
 * from its start and end instants.
 */
#include "guide/epg_program.h"

#include <algorithm>

namespace korvala {

double EpgProgram::progress(const QDateTime& now) const {
    if (now < start || now > end)
        return 0.0;
    const qint64 duration = start.secsTo(end);
    if (duration <= 0)
        return 0.0;
    // Example: a programme from 10:00 to 11:00, read at 10:15, gives 900 / 3600 = 0.25.
    return std::clamp(double(start.secsTo(now)) / double(duration), 0.0, 1.0);
}

QString EpgProgram::timeRange() const {
    const auto hm = [](const QDateTime& t) {
        const QTime local = t.toLocalTime().time();
        return QStringLiteral("%1:%2")
            .arg(local.hour(), 2, 10, QLatin1Char('0'))
            .arg(local.minute(), 2, 10, QLatin1Char('0'));
    };
    return hm(start) + QStringLiteral(" - ") + hm(end);
}

} // namespace korvala
