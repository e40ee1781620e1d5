// korvala-tool xmltv: parses an XMLTV guide file exactly as the guide service
// does and prints what it keeps.
#include "commands.h"

#include "guide/xmltv_parser.h"
#include "json_out.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cstdio>

using namespace korvala;

namespace {

int fail(const char* message, const QString& detail = {}) {
    std::fprintf(stderr, "korvala-tool xmltv: %s%s\n", message, qPrintable(detail));
    return 2;
}

} // namespace

int runXmltvCommand(const QStringList& args) {
    QString path;
    QDateTime now = QDateTime::currentDateTime();
    bool summary = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--summary")) {
            summary = true;
        } else if (a == QLatin1String("--now")) {
            if (++i >= args.size())
                return fail("--now needs an ISO 8601 time");
            now = QDateTime::fromString(args[i], Qt::ISODateWithMs);
            if (!now.isValid())
                return fail("not an ISO 8601 time: ", args[i]);
        } else if (path.isEmpty() && !a.startsWith(QLatin1String("--"))) {
            path = a;
        } else {
            return fail("unexpected argument: ", a);
        }
    }
    if (path.isEmpty())
        return fail("usage: korvala-tool xmltv [--summary] [--now ISO] FILE");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read ", path + QStringLiteral(": ") + file.errorString());
    const XmlTvGuide guide = parseXmlTvDevice(&file, now);
    file.close();

    const qsizetype programmes = guide.programmeCount();

    tool::JsonWriter json(stdout);
    json.beginObject();
    json.key("channels");
    json.number(guide.size());
    json.key("programmes");
    json.number(programmes);
    if (!summary) {
        QStringList ids = guide.channels().keys();
        std::sort(ids.begin(), ids.end());
        json.key("byChannel");
        json.beginObject();
        for (const QString& id : ids) {
            json.newline();
            json.key(id.toUtf8());
            json.beginArray();
            for (const XmlTvProgramme& p : guide.channels().value(id)) {
                json.newline();
                json.beginObject();
                json.key("title");
                json.string(p.title);
                json.key("desc");
                json.string(p.desc);
                json.key("start");
                json.number(p.startMs);
                json.key("end");
                json.number(p.endMs);
                json.endObject();
            }
            json.newline();
            json.endArray();
        }
        json.newline();
        json.endObject();
    }
    json.endObject();
    json.newline();
    if (!json.flush())
        return fail("cannot write the output");
    if (guide.isEmpty()) {
        std::fprintf(stderr,
                     "korvala-tool xmltv: no programme kept (not XMLTV, not well-formed, or all outside "
                     "the window around --now)\n");
        return 1;
    }
    return 0;
}
