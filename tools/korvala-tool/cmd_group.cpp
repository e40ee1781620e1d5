// korvala-tool group: groups a playlist as the content browser does (the same
// worker function on a worker thread) and prints categories, titles and
// entries in the browser's order, so a user can see where an entry went and a
// benchmark can time the grouping.
#include "busy_gauge.h"
#include "catalogue_json.h"
#include "command_line.h"
#include "commands.h"
#include "json_out.h"
#include "playlist_file.h"

#include "catalogue/channel_organisation.h"
#include "catalogue/series_grouping.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cstdio>

using korvala::BrowseMode;
using korvala::Catalogue;
using korvala::ChannelEntry;
using korvala::GroupedCategory;
using korvala::GroupedChannels;
using korvala::GroupedTitle;
using korvala::GroupingMessage;
using Field = korvala::ChannelEntry::Field;

namespace {

const char kUsage[] = "usage: korvala-tool group PLAYLIST --mode Live|Movie|Series|Favs [--favourites FILE]\n"
                      "                          [--organisation FILE [--show-hidden]] [--gaps]\n"
                      "\n"
                      "Parses PLAYLIST as `m3u` does, groups it on a worker thread as the content\n"
                      "browser does in the given mode, and prints {category: {title: [entries]}} as\n"
                      "JSON, categories, titles and entries in the browser's order, each entry with\n"
                      "every present field (films and episodes with showTitle, episodeInfo, season).\n"
                      "Standard error tells how many entries were left out and why.\n"
                      "\n"
                      "--favourites FILE  the favourites for --mode Favs, in their stored form: a JSON\n"
                      "                   array of objects with string values. A favourite without\n"
                      "                   url is kept; one without name has no title and is left out,\n"
                      "                   as the browser leaves it out.\n"
                      "--organisation FILE  a profile's hidden and ordered categories and channels\n"
                      "                   in their stored form (the JSON object the program keeps\n"
                      "                   under channel_organisation_HASH); the mode's part is applied\n"
                      "                   as the browser applies it.\n"
                      "--show-hidden      keeps hidden categories and channels, marked as the\n"
                      "                   browser's \"show hidden\" marks them: \"hidden\": true on\n"
                      "                   their entries.\n"
                      "--gaps             also print to standard error the parse time, the grouping\n"
                      "                   time on the worker and the longest time the main thread was\n"
                      "                   busy meanwhile (a timer ticks every 10 ms), for benchmarks.\n"
                      "\n"
                      "A playlist, favourites or organisation file that cannot be read or is\n"
                      "damaged (or of another version) gives a\n"
                      "message on standard error and exit status 1.\n";

// The caller picks the exit status; every call in this file passes 1.
int fail(const QString& text, int status) {
    std::fprintf(stderr, "korvala-tool group: %s\n", qPrintable(text));
    return status;
}

// Names a JSON value's kind for error messages. Undefined falls out of the switch to "nothing".
const char* jsonKind(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Array:
        return "an array";
    case QJsonValue::Object:
        return "an object";
    case QJsonValue::Double:
        return "a number";
    case QJsonValue::Bool:
        return "true or false";
    case QJsonValue::Null:
        return "null";
    case QJsonValue::String:
        return "text";
    case QJsonValue::Undefined:
        break;
    }
    return "nothing";
}

// Reads the favourites as the program stores them. Numbers and true/false as
// values are taken as their text, as ChannelEntry::fromJsonObject takes them
// from a record written by hand; arrays and objects as values are not part of
// the stored form and make the file damaged.
bool readFavourites(const QString& path, QList<ChannelEntry>* favourites, QString* error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the favourites %1: %2").arg(path, file.errorString());
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    // The error names the byte offset QJsonParseError reports, so a damaged file can be located.
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the favourites %1 are not JSON: %2 at byte %3")
                     .arg(path, parseError.errorString())
                     .arg(parseError.offset);
        return false;
    }
    if (!doc.isArray()) {
        *error = QStringLiteral("the favourites %1 are not a JSON array of entries").arg(path);
        return false;
    }
    const QJsonArray array = doc.array();
    favourites->reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        const QJsonValue value = array.at(i);
        // Favourites are numbered from 1 in messages: the first element is "favourite 1".
        if (!value.isObject()) {
            *error = QStringLiteral("favourite %1 in %2 is %3, not an object")
                         .arg(i + 1)
                         .arg(path, QLatin1String(jsonKind(value)));
            return false;
        }
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Only arrays and objects are rejected. Strings, numbers, true/false and null pass on
            // to fromJsonObject.
            if (it->isArray() || it->isObject()) {
                *error = QStringLiteral("favourite %1 in %2: \"%3\" is %4, not text")
                             .arg(i + 1)
                             .arg(path, it.key(), QLatin1String(jsonKind(*it)));
                return false;
            }
        }
        favourites->append(ChannelEntry::fromJsonObject(object));
    }
    return true;
}

