/*
 * Runs the phone set-up's web server and decides every answer it gives. SetupHttpServer hands each
 * request to answer(), which checks Host and Origin and then serves the form or passes POST
 * /submit to submit(). submit() opens the sealed body with the key and PIN of the current start,
 * records nonces and counts wrong PINs, and gives an accepted name and address to the handler set
 * by startServer. startServer must run before anything is answered, and it resets all per-start
 * state. getLocalIp lists the interfaces on a worker thread, and chooseLocalIp picks the address
 * for the code. m_handling counts requests in progress so that stopServer never deletes a server
 * whose handler is still on the stack.
 */
#include "profiles/qr_setup_service.h"

#include "platform/log.h"
#include "profiles/qr_setup_pages.h"
#include "profiles/qr_setup_submission.h"

#include <QAbstractHttpServer>
#include <QDateTime>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cstdio>

namespace korvala {

namespace {

// Prefix of every logLine from this file.
const QString kTag = QStringLiteral("[QR Setup]");
const QByteArray kHtml = "text/html; charset=utf-8";
const QByteArray kPlain = "text/plain; charset=utf-8";

// Gives the method text for the request log; any method not listed is logged as "-".
QByteArray methodName(QHttpServerRequest::Method method) {
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    case QHttpServerRequest::Method::Connect:
        return "CONNECT";
    case QHttpServerRequest::Method::Trace:
        return "TRACE";
    default:
        return "-";
    }
}

// The default request-log sink; the flush makes each line appear at once, even when standard
// output is a pipe or file and so fully buffered.
void writeToStandardOutput(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// A plain text-prefix test on the dotted address; chooseLocalIp prefers any address it accepts.
bool isPrivatePrefix(const QString& address) {
    return address.startsWith(QLatin1String("192.168.")) || address.startsWith(QLatin1String("10.")) ||
           address.startsWith(QLatin1String("172."));
}

InterfaceListing runLister(const InterfaceLister& lister) {
    return lister();
}

// The lister is taken by value, so it lives in the coroutine frame across the co_await while the
// listing runs on a worker.
QCoro::Task<std::optional<QString>> findLocalIp(InterfaceLister lister) {
    // A plain function, not a lambda capturing the parameter: g++ 12 destroys
    // such a capture twice inside a coroutine.
    const InterfaceListing listing = co_await QtConcurrent::run(runLister, std::move(lister));
    // A listing that reports an error gives no address at all, even if it also holds interfaces.
    if (!listing.error.isEmpty()) {
        logLine(kTag, QStringLiteral("IP tespit hatası: ") + listing.error);
        co_return std::nullopt;
    }
    co_return QrSetupService::chooseLocalIp(listing);
}

} // namespace

// Hands every request to the service and writes its answer.
class SetupHttpServer : public QAbstractHttpServer {
public:
    SetupHttpServer(QrSetupService* service, QObject* parent)
        : QAbstractHttpServer(parent), m_service(service) {}

protected:
    // m_handling is raised before answer() and lowered only after logging, so a stopServer reached
    // from the profile handler defers deletion instead of freeing this object mid-call.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        ++m_service->m_handling;
        const QrSetupService::Answer a = m_service->answer(request);
        {
            // The inner block ends the responder, and with it the answer, before the disconnect is
            // queued.
            QHttpServerResponder responder = makeResponder(request, socket);
            const auto status = QHttpServerResponder::StatusCode(a.status);
            if (request.method() == QHttpServerRequest::Method::Head) {
                // The head of the answer only: a body here would be read as the next answer.
                responder.writeStatusLine(status);
                responder.writeHeader("Content-Type", a.contentType);
                // HEAD reports the length the same path would send as a body, but sends no body.
                responder.writeHeader("Content-Length", QByteArray::number(a.body.size()));
                responder.writeHeader("Connection", "close");
                responder.writeBody(QByteArray());
            } else {
                responder.write(a.body, {{"Content-Type", a.contentType}, {"Connection", "close"}}, status);
            }
        }
        // One request per connection: the answer goes out, then the connection closes.
        QMetaObject::invokeMethod(
            socket, [socket] { socket->disconnectFromHost(); }, Qt::QueuedConnection);
        // The path is logged encoded; logRequest then replaces any path that is not one of the
        // server's own with "-".
        m_service->logRequest(request.remoteAddress(), methodName(request.method()),
                              request.url().path(QUrl::FullyEncoded), a.status, a.body.size());
        --m_service->m_handling;
        // Returning true marks every request as handled, so the empty missingHandler never has to
        // answer.
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    QrSetupService* m_service;
};

// A null lister falls back to systemInterfaces, and the request log starts as standard output.
QrSetupService::QrSetupService(quint16 port, InterfaceLister lister, const Clock* clock, QObject* parent)
    : QObject(parent), m_port(port),
      m_lister(lister ? std::move(lister) : InterfaceLister(&systemInterfaces)), m_clock(clock),
      m_requestLog(&writeToStandardOutput) {}

QrSetupService::~QrSetupService() {
    stopServer();
}

// The key, nonce set, PIN, language, handler and wrong-PIN count are all replaced before listening
// is tried, so each start, even a failed one, begins fresh.
QrSetupService::Start QrSetupService::startServer(const QString& address, const QString& pin,
                                                  const QString& language, ProfileHandler onProfile) {
    stopServer();
    m_address = address;
    m_key = newSetupKey();
    m_seenNonces.clear();
    m_pin = pin;
    m_language = language;
    m_onProfile = std::move(onProfile);
    m_wrongPins = 0;

    // Text that is not IPv4, such as an IPv6 address or a name, is refused before any server
    // object is made.
    const QHostAddress listenOn(address);
    if (listenOn.protocol() != QAbstractSocket::IPv4Protocol)
        return Start{false, false, QStringLiteral("not an IPv4 address")};
    auto* server = new SetupHttpServer(this, this);
    auto* tcp = new GuardedTcpServer(m_limits, m_clock, server);
    // Only on the address the code shows: another network of this machine
    // (a VPN, a guest network) never reaches the form.
    if (!tcp->listen(listenOn, m_port)) {
        // Read before the delete, while the listener still exists; portInUse lets the caller
        // choose its message.
        Start failed{false, tcp->serverError() == QAbstractSocket::AddressInUseError, tcp->errorString()};
        delete server;
        return failed;
    }
    // For example, port 0 becomes whatever free port the system gave; qrContent and the Host check
    // both use this value.
    m_port = tcp->serverPort(); // the port the system chose when 0 was asked for
    tcp->setReader(server);
    // Connections the guard refuses get the bad-request text in the service's language.
    tcp->setRefusalBody(_getTranslation(QStringLiteral("error_bad_request")).toUtf8());
    // Refusals are logged in the same format as answers, with "-" for a method or path that was
    // never read.
    connect(tcp, &GuardedTcpServer::refused, this,
            [this](const QHostAddress& peer, const QByteArray& method, const QByteArray& path, int status,
                   qint64 size) {
                logRequest(peer, method.isEmpty() ? QByteArray("-") : method,
                           path.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(path), status, size);
            });
    server->bind(tcp);
    // m_server is set only after a successful listen, so isListening is true only while something
    // listens.
    m_server = server;
    return Start{true, false, {}};
}

void QrSetupService::stopServer() {
    if (!m_server)
        return;
    QAbstractHttpServer* server = m_server;
    m_server = nullptr;
    // No request is being answered, so the server can go at once.
    if (m_handling == 0) {
        delete server; // the listener and its connections close with it
        return;
    }
    // Called from inside a request: close everything now, free it afterwards.
    for (QTcpServer* tcp : server->servers()) {
        tcp->close();
        for (QTcpSocket* socket : tcp->findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly))
            socket->abort();
    }
    server->deleteLater();
}

