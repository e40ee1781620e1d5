#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/m3u_parser.h"

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <optional>

namespace korvala {

struct PlaylistCharset {
    QByteArray name;     // empty: the reading as UTF-8 stands
    bool served = false; // the server named it
};

// The character set to read a playlist in again, after a first reading as
// UTF-8 saw `bytes`. `served` is the charset
// the server's Content-Type named (empty for a file or none). In order:
// 1. valid UTF-8, or text that starts with the UTF-8 byte-order mark: UTF-8;
// 2. more characters of UTF-8 than malformed stretches: UTF-8 with
//    replacement (a UTF-8 list with a few names cut inside a letter);
// 3. a charset the server named and the converters know: that one;
// 4. otherwise Windows-1254, for Turkish lists saved by old Windows editors
//    (for English and German text it reads as Windows-1252 would).
// A server's name never overrides valid UTF-8: playlists are UTF-8 by
// convention, and servers label them Latin-1 by default.
PlaylistCharset playlistCharset(const PlaylistBytes& bytes, QByteArrayView served);

// Parses a playlist that can be read more than once. `read` gives the parser
// the whole text (feed or consume, then nothing more) and returns false when
// reading failed. The first reading is as UTF-8; when playlistCharset asks
// for another set, the text is read a second time through it, with a log line
// that says so. Nothing when a reading failed.
std::optional<Catalogue> readPlaylist(const std::function<bool(M3uParser&)>& read, QByteArrayView served,
                                      M3uParseStats* stats = nullptr);

} // namespace korvala
