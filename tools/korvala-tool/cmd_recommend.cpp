// korvala-tool recommend: the "For You" titles that the content browser
// computes for a playlist and a set of like and dislike marks, through the
// same grouping and scoring functions, each on a worker thread.
#include "busy_gauge.h"
#include "command_line.h"
#include "commands.h"
#include "playlist_file.h"

#include "browse/recommendations.h"
#include "catalogue/series_grouping.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cstdio>
#include <memory>

using korvala::BrowseMode;
using korvala::GroupedChannelsPtr;
using korvala::GroupingMessage;
using korvala::RecommendationMessage;

namespace {

// Printed on standard output for --help and after the error text on standard error for a bad
// command line, through endBeforeStart and usageError.
const char kUsage[] = "usage: korvala-tool recommend PLAYLIST --ratings FILE [--mode Movie|Series] [--gaps]\n"
                      "\n"
                      "Parses PLAYLIST as `m3u` does, groups it as `group` does in the given mode\n"
                      "(default Movie), scores its titles against the marks in FILE as the content\n"
                      "browser does, and prints the recommended titles as a JSON array, best first\n"
                      "(at most 20; empty when nothing is liked).\n"
                      "\n"
                      "--ratings FILE  the marks in their stored form: a JSON object of title to\n"
                      "                \"like\" or \"dislike\" (the titles as `group` prints them).\n"
                      "--gaps          also print to standard error the scoring time on the worker\n"
                      "                and the longest time the main thread was busy meanwhile.\n"
                      "\n"
                      "A playlist or ratings file that cannot be read, or ratings that are not a\n"
                      "JSON object, give a message on standard error and exit status 1.\n";

int fail(const QString& text, int status) {
    std::fprintf(stderr, "korvala-tool recommend: %s\n", qPrintable(text));
    return status;
}

// Runs on the worker thread and wraps the grouping result in a shared pointer to const, the form
// RecommendationMessage holds.
GroupedChannelsPtr groupShared(const GroupingMessage& message) {
    return std::make_shared<const korvala::GroupedChannels>(korvala::_groupChannels(message));
}

struct Timed {
    QStringList titles;
    qint64 nanoseconds = 0;
};

// The clock starts and stops on the worker around the scoring call alone, so the time leaves out
// the hand-off between threads and the main thread's wait.
Timed scoreTimed(const RecommendationMessage& message) {
    QElapsedTimer clock;
    clock.start();
    Timed t{korvala::_computeVodRecommendations(message)};
    t.nanoseconds = clock.nsecsElapsed();
    return t;
}

// QtConcurrent::run moves the message into a pool thread; co_await on the QFuture resumes the task
// once the result is ready, and QCoro::waitFor drives the task to its end.
QCoro::Task<GroupedChannelsPtr> groupOnWorker(GroupingMessage message) {
    QFuture<GroupedChannelsPtr> future = QtConcurrent::run(groupShared, std::move(message));
    co_return co_await future;
}

QCoro::Task<Timed> scoreOnWorker(RecommendationMessage message) {
    QFuture<Timed> future = QtConcurrent::run(scoreTimed, std::move(message));
    co_return co_await future;
}

} // namespace

int runRecommendCommand(const QStringList& args) {
    const CommandLine line = readCommandLine(args, {QStringLiteral("--mode"), QStringLiteral("--ratings")},
                                             {QStringLiteral("--gaps")});
    const auto usage = [](const QString& text) { return usageError("recommend", text, kUsage); };
    if (const std::optional<int> status = endBeforeStart(line, "recommend", kUsage))
        return *status;
    const QString path = line.path;
    const QString ratingsPath = line.value(QStringLiteral("--ratings"));
    const QString modeText = line.value(QStringLiteral("--mode"), QStringLiteral("Movie"));
    const bool gaps = line.has(QStringLiteral("--gaps"));
    if (ratingsPath.isEmpty())
        return usage(QStringLiteral("no --ratings given"));
    const std::optional<BrowseMode> mode = korvala::browseModeFromText(modeText);
    // The optional is compared with each value, so text the parser rejects (an empty optional)
    // fails both tests and is refused, as are Live and Favs; e.g. "--mode Live" gives Live,
    // neither Movie nor Series, so status 2.
    if (mode != BrowseMode::Movie && mode != BrowseMode::Series)
        return usage(QStringLiteral("the mode must be Movie or Series, not '%1'").arg(modeText));

    QFile file(ratingsPath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read the ratings %1: %2").arg(ratingsPath, file.errorString()), 1);
    const std::optional<korvala::VodRatings> ratings = korvala::parseVodRatings(file.readAll());
    if (!ratings)
        return fail(QStringLiteral("the ratings %1 are not a JSON object of title to mark").arg(ratingsPath),
                    1);

    korvala::Catalogue catalogue;
    QString error;
    // No parse counters are needed here, so no stats object is passed.
    if (!parsePlaylistFile(path, &catalogue, nullptr, &error))
        return fail(error, 1);

    GroupingMessage grouping;
    grouping.mode = *mode;
    grouping.allChannels = catalogue.channels;
    // waitFor blocks until grouping is done, so scoring always starts from the finished grouping,
    // which becomes the message's first member beside the ratings.
    RecommendationMessage message{QCoro::waitFor(groupOnWorker(std::move(grouping))), *ratings};

    // With --gaps the gauge runs only around the scoring wait, so the longest gap it reports
    // covers that span and not the parsing or grouping before it.
    BusyGauge gauge;
    if (gaps)
        gauge.start();
    const Timed result = QCoro::waitFor(scoreOnWorker(std::move(message)));
    gauge.stop();

    std::fputs(
        QJsonDocument(QJsonArray::fromStringList(result.titles)).toJson(QJsonDocument::Indented).constData(),
        stdout);
    // The JSON is checked as written before the timing line, so a failed write gives status 1 and
    // no timing.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(QStringLiteral("cannot write the output"), 1);
    // Nanoseconds divided by 1e6 give milliseconds, e.g. 2,500,000 ns prints as 2.5 ms.
    if (gaps)
        std::fprintf(stderr, "scoring on the worker: %.1f ms, longest gap between 10 ms ticks: %lld ms\n",
                     double(result.nanoseconds) / 1e6, static_cast<long long>(gauge.longestGap()));
    return 0;
}
