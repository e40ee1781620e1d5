#pragma once

#include <QDateTime>
#include <QString>

namespace korvala {

// One programme of the loaded guide. Times are instants shown in local time.
struct EpgProgram {
    QString title; // never empty
    QDateTime start;
    QDateTime end;          // the XMLTV "stop"
    QString desc;           // empty when the guide has none
    QString catchupId = {}; // the XMLTV "catchup-id": names the programme in an archive's address

    // How far the programme has run at now, 0 to 1; 0 before its start and
    // after its end (an ended programme shows no bar rather than a full one).
    double progress(const QDateTime& now) const;
    double progress() const { return progress(QDateTime::currentDateTime()); }

    // "09:05 - 10:30", local time.
    QString timeRange() const;

    bool operator==(const EpgProgram&) const = default;
};

} // namespace korvala
