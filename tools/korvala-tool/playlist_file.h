#pragma once

#include "catalogue/channel_entry.h"
#include "catalogue/m3u_parser.h"

#include <QString>

// Parses a playlist file exactly as the player parses a downloaded one (a file
// that is not UTF-8 included), reading it in pieces. False with a message ("cannot read PATH: reason") when
// the file cannot be read.
bool parsePlaylistFile(const QString& path, korvala::Catalogue* catalogue, korvala::M3uParseStats* stats,
                       QString* error);
