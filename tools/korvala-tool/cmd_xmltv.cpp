#include "commands.h"

#include <cstdio>

int runXmltvCommand(const QStringList&) {
    std::fprintf(stderr, "korvala-tool: 'xmltv' is not available yet\n");
    return 2;
}
