// korvala-tool: the playlist doctor and benchmark harness of Korvala IPTV Player.
#include "commands.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <iterator>

namespace {

// name is matched exactly against the first argument, usage is one line of the usage list, and run
// gets the remaining arguments and returns the exit status.
struct Command {
    const char* name;
    const char* usage;
    int (*run)(const QStringList&);
};

// The usage list prints in this order, and dispatch takes the first entry whose name matches.
const Command kCommands[] = {
    {"m3u", "m3u [--summary] FILE          parse a playlist file and print it as JSON", runM3uCommand},
    {"xmltv",
     "xmltv [--summary] [--now ISO] [--shift HOURS] FILE|URL...   parse XMLTV guides (plain or gzip) and "
     "merge them",
     runXmltvCommand},
    {"load", "load [--summary] [--cache-dir DIR] ADDRESS  load a profile address as the dashboard does",
     runLoadCommand},
    {"group",
     "group PLAYLIST --mode Live|Movie|Series|Favs [--favourites FILE] [--gaps]\n"
     "                                             group a playlist as the content browser does",
     runGroupCommand},
    {"recommend",
     "recommend PLAYLIST --ratings FILE [--mode Movie|Series] [--gaps]\n"
     "                                             the titles the browser recommends for the marks",
     runRecommendCommand},
    {"catchup",
     "catchup PLAYLIST --channel KEY --start ISO --end ISO [--now ISO] [--catchup-id ID]\n"
     "                                             the archive address of a past programme",
     runCatchupCommand},
};

// Writes to standard error even for --help; the caller picks the status.
int usage(int status) {
    QTextStream err(stderr);
    err << "usage: korvala-tool COMMAND ...\n";
    for (const Command& c : kCommands)
        err << "  korvala-tool " << c.usage << "\n";
    return status;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Set before dispatch, so every command runs under the same application name.
    QCoreApplication::setApplicationName(QStringLiteral("korvala-iptv"));
    QStringList args = app.arguments().mid(1);
    // No arguments print the usage with status 2; --help or -h counts only as the first word, with
    // status 0, and after a command word goes to that command.
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h"))
        return usage(args.isEmpty() ? 2 : 0);
    // takeFirst removes the command word, so each command sees only its own arguments.
    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name))
            return c.run(args);
    }
    // An unknown command is named on standard error, then the full usage follows with status 2.
    std::fprintf(stderr, "korvala-tool: unknown command '%s'\n", qPrintable(name));
    return usage(2);
}
