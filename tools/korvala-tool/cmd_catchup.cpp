// korvala-tool catchup: the archive address the player asks for a past
// programme of one channel, so a list's archive can be checked without a window.
#include "commands.h"
#include "playlist_file.h"

#include "catalogue/catalogue_loader.h"
#include "catalogue/catchup.h"
#include "i18n/localisation.h"
#include "platform/http.h"
#include "profiles/profile_store.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <cstdio>

using korvala::Catalogue;
using korvala::ChannelEntry;

namespace {

const char kUsage[] = "usage: korvala-tool catchup PLAYLIST --channel KEY --start ISO --end ISO [--now ISO] "
                      "[--catchup-id ID]";

// Every failure of this command goes through here: the message goes to standard error, prefixed
// with the command name, and the exit status is 1.
int fail(const QString& text) {
    std::fprintf(stderr, "korvala-tool catchup: %s\n", text.toUtf8().constData());
    return 1;
}

// ISO 8601; a time without a zone is UTC.
QDateTime isoTime(const QString& text) {
    // Qt::ISODate gives LocalTime when the text carries no offset. setTimeZone keeps the same
    // clock fields and reads them as UTC rather than converting them, so 12:00 without a zone
    // means 12:00 UTC.
    QDateTime time = QDateTime::fromString(text, Qt::ISODate);
    if (time.isValid() && time.timeSpec() == Qt::LocalTime)
        time.setTimeZone(QTimeZone::utc());
    return time;
}

// A file as `m3u` reads it, or an Xtream Codes account as `load` loads it.
bool readCatalogue(const QString& playlist, Catalogue* catalogue, QString* error) {
    if (!playlist.startsWith(QLatin1String("xtream://"))) {
        korvala::M3uParseStats stats;
        return parsePlaylistFile(playlist, catalogue, &stats, error);
    }
    korvala::HttpClientFactory http;
    korvala::Localisation texts;
    texts.setAppLanguage(QStringLiteral("en"));
    // Only the host of this one address is trusted for the run.
    http.updateAllowedHosts(korvala::HttpClientFactory::TrustSource::Tool, {korvala::profileHost(playlist)});
    QNetworkAccessManager* network = http.create(&http);
    korvala::CatalogueLoader loader({&http, &texts, network});
    korvala::LoaderLimits limits;
    // Zero settle pauses, so the result is usable as soon as the load ends.
    limits.settleFirstMs = 0;
    limits.settleSecondMs = 0;
    loader.setLimits(limits);
    // waitFor runs an event loop until the coroutine finishes; the outcome is then read back
    // through failed(), errorMessage() and catalogue().
    QCoro::waitFor(loader._fetchM3UOnce(playlist));
    if (loader.failed()) {
        *error = loader.errorMessage();
        return false;
    }
    *catalogue = loader.catalogue();
    return true;
}

// The entry a tvg-id names anywhere in the list, else the first of that exact name.
const ChannelEntry* findChannel(const Catalogue& catalogue, const QString& key) {
    // Two passes, so a tvg-id match anywhere wins over an earlier name match: if entry 1 is named
    // "X" and entry 5 has tvg-id "X", entry 5 is returned. The pointer points into
    // catalogue.channels.
    for (const ChannelEntry& entry : catalogue.channels) {
        if (entry.tvgId() == key)
            return &entry;
    }
    for (const ChannelEntry& entry : catalogue.channels) {
        if (entry.name() == key)
            return &entry;
    }
    return nullptr;
}

} // namespace

int runCatchupCommand(const QStringList& args) {
    QString playlist, channel, catchupId;
    QString times[3]; // start, end, now
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A value-taking option given as the last argument has no value. It then falls through to
        // the playlist test, which rejects anything starting with "--", and so to the
        // unexpected-argument error.
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--channel") && hasValue)
            channel = args.at(++i);
        else if (arg == QLatin1String("--start") && hasValue)
            times[0] = args.at(++i);
        else if (arg == QLatin1String("--end") && hasValue)
            times[1] = args.at(++i);
        else if (arg == QLatin1String("--now") && hasValue)
            times[2] = args.at(++i);
        else if (arg == QLatin1String("--catchup-id") && hasValue)
            catchupId = args.at(++i);
        else if (playlist.isEmpty() && !arg.startsWith(QLatin1String("--")))
            playlist = arg;
        else
            return fail(QStringLiteral("unexpected argument '%1'; %2").arg(arg, QLatin1String(kUsage)));
    }
    // --now and --catchup-id are optional; the other four are required.
    if (playlist.isEmpty() || channel.isEmpty() || times[0].isEmpty() || times[1].isEmpty())
        return fail(QString::fromLatin1(kUsage));
    const QDateTime start = isoTime(times[0]);
    const QDateTime end = isoTime(times[1]);
    // Without --now the current UTC time is used, so the same command can give different answers
    // over time.
    const QDateTime now = times[2].isEmpty() ? QDateTime::currentDateTimeUtc() : isoTime(times[2]);
    if (!start.isValid())
        return fail(QStringLiteral("--start is not an ISO 8601 time: '%1'").arg(times[0]));
    if (!end.isValid())
        return fail(QStringLiteral("--end is not an ISO 8601 time: '%1'").arg(times[1]));
    if (!now.isValid())
        return fail(QStringLiteral("--now is not an ISO 8601 time: '%1'").arg(times[2]));
    // A programme of zero length is rejected as well.
    if (end <= start)
        return fail(QStringLiteral("--end must be after --start"));

    Catalogue catalogue;
    QString error;
    if (!readCatalogue(playlist, &catalogue, &error))
        return fail(error);
    const ChannelEntry* entry = findChannel(catalogue, channel);
    if (!entry)
        return fail(QStringLiteral("no channel with the tvg-id or name '%1'").arg(channel));
    // catchupAddress decides whether an address can be built. A refusal is reported through its
    // localisation key, looked up in English.
    const korvala::CatchupAddress address = korvala::catchupAddress(*entry, start, end, now, catchupId);
    if (address.refusal != korvala::CatchupRefusal::None)
        return fail(
            korvala::Localisation::lookup(QStringLiteral("en"), korvala::catchupRefusalKey(address.refusal)));
    std::printf("%s\n", address.url.toUtf8().constData());
    // Checking both the flush and the stream's error flag catches a failed write of the address,
    // for example to a closed pipe.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        return fail(QStringLiteral("cannot write the output"));
    return 0;
}
