#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

class QTcpServer;
class QTcpSocket;

namespace korvala::test {

// What the server answers on one path.
struct HttpRoute {
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers; // sent as given, after the status line
    QByteArray body;
    int delayMs = 0;          // wait this long before answering
    bool neverAnswer = false; // read the request and keep the connection silent
    // When >= 0, the body is this many bytes of body repeated (or of 'x' when
    // body is empty), written in pieces as the client reads them, so a large
    // answer costs the test no memory.
    qint64 streamedSize = -1;
    bool sendLength = true; // Content-Length header; without it the end of the body is the close

    static HttpRoute ok(const QByteArray& body, const QByteArray& contentType = "text/plain");
    static HttpRoute withStatus(int status, const QByteArray& body = {});
    static HttpRoute large(qint64 size, bool sendLength = true);
    static HttpRoute hang();
};

// A request the server received.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;                     // path and query as sent
    QHash<QByteArray, QByteArray> headers; // names in lower case

    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// A small HTTP/1.1 server for tests on 127.0.0.1 and a free port. It serves
// canned routes (unknown paths get 404), one request per connection, and
// records every request. Lives on the thread that made it; the test's event
// loop drives it (QCoro::waitFor, QTRY_*, QSignalSpy::wait).
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    bool isListening() const;
    quint16 port() const;
    // http://127.0.0.1:<port><path>
    QUrl url(const QString& path) const;

    // Replaces the route of path (without query; a route for the full target
    // with query wins over it).
    void setRoute(const QString& path, const HttpRoute& route);
    void removeRoute(const QString& path);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    int requestCount(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

signals:
    void requestReceived(const korvala::test::RecordedRequest& request);

private:
    void onConnection();
    void onReadyRead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const HttpRoute& route);
    void pump(QTcpSocket* socket);

    struct Stream {
        QByteArray piece;
        qint64 remaining = 0;
    };

    QTcpServer* m_server;
    QHash<QString, HttpRoute> m_routes;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_pending; // request bytes until the header ends
    QHash<QTcpSocket*, Stream> m_streams;
};

} // namespace korvala::test
