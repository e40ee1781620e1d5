#include "catalogue/catalogue_loader.h"

#include "catalogue/m3u_parser.h"
#include "catalogue/playlist_charset.h"
#include "i18n/localisation.h"
#include "platform/charset.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/web_address.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotimer.h>

#include <chrono>

namespace korvala {

namespace {

// Sent with every playlist download: some panels answer other agents with an
// error page.
const QList<QPair<QByteArray, QByteArray>> kPlaylistHeaders = {
    {"User-Agent", "Mozilla/5.0 (Linux; Android 9; TV) AppleWebKit/537.36 (KHTML, like Gecko) "
                   "Chrome/91.0.4472.101 Safari/537.36"},
    {"Accept", "*/*"},
    {"Connection", "keep-alive"},
};

// The result a worker hands back from readWholeFile.
struct FileRead {
    QByteArray bytes;
    QString error; // empty when read
};

// A read error after opening keeps the bytes read so far but sets error, and the caller discards
// the bytes whenever error is set. Both error forms end with the path.
FileRead readWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {{}, file.errorString() + QStringLiteral(": ") + path};
    FileRead read;
    read.bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        read.error = file.errorString() + QStringLiteral(": ") + path;
    return read;
}

// Runs on a worker: the playlist in the pieces it arrived in, never joined.
// `served` is the charset the server named.
Catalogue parsePlaylist(const QList<QByteArray>& pieces, const QByteArray& served) {
    // Feeds each piece in arrival order. When readPlaylist yields nothing, value_or turns that
    // into an empty Catalogue.
    const auto read = [&pieces](M3uParser& parser) {
        for (const QByteArray& piece : pieces)
            parser.feed(piece);
        return true;
    };
    return readPlaylist(read, served).value_or(Catalogue());
}

} // namespace

// The time-out flag is checked first, so a request stopped by our own time-out counts as Timeout
// whatever its error code. Examples: HostNotFoundError (3) gives Network, and
// OperationCanceledError without timedOut gives Other.
LoadError LoadError::fromHttp(const HttpResult& result, const QString& address) {
    if (result.timedOut)
        return {Kind::Timeout, QStringLiteral("İstek zaman aşımına uğradı: ") + address};
    const auto error = result.error;
    if (error == QNetworkReply::SslHandshakeFailedError)
        return {Kind::Certificate, result.errorString};
    if (error == QNetworkReply::ProtocolUnknownError || error == QNetworkReply::ProtocolInvalidOperationError)
        return {Kind::Format, result.errorString};
    if (error == QNetworkReply::TimeoutError)
        return {Kind::Timeout, result.errorString};
    // Qt numbers connection-level failures below 100 and proxy failures
    // below 200; a cancel that was not our time-out is neither.
    if (error != QNetworkReply::OperationCanceledError && error > QNetworkReply::NoError && error < 200)
        return {Kind::Network, result.errorString};
    return {Kind::Other, result.errorString};
}

// Certificate wins over every other kind, including a Kind::Other whose text holds "HANDSHAKE"
// (the match is case-sensitive). Only the network message gets the error text as its argument.
QString _buildErrorMsg(const LoadError& error, const Localisation& texts) {
    if (error.kind == LoadError::Kind::Certificate || error.text.contains(QLatin1String("CERTIFICATE")) ||
        error.text.contains(QLatin1String("HANDSHAKE")))
        return texts.t(QStringLiteral("load_error_certificate"));
    switch (error.kind) {
    case LoadError::Kind::Timeout:
        return texts.t(QStringLiteral("load_error_timeout"));
    case LoadError::Kind::Network:
        return texts.t(QStringLiteral("load_error_network")).arg(error.text);
    case LoadError::Kind::Format:
        return texts.t(QStringLiteral("load_error_format"));
    default:
        return texts.t(QStringLiteral("connection_error"));
    }
}

CatalogueLoader::CatalogueLoader(LoaderServices services, QObject* parent)
    : QObject(parent), m_services(services), m_nam(services.network) {
    // A client of its own would die with the loader and take the replies
    // still awaited with it; the factory outlives every loader it serves.
    if (!m_nam && m_services.http)
        m_nam = m_services.http->create(m_services.http);
}

CatalogueLoader::~CatalogueLoader() = default;

// Marks a load as running and empties counts, catalogue and guide address, with one changed signal
// for all of it.
void CatalogueLoader::reset() {
    m_loading = true;
    m_errorMessage.clear();
    m_loadProgress = 0;
    m_liveCount = m_movieCount = m_seriesCount = 0;
    m_catalogue = Catalogue();
    m_guideAddress.clear();
    emit changed();
}

void CatalogueLoader::setProgress(double value) {
    m_loadProgress = value;
    emit changed();
}

// Every type other than "Live" and "Movie" counts as a series, including an empty one. For
// example, Live, Movie and "" give 1, 1 and 1.
void CatalogueLoader::addEntries(const QList<ChannelEntry>& entries) {
    using Field = ChannelEntry::Field;
    for (const ChannelEntry& entry : entries) {
        const ChannelEntry::Utf8Text type = entry.utf8(Field::Type);
        if (type.equals("Live"))
            ++m_liveCount;
        else if (type.equals("Movie"))
            ++m_movieCount;
        else
            ++m_seriesCount;
    }
    // The first list is taken as it is (shared), not copied entry by entry.
    if (m_catalogue.channels.isEmpty())
        m_catalogue.channels = entries;
    else
        m_catalogue.channels.append(entries);
}

