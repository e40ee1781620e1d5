#pragma once

#include "catalogue/channel_entry.h"

// Prints {"epgUrl": ..., "channels": [...]} to standard output, one entry per
// line with exactly its present fields (the output of `m3u` and `load`).
void printCatalogueJson(const korvala::Catalogue& catalogue);
