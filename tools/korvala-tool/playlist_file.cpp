#include "playlist_file.h"

#include "catalogue/playlist_charset.h"

#include <QFile>

#include <cstring>

using korvala::M3uParser;

namespace {

constexpr qsizetype kChunk = 1 << 20;

// One reading of the whole file into the parser. The parser never needs the
// whole text at once: what it cannot finish yet (the start of an item whose
// address is still to come) moves to the front of the buffer and the next
// piece is read behind it.
bool readInto(const QString& path, M3uParser& parser, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray buffer(kChunk, Qt::Uninitialized);
    qsizetype kept = 0;
    for (;;) {
        if (buffer.size() - kept < kChunk / 2)
            buffer.resize(buffer.size() * 2); // one line longer than a piece
        const qint64 n = file.read(buffer.data() + kept, buffer.size() - kept);
        if (n < 0) {
            *error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
            return false;
        }
        if (n == 0)
            break;
        kept += n;
        const qsizetype used = parser.consume(QByteArrayView(buffer.constData(), kept), false);
        std::memmove(buffer.data(), buffer.constData() + used, size_t(kept - used));
        kept -= used;
    }
    parser.consume(QByteArrayView(buffer.constData(), kept), true);
    return true;
}

} // namespace

bool parsePlaylistFile(const QString& path, korvala::Catalogue* catalogue, korvala::M3uParseStats* stats,
                       QString* error) {
    // A file that is not UTF-8 is read a second time in its character set,
    // as the player reads it.
    std::optional<korvala::Catalogue> parsed =
        korvala::readPlaylist([&](M3uParser& parser) { return readInto(path, parser, error); }, {}, stats);
    if (!parsed)
        return false;
    *catalogue = std::move(*parsed);
    return true;
}
