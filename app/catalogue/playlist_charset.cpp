/*
 * Decides whether a playlist must be read again in another character set, and runs the readings.
 * playlistCharset weighs the census from a first UTF-8 reading and the server's label.
 * readPlaylist parses once as UTF-8; when a set is chosen, it parses the same text again through a
 * fresh parser in that set and logs which reading was used.
 */
#include "catalogue/playlist_charset.h"

#include "platform/charset.h"
#include "platform/log.h"

#include <algorithm>

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[M3U]");

// A name from a server goes to the log only as printable ASCII, and short.
QString printableName(QByteArrayView name) {
    QString text;
    // Keeps at most 40 bytes and turns each byte outside 0x20–0x7E into '?', so control and
    // non-ASCII bytes never reach the log.
    for (const char c : name.first(std::min<qsizetype>(name.size(), 40)))
        text += (c >= 0x20 && c < 0x7F) ? QChar::fromLatin1(c) : QChar(u'?');
    return text;
}

} // namespace

PlaylistCharset playlistCharset(const PlaylistBytes& bytes, QByteArrayView served) {
    const utf8::Utf8Census& census = bytes.census;
    // UTF-8 stands when nothing was malformed, when a byte-order mark opened the text, or when
    // multi-byte characters outnumber malformed stretches; for example, 120 multi-byte characters
    // and 3 invalid stretches stay UTF-8.
    if (census.invalid == 0 || bytes.utf8Mark || census.multiByte > census.invalid)
        return {};
    if (!served.isEmpty()) {
        if (isUtf8Name(served))
            return {};
        // A served name the converters know is used and marked as served; an unknown one is logged
        // and falls through to Windows-1254.
        const Utf8Transcoder named(served);
        if (named.isValid())
            return {named.name(), true};
        logLine(kTag,
                QStringLiteral("Sunucunun bildirdiği karakter kümesi bilinmiyor: ") + printableName(served));
    }
    return {SingleByteCharset::windows1254().name(), false};
}

std::optional<Catalogue> readPlaylist(const std::function<bool(M3uParser&)>& read, QByteArrayView served,
                                      M3uParseStats* stats) {
    std::optional<M3uParser> parser(std::in_place);
    if (!read(*parser))
        return std::nullopt;
    Catalogue catalogue = parser->finish();
    const PlaylistBytes seen = parser->bytes();
    const PlaylistCharset charset = playlistCharset(seen, served);
    if (!charset.name.isEmpty()) {
        if (charset.served)
            logLine(kTag, QStringLiteral("Liste UTF-8 değil; sunucunun bildirdiği %1 ile okundu")
                              .arg(QString::fromLatin1(charset.name)));
        else
            logLine(kTag, QStringLiteral("Liste UTF-8 değil (%1 bozuk dizi); Windows-1254 olarak okundu")
                              .arg(seen.census.invalid));
        // The first catalogue is dropped before the parser is replaced, so only the second
        // reading's result and stats are returned.
        catalogue = Catalogue();
        parser.emplace(charset.name);
        if (!read(*parser))
            return std::nullopt;
        catalogue = parser->finish();
    }
    if (stats)
        *stats = parser->stats();
    return catalogue;
}

} // namespace korvala
