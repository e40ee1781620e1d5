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
    QObject::connect(nam, &QNetworkAccessManager::sslErrors, nam,
                     [this](QNetworkReply* reply, const QList<QSslError>&) {
                         const QUrl url = reply->url();
                         if (acceptBadCertificate(url.host(), url.port(443)))
                             reply->ignoreSslErrors();
                     });
    return nam;
}

void HttpClientFactory::updateAllowedHosts(const QStringList& hosts) {
    QWriteLocker lock(&m_lock);
    m_allowedHosts = QSet<QString>(hosts.begin(), hosts.end());
}

QStringList HttpClientFactory::allowedHosts() const {
    QReadLocker lock(&m_lock);
    return QStringList(m_allowedHosts.begin(), m_allowedHosts.end());
}

bool HttpClientFactory::acceptBadCertificate(const QString& host, int port) const {
    const QString where = host + QLatin1Char(':') + QString::number(port);
    if (port == 443) {
        logLine(QStringLiteral("[SSL] Sertifika reddi: ") + where + QStringLiteral(" — güvenli standart port"));
        return false;
    }
    {
        QReadLocker lock(&m_lock);
        if (m_allowedHosts.contains(host))
            return true;
    }
    logLine(QStringLiteral("[SSL] Sertifika reddi: ") + where + QStringLiteral(" — izin verilmeyen sunucu"));
    return false;
}

QNetworkRequest makeRequest(const QUrl& url) {
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray(kUserAgent));
    return request;
}

QCoro::Task<HttpResult> httpGet(QNetworkAccessManager* nam, QUrl url, HttpGetOptions options) {
    QNetworkRequest request = makeRequest(url);
    for (const auto& [name, value] : options.headers)
        request.setRawHeader(name, value);

    HttpResult result;
    QNetworkReply* reply = nam->get(request);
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

    // Aborting emits finished() at once, so the caller resumes while its
    // owner is being destroyed; a QPointer to the owner reads null by then.
    QMetaObject::Connection ownerGone;
    if (options.owner)
        ownerGone = QObject::connect(options.owner, &QObject::destroyed, reply, [reply] { reply->abort(); });

    co_await qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    deadline.stop();
    QObject::disconnect(ownerGone);

    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    if (const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader); length.isValid())
        result.declaredBytes = length.toLongLong();
    if (!result.timedOut && !result.tooLarge) {
        result.error = reply->error();
        result.errorString = reply->errorString();
        result.body = reply->readAll();
        result.receivedBytes = result.body.size();
    } else {
        result.error = QNetworkReply::OperationCanceledError;
        result.errorString = reply->errorString();
    }
    reply->deleteLater();
    co_return result;
}

} // namespace korvala
