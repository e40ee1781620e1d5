#pragma once

#include "catalogue/channel_entry.h"

#include <QString>

#include <optional>

namespace korvala {

// A loaded catalogue as kept on disk between runs, so a profile opens from it
// at once while the network load runs behind.
struct CatalogueSnapshot {
    Catalogue catalogue;
    QString guideAddress; // as the source announced it
    qint64 createdMs = 0; // when the load it keeps succeeded
};

// The entries' blocks as they are in memory (every field, the shared
// categories, address starts and other fields written once), behind the
// header of platform/snapshot_file.h. Slow: run on a worker.
bool writeCatalogueSnapshot(const QString& path, const QString& profileUrl,
                            const CatalogueSnapshot& snapshot);

// The snapshot of profileUrl at path, rebuilt into the same shared blocks a
// parse fills, without reading any text again. Missing: nothing; damaged, of
// another version or of another profile: nothing, one log line, and the file
// is deleted. Slow: run on a worker.
std::optional<CatalogueSnapshot> readCatalogueSnapshot(const QString& path, const QString& profileUrl);

} // namespace korvala
