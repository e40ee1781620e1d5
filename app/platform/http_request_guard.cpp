#include "platform/http_request_guard.h"

#include "platform/clock.h"

#include <QTcpSocket>

#include <algorithm>

namespace korvala {

namespace {

bool isTokenChar(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return QByteArrayView("!#$%&'*+-.^_`|~").contains(c);
}

bool isToken(QByteArrayView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isTokenChar);
}

QByteArrayView trimmedBlanks(QByteArrayView text) {
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

// The methods the HTTP server's parser knows and this program may answer.
bool isKnownMethod(QByteArrayView method) {
    for (const char* known : {"GET", "HEAD", "POST", "PUT", "DELETE", "OPTIONS", "PATCH", "TRACE"}) {
        if (method == known)
            return true;
    }
    return false;
}

const char* reasonPhrase(int status) {
    switch (status) {
    case 400:
        return "Bad Request";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 501:
        return "Not Implemented";
    }
    return "Error";
}

constexpr qint64 kMaxChunkLine = 1024;

const Clock& systemClock() {
    static const Clock clock;
    return clock;
}

} // namespace

std::optional<int> HttpRequestFramer::feed(QByteArrayView bytes) {
    while (!bytes.isEmpty()) {
        if (m_state == State::Body || m_state == State::ChunkData) {
            const qint64 take = std::min<qint64>(m_remaining, bytes.size());
            m_remaining -= take;
            bytes = bytes.sliced(take);
            if (m_remaining > 0)
                continue;
            if (m_state == State::Body)
                finishRequest();
            else
                m_state = State::ChunkEnd;
            continue;
        }
        // Line-based states: the head, chunk sizes, the end of a chunk, trailers.
        const qsizetype end = bytes.indexOf('\n');
        const QByteArrayView piece = end < 0 ? bytes : bytes.first(end + 1);
        if (m_state == State::ChunkSize || m_state == State::ChunkEnd) {
            if (m_pending.size() + piece.size() > kMaxChunkLine)
                return 400;
        } else {
            m_headBytes += piece.size();
            if (m_headBytes > m_limits.maxHead)
                return 431;
        }
        bytes = bytes.sliced(piece.size());
        if (end < 0) {
            m_pending.append(piece);
            continue;
        }
        QByteArray text = m_pending;
        text.append(piece.first(piece.size() - 1));
        m_pending.clear();
        if (text.endsWith('\r'))
            text.chop(1);
        if (const auto refusal = line(text))
            return refusal;
    }
    return std::nullopt;
}

std::optional<int> HttpRequestFramer::line(QByteArrayView text) {
    // A bare CR or a NUL inside a line is refused by any careful parser.
    if (text.contains('\r') || text.contains('\0'))
        return 400;
    switch (m_state) {
    case State::Head:
        if (!m_inRequest) {
            if (text.isEmpty()) // blank lines before a request are allowed
                return std::nullopt;
            return requestLine(text);
        }
        return text.isEmpty() ? endOfHead() : headerField(text);
    case State::ChunkSize: {
        QByteArrayView size = text;
        if (const qsizetype semicolon = size.indexOf(';'); semicolon >= 0)
            size = size.first(semicolon);
        size = trimmedBlanks(size);
        if (size.isEmpty() || size.size() > 15)
            return 400;
        bool ok = false;
        const qint64 value = QByteArray(size.data(), size.size()).toLongLong(&ok, 16);
        if (!ok || value < 0)
            return 400;
        if (m_bodyBytes + value > m_limits.maxBody)
            return 413;
        m_bodyBytes += value;
        if (value == 0) {
            m_state = State::Trailer;
            m_headBytes = 0;
        } else {
            m_state = State::ChunkData;
            m_remaining = value;
        }
        return std::nullopt;
    }
    case State::ChunkEnd:
        if (!text.isEmpty())
            return 400;
        m_state = State::ChunkSize;
        return std::nullopt;
    case State::Trailer:
        if (text.isEmpty())
            finishRequest();
        return std::nullopt;
    case State::Body:
    case State::ChunkData:
        break;
    }
    return std::nullopt;
}

std::optional<int> HttpRequestFramer::requestLine(QByteArrayView text) {
    if (m_completed >= m_limits.maxRequests)
        return 400; // one request per connection: its answer closes it
    m_inRequest = true;
    m_contentLength.reset();
    m_transferEncoding = false;
    m_bodyBytes = 0;
    const qsizetype first = text.indexOf(' ');
    const qsizetype last = text.lastIndexOf(' ');
    if (first <= 0 || last <= first + 1)
        return 400;
    const QByteArrayView method = text.first(first);
    const QByteArrayView target = text.sliced(first + 1, last - first - 1);
    const QByteArrayView version = text.sliced(last + 1);
    m_method = isToken(method) ? method.toByteArray() : QByteArray();
    const qsizetype queryAt = std::min(target.indexOf('?') < 0 ? target.size() : target.indexOf('?'),
                                       target.indexOf('#') < 0 ? target.size() : target.indexOf('#'));
    m_path = target.first(queryAt).toByteArray();
    const bool targetOk = std::all_of(target.begin(), target.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u != 0x7F;
    });
    const bool versionOk = version.size() == 8 && version.startsWith("HTTP/") && QChar::isDigit(version[5]) &&
                           version[6] == '.' && QChar::isDigit(version[7]);
    if (m_method.isEmpty() || !targetOk || !versionOk)
        return 400;
    if (!isKnownMethod(method))
        return 501;
    return std::nullopt;
}

