#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

namespace korvala::test {

// One answer of a real HTTP request.
struct HttpAnswer {
    int status = 0; // 0: no answer (see error)
    QByteArray body;
    QByteArray contentType;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
};

// Sends one request with its own QNetworkAccessManager (its connections close
// with it) and runs the event loop until the answer or the time limit.
HttpAnswer httpRequest(const QByteArray& method, const QUrl& url, const QByteArray& body = {},
                       const QByteArray& contentType = {}, int timeoutMs = 15000);

// A phone's submission as the set-up page seals it with the key of the
// code's address: the fields ("pin", "type", "name", "m3uUrl", ...) as JSON,
// under a fresh random nonce.
QByteArray qrSeal(const QJsonObject& fields, const QByteArray& key);

// Resident memory of this process in KiB (Linux).
qint64 residentKiB();

// True when nothing accepts TCP connections at host:port.
bool refusesConnections(const QString& host, quint16 port);

} // namespace korvala::test