bool QrSetupService::isListening() const {
    return m_server != nullptr;
}

int QrSetupService::openConnections() const {
    if (!m_server)
        return 0;
    int count = 0;
    // The cast holds because startServer binds only GuardedTcpServer listeners.
    for (QTcpServer* tcp : m_server->servers())
        count += static_cast<GuardedTcpServer*>(tcp)->openConnections();
    return count;
}

QCoro::Task<std::optional<QString>> QrSetupService::getLocalIp() const {
    return findLocalIp(m_lister);
}

// Interfaces that are down or loopback are skipped, and within the rest only IPv4 addresses that
// are neither loopback nor link-local are kept.
std::optional<QString> QrSetupService::chooseLocalIp(const InterfaceListing& listing) {
    // The interfaces with IPv4 addresses, without loopback and link-local ones.
    QList<QStringList> interfaces;
    for (const NetworkInterfaceInfo& i : listing.interfaces) {
        if (!i.up || i.loopback)
            continue;
        QStringList addresses;
        for (const QHostAddress& a : i.addresses) {
            if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && !a.isLinkLocal())
                addresses << a.toString();
        }
        if (!addresses.isEmpty())
            interfaces << addresses;
    }
    // The first private-prefix address, in interface order and then address order, wins. For
    // example, an interface with only a public address listed before one with a 10.x address
    // yields the 10.x one.
    for (const QStringList& addresses : interfaces) {
        for (const QString& a : addresses) {
            if (isPrivatePrefix(a))
                return a;
        }
    }
    // Without any private-prefix address, the first kept address of the first kept interface is
    // used.
    if (!interfaces.isEmpty())
        return interfaces.first().first();
    return std::nullopt;
}

// Before any start the language is empty, so "tr" is used.
QString QrSetupService::_getTranslation(const QString& key) const {
    return qrpages::text(m_language.isEmpty() ? QStringLiteral("tr") : m_language, key);
}

