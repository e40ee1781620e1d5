/*
 * Decides which screen follows start-up from the stored profiles. The constructor reads the store
 * at once, so choice() has left Loading before the screen is shown. The first time the screen
 * becomes current, openChoice replaces it with the editor or the chosen profile's dashboard, or
 * leaves it in place as the chooser. A tile tap goes through selectProfile, which asks for a
 * protected profile's PIN, stores the profile as active and resets the stack to its dashboard.
 */
#include "profiles/startup_decider.h"

#include "platform/http.h"
#include "platform/preferences.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/pin_prompt.h"

#include <QPointer>
#include <QTimer>

namespace korvala {

StartupDecider::StartupDecider(AppContext* context) : Screen(context) {
    // The store is read synchronously before the connection is made, so choice() already holds its
    // final value when the screen first becomes current.
    _checkProfiles();
    // Route once the decider is on the stack.
    connect(
        this, &Screen::isCurrentChanged, this,
        [this] {
            // Routing is deferred by one event-loop turn instead of running inside the
            // isCurrentChanged handler; the connection is single-shot, so only the first time the
            // screen becomes current routes.
            if (isCurrent())
                QTimer::singleShot(0, this, &StartupDecider::openChoice);
        },
        Qt::SingleShotConnection);
}

QUrl StartupDecider::view() const {
    return moduleUrl("profiles/StartupDeciderView.qml");
}

void StartupDecider::_checkProfiles() {
    const ProfileStore store(context()->preferences(), context()->scrambler());
    m_activeUrl = store.activeUrl();
    m_profiles = store.read().profiles;
    _syncAllowedHosts(context()->http(), m_profiles);
    if (!m_profiles.isEmpty()) {
        const QString current = currentUrl();
        // Falls back to the first profile when no stored profile has currentUrl's address, and the
        // PIN decision is then made on that first profile.
        const ProfileRecord* chosen = &m_profiles.first();
        for (const ProfileRecord& p : std::as_const(m_profiles)) {
            if (p.url == current) {
                chosen = &p;
                break;
            }
        }
        // Only the chosen profile's PIN counts: a PIN on any other profile never forces the
        // chooser.
        if (chosen->hasPin()) {
            m_needsPin = true;
            m_pinProfile = *chosen;
        }
    }
    m_tiles->reset(m_profiles, currentUrl());
    m_loading = false;
    emit decided();
}

QString StartupDecider::currentUrl() const {
    if (!m_activeUrl.isEmpty())
        return m_activeUrl;
    return m_profiles.isEmpty() ? QString() : m_profiles.first().url;
}

StartupDecider::Choice StartupDecider::choice() const {
    if (m_loading)
        return Loading;
    if (m_profiles.isEmpty())
        return Editor;
    // m_pinProfile is filled together with m_needsPin, so the chooser appears only when the chosen
    // profile has a PIN.
    if (!m_needsPin || !m_pinProfile)
        return Dashboard;
    return Chooser;
}

void StartupDecider::openChoice() {
    if (!isCurrent())
        return;
    switch (choice()) {
    case Editor:
        context()->routes().openEditor({}, Routes::Placement::Replace);
        break;
    case Dashboard:
        context()->routes().openDashboard(currentUrl(), Routes::Placement::Replace);
        break;
    case Loading:
    case Chooser:
        break;
    }
}

void StartupDecider::selectProfile(int index) {
    if (index < 0 || index >= m_profiles.size())
        return;
    track(_selectStartupProfile(m_profiles.at(index)));
}

QCoro::Task<> StartupDecider::_selectStartupProfile(ProfileRecord profile) {
    if (!profile.hasPin()) {
        _switchToProfile(profile.url);
        co_return;
    }
    QPointer<StartupDecider> self(this);
    AppContext* ctx = context();
    const auto pin = co_await _showPinPromptSheet(ctx, ctx->t(QStringLiteral("pin_prompt_title")));
    // The screen may have been destroyed or covered while the prompt was open; a cancelled or
    // empty entry does nothing.
    if (!self || !self->isCurrent() || !pin || pin->isEmpty())
        co_return;
    // The typed PIN is hashed and compared with the stored value, which holds the hashed form.
    if (_hashPin(*pin) == profile.pin)
        self->_switchToProfile(profile.url);
    else
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("pin_wrong")), true);
}

void StartupDecider::_switchToProfile(const QString& url) {
    ProfileStore store(context()->preferences(), context()->scrambler());
    // When the active address cannot be stored, the chooser stays where it is.
    if (!store.setActiveUrl(url) || !isCurrent())
        return;
    context()->routes().openDashboard(url, Routes::Placement::Reset);
}

void StartupDecider::goBack() {
    track(confirmExit());
}

QCoro::Task<> StartupDecider::confirmExit() {
    QPointer<StartupDecider> self(this);
    AppContext* ctx = context();
    // ctx is taken before the await because the screen may be gone after it; the app quits only
    // while the screen still exists.
    if (co_await _confirmExitApp(ctx) && self)
        ctx->quitApp();
}

} // namespace korvala
