/*
 * Lets tests act as outside clients: a blocking HTTP request, a sealed set-up submission, the
 * process's resident memory and a check that a port refuses connections.
 */
#include "support/http_client.h"

#include "profiles/qr_setup_submission.h"

#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QTimer>

#include <memory>

namespace korvala::test {

HttpAnswer httpRequest(const QByteArray& method, const QUrl& url, const QByteArray& body,
                       const QByteArray& contentType, int timeoutMs) {
    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    if (!contentType.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QBuffer* data = nullptr;
    // A body device is made whenever there is a body, and always for POST and PUT, even with an
    // empty one.
    if (!body.isEmpty() || method == "POST" || method == "PUT") {
        data = new QBuffer;
        data->setData(body);
        data->open(QIODevice::ReadOnly);
    }
    QNetworkReply* reply = manager.sendCustomRequest(request, method, data);
    // Parented to the reply, the buffer is freed when the reply is deleted below.
    if (data)
        data->setParent(reply);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // The loop runs only while the reply is unfinished, so a reply already finished does not wait
    // for the timer.
    if (!reply->isFinished())
        loop.exec();
    HttpAnswer answer;
    // On timeout the reply is aborted; status then reads 0 and error holds the cancellation.
    if (!reply->isFinished())
        reply->abort();
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    answer.body = reply->readAll();
    answer.contentType = reply->rawHeader("Content-Type");
    answer.error = reply->error();
    delete reply;
    return answer;
}

QByteArray qrSeal(const QJsonObject& fields, const QByteArray& key) {
    QByteArray nonce(16, Qt::Uninitialized);
    // The 16 nonce bytes are filled as four random 32-bit words.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(nonce.data()), 4);
    return sealSetupSubmission(QJsonDocument(fields).toJson(QJsonDocument::Compact), key, nonce);
}

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

bool refusesConnections(const QString& host, quint16 port) {
    QTcpSocket socket;
    socket.connectToHost(host, port);
    // Waits up to three seconds; a host that does not accept in time also counts as refusing.
    const bool connected = socket.waitForConnected(3000);
    socket.abort();
    return !connected;
}

} // namespace korvala::test