QByteArray QrSetupService::_buildHtmlForm(const QString& language) const {
    return qrpages::formPage(language);
}

QByteArray QrSetupService::_buildSuccessPage(const QString& language) {
    return qrpages::successPage(language);
}

QrSetupService::Answer QrSetupService::text(int status, const QString& key) const {
    return Answer{status, _getTranslation(key).toUtf8(), kPlain};
}

bool QrSetupService::isForThisAddress(const QHttpServerRequest& request) const {
    // A page of another site (or a name that a rebinding DNS points here)
    // sends its own Host or Origin.
    const QByteArray host = (m_address + QLatin1Char(':') + QString::number(m_port)).toLatin1();
    if (request.value("Host") != host)
        return false;
    const QByteArray origin = request.value("Origin");
    // A request with no Origin at all, such as typing the address, is accepted.
    return origin.isEmpty() || origin == "http://" + host;
}

// The host check comes first, so a foreign Host gets 403 even for a page that does not exist.
QrSetupService::Answer QrSetupService::answer(const QHttpServerRequest& request) {
    if (!isForThisAddress(request))
        return text(403, QStringLiteral("error_bad_request"));
    QString path = request.url().path();
    if (path.startsWith(QLatin1Char('/')))
        path.remove(0, 1);
    const QString language = m_language.isEmpty() ? QStringLiteral("tr") : m_language;
    // The form is served for "/" and "/index.html" whatever the method.
    if (path.isEmpty() || path == QLatin1String("index.html"))
        return Answer{200, _buildHtmlForm(language), kHtml};
    // /submit takes POST only; any other method there gets 404.
    if (path == QLatin1String("submit") && request.method() == QHttpServerRequest::Method::Post)
        return submit(request);
    return Answer{404, QStringLiteral("Sayfa bulunamadı.").toUtf8(), kPlain};
}

QrSetupService::Answer QrSetupService::submit(const QHttpServerRequest& request) {
    using Outcome = SetupSubmission::Outcome;
    // A form of another page can post plain text without asking first; only
    // the page's own script sends JSON.
    const QByteArray type = request.value("Content-Type").split(';').first().trimmed().toLower();
    if (type != "application/json")
        return text(415, QStringLiteral("error_bad_request"));
    const SetupSubmission submission = readSetupSubmission(request.body(), m_key, m_pin);
    // Only a submission whose tag checked out carries a nonce, so unsealed bodies never grow the
    // set. The nonce is recorded whatever the later outcome, so replaying even a wrong-PIN
    // submission is refused.
    if (!submission.nonce.isEmpty()) {
        // A sealed submission counts once: one seen before is a replay.
        if (m_seenNonces.contains(submission.nonce))
            return text(400, QStringLiteral("error_bad_request"));
        m_seenNonces.insert(submission.nonce);
    }
    switch (submission.outcome) {
    case Outcome::NotJson:
        logLine(kTag, QStringLiteral("İstek işleme hatası: ") + submission.problem);
        return text(500, QStringLiteral("error_server"));
    case Outcome::Unsealed:
    case Outcome::BadRequest:
        return text(400, QStringLiteral("error_bad_request"));
    case Outcome::NoPin:
        return text(400, QStringLiteral("error_invalid_pin"));
    case Outcome::WrongPin:
        // Four digits are few: after a run of wrong guesses the PIN is gone.
        if (++m_wrongPins >= kMaxWrongPins) {
            m_pin.clear();
            emit pinLockedOut();
        }
        return text(400, QStringLiteral("error_invalid_pin"));
    case Outcome::Accepted:
        break;
    }
    // A missing handler or a refused profile gives 500 and keeps the PIN, so the phone may send
    // again.
    if (!m_onProfile || !m_onProfile(submission.name, submission.url))
        return text(500, QStringLiteral("error_server"));
    m_pin.clear(); // one profile per PIN: a replay finds no PIN
    const QString language = m_language.isEmpty() ? QStringLiteral("tr") : m_language;
    return Answer{200, _buildSuccessPage(language), kHtml};
}

// Writes one line: local time in ISO form with milliseconds, peer, method, path or "-", status and
// body size.
void QrSetupService::logRequest(const QHostAddress& peer, const QByteArray& method, const QString& path,
                                int status, qint64 bodySize) const {
    if (!m_requestLog)
        return;
    // Only the server's own paths are written: anything else a client asks
    // for is its own text and may hold anything.
    static const QStringList ownPaths{QStringLiteral("/"), QStringLiteral("/index.html"),
                                      QStringLiteral("/submit")};
    const QString shownPath = ownPaths.contains(path) ? path : QStringLiteral("-");
    m_requestLog(QStringLiteral("%1 %2 %3 %4 %5 %6")
                     .arg(QDateTime::currentDateTime().toString(Qt::ISODateWithMs), peer.toString(),
                          QString::fromLatin1(method), shownPath, QString::number(status),
                          QString::number(bodySize)));
}

} // namespace korvala