// The organisation's file is as large as the user's choices: 100,000 hidden
// channels take a few MB; anything beyond 64 MiB is not one.
std::optional<korvala::ChannelOrganisation> readOrganisation(const QString& path, QString* error) {
    // 64 << 20 is 67,108,864 bytes. The size is checked before readAll, so an oversized file is
    // never read into memory.
    constexpr qint64 kLimit = 64 << 20;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the organisation %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    if (file.size() > kLimit) {
        *error = QStringLiteral("the organisation %1 is larger than 64 MiB").arg(path);
        return std::nullopt;
    }
    QString reason;
    std::optional<korvala::ChannelOrganisation> organisation =
        korvala::ChannelOrganisation::fromStored(file.readAll(), &reason);
    if (!organisation)
        *error = QStringLiteral("the organisation %1 is damaged: %2").arg(path, reason);
    return organisation;
}

// Carries the grouping result together with the time the worker spent producing it.
struct Timed {
    GroupedChannels grouped;
    qint64 nanoseconds = 0;
};

// The worker's part, timed on the worker.
Timed groupTimed(const GroupingMessage& message) {
    // The clock starts inside the worker call, so the time covers _groupChannels alone and not the
    // wait for a pool thread or the handoff back.
    QElapsedTimer clock;
    clock.start();
    Timed t{korvala::_groupChannels(message)};
    t.nanoseconds = clock.nsecsElapsed();
    return t;
}

// As the browser runs it: the message goes to a worker, the result comes back
// to the waiting thread, whose event loop keeps running meanwhile. A function
// and its arguments, not a capturing lambda: GCC 12 destroyed a lambda
// temporary in this co_await twice, releasing the catalogue's list too early.
QCoro::Task<Timed> groupOnWorker(GroupingMessage message) {
    // The message is moved into QtConcurrent::run, and co_await suspends the coroutine until that
    // future finishes. Meanwhile the caller's waitFor loop keeps processing events, which lets the
    // BusyGauge timer tick.
    Timed result = co_await QtConcurrent::run(groupTimed, std::move(message));
    co_return result;
}

// Marks go on the entries, so the output keeps its {category: {title: [entries]}} shape.
void printGrouped(const GroupedChannels& grouped, bool withOtherFields, bool marks) {
    korvala::tool::JsonWriter out(stdout);
    EntryJson entries;
    out.beginObject();
    for (const GroupedCategory& category : grouped.categories()) {
        out.newline();
        // Categories and titles become object keys in the order grouped gives them, which is the
        // browser's order.
        out.key(category.name.toUtf8());
        out.beginObject();
        for (const GroupedTitle& title : category.titles) {
            out.newline();
            out.key(title.title.toUtf8());
            out.beginArray();
            for (const ChannelEntry& entry : title.entries) {
                out.newline();
                if (marks && (category.hidden || title.hidden)) {
                    ChannelEntry marked = entry;
                    marked.setValue(QStringLiteral("hidden"), QStringLiteral("true"));
                    entries.write(out, marked, true);
                } else {
                    entries.write(out, entry, withOtherFields);
                }
            }
            out.endArray();
        }
        out.endObject();
    }
    // As for entries, the closing newline comes only when there was at least one category, so an
    // empty result prints as {}.
    if (!grouped.isEmpty())
        out.newline();
    out.endObject();
    out.newline();
}

// Nanoseconds to milliseconds as a fraction: 2,500,000 ns gives 2.5.
double milliseconds(qint64 nanoseconds) {
    return double(nanoseconds) / 1e6;
}

} // namespace