// State is updated and changed is emitted before finished, so listeners to finished see the final
// message.
void CatalogueLoader::fail(const QString& message) {
    m_loading = false;
    m_errorMessage = message;
    emit changed();
    emit finished();
}

// Returns false, without emitting finished, when the loader is destroyed or a newer load has begun
// during either pause. Only a load that is still current clears m_loading.
QCoro::Task<bool> CatalogueLoader::settle(quint64 generation) {
    QPointer<CatalogueLoader> self(this);
    // The orientation requests between the pauses have no effect on a desktop;
    // the pauses stay so the full ring is seen before the view changes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_limits.settleFirstMs));
    if (!self || !current(generation))
        co_return false;
    co_await QCoro::sleepFor(std::chrono::milliseconds(m_limits.settleSecondMs));
    if (!self || !current(generation))
        co_return false;
    m_loading = false;
    emit changed();
    emit finished();
    co_return true;
}

QCoro::Task<> CatalogueLoader::_fetchM3UOnce(QString url) {
    // The increment comes before anything is awaited. Example: load A (generation 1) is waiting
    // for HTTP and load B starts with generation 2. When A resumes, current(1) is false and A
    // returns.
    const quint64 generation = ++m_generation;
    reset();
    if (url.startsWith(QLatin1String("xtream://")))
        co_await _fetchXtream(std::move(url), generation);
    else
        co_await fetchPlaylist(std::move(url), generation);
}

QCoro::Task<> CatalogueLoader::fetchPlaylist(QString url, quint64 generation) {
    QPointer<CatalogueLoader> self(this);
    // The log gets the sanitized raw text; the user sees the localized message.
    auto failWith = [this](const LoadError& error) {
        logLine(QStringLiteral("[M3U] Yükleme hatası: ") + sanitizeUrlForLog(error.text));
        fail(_buildErrorMsg(error, *m_services.texts));
    };

    QList<QByteArray> pieces;
    QByteArray served; // the charset the server names
    if (url.startsWith(QLatin1String("file://"))) {
        // Read on a worker: a large file on a slow disk must not freeze the view.
        const QString path = QUrl(url).toLocalFile();
        FileRead read = co_await QtConcurrent::run(readWholeFile, path);
        if (!self || !current(generation))
            co_return;
        // Kind::Other gives the generic connection text unless the error text mentions a
        // certificate or handshake.
        if (!read.error.isEmpty()) {
            failWith({LoadError::Kind::Other, read.error});
            co_return;
        }
        pieces.append(std::move(read.bytes));
    } else {
        const QUrl address = parseWebAddress(url);
        const QString scheme = address.scheme().toLower();
        // Anything that is not a valid http or https address with a host fails as a format error
        // before any request is made.
        if (!address.isValid() || address.host().isEmpty() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            failWith({LoadError::Kind::Format, QStringLiteral("Geçersiz adres: ") + url});
            co_return;
        }
        HttpGetOptions options;
        options.timeoutMs = m_limits.playlistMs;
        options.headers = kPlaylistHeaders;
        options.maxBytes = m_limits.playlistMaxBytes;
        options.owner = this;
        // The body stays in the pieces it arrived in and is passed unjoined to the parser.
        options.keepPieces = true;
        HttpResult result = co_await httpGet(m_nam, address, options);
        if (!self || !current(generation))
            co_return;
        // A real non-200 answer is reported as "HTTP n — …" without going through fromHttp. Status
        // 0 means no HTTP answer was received and falls to the ok() check below.
        if (!result.timedOut && result.status != 0 && result.status != 200) {
            logLine(QStringLiteral("[M3U] Sunucu hatası: HTTP ") + QString::number(result.status));
            fail(QStringLiteral("HTTP ") + QString::number(result.status) + QStringLiteral(" — ") +
                 m_services.texts->t(QStringLiteral("connection_error")));
            co_return;
        }
        if (result.tooLarge) {
            failWith({LoadError::Kind::Other,
                      QStringLiteral("Liste %1 bayttan büyük: ").arg(m_limits.playlistMaxBytes) + url});
            co_return;
        }
        // Status 0 counts as a failure even when ok() reports success.
        if (!result.ok() || result.status == 0) {
            failWith(LoadError::fromHttp(result, url));
            co_return;
        }
        pieces = std::move(result.pieces);
        served = charsetParameter(result.contentType);
    }
    // Progress reaches 0.1 once the body is in hand and 1.0 once the entries are stored.
    setProgress(0.1);

    Catalogue catalogue;
    try {
        QFuture<Catalogue> parsed = QtConcurrent::run(parsePlaylist, std::move(pieces), std::move(served));
        catalogue = co_await parsed;
    } catch (...) {
        // An exception thrown on the worker is rethrown at the co_await and caught here. The
        // generation check keeps a replaced load from reporting it.
        if (!self || !current(generation))
            co_return;
        failWith({LoadError::Kind::Other, QStringLiteral("Liste ayrıştırılamadı")});
        co_return;
    }
    if (!self || !current(generation))
        co_return;
    // reset emptied m_catalogue, so addEntries shares the parsed list instead of appending to it.
    // Only the guide fields and the channels are taken over.
    m_catalogue.epgUrl = catalogue.epgUrl;
    m_catalogue.epgShift = catalogue.epgShift;
    addEntries(catalogue.channels);
    setProgress(1.0);
    m_guideAddress = m_catalogue.epgUrl;
    // Loading ends and finished is emitted only through settle, once both pauses pass with this
    // load still current.
    co_await settle(generation);
}

} // namespace korvala
