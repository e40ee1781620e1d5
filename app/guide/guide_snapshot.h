#pragma once

#include "guide/epg_program.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvala {

// A loaded guide as the service keeps it, kept on disk between runs.
struct GuideSnapshot {
    QString address;      // the guide address it was loaded from
    qint64 createdMs = 0; // when that load succeeded
    QHash<QString, QList<EpgProgram>> programs;
    QHash<QString, QStringList> displayNames; // for the name match
};

// Both slow: run on a worker. See platform/snapshot_file.h for the header.
bool writeGuideSnapshot(const QString& path, const QString& profileUrl, const GuideSnapshot& snapshot);
// The snapshot of profileUrl's guide at address; one of another profile,
// another address, damaged or of another version is deleted with one log line.
std::optional<GuideSnapshot> readGuideSnapshot(const QString& path, const QString& profileUrl,
                                               const QString& address);

} // namespace korvala
