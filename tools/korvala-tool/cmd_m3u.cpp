// korvala-tool m3u: the playlist doctor. Parses a playlist file exactly as the
// player does and prints either every entry or a summary per type.
#include "catalogue_json.h"
#include "commands.h"
#include "json_out.h"
#include "playlist_file.h"

#include "catalogue/m3u_parser.h"

#include <cstdio>

using korvala::Catalogue;
using korvala::ChannelEntry;
using korvala::M3uParseStats;
using Field = korvala::ChannelEntry::Field;

namespace {

// Prints the text under the command's name on standard error and hands the status back, so a
// caller can end with `return fail(...)` in one step.
int fail(const QString& text, int status) {
    std::fprintf(stderr, "korvala-tool m3u: %s\n", qPrintable(text));
    return status;
}

// Counts entries by an exact match of their Type field, so an entry whose type is none of the
// three adds to no count, and Live, Movie and Series may sum to less than entries. The three
// parser counters come from the stats, not from the catalogue.
void printSummary(const Catalogue& catalogue, const M3uParseStats& stats) {
    qint64 live = 0, movie = 0, series = 0;
    for (const ChannelEntry& entry : catalogue.channels) {
        const ChannelEntry::Utf8Text type = entry.utf8(Field::Type);
        live += type.equals("Live");
        movie += type.equals("Movie");
        series += type.equals("Series");
    }
    std::printf("epgUrl: %s\n", catalogue.epgUrl.toUtf8().constData());
    std::printf("entries: %lld\n", static_cast<long long>(catalogue.channels.size()));
    std::printf("Live: %lld\nMovie: %lld\nSeries: %lld\n", static_cast<long long>(live),
                static_cast<long long>(movie), static_cast<long long>(series));
    std::printf("#EXTINF lines: %lld\n", static_cast<long long>(stats.extinfLines));
    std::printf("dropped, no address line after #EXTINF: %lld\n",
                static_cast<long long>(stats.withoutAddress));
    std::printf("dropped, unsupported address scheme: %lld\n",
                static_cast<long long>(stats.unsupportedScheme));
}

} // namespace

// Takes --summary at any position and exactly one word not starting with "--" as the file; a
// second file or any other option ends with status 2, while a file that cannot be read ends with
// status 1.
int runM3uCommand(const QStringList& args) {
    bool summary = false;
    QString path;
    for (const QString& arg : args) {
        if (arg == QLatin1String("--summary"))
            summary = true;
        else if (path.isEmpty() && !arg.startsWith(QLatin1String("--")))
            path = arg;
        else
            return fail(
                QStringLiteral("unexpected argument '%1'\nusage: korvala-tool m3u [--summary] FILE").arg(arg),
                2);
    }
    if (path.isEmpty())
        return fail(QStringLiteral("usage: korvala-tool m3u [--summary] FILE"), 2);

    Catalogue catalogue;
    M3uParseStats stats;
    QString error;
    if (!parsePlaylistFile(path, &catalogue, &stats, &error))
        return fail(error, 1);
    if (summary)
        printSummary(catalogue, stats);
    else
        printCatalogueJson(catalogue);
    // printf output is only known to have reached the file after a flush, so a full disk or a
    // closed pipe becomes status 1 instead of 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(QStringLiteral("cannot write the output"), 1);
    return 0;
}
