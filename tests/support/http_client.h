#pragma once

#include <QByteArray>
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

// The phone form's rule: the UTF-8 bytes XOR the PIN's UTF-8 bytes
// (repeating), in standard Base64.
QString qrEncipher(const QString& text, const QString& pin);
QString qrEncipherBytes(const QByteArray& bytes, const QString& pin);

// Resident memory of this process in KiB (Linux).
qint64 residentKiB();

// True when nothing accepts TCP connections at host:port.
bool refusesConnections(const QString& host, quint16 port);

} // namespace korvala::test
