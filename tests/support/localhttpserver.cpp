/*
 * A small HTTP/1.1 server on the loopback interface for tests: each connection carries one
 * request, read up to the blank line that ends its head, recorded, matched to a route by full
 * target or by path, and answered with status, headers and body, or not at all. Large bodies are
 * written in pieces as the socket drains, driven by bytesWritten through pump, which closes the
 * connection once everything is sent. m_pending holds partial heads per socket and m_streams the
 * sockets whose request was read; the disconnect handler removes both entries.
 */
#include "support/localhttpserver.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace korvala::test {

namespace {

// Size of the repeated block a streamed body is written from.
constexpr qint64 kPiece = 256 * 1024;
// Enough unsent data in the socket; more is queued as the client reads.
constexpr qint64 kHighWater = 1024 * 1024;

// Unknown statuses still get a well-formed status line, with "Status" as the reason.
QByteArray reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

HttpRoute HttpRoute::ok(const QByteArray& body, const QByteArray& contentType) {
    HttpRoute r;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

HttpRoute HttpRoute::withStatus(int status, const QByteArray& body) {
    HttpRoute r;
    r.status = status;
    r.body = body;
    return r;
}

HttpRoute HttpRoute::large(qint64 size, bool sendLength) {
    // body stays empty here, so the stream repeats "x" unless the test sets body afterwards;
    // sendLength false leaves Content-Length out.
    HttpRoute r;
    r.streamedSize = size;
    r.sendLength = sendLength;
    return r;
}

HttpRoute HttpRoute::hang() {
    HttpRoute r;
    r.neverAnswer = true;
    return r;
}

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent), m_server(new QTcpServer(this)) {
    connect(m_server, &QTcpServer::newConnection, this, &LocalHttpServer::onConnection);
    // Port 0 lets the system choose; port() and url() report it, and a failed listen shows through
    // isListening().
    m_server->listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::isListening() const {
    return m_server->isListening();
}

quint16 LocalHttpServer::port() const {
    return m_server->serverPort();
}

QUrl LocalHttpServer::url(const QString& path) const {
    // path is appended unchanged, so it needs its own leading slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path));
}

void LocalHttpServer::setRoute(const QString& path, const HttpRoute& route) {
    m_routes.insert(path, route);
}

void LocalHttpServer::removeRoute(const QString& path) {
    m_routes.remove(path);
}

int LocalHttpServer::requestCount(const QString& path) const {
    int n = 0;
    for (const RecordedRequest& r : m_requests) {
        // Counts by path alone: the target is cut at the first '?', so "/list?x=1" and "/list"
        // both count for "/list".
        const QByteArray p =
            r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?'));
        if (p == path.toUtf8())
            ++n;
    }
    return n;
}

void LocalHttpServer::onConnection() {
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Parented to the server, sockets still open are deleted with it.
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        // Each drained write calls pump again, which keeps a streamed body flowing.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { pump(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Dropping both entries means a socket later created at the same address starts with
            // no stale state.
            m_pending.remove(socket);
            m_streams.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadyRead(QTcpSocket* socket) {
    auto it = m_pending.find(socket);
    if (it == m_pending.end()) {
        // A socket in m_streams has had its request read; extra bytes are discarded.
        if (m_streams.contains(socket)) {
            socket->readAll(); // one request per connection; ignore anything more
            return;
        }
        it = m_pending.insert(socket, {});
    }
    it->append(socket->readAll());
    // Only the head is awaited; a request body is never parsed and is dropped with the buffer.
    const qsizetype end = it->indexOf("\r\n\r\n");
    if (end < 0)
        return;
    // Lines are split on '\n' and trimmed below, which also removes the '\r' of each CRLF.
    const QList<QByteArray> lines = it->left(end).split('\n');
    m_pending.erase(it);
    // Later readyRead signals on this socket are ignored through m_streams.
    m_streams.insert(socket, Stream{});

    RecordedRequest request;
    // A request line such as "GET /path?q HTTP/1.1" gives method and target; missing parts read as
    // empty.
    const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
    request.method = first.value(0);
    request.target = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    m_requests.append(request);
    emit requestReceived(request);

    const QString target = QString::fromUtf8(request.target);
    const QString path = target.section(QLatin1Char('?'), 0, 0);
    HttpRoute route;
    // A route for the full target, query included, wins over the route for its path; with neither
    // the answer is 404.
    if (m_routes.contains(target))
        route = m_routes.value(target);
    else if (m_routes.contains(path))
        route = m_routes.value(path);
    else
        route = HttpRoute::withStatus(404, "not found");

    // A hanging route leaves the socket open and unanswered until the client disconnects.
    if (route.neverAnswer)
        return;
    if (route.delayMs > 0) {
        // The guard turns null if the socket is deleted during the delay, and the answer is then
        // dropped.
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(route.delayMs, this, [this, guard, route] {
            if (guard)
                answer(guard, route);
        });
        return;
    }
    answer(socket, route);
}

void LocalHttpServer::answer(QTcpSocket* socket, const HttpRoute& route) {
    // A streamed route announces streamedSize; otherwise the body's own size.
    const qint64 length = route.streamedSize >= 0 ? route.streamedSize : route.body.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' + reason(route.status) + "\r\n";
    for (const auto& [name, value] : route.headers)
        head += name + ": " + value + "\r\n";
    if (route.sendLength)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    // With one request per connection, Connection: close lets the client take the end of the
    // connection as the end of the body when no length is sent.
    head += "Connection: close\r\n\r\n";
    socket->write(head);

    Stream& stream = m_streams[socket];
    if (route.streamedSize >= 0) {
        const QByteArray unit = route.body.isEmpty() ? QByteArray("x") : route.body;
        // The piece is whole repeats of the unit close to kPiece, at least one; e.g. a 1000-byte
        // unit gives 262 repeats, 262000 bytes.
        stream.piece = unit.repeated(qMax<qsizetype>(1, qsizetype(kPiece / unit.size())));
        stream.remaining = route.streamedSize;
    } else {
        socket->write(route.body);
        stream.remaining = 0;
    }
    pump(socket);
}

void LocalHttpServer::pump(QTcpSocket* socket) {
    auto it = m_streams.find(socket);
    if (it == m_streams.end())
        return;
    // Writing stops once kHighWater bytes are queued; bytesWritten brings the rest later.
    while (it->remaining > 0 && socket->bytesToWrite() < kHighWater) {
        // The last write may be partial, e.g. 600000 bytes left with a 262000-byte piece go out as
        // 262000, 262000 and 76000.
        const qint64 n = qMin(it->remaining, qint64(it->piece.size()));
        socket->write(it->piece.constData(), n);
        it->remaining -= n;
    }
    // The connection closes only after every byte has left the socket buffer, so the client gets
    // the whole body before the end of the stream.
    if (it->remaining == 0 && socket->bytesToWrite() == 0 &&
        socket->state() == QAbstractSocket::ConnectedState)
        socket->disconnectFromHost();
}

} // namespace korvala::test