int runGroupCommand(const QStringList& args) {
    // --mode, --favourites and --organisation take values; --gaps and --show-hidden are flags.
    const CommandLine line = readCommandLine(
        args, {QStringLiteral("--mode"), QStringLiteral("--favourites"), QStringLiteral("--organisation")},
        {QStringLiteral("--gaps"), QStringLiteral("--show-hidden")});
    const auto usage = [](const QString& text) { return usageError("group", text, kUsage); };
    // When endBeforeStart gives a status, the command returns it without doing any work.
    if (const std::optional<int> status = endBeforeStart(line, "group", kUsage))
        return *status;
    const QString path = line.path;
    const QString modeText = line.value(QStringLiteral("--mode"));
    const QString favouritesPath = line.value(QStringLiteral("--favourites"));
    const QString organisationPath = line.value(QStringLiteral("--organisation"));
    const bool showHidden = line.has(QStringLiteral("--show-hidden"));
    const bool gaps = line.has(QStringLiteral("--gaps"));
    if (modeText.isEmpty())
        return usage(QStringLiteral("no --mode given"));
    const std::optional<BrowseMode> mode = korvala::browseModeFromText(modeText);
    if (!mode)
        return usage(QStringLiteral("unknown mode '%1'").arg(modeText));

    GroupingMessage message;
    message.mode = *mode;
    QString error;
    // The favourites file is read whenever the option is given, whatever the mode.
    if (!favouritesPath.isEmpty() && !readFavourites(favouritesPath, &message.favorites, &error))
        return fail(error, 1);
    // --show-hidden has nothing to show without an organisation, so it is a usage error on its
    // own.
    if (showHidden && organisationPath.isEmpty())
        return usage(QStringLiteral("--show-hidden needs --organisation"));
    if (!organisationPath.isEmpty()) {
        const std::optional<korvala::ChannelOrganisation> organisation =
            readOrganisation(organisationPath, &error);
        if (!organisation)
            return fail(error, 1);
        // Only the chosen mode's part of the stored organisation goes to the worker.
        message.organisation = organisation->mode(*mode);
        message.showHidden = showHidden;
    }
    // A copy is kept because the message is moved to the worker below; the hidden-entry count
    // needs it afterwards.
    const korvala::ModeOrganisation organisation = message.organisation;

    QElapsedTimer parseClock;
    parseClock.start();
    Catalogue catalogue;
    // No parse statistics are wanted here, so none are passed.
    if (!parsePlaylistFile(path, &catalogue, nullptr, &error))
        return fail(error, 1);
    // parseNs covers reading and parsing the file only.
    const qint64 parseNs = parseClock.nsecsElapsed();
    // The catalogue keeps its own channel list, which the counts below walk after the message has
    // been moved away.
    message.allChannels = catalogue.channels;
    // Taken now, because after the move the message can no longer be read.
    const qsizetype favouriteCount = message.favorites.size();

    // The gauge always exists, but it only ticks with --gaps; stop() on a timer that never started
    // does nothing.
    BusyGauge gauge;
    if (gaps)
        gauge.start();
    // waitFor runs an event loop on this thread until the worker's result arrives; the gauge
    // measures how busy that loop was meanwhile.
    const Timed result = QCoro::waitFor(groupOnWorker(std::move(message)));
    gauge.stop();
    const GroupedChannels& grouped = result.grouped;

    // Other fields are printed only in Favourites mode, where entries come from stored records
    // with fields beyond the known ones.
    printGrouped(grouped, *mode == BrowseMode::Favourites, showHidden);
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(QStringLiteral("cannot write the output"), 1);

    // Why entries were left out, from what went in against what came out: the
    // grouping takes one type, needs a category, and leaves out films and
    // episodes whose title is blank or "İsimsiz Dizi" (and favourites whose
    // title is blank).
    qint64 offered = 0, otherType = 0, blankCategory = 0, hidden = 0;
    // Favourites are not split by type or category here, so otherType, blankCategory and hidden
    // stay 0, and every missing favourite counts as untitled.
    if (*mode == BrowseMode::Favourites) {
        offered = favouriteCount;
    } else {
        const QByteArray type = korvala::browseModeText(*mode).toUtf8();
        offered = catalogue.channels.size();
        for (const ChannelEntry& entry : catalogue.channels) {
            // Each entry is counted under the first reason that fits, checked in the order type,
            // blank category, hidden, so no entry is counted twice.
            if (!entry.utf8(Field::Type).equals(type))
                ++otherType;
            else if (entry.category().trimmed().isEmpty())
                ++blankCategory;
            else if (!showHidden && (organisation.hiddenCategories.contains(entry.category()) ||
                                     organisation.isHidden(entry)))
                ++hidden;
        }
    }
    // The untitled count is the remainder, not a direct count. With 1000 offered, 600 of another
    // type, 10 with a blank category, 5 hidden and 380 grouped, 5 are counted as untitled.
    const qint64 untitled = offered - otherType - blankCategory - hidden - grouped.entryCount();
    qint64 titles = 0;
    // Titles are summed over all categories for the summary line.
    for (const GroupedCategory& category : grouped.categories())
        titles += category.titles.size();
    std::fprintf(stderr, "grouped: %lld of %lld entries, %lld categories, %lld titles\n",
                 static_cast<long long>(grouped.entryCount()), static_cast<long long>(offered),
                 static_cast<long long>(grouped.size()), static_cast<long long>(titles));
    std::fprintf(stderr, "left out, other type: %lld\n", static_cast<long long>(otherType));
    std::fprintf(stderr, "left out, blank category: %lld\n", static_cast<long long>(blankCategory));
    std::fprintf(stderr, "left out, blank or untitled title: %lld\n", static_cast<long long>(untitled));
    // The hidden line is printed only when an organisation was given, since without one nothing
    // can be hidden.
    if (!organisationPath.isEmpty())
        std::fprintf(stderr, "left out, hidden: %lld\n", static_cast<long long>(hidden));
    if (gaps)
        std::fprintf(
            stderr,
            "parse: %.1f ms, grouping on the worker: %.1f ms, longest gap between 10 ms ticks: %lld ms\n",
            milliseconds(parseNs), milliseconds(result.nanoseconds),
            static_cast<long long>(gauge.longestGap()));
    return 0;
}
