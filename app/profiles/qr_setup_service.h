#pragma once

#include "platform/http_request_guard.h"
#include "platform/network_interfaces.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QAbstractHttpServer;
class QHttpServerRequest;
class QTcpSocket;

namespace korvala {

class Clock;
class GuardedTcpServer;

// The local web server of the phone set-up. While it listens (on the one
// address the code shows) a phone on the same network gets a form in the
// interface language and sends a profile sealed with the key of the code's
// address (see qr_setup_submission.h), the PIN shown on the screen inside. A
// submission that opens with the key and names the PIN is handed on as a
// plain name and profile address.
//
// The PIN is good for one profile: the first accepted submission uses it up,
// and so do 10 wrong PINs in a row (pinLockedOut); a sealed submission seen
// before is refused. Only requests for the code's own address (Host, and
// Origin when sent) are answered, "/submit" only with a JSON body; each
// connection takes one request. Requests are logged one line each to
// standard output, without query, headers or body; nothing secret is ever
// logged.
class QrSetupService : public QObject {
    Q_OBJECT
public:
    static constexpr quint16 kPort = 8765;
    static constexpr int kMaxWrongPins = 10;

    // Takes a received profile (plain name and address); false when it could
    // not be kept, and the phone is told of a server error.
    using ProfileHandler = std::function<bool(const QString& name, const QString& url)>;

    struct Start {
        bool ok = false;
        bool portInUse = false;
        QString error;
    };

    // port 0 takes a free port at each start. lister: the machine's
    // interfaces (null: the system's); clock: of the connections' time
    // limits (null: the system's).
    explicit QrSetupService(quint16 port, InterfaceLister lister = {}, const Clock* clock = nullptr,
                            QObject* parent = nullptr);
    ~QrSetupService() override;

    // Stops a running server, keeps pin and language, makes a new key and
    // listens on address (an IPv4 address of this machine) and the port.
    // The error says why it could not.
    Start startServer(const QString& address, const QString& pin, const QString& language,
                      ProfileHandler onProfile);
    // Closes the listener and every open connection at once.
    void stopServer();
    bool isListening() const;
    quint16 port() const { return m_port; }
    bool hasPin() const { return !m_pin.isEmpty(); }
    // The key of this start, for the code's address ("#k=" + setupKeyText(key)).
    QByteArray key() const { return m_key; }

    // The machine's address on the local network, for the QR code: the first
    // 192.168.x, 10.x or 172.x address, else the first address of the first
    // interface; loopback and link-local addresses never count. The listing
    // runs on a worker.
    QCoro::Task<std::optional<QString>> getLocalIp() const;
    static std::optional<QString> chooseLocalIp(const InterfaceListing& listing);

    // A text of the pages in the service's language ("tr" before a start),
    // else in English, else empty.
    QString _getTranslation(const QString& key) const;
    QByteArray _buildHtmlForm(const QString& language) const;
    static QByteArray _buildSuccessPage(const QString& language);

    // Where the one line per request goes; standard output by default.
    void setRequestLog(std::function<void(const QString& line)> sink) { m_requestLog = std::move(sink); }
    void setLimits(const HttpRequestLimits& limits) { m_limits = limits; }
    int openConnections() const;

signals:
    // Too many wrong PINs: the PIN is dropped, no profile is taken any more.
    void pinLockedOut();

private:
    struct Answer {
        int status = 200;
        QByteArray body;
        QByteArray contentType;
    };
    friend class SetupHttpServer;
    Answer answer(const QHttpServerRequest& request);
    Answer submit(const QHttpServerRequest& request);
    // Whether the request names the code's address as its Host (and Origin).
    bool isForThisAddress(const QHttpServerRequest& request) const;
    Answer text(int status, const QString& key) const;
    void logRequest(const QHostAddress& peer, const QByteArray& method, const QString& path, int status,
                    qint64 bodySize) const;

    quint16 m_port;
    InterfaceLister m_lister;
    const Clock* m_clock;
    HttpRequestLimits m_limits;
    QAbstractHttpServer* m_server = nullptr;
    QString m_address;
    QByteArray m_key;
    QSet<QByteArray> m_seenNonces;
    QString m_pin;
    QString m_language;
    ProfileHandler m_onProfile;
    int m_wrongPins = 0;
    int m_handling = 0;
    std::function<void(const QString&)> m_requestLog;
};

} // namespace korvala
