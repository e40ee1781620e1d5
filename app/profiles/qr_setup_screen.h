#pragma once

#include "ui/screen.h"

#include <QString>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace korvala {

class QrSetupService;

// The television side of the phone set-up: draws a PIN, finds the machine's
// address on the local network, starts the set-up server on port 8765 and
// shows the QR code of its address with the PIN and three steps. The first
// profile a phone sends is stored and made active, and its dashboard opens
// two seconds later in place of every screen. Closing the screen in any way
// stops the server and its connections.
class QrSetupScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY phaseChanged)
    Q_PROPERTY(bool received READ received NOTIFY phaseChanged)
    // The QR code, the address and the PIN are shown (the server listens).
    Q_PROPERTY(bool showCode READ showCode NOTIFY phaseChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY phaseChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY phaseChanged)
    Q_PROPERTY(QString address READ address NOTIFY phaseChanged)
    Q_PROPERTY(QString qrContent READ qrContent NOTIFY phaseChanged)
    Q_PROPERTY(QString pinCode READ pinCode CONSTANT)
    Q_PROPERTY(QStringList steps READ steps CONSTANT)
public:
    enum Phase {
        Searching,    // finding the address
        Showing,      // the server listens; the code is shown
        Received,     // a profile arrived and is stored; the dashboard follows
        NoNetwork,    // no local address: no server
        ServerFailed, // the server could not listen
        LockedOut     // too many wrong PINs: no profile is taken any more
    };
    Q_ENUM(Phase)

    static constexpr int kNavigateDelayMs = 2000;

    explicit QrSetupScreen(AppContext* context);
    ~QrSetupScreen() override;

    QUrl view() const override;

    Phase phase() const { return m_phase; }
    bool loading() const { return m_phase == Searching; }
    bool received() const { return m_phase == Received; }
    bool showCode() const { return m_phase == Showing; }
    bool failed() const { return m_phase == NoNetwork || m_phase == ServerFailed || m_phase == LockedOut; }
    QString statusText() const;
    QString address() const { return m_address; }
    // "http://" + address + ":" + port + "/#k=" + the key of the server's
    // start; empty while no address is known.
    QString qrContent() const;
    QString pinCode() const { return m_pinCode; }
    QStringList steps() const;
    bool portInUse() const { return m_portInUse; }
    QrSetupService* service() const { return m_service.get(); }

    // Stores a received profile and opens its dashboard after two seconds.
    // Only the first counts; false when it was not stored.
    bool _saveProfileAndNavigate(const QString& name, const QString& url);

signals:
    void phaseChanged();

private:
    QCoro::Task<> _startSetup();
    void setPhase(Phase phase);

    std::unique_ptr<QrSetupService> m_service;
    QString m_pinCode;
    QString m_address;
    QString m_receivedUrl;
    Phase m_phase = Searching;
    bool m_portInUse = false;
    QTimer m_navigate;
};

} // namespace korvala
