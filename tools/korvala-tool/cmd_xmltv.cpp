// korvala-tool xmltv: parses XMLTV guides (files or web addresses) exactly as
// the guide service does, merges them as it does and prints what it keeps.
#include "commands.h"

#include "guide/epg_service.h"
#include "guide/xmltv_parser.h"
#include "json_out.h"
#include "platform/http.h"

#include <QDateTime>
#include <QFile>
#include <QNetworkAccessManager>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cstdio>

using namespace korvala;

namespace {

// Every failure through here ends with status 2, a failed write of the output included; the detail
// is appended right after the message.
int fail(const char* message, const QString& detail = {}) {
    std::fprintf(stderr, "korvala-tool xmltv: %s%s\n", message, qPrintable(detail));
    return 2;
}

bool isWebAddress(const QString& text) {
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// One source as the service reads it; nothing (with a line on stderr) when
// it cannot be read at all.
std::optional<XmlTvGuide> readSource(const QString& source, const QDateTime& now, const XmlTvShift& shift,
                                     HttpClientFactory& http) {
    // A local file is parsed straight from the open device with the same time and shift as a web
    // source.
    if (!isWebAddress(source)) {
        QFile file(source);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "korvala-tool xmltv: cannot read %s: %s\n", qPrintable(source),
                         qPrintable(file.errorString()));
            return std::nullopt;
        }
        return parseXmlTvDevice(&file, now, shift);
    }
    // A web address is vetted before anything is fetched; a refused one is reported with its
    // reason and skipped like an unreadable file.
    if (const std::optional<QString> problem = guideAddressProblem(source)) {
        std::fprintf(stderr, "korvala-tool xmltv: refused %s (%s)\n", qPrintable(source),
                     qPrintable(*problem));
        return std::nullopt;
    }
    const QUrl url(source);
    // The address's host is allowed for the Tool source before a network manager is created from
    // the factory.
    http.updateAllowedHosts(HttpClientFactory::TrustSource::Tool, {url.host()});
    QNetworkAccessManager* network = http.create(&http);
    HttpGetOptions options;
    // The same timeout and size limit as the guide service; keepPieces keeps the body in the
    // pieces that _parseXmlTv reads.
    options.timeoutMs = EpgService::kDefaultTimeoutMs;
    options.maxBytes = EpgService::kMaxBytes;
    options.keepPieces = true;
    const HttpResult result = QCoro::waitFor(httpGet(network, url, options));
    // Only status 200 counts as a guide: a transport error or any other status, another 2xx
    // included, skips the source.
    if (!result.ok() || result.status != 200) {
        std::fprintf(stderr, "korvala-tool xmltv: %s: HTTP %d %s\n", qPrintable(source), result.status,
                     qPrintable(result.errorString));
        return std::nullopt;
    }
    return _parseXmlTv(result.pieces, now, shift);
}

// Only called for an empty guide; None gives an empty text, so the message ends in "()".
const char* reasonText(XmlTvEmptyReason reason) {
    switch (reason) {
    case XmlTvEmptyReason::NoStopTimes:
        return "no stop times";
    case XmlTvEmptyReason::OutsideWindow:
        return "no programmes in the window around --now";
    case XmlTvEmptyReason::NotXmlTv:
        return "not XMLTV or not well-formed";
    case XmlTvEmptyReason::None:
        break;
    }
    return "";
}

} // namespace

// Reads options and sources in one pass; --now and --shift take the next word, and a later --shift
// replaces an earlier one as the default for all sources.
int runXmltvCommand(const QStringList& args) {
    QStringList sources;
    QDateTime now = QDateTime::currentDateTime();
    bool summary = false;
    XmlTvShift shift;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--summary")) {
            summary = true;
        } else if (a == QLatin1String("--now")) {
            if (++i >= args.size())
                return fail("--now needs an ISO 8601 time");
            // Parsed as ISO 8601 with optional milliseconds; text it cannot read yields an invalid
            // time and status 2.
            now = QDateTime::fromString(args[i], Qt::ISODateWithMs);
            if (!now.isValid())
                return fail("not an ISO 8601 time: ", args[i]);
        } else if (a == QLatin1String("--shift")) {
            if (++i >= args.size())
                return fail("--shift needs hours");
            // Per the error text, hours outside -24 to 24 are refused; the result is in
            // milliseconds and becomes the default shift.
            const std::optional<qint64> ms = parseTvgShiftMs(args[i]);
            if (!ms)
                return fail("not hours between -24 and 24: ", args[i]);
            shift.defaultMs = *ms;
        } else if (!a.startsWith(QLatin1String("--"))) {
            sources.append(a);
        } else {
            return fail("unexpected argument: ", a);
        }
    }
    if (sources.isEmpty())
        return fail("usage: korvala-tool xmltv [--summary] [--now ISO] [--shift HOURS] FILE|URL...");

    HttpClientFactory http;
    QList<XmlTvGuide> read;
    // A source that cannot be read is skipped; one that reads but keeps nothing is reported with
    // its reason and still merged.
    for (const QString& source : sources) {
        std::optional<XmlTvGuide> guide = readSource(source, now, shift, http);
        if (!guide)
            continue;
        if (guide->isEmpty())
            std::fprintf(stderr, "korvala-tool xmltv: %s: nothing kept (%s)\n", qPrintable(source),
                         reasonText(guide->emptyReason()));
        read.append(std::move(*guide));
    }
    // Reached only when every source failed to read: status 2 with no JSON printed.
    if (read.isEmpty())
        return 2;
    const XmlTvGuide guide = XmlTvGuide::merged(read);

    const qsizetype programmes = guide.programmeCount();

    tool::JsonWriter json(stdout);
    json.beginObject();
    json.key("channels");
    json.number(guide.size());
    json.key("programmes");
    json.number(programmes);
    if (!summary) {
        // Channel ids are sorted so that the same guides always print in the same order.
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
                // catchupId is left out rather than printed empty when a programme has none.
                if (!p.catchupId.isEmpty()) {
                    json.key("catchupId");
                    json.string(p.catchupId);
                }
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
    // The JSON is printed first, so an empty merged guide still shows its zero counts before
    // ending with status 1.
    if (guide.isEmpty()) {
        std::fprintf(stderr, "korvala-tool xmltv: no programme kept\n");
        return 1;
    }
    return 0;
}
