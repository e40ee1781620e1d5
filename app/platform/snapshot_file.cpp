/*
 * Stores a profile's catalogue or guide snapshot as a fixed binary header followed by an opaque
 * body, and reads it back through a memory map. writeSnapshotFile fills the header with the kind,
 * the format and program version, the SHA-256 of the profile address, the counts, the body size
 * and the body's CRC-32, then replaces the target whole through QSaveFile. MappedSnapshot::open
 * maps the file and checks the header fields one after another, deleting the file through discard
 * at the first mismatch. The body view is valid only while the MappedSnapshot that owns the File
 * lives. SnapshotReader walks such a body with bounds-checked reads whose failure is sticky.
 */
#include "platform/snapshot_file.h"

#include "platform/log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zlib.h>

#include <utility>

namespace korvala {

namespace {

// Bumped whenever the body of any kind changes shape (a new entry field, say).
constexpr quint32 kFormatVersion = 3;
constexpr char kMagic[8] = {'K', 'O', 'R', 'V', 'S', 'N', 'A', 'P'};

// Written and read as raw bytes in the host's layout and byte order, so field order and padding
// are the format; the 104 bytes are 8+4+4+16+32 = 64, then createdMs 8, counts 16, bodySize 8,
// checksum 4 and reserved 4.
struct Header {
    char magic[8];
    quint32 kind;
    quint32 formatVersion;
    char programVersion[16];
    quint8 profileDigest[32];
    qint64 createdMs;
    quint64 counts[2];
    quint64 bodySize;
    quint32 checksum;
    quint32 reserved;
};
static_assert(sizeof(Header) == 104);

// Zero-fills all 16 bytes and copies at most 15, so the field always ends in a zero and one build
// yields identical bytes for the 16-byte memcmp in open.
void programVersion(char (&out)[16]) {
    std::memset(out, 0, sizeof out);
    const QByteArrayView version(KORVALA_PROGRAM_VERSION);
    std::memcpy(out, version.data(), size_t(std::min<qsizetype>(version.size(), sizeof out - 1)));
}

QByteArray profileDigest(const QString& profileUrl) {
    return QCryptographicHash::hash(profileUrl.toUtf8(), QCryptographicHash::Sha256);
}

quint32 checksum(QByteArrayView body) {
    return quint32(crc32_z(0, reinterpret_cast<const Bytef*>(body.data()), z_size_t(body.size())));
}

QString kindName(SnapshotKind kind) {
    return kind == SnapshotKind::Catalogue ? QStringLiteral("katalog") : QStringLiteral("rehber");
}

} // namespace

QString snapshotFolder(const QString& dataDir) {
    return dataDir + QStringLiteral("/cache");
}

QString snapshotPath(const QString& folder, const QString& profileUrl, SnapshotKind kind) {
    const QString name = QString::fromLatin1(profileDigest(profileUrl).toHex());
    return folder + QLatin1Char('/') + name +
           (kind == SnapshotKind::Catalogue ? QStringLiteral(".catalogue") : QStringLiteral(".guide"));
}

void removeSnapshots(const QString& folder, const QString& profileUrl) {
    QFile::remove(snapshotPath(folder, profileUrl, SnapshotKind::Catalogue));
    QFile::remove(snapshotPath(folder, profileUrl, SnapshotKind::Guide));
}

bool writeSnapshotFile(const QString& path, const QString& profileUrl, SnapshotKind kind,
                       const SnapshotInfo& info, QByteArrayView body) {
    const QString folder = QFileInfo(path).absolutePath();
    // Only a folder created here is made owner-only; an existing folder keeps its permissions.
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            logLine(QStringLiteral("[Snapshot] Yazılamadı (klasör oluşturulamadı): ") + folder);
            return false;
        }
#ifndef Q_OS_WIN
        QFile::setPermissions(folder,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    }
    Header header{};
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    header.kind = quint32(kind);
    header.formatVersion = kFormatVersion;
    programVersion(header.programVersion);
    const QByteArray digest = profileDigest(profileUrl);
    std::memcpy(header.profileDigest, digest.constData(), sizeof header.profileDigest);
    header.createdMs = info.createdMs;
    header.counts[0] = info.counts[0];
    header.counts[1] = info.counts[1];
    header.bodySize = quint64(body.size());
    header.checksum = checksum(body);

    // QSaveFile writes to a temporary file of its own and renames it over the
    // target on commit: two writers never mix, the last commit wins.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
#ifndef Q_OS_WIN
    if (ok)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    // Each step runs only if the one before succeeded; a short write counts as failure, and the
    // target is replaced only by commit.
    ok = ok && file.write(reinterpret_cast<const char*>(&header), sizeof header) == qint64(sizeof header);
    ok = ok && file.write(body.data(), body.size()) == body.size();
    ok = ok && file.commit();
    if (!ok) {
        logLine(QStringLiteral("[Snapshot] %1 yazılamadı: %2").arg(kindName(kind), file.errorString()));
        file.cancelWriting();
    }
    return ok;
}

