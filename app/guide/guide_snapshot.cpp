/*
 * Writes a GuideSnapshot as a snapshot-file body and reads it back. The body holds the address and
 * the channel count. Each channel then gets its id, its display names and its programmes as start
 * ms, end ms, title, desc and catchupId. The header info carries createdMs plus the channel and
 * programme totals. The reader must consume the fields in this exact order, and it discards the
 * file when its totals or its end position disagree with the header.
 */
#include "guide/guide_snapshot.h"

#include "platform/snapshot_file.h"

namespace korvala {

bool writeGuideSnapshot(const QString& path, const QString& profileUrl, const GuideSnapshot& snapshot) {
    SnapshotWriter out;
    out.text(snapshot.address);
    out.number(quint32(snapshot.programs.size()));
    quint64 programmes = 0;
    for (auto it = snapshot.programs.cbegin(); it != snapshot.programs.cend(); ++it) {
        out.text(it.key());
        // Only channels with programmes are written. Those without display names write a count of
        // 0, and the reader leaves them out of displayNames.
        const QStringList names = snapshot.displayNames.value(it.key());
        out.number(quint32(names.size()));
        for (const QString& name : names)
            out.text(name);
        out.number(quint32(it->size()));
        for (const EpgProgram& p : *it) {
            // Times are stored as milliseconds since the epoch and rebuilt with
            // fromMSecsSinceEpoch.
            out.number(p.start.toMSecsSinceEpoch());
            out.number(p.end.toMSecsSinceEpoch());
            out.text(p.title);
            out.text(p.desc);
            out.text(p.catchupId);
        }
        programmes += quint64(it->size());
    }
    SnapshotInfo info;
    info.createdMs = snapshot.createdMs;
    // The totals let the reader reject a body that parses cleanly but is not the one that was
    // written.
    info.counts[0] = quint64(snapshot.programs.size());
    info.counts[1] = programmes;
    return writeSnapshotFile(path, profileUrl, SnapshotKind::Guide, info, out.data());
}

std::optional<GuideSnapshot> readGuideSnapshot(const QString& path, const QString& profileUrl,
                                               const QString& address) {
    std::optional<MappedSnapshot> file = MappedSnapshot::open(path, profileUrl, SnapshotKind::Guide);
    if (!file)
        return std::nullopt;
    SnapshotReader in(file->body());
    GuideSnapshot snapshot;
    snapshot.createdMs = file->info().createdMs;
    snapshot.address = in.text();
    // The address is compared only when it was read. A failed read reaches the final check below
    // and is discarded there.
    if (in.ok() && snapshot.address != address) {
        file->discard(QStringLiteral("başka adres"));
        return std::nullopt;
    }
    const quint32 channels = in.number<quint32>();
    quint64 programmes = 0;
    // Every loop stops once the reader fails, so a damaged count cannot run on.
    for (quint32 c = 0; c < channels && in.ok(); ++c) {
        const QString id = in.text();
        const quint32 nameCount = in.number<quint32>();
        QStringList names;
        for (quint32 n = 0; n < nameCount && in.ok(); ++n)
            names.append(in.text());
        const quint32 count = in.number<quint32>();
        QList<EpgProgram> list;
        // A count that lies cannot reserve more than the bytes could hold
        // (each programme takes at least 24 of them).
        list.reserve(qsizetype(std::min<quint64>(count, quint64(in.remaining() / 24))));
        for (quint32 k = 0; k < count && in.ok(); ++k) {
            EpgProgram p;
            p.start = QDateTime::fromMSecsSinceEpoch(in.number<qint64>());
            p.end = QDateTime::fromMSecsSinceEpoch(in.number<qint64>());
            p.title = in.text();
            p.desc = in.text();
            p.catchupId = in.text();
            list.append(std::move(p));
        }
        // Adds the declared count. If fewer were read, in.ok() is already false.
        programmes += count;
        if (!names.isEmpty())
            snapshot.displayNames.insert(id, std::move(names));
        snapshot.programs.insert(id, std::move(list));
    }
    // atEnd rejects trailing bytes after the last channel.
    if (!in.ok() || !in.atEnd() || channels != file->info().counts[0] ||
        programmes != file->info().counts[1]) {
        file->discard(QStringLiteral("sayılar"));
        return std::nullopt;
    }
    return snapshot;
}

} // namespace korvala
