/* The floor for an XML guide reader: expat visiting every element of a
 * plain or gzip file (zlib reads both) and counting the programmes, keeping
 * nothing. Usage: expat_floor FILE */
#include <expat.h>
#include <stdio.h>
#include <string.h>
#include <zlib.h>

static long programmes;

static void XMLCALL onStart(void* user, const XML_Char* name, const XML_Char** atts) {
    (void)user;
    (void)atts;
    if (strcmp(name, "programme") == 0)
        ++programmes;
}

static void XMLCALL onEnd(void* user, const XML_Char* name) {
    (void)user;
    (void)name;
}

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    gzFile in = gzopen(argv[1], "rb");
    if (!in)
        return 2;
    gzbuffer(in, 1 << 17);
    XML_Parser parser = XML_ParserCreate("UTF-8");
    XML_SetElementHandler(parser, onStart, onEnd);
    static char buf[1 << 16];
    int got;
    while ((got = gzread(in, buf, sizeof buf)) > 0) {
        if (XML_Parse(parser, buf, got, 0) == XML_STATUS_ERROR) {
            fprintf(stderr, "not well-formed: %s\n", XML_ErrorString(XML_GetErrorCode(parser)));
            return 1;
        }
    }
    if (got < 0 || XML_Parse(parser, buf, 0, 1) == XML_STATUS_ERROR)
        return 1;
    printf("{\"programmes\": %ld}\n", programmes);
    XML_ParserFree(parser);
    gzclose(in);
    return 0;
}
