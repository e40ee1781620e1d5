#pragma once

#include <QByteArray>
#include <QHash>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

namespace korvala {

// Browser-like agent sent with every playlist, guide, image and stream request.
inline constexpr auto kUserAgent = "Mozilla/5.0";

// Whether the player verifies the certificate of a stream at this address:
// always, except for a host the user trusts through the certificate rule
// (trustedHosts, in lower case) on a port other than 443, as the program's
// own requests do. The host of the opened address decides for the whole
// stream (its segments and redirects).
bool verifiesStreamCertificate(const QString& url, const QStringList& trustedHosts);

// The one factory of HTTP clients. Every client it makes carries the
// certificate rule: a certificate that fails verification is accepted only for
// a host in the allowed set, and never on port 443.
class HttpClientFactory : public QObject {
    Q_OBJECT
public:
    explicit HttpClientFactory(QObject* parent = nullptr);

    // A new client owned by parent. Safe to call from any thread (image
    // loaders of the interface engine create theirs on their own threads).
    QNetworkAccessManager* create(QObject* parent) const;

    // Who asked for a host to be trusted. Each source replaces only its own
    // hosts; the allowed set is the union of all sources.
    enum class TrustSource { Profiles, Guide, SingleStream, Tool };

    // Replaces the hosts of one source.
    void updateAllowedHosts(TrustSource source, const QStringList& hosts);
    // The union of every source's hosts, sorted.
    QStringList allowedHosts() const;
    QStringList allowedHosts(TrustSource source) const;

    // The certificate rule itself: true to accept a certificate that failed
    // verification for host:port. Logs the "[SSL]" line when it rejects.
    bool acceptBadCertificate(const QString& host, int port) const;

private:
    mutable QReadWriteLock m_lock;
    QHash<TrustSource, QSet<QString>> m_allowedHosts;
};

// Outcome of one HTTP request made through httpGet.
struct HttpResult {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QString errorString;
    int status = 0;           // HTTP status, 0 when no answer came
    QByteArray body;          // as received (no decoding); empty with keepPieces
    QList<QByteArray> pieces; // with keepPieces: the body in the pieces it arrived in
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers; // the answer's headers, as received
    bool timedOut = false;                        // the whole-request limit ran out
    bool tooLarge = false;                        // the body passed maxBytes and the transfer was stopped
    qint64 receivedBytes = 0;                     // bytes received, also past maxBytes when tooLarge
    qint64 declaredBytes = -1;                    // the answer's Content-Length, -1 when it gave none

    bool ok() const { return error == QNetworkReply::NoError && !timedOut && !tooLarge; }
    // The value of one answer header (name in any case); empty when absent.
    QByteArray header(QByteArrayView name) const;
};

struct HttpGetOptions {
    int timeoutMs = 30000; // limit for the whole request, 0 = none
    qint64 maxBytes = -1;  // stop and flag tooLarge past this (or as soon as the
                           // declared length passes it), -1 = none
    QList<QPair<QByteArray, QByteArray>> headers;
    // When set, the request is aborted as soon as owner is destroyed, so the
    // awaiting coroutine resumes (and finds its object gone) instead of
    // waiting for an answer nobody wants. Owner and manager share a thread.
    QObject* owner = nullptr;
    // Leaves the body in HttpResult::pieces. Joining a body of several
    // megabytes is a copy that takes tens of milliseconds here; a caller that
    // hands the body to a worker joins it there (joinPieces).
    bool keepPieces = false;
};

// The pieces as one array; a single piece is shared, not copied.
QByteArray joinPieces(const QList<QByteArray>& pieces);

// GET with a whole-request time limit and a size limit measured on the bytes
// received. Resumes on the caller's thread; the manager must outlive the call
// (a reply deleted with its manager never resumes the caller).
QCoro::Task<HttpResult> httpGet(QNetworkAccessManager* nam, QUrl url, HttpGetOptions options);

// A request with the agent header already set.
QNetworkRequest makeRequest(const QUrl& url);

} // namespace korvala
