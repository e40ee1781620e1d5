#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/utf8_text.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <memory>

namespace korvala {

// The playlist patterns. Each is compiled once, at its first use, and is safe to
// use from any thread afterwards.
const QRegularExpression& _reEpgUrl();         // guide address in the #EXTM3U line
const QRegularExpression& _reVodExt();         // film file extension in a lower-cased address
const QRegularExpression& _reCatVod();         // on-demand words in a folded category
const QRegularExpression& _reCatMovie();       // film words in a folded category
const QRegularExpression& _reCatSeries();      // series words in a folded category
const QRegularExpression& _reEpisodePattern(); // episode designation in a title

// "Live", "Movie" or "Series" for one playlist item. typeTitle is the longer of
// the item's name and guide name, foldedCategory its category after
// _normalizeTurkish.
QString _determineType(const QString& typeTitle, const QString& foldedCategory, bool hasVodExtension,
                       bool hasVodCategory);

// What a parse skipped, for the playlist doctor.
struct M3uParseStats {
    qint64 extinfLines = 0;       // #EXTINF lines the scan looked at
    qint64 withoutAddress = 0;    // no address line in the four after #EXTINF, another #EXTINF first,
                                  // or nothing before the "|" of the address line
    qint64 unsupportedScheme = 0; // address with a scheme the player does not open
};

// What a parse read as UTF-8 saw of the bytes, for choosing their character
// set (catalogue/playlist_charset.h).
struct PlaylistBytes {
    bool utf8Mark = false; // the text starts with the UTF-8 byte-order mark
    utf8::Utf8Census census;
};

// The parser working on bytes as they arrive. Bytes are UTF-8; malformed
// sequences read as U+FFFD, exactly as if the whole text had been decoded with
// replacement first. Chunks may split lines and characters anywhere. Memory use
// is the result plus the longest stretch of lines one item needs, never the
// whole text.
class M3uParser {
public:
    M3uParser();
    // Reads bytes in another character set (a name Utf8Transcoder knows); an
    // empty or unknown name, or UTF-8's, reads UTF-8.
    explicit M3uParser(QByteArrayView charset);
    ~M3uParser();
    M3uParser(const M3uParser&) = delete;
    M3uParser& operator=(const M3uParser&) = delete;

    void feed(QByteArrayView bytes);
    // For a reader that keeps its own buffer (and so saves copying every
    // byte once more): parses what it can of `text` and returns how many bytes
    // are done with. The caller keeps the rest, appends more to it and calls
    // again; with atEnd, everything is used. Use either this or feed().
    qsizetype consume(QByteArrayView text, bool atEnd);
    // Parses what is left, with lastBytes as the end of the text, and hands over
    // the result.
    Catalogue finish(QByteArrayView lastBytes = {});
    const M3uParseStats& stats() const;
    // What the bytes looked like, complete after finish(). Gathered while
    // parsing, so it costs no pass of its own.
    const PlaylistBytes& bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// The whole playlist in one go: the items in playlist order and the guide
// address of the header. Pure; safe to run on any thread.
//
// An item's address is the first line of the four after its #EXTINF line that
// is neither empty nor a # line; another #EXTINF line ends that search, so an
// item without an address is dropped and never takes the next item's address.
// Addresses with other schemes than http(s), rtsp, rtmp, mms(h), udp and rtp
// are dropped. The request headers an item names (option lines between
// #EXTINF and the address, "|Name=value" after the address; see
// HeaderOptions) become its userAgent, referrer and httpHeaders fields. Bytes are read as UTF-8 with
// replacement; readPlaylist (catalogue/playlist_charset.h) is the reading that chooses a character set.
Catalogue _parseM3U(const QByteArray& bytes);
Catalogue _parseM3U(const QString& text);

} // namespace korvala
