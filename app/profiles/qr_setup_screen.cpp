#include "profiles/qr_setup_screen.h"

#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/profile_store.h"
#include "profiles/qr_setup_service.h"
#include "profiles/qr_setup_submission.h"
#include "ui/app_context.h"
#include "ui/dialog_host.h"

#include <QPointer>
#include <QRandomGenerator>

namespace korvala {

QrSetupScreen::QrSetupScreen(AppContext* context)
    : Screen(context), m_service(std::make_unique<QrSetupService>(
                           QrSetupService::kPort, context->options().interfaces, &context->clock())),
      // Unpredictable, four digits, never a leading zero.
      m_pinCode(QString::number(QRandomGenerator::system()->bounded(1000, 10000))) {
    m_navigate.setSingleShot(true);
    m_navigate.setTimerType(Qt::PreciseTimer); // never early: "after two seconds"
    m_navigate.setInterval(kNavigateDelayMs);
    connect(&m_navigate, &QTimer::timeout, this, [this] {
        if (isCurrent())
            this->context()->routes().openDashboard(m_receivedUrl, Routes::Placement::Reset);
    });
    connect(m_service.get(), &QrSetupService::pinLockedOut, this, [this] {
        if (m_phase == Showing)
            setPhase(LockedOut);
    });
    track(_startSetup());
}

QrSetupScreen::~QrSetupScreen() {
    m_service->stopServer();
}

QUrl QrSetupScreen::view() const {
    return moduleUrl("profiles/QrSetupView.qml");
}

QString QrSetupScreen::statusText() const {
    const char* key = "qr_status_searching";
    switch (m_phase) {
    case Searching:
        break;
    case Showing:
        key = "qr_status_scan";
        break;
    case Received:
        key = "qr_status_received";
        break;
    case NoNetwork:
        key = "qr_status_no_network";
        break;
    case ServerFailed:
        key = m_portInUse ? "qr_status_port_in_use" : "qr_status_server_failed";
        break;
    case LockedOut:
        key = "qr_status_locked";
        break;
    }
    return context()->t(QString::fromLatin1(key));
}

QString QrSetupScreen::qrContent() const {
    if (m_address.isEmpty())
        return {};
    // The key after "#": a browser keeps that part of an address to itself.
    return QStringLiteral("http://%1:%2/#k=%3")
        .arg(m_address)
        .arg(m_service->port())
        .arg(setupKeyText(m_service->key()));
}

QStringList QrSetupScreen::steps() const {
    return {context()->t(QStringLiteral("qr_step_scan")), context()->t(QStringLiteral("qr_step_fill")),
            context()->t(QStringLiteral("qr_step_send"))};
}

void QrSetupScreen::setPhase(Phase phase) {
    if (phase == m_phase)
        return;
    m_phase = phase;
    emit phaseChanged();
}

QCoro::Task<> QrSetupScreen::_startSetup() {
    QPointer<QrSetupScreen> self(this);
    const std::optional<QString> address = co_await m_service->getLocalIp();
    if (!self)
        co_return;
    if (!address) {
        setPhase(NoNetwork);
        co_return;
    }
    m_address = *address;
    // The server listens before the code is shown: a phone must never reach
    // another program on this port with its credentials.
    const QString listenOn = context()->options().qrListenAddress;
    const QrSetupService::Start start = m_service->startServer(
        listenOn.isEmpty() ? m_address : listenOn, m_pinCode, context()->appLanguage(),
        [this](const QString& name, const QString& url) { return _saveProfileAndNavigate(name, url); });
    if (!start.ok) {
        logLine(QStringLiteral("[QR Setup]"), QStringLiteral("Sunucu başlatılamadı: ") + start.error);
        m_portInUse = start.portInUse;
        setPhase(ServerFailed);
        co_return;
    }
    setPhase(Showing);
}

bool QrSetupScreen::_saveProfileAndNavigate(const QString& name, const QString& url) {
    if (m_phase != Showing || !isCurrent())
        return false;
    setPhase(Received);
    AppContext* ctx = context();
    Preferences& prefs = ctx->preferences();
    const auto oldProfiles = prefs.getString(QLatin1String(keys::kProfiles));
    const auto oldActive = prefs.getString(QLatin1String(keys::kActiveProfileUrl));

    // The shared reader keeps an unreadable list aside and keeps every
    // readable record as stored; the new one gets only a name and an address.
    ProfileStore store(prefs, ctx->scrambler());
    QList<ProfileRecord> profiles = store.read().profiles;
    if (profileAddressTaken(profiles, url)) {
        // The phone is told it failed; the screen says why and keeps waiting.
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("profile_address_taken")), true);
        setPhase(Showing);
        return false;
    }
    ProfileRecord record;
    record.name = name;
    record.url = url;
    profiles.append(record);
    if (!store.write(profiles) || !store.setActiveUrl(url)) {
        // Nothing was stored: put the values back as they are on disk, so a
        // second try from the phone does not add the profile twice.
        const auto restore = [&prefs](const char* key, const std::optional<QString>& value) {
            if (value)
                prefs.setString(QLatin1String(key), *value);
            else
                prefs.remove(QLatin1String(key));
        };
        restore(keys::kProfiles, oldProfiles);
        restore(keys::kActiveProfileUrl, oldActive);
        setPhase(Showing);
        return false;
    }
    _syncAllowedHosts(ctx->http(), profiles);
    m_receivedUrl = url;
    m_navigate.start();
    return true;
}

} // namespace korvala
