#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstring>
#include <optional>

namespace korvala {

// The kinds of snapshot the program keeps for a profile.
enum class SnapshotKind : quint32 { Catalogue = 0x4C544143 /* CATL */, Guide = 0x44495547 /* GUID */ };

// The folder of the snapshots under the data folder: owner-only when the
// program makes it, like the data folder itself.
QString snapshotFolder(const QString& dataDir);
// The file of one profile's snapshot in folder: named by the SHA-256 of the
// profile's stored address, so the folder never shows an address or its
// credentials.
QString snapshotPath(const QString& folder, const QString& profileUrl, SnapshotKind kind);
// Deletes both snapshots of a profile (the profile was deleted).
void removeSnapshots(const QString& folder, const QString& profileUrl);

// What a snapshot says of itself besides its body.
struct SnapshotInfo {
    qint64 createdMs = 0;
    quint64 counts[2] = {0, 0}; // catalogue: entries, categories; guide: channels, programmes
};

// Writes header and body to a temporary file beside path and renames it over
// path, so a reader sees either the old file or the new one whole, and of two
// writers the last to finish wins. A failure is logged; false then.
bool writeSnapshotFile(const QString& path, const QString& profileUrl, SnapshotKind kind,
                       const SnapshotInfo& info, QByteArrayView body);

// A snapshot file mapped into memory, checked against its header (magic, kind,
// format and program version, profile, size, checksum). The body stays valid
// while the object lives. A file that fails a check is deleted with one log
// line; a missing file is just absent.
class MappedSnapshot {
public:
    static std::optional<MappedSnapshot> open(const QString& path, const QString& profileUrl,
                                              SnapshotKind kind);
    MappedSnapshot(MappedSnapshot&&) noexcept;
    MappedSnapshot& operator=(MappedSnapshot&&) noexcept;
    ~MappedSnapshot();

    const SnapshotInfo& info() const { return m_info; }
    QByteArrayView body() const { return m_body; }
    // For a body that turned out inconsistent with its header: logs why and
    // deletes the file.
    void discard(const QString& why);

private:
    MappedSnapshot() = default;
    struct File;
    File* m_file = nullptr;
    SnapshotInfo m_info;
    QByteArrayView m_body;
    QString m_path;
};

// Reads a body written field after field; every read is bounds-checked, and
// once one fails all later ones fail too (counts that lie end here, never
// past the end of the file).
class SnapshotReader {
public:
    explicit SnapshotReader(QByteArrayView bytes) : m_bytes(bytes) {}
    bool ok() const { return m_ok; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

    template <typename T> T number() {
        T value{};
        if (const char* p = take(sizeof(T)))
            std::memcpy(&value, p, sizeof(T));
        return value;
    }
    QByteArrayView bytes(qsizetype size) {
        const char* p = take(size);
        return p ? QByteArrayView(p, size) : QByteArrayView();
    }
    QByteArrayView utf8() { return bytes(qsizetype(number<quint32>())); }
    QString text(); // UTF-16 as written by SnapshotWriter::text

private:
    const char* take(qsizetype size);
    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    bool m_ok = true;
};

class SnapshotWriter {
public:
    template <typename T> void number(T value) {
        m_out.append(reinterpret_cast<const char*>(&value), sizeof(T));
    }
    void bytes(QByteArrayView data) { m_out.append(data.data(), data.size()); }
    void utf8(QByteArrayView data) {
        number(quint32(data.size()));
        bytes(data);
    }
    void text(const QString& value) {
        number(quint32(value.size()));
        bytes(QByteArrayView(reinterpret_cast<const char*>(value.constData()), value.size() * 2));
    }
    void reserve(qsizetype size) { m_out.reserve(size); }
    const QByteArray& data() const { return m_out; }

private:
    QByteArray m_out;
};

} // namespace korvala
