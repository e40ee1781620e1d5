#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>

#include <optional>

namespace korvala {

class Clock;

// Limits a small local HTTP server puts on every connection.
struct HttpRequestLimits {
    qint64 maxHead = 16 * 1024; // request line and header fields of one request
    qint64 maxBody = 64 * 1024; // body of one request (decoded size when chunked)
    int idleMs = 10000;         // a connection with no traffic for this long is closed
    int lingerMs = 2000;        // after a refusal: time the sender gets to read it
    // A connection, request and answer included, lasts at most this long
    // however slowly its bytes trickle in or out.
    int deadlineMs = 20000;
    int maxRequests = 1;           // requests one connection may send (the answer closes it)
    int maxConnections = 32;       // open at once, from everyone
    int maxPerPeer = 8;            // open at once, from one address
    qint64 maxUnsent = 256 * 1024; // answer bytes a client has not read yet
};

// Follows the requests of one connection through the raw bytes: where each
// head and body ends, with Content-Length or chunked framing. It sees every
// byte before the HTTP server does and says when a request must be refused
// (status 400, 413, 431 or 501), so the server never holds more than one
// request within the limits.
class HttpRequestFramer {
public:
    explicit HttpRequestFramer(const HttpRequestLimits& limits) : m_limits(limits) {}

    // Takes the next bytes of the connection. Returns the status to refuse
    // the current request with, or nothing while all is well.
    std::optional<int> feed(QByteArrayView bytes);

    // Method and path (without query) of the request being read; empty
    // before its request line has arrived.
    QByteArray method() const { return m_method; }
    QByteArray path() const { return m_path; }
    // Requests read completely so far.
    int completed() const { return m_completed; }

private:
    enum class State { Head, Body, ChunkSize, ChunkData, ChunkEnd, Trailer };

    std::optional<int> line(QByteArrayView text); // one complete line of a line-based state
    std::optional<int> requestLine(QByteArrayView text);
    std::optional<int> headerField(QByteArrayView text);
    std::optional<int> endOfHead();
    void finishRequest();

    HttpRequestLimits m_limits;
    State m_state = State::Head;
    QByteArray m_pending;   // the unfinished line
    qint64 m_headBytes = 0; // of the head (or trailer) being read
    bool m_inRequest = false;
    qint64 m_remaining = 0; // of the body or chunk being read
    qint64 m_bodyBytes = 0;
    std::optional<qint64> m_contentLength;
    bool m_transferEncoding = false;
    QByteArray m_method, m_path;
    int m_completed = 0;
};

// A TCP server whose connections pass through HttpRequestFramer before the
// HTTP server bound to it reads them. QHttpServer 6.4 keeps each request
// whole in memory with no limit and keeps idle connections forever; this
// server refuses requests over the limits itself (with "Connection: close"),
// takes no more connections than the limits allow (in all and per sender;
// the others are closed at once), closes connections that stay idle, that
// outlive the deadline or that leave too much of the answer unread, and
// refuses a second request on a connection.
class GuardedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    // clock: where the idle time and the deadline are measured (null: the system's).
    GuardedTcpServer(const HttpRequestLimits& limits, const Clock* clock, QObject* parent = nullptr);

    // The object whose readyRead handlers read the connections (the HTTP
    // server); a refused connection is taken away from it.
    void setReader(QObject* reader) { m_reader = reader; }
    // The plain-text body of refusals.
    void setRefusalBody(const QByteArray& body) { m_refusalBody = body; }
    // Connections still open.
    int openConnections() const;

signals:
    // A request was refused here, before the HTTP server saw it whole.
    void refused(const QHostAddress& peer, const QByteArray& method, const QByteArray& path, int status,
                 qint64 bodySize);

protected:
    void incomingConnection(qintptr handle) override;

private:
    friend class ConnectionGuard;
    HttpRequestLimits m_limits;
    const Clock* m_clock;
    QPointer<QObject> m_reader;
    QByteArray m_refusalBody;
};

} // namespace korvala
