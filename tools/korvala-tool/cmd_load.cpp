#include "commands.h"

#include <cstdio>

int runLoadCommand(const QStringList&) {
    std::fprintf(stderr, "korvala-tool: 'load' is not available yet\n");
    return 2;
}
