#include "commands.h"

#include <cstdio>

int runM3uCommand(const QStringList&) {
    std::fprintf(stderr, "korvala-tool: 'm3u' is not available yet\n");
    return 2;
}
