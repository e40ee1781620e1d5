/*
 * Builds the program's HTTP clients and runs its GET requests. Each manager from HttpClientFactory
 * gets an sslErrors handler that asks acceptBadCertificate. That check reads per-source host sets
 * under a read-write lock, so managers on other threads can read them while updateAllowedHosts
 * replaces one source. httpGet sends a request, collects the body as it streams in, and can abort
 * the reply from a deadline, a size check or the owner's destruction before it fills an
 * HttpResult.
 */
#include "platform/http.h"

#include "platform/log.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSslError>
#include <QTimer>

#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorosignal.h>

namespace korvala {

HttpClientFactory::HttpClientFactory(QObject* parent) : QObject(parent) {}

QNetworkAccessManager* HttpClientFactory::create(QObject* parent) const {
    auto* nam = new QNetworkAccessManager(parent);
    nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    // The handler lives as long as the manager and captures this, so the factory must outlive
    // every client it made. A URL with no explicit port counts as 443, which the rule never
    // accepts.
    QObject::connect(nam, &QNetworkAccessManager::sslErrors, nam,
                     [this](QNetworkReply* reply, const QList<QSslError>&) {
                         const QUrl url = reply->url();
                         if (acceptBadCertificate(url.host(), url.port(443)))
                             reply->ignoreSslErrors();
                     });
    return nam;
}

// Empty names are dropped and the rest lowered, matching the lowered host that
// acceptBadCertificate looks up. insert replaces the source's earlier set, and an empty list
// leaves that source empty.
void HttpClientFactory::updateAllowedHosts(TrustSource source, const QStringList& hosts) {
    QSet<QString> set;
    for (const QString& host : hosts) {
        if (!host.isEmpty())
            set.insert(host.toLower());
    }
    QWriteLocker lock(&m_lock);
    m_allowedHosts.insert(source, std::move(set));
}

QStringList HttpClientFactory::allowedHosts() const {
    QSet<QString> all;
    {
        QReadLocker lock(&m_lock);
        for (const QSet<QString>& hosts : m_allowedHosts)
            all.unite(hosts);
    }
    QStringList out(all.begin(), all.end());
    out.sort();
    return out;
}

QStringList HttpClientFactory::allowedHosts(TrustSource source) const {
    QReadLocker lock(&m_lock);
    const QSet<QString> hosts = m_allowedHosts.value(source);
    QStringList out(hosts.begin(), hosts.end());
    out.sort();
    return out;
}

bool HttpClientFactory::acceptBadCertificate(const QString& host, int port) const {
    const QString where = host + QLatin1Char(':') + QString::number(port);
    // Port 443 is refused before the lock is taken, so a listed host gets no exception there. For
    // example, a listed host is accepted on 8443 but not on 443.
    if (port == 443) {
        logLine(QStringLiteral("[SSL] Sertifika reddi: ") + where +
                QStringLiteral(" — güvenli standart port"));
        return false;
    }
    {
        const QString wanted = host.toLower();
        QReadLocker lock(&m_lock);
        for (const QSet<QString>& hosts : m_allowedHosts) {
            if (hosts.contains(wanted))
                return true;
        }
    }
    logLine(QStringLiteral("[SSL] Sertifika reddi: ") + where + QStringLiteral(" — izin verilmeyen sunucu"));
    return false;
}

// Mirrors the certificate rule for the player. An address with no host, or on port 443 (explicit
// or by default), is always verified. Otherwise verification is skipped only when the lowered host
// is in trustedHosts.
bool verifiesStreamCertificate(const QString& url, const QStringList& trustedHosts) {
    const QUrl address(url.trimmed(), QUrl::TolerantMode);
    const QString host = address.host().toLower();
    if (host.isEmpty() || address.port(443) == 443)
        return true;
    return !trustedHosts.contains(host);
}

QByteArray HttpResult::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    return request;
}

QByteArray joinPieces(const QList<QByteArray>& pieces) {
    // A single piece is returned as is, so a copy happens only for two or more pieces. The total
    // is summed first so the append loop never reallocates; an empty list yields an empty array.
    if (pieces.size() == 1)
        return pieces.first();
    qsizetype size = 0;
    for (const QByteArray& piece : pieces)
        size += piece.size();
    QByteArray joined;
    joined.reserve(size);
    for (const QByteArray& piece : pieces)
        joined.append(piece);
    return joined;
}

QCoro::Task<HttpResult> httpGet(QNetworkAccessManager* nam, QUrl url, HttpGetOptions options) {
    QNetworkRequest request = makeRequest(url);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);

    HttpResult result;
    QNetworkReply* reply = nam->get(request);
    // The deadline lives in the coroutine frame, and its handler writes result by reference. It is
    // stopped right after the wait so it cannot fire once the reply has finished.
    QTimer deadline;
    deadline.setSingleShot(true);
    if (options.timeoutMs > 0) {
        QObject::connect(&deadline, &QTimer::timeout, reply, [&result, reply] {
            result.timedOut = true;
            reply->abort();
        });
        deadline.start(options.timeoutMs);
    }
    if (options.maxBytes >= 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                         [&result, reply, max = options.maxBytes](qint64 received, qint64 total) {
                             // A declared length past the limit stops the transfer before
                             // the bytes are fetched.
                             if ((received > max || total > max) && !result.tooLarge) {
                                 result.tooLarge = true;
                                 result.receivedBytes = received;
                                 reply->abort();
                             }
                         });
    }

    // The aborted reply finishes, and the caller resumes on a later turn of
    // the event loop to find its owner gone (a QPointer to it reads null).
    QMetaObject::Connection ownerGone;
    if (options.owner)
        ownerGone = QObject::connect(options.owner, &QObject::destroyed, reply, [reply] { reply->abort(); });

    // The body is taken as it arrives, piece by piece: reading a large answer
    // whole at the end would be one long copy on this thread.
    QList<QByteArray> pieces;
    const QMetaObject::Connection reading =
        QObject::connect(reply, &QIODevice::readyRead, reply, [&pieces, reply] {
            if (QByteArray piece = reply->readAll(); !piece.isEmpty())
                pieces.append(std::move(piece));
        });

    // Has no limit of its own. The deadline, size and owner handlers end the wait by aborting,
    // which still makes the reply finish.
    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    deadline.stop();
    QObject::disconnect(ownerGone);
    QObject::disconnect(reading);

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.headers = reply->rawHeaderPairs();
    if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader); length.isValid())
        result.declaredBytes = length.toLongLong();
    // After an abort by the deadline or the size check, no body is kept and the error reads as a
    // cancel, so ok() is false. receivedBytes then holds the count from the size check, or 0 after
    // a timeout.
    if (!result.timedOut && !result.tooLarge) {
        result.error = reply->error();
        result.errorString = reply->errorString();
        // Bytes that came after the last readyRead are still buffered in the reply, so they are
        // read here before the pieces are counted.
        if (reply->isReadable()) {
            if (QByteArray rest = reply->readAll(); !rest.isEmpty())
                pieces.append(std::move(rest));
        }
        for (const QByteArray& piece : pieces)
            result.receivedBytes += piece.size();
        if (options.keepPieces)
            result.pieces = std::move(pieces);
        else
            result.body = joinPieces(pieces);
    } else {
        result.error = QNetworkReply::OperationCanceledError;
        result.errorString = reply->errorString();
    }
    reply->deleteLater();
    co_return result;
}

} // namespace korvala