struct MappedSnapshot::File {
    QFile file;
    uchar* map = nullptr;
};

// Takes the File and leaves nullptr behind, so only this object's destructor frees the mapping;
// m_body still points into that same mapping, now owned here.
MappedSnapshot::MappedSnapshot(MappedSnapshot&& other) noexcept
    : m_file(std::exchange(other.m_file, nullptr)), m_info(other.m_info), m_body(other.m_body),
      m_path(std::move(other.m_path)) {}

MappedSnapshot& MappedSnapshot::operator=(MappedSnapshot&& other) noexcept {
    // Swapped rather than overwritten, so other's destructor frees this object's former File.
    std::swap(m_file, other.m_file);
    m_info = other.m_info;
    m_body = other.m_body;
    m_path = std::move(other.m_path);
    return *this;
}

MappedSnapshot::~MappedSnapshot() {
    delete m_file;
}

void MappedSnapshot::discard(const QString& why) {
    logLine(
        QStringLiteral("[Snapshot] Yok sayıldı (%1), siliniyor: %2").arg(why, QFileInfo(m_path).fileName()));
    // m_body is cleared because it pointed into the mapping owned by the File just deleted.
    delete std::exchange(m_file, nullptr);
    m_body = {};
    QFile::remove(m_path);
}

std::optional<MappedSnapshot> MappedSnapshot::open(const QString& path, const QString& profileUrl,
                                                   SnapshotKind kind) {
    // A missing file is reported as absent with no log line and no delete; every later failure
    // goes through reject.
    if (!QFileInfo::exists(path))
        return std::nullopt;
    MappedSnapshot snapshot;
    snapshot.m_path = path;
    snapshot.m_file = new File;
    QFile& file = snapshot.m_file->file;
    file.setFileName(path);
    // Each failure logs why, frees the mapping and deletes the file before returning nullopt.
    const auto reject = [&snapshot](const QString& why) -> std::optional<MappedSnapshot> {
        snapshot.discard(why);
        return std::nullopt;
    };
    if (!file.open(QIODevice::ReadOnly))
        return reject(QStringLiteral("açılamadı"));
    const qint64 size = file.size();
    if (size < qint64(sizeof(Header)))
        return reject(QStringLiteral("kısa"));
    // Mapped rather than read: the pages of a large catalogue are touched once
    // while the entries are built and never copied as a whole.
    snapshot.m_file->map = file.map(0, size);
    if (!snapshot.m_file->map)
        return reject(QStringLiteral("okunamadı"));
    Header header;
    std::memcpy(&header, snapshot.m_file->map, sizeof header);
    char version[16];
    programVersion(version);
    const QByteArray digest = profileDigest(profileUrl);
    if (std::memcmp(header.magic, kMagic, sizeof kMagic) != 0 || header.kind != quint32(kind))
        return reject(QStringLiteral("biçim"));
    if (header.formatVersion != kFormatVersion ||
        std::memcmp(header.programVersion, version, sizeof version) != 0)
        return reject(QStringLiteral("başka sürüm"));
    if (std::memcmp(header.profileDigest, digest.constData(), sizeof header.profileDigest) != 0)
        return reject(QStringLiteral("başka profil"));
    // The file must hold exactly header plus body, so a truncated or extended file fails here
    // before the checksum reads the body; e.g. 1104 bytes require bodySize 1000.
    if (header.bodySize != quint64(size) - sizeof header)
        return reject(QStringLiteral("boyut"));
    snapshot.m_body = QByteArrayView(reinterpret_cast<const char*>(snapshot.m_file->map) + sizeof header,
                                     qsizetype(header.bodySize));
    if (checksum(snapshot.m_body) != header.checksum)
        return reject(QStringLiteral("sağlama"));
    snapshot.m_info.createdMs = header.createdMs;
    snapshot.m_info.counts[0] = header.counts[0];
    snapshot.m_info.counts[1] = header.counts[1];
    return snapshot;
}

QString SnapshotReader::text() {
    // The count is in UTF-16 code units and the bytes read are twice that, e.g. 3 units read 6
    // bytes.
    const quint32 size = number<quint32>();
    const QByteArrayView raw = bytes(qsizetype(size) * 2);
    // A failed read of count or bytes, or a zero count, gives an empty string.
    if (!m_ok || size == 0)
        return {};
    QString out(qsizetype(size), Qt::Uninitialized);
    std::memcpy(out.data(), raw.data(), size_t(raw.size()));
    return out;
}

const char* SnapshotReader::take(qsizetype size) {
    // Compared with what remains rather than m_pos + size, so a huge size cannot overflow; failure
    // is sticky. Example: 10 bytes at m_pos 8, size 4 > 2 fails and m_pos stays 8.
    if (!m_ok || size < 0 || size > m_bytes.size() - m_pos) {
        m_ok = false;
        return nullptr;
    }
    const char* p = m_bytes.data() + m_pos;
    m_pos += size;
    return p;
}

} // namespace korvala