std::optional<int> HttpRequestFramer::headerField(QByteArrayView text) {
    if (text.front() == ' ' || text.front() == '\t')
        return 400; // folded lines are obsolete; refusing them is allowed
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0 || !isToken(text.first(colon)))
        return 400;
    const QByteArrayView value = trimmedBlanks(text.sliced(colon + 1));
    const bool valueOk = std::all_of(value.begin(), value.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u != 0x7F) || u == '\t';
    });
    if (!valueOk)
        return 400;
    const QByteArray name = text.first(colon).toByteArray().toLower();
    if (name == "content-length") {
        if (value.isEmpty() ||
            !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return 400;
        if (value.size() > 18)
            return 413;
        const qint64 length = QByteArray(value.data(), value.size()).toLongLong();
        if (m_contentLength && *m_contentLength != length)
            return 400;
        m_contentLength = length;
    } else if (name == "transfer-encoding") {
        if (m_transferEncoding || QByteArray(value.data(), value.size()).toLower() != "chunked")
            return 400;
        m_transferEncoding = true;
    }
    return std::nullopt;
}

std::optional<int> HttpRequestFramer::endOfHead() {
    if (m_method == "CONNECT")
        return 501;
    if (m_transferEncoding) {
        if (m_contentLength)
            return 400; // both framings at once: the classic smuggling trick
        m_state = State::ChunkSize;
        return std::nullopt;
    }
    const qint64 length = m_contentLength.value_or(0);
    if (length > m_limits.maxBody)
        return 413;
    m_bodyBytes = length;
    if (length == 0) {
        finishRequest();
    } else {
        m_state = State::Body;
        m_remaining = length;
    }
    return std::nullopt;
}

void HttpRequestFramer::finishRequest() {
    m_state = State::Head;
    m_inRequest = false;
    m_headBytes = 0;
    m_remaining = 0;
    ++m_completed;
}

// Watches one connection: counts what arrives before the HTTP server reads
// it, refuses what is over the limits, and closes the connection when it is
// idle. Its readyRead handler is connected before the HTTP server's, so it
// always sees the new bytes first; the server reads everything on each
// readyRead, so what is available is exactly what is new.
class ConnectionGuard : public QObject {
public:
    ConnectionGuard(QTcpSocket* socket, GuardedTcpServer* server)
        : QObject(socket), m_socket(socket), m_server(server), m_framer(server->m_limits),
          m_idle(*server->m_clock), m_deadline(*server->m_clock) {
        m_idle.setSingleShot(true);
        m_idle.setInterval(server->m_limits.idleMs);
        connect(&m_idle, &ClockTimer::timeout, this, &ConnectionGuard::close);
        m_deadline.setSingleShot(true);
        connect(&m_deadline, &ClockTimer::timeout, this, &ConnectionGuard::close);
        m_deadline.start(server->m_limits.deadlineMs);
        connect(socket, &QTcpSocket::readyRead, this, &ConnectionGuard::onReadyRead);
        // A connection closed after its answer is done with.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::bytesWritten, this, [this] {
            if (!m_refused)
                m_idle.start();
        });
        m_idle.start();
    }

    // After an answer: a client that reads nothing while it sends holds
    // the answers in this process's memory.
    void checkUnsent() {
        if (m_socket->bytesToWrite() > m_server->m_limits.maxUnsent)
            close();
    }

private:
    void onReadyRead() {
        if (m_refused) {
            discard();
            return;
        }
        checkUnsent();
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
        m_idle.start();
        const QByteArray fresh = m_socket->peek(m_socket->bytesAvailable());
        if (const auto status = m_framer.feed(fresh))
            refuse(*status);
    }

    void refuse(int status) {
        m_refused = true;
        if (m_server->m_reader)
            QObject::disconnect(m_socket, &QTcpSocket::readyRead, m_server->m_reader, nullptr);
        discard();
        const QByteArray& body = m_server->m_refusalBody;
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
                              "\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        m_socket->write(response);
        emit m_server->refused(m_socket->peerAddress(), m_framer.method(), m_framer.path(), status,
                               body.size());
        // The sender may still be sending: go on reading and dropping its
        // bytes for a moment, so it gets to read the answer before the close.
        m_idle.start(m_server->m_limits.lingerMs);
    }

    void discard() {
        if (m_socket->isTransactionStarted())
            m_socket->commitTransaction();
        m_socket->skip(m_socket->bytesAvailable());
    }

    void close() {
        m_socket->abort();
        m_socket->deleteLater();
    }

    QTcpSocket* m_socket;
    GuardedTcpServer* m_server;
    HttpRequestFramer m_framer;
    ClockTimer m_idle;
    ClockTimer m_deadline;
    bool m_refused = false;
};

GuardedTcpServer::GuardedTcpServer(const HttpRequestLimits& limits, const Clock* clock, QObject* parent)
    : QTcpServer(parent), m_limits(limits), m_clock(clock ? clock : &systemClock()) {}

int GuardedTcpServer::openConnections() const {
    return int(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly).size());
}

void GuardedTcpServer::incomingConnection(qintptr handle) {
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(handle)) {
        delete socket;
        return;
    }
    // Over the limits: closed before a byte is read, so a flood of slow
    // connections from one sender (or many) leaves room for the phone.
    const QList<QTcpSocket*> open = findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly);
    const QHostAddress peer = socket->peerAddress();
    const auto fromPeer = std::count_if(open.begin(), open.end(), [&peer](const QTcpSocket* s) {
        return s->peerAddress().isEqual(peer, QHostAddress::TolerantConversion);
    });
    if (open.size() > m_limits.maxConnections || fromPeer > m_limits.maxPerPeer) {
        socket->abort();
        delete socket;
        return;
    }
    // The HTTP server keeps a request in the socket's buffer until it is
    // complete; the framer refuses any request larger than this.
    socket->setReadBufferSize(m_limits.maxHead + m_limits.maxBody + 64 * 1024);
    new ConnectionGuard(socket, this);
    addPendingConnection(socket);
}

} // namespace korvala
