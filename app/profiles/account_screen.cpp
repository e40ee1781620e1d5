/*
 * Backs the account screen: it reads the stored profiles once, mirrors them into a card model for
 * the view, and turns card taps into coroutines that select, edit or delete a profile. Each flow
 * may wait on a PIN keypad, a question or an edit dialog. So it guards the screen with a QPointer
 * across every suspension and finds the profile again by content before changing the list. An edit
 * or deletion updates the in-memory list, the cards and the profile host allowlist first, then
 * writes through ProfileStore. The active address and the session are touched only after that
 * write succeeds.
 */
#include "profiles/account_screen.h"

#include "platform/http.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "profiles/profile_edit.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/navigator.h"
#include "ui/pin_prompt.h"

#include <QPointer>

namespace korvala {

namespace {

// A name short enough for a question's text; the card elides it by itself.
QString shortName(const QString& name) {
    // Longer names are cut so the result is at most kMax UTF-16 units including the ellipsis: a
    // 61-unit name becomes its first 59 units plus U+2026, 60 in all.
    constexpr int kMax = 60;
    return name.size() <= kMax ? name : name.left(kMax - 1) + QChar(0x2026);
}

} // namespace

ProfileCardModel::ProfileCardModel(QObject* parent) : QAbstractListModel(parent) {}

void ProfileCardModel::reset(const QList<ProfileRecord>& profiles, const QString& activeUrl) {
    beginResetModel();
    m_cards.clear();
    m_cards.reserve(profiles.size());
    for (const ProfileRecord& p : profiles) {
        // The stored colour is 24-bit; OR-ing 0xFF000000 sets full alpha so every card colour is
        // opaque.
        m_cards.append(Card{p.name, QColor::fromRgb(QRgb(0xFF000000u | _profileColor(p))),
                            QString(QChar(_profileIcon(p).codePoint)),
                            !activeUrl.isEmpty() && p.url == activeUrl, p.hasPin(),
                            p.url.startsWith(QLatin1String("xtream://"))});
    }
    endResetModel();
}

int ProfileCardModel::rowCount(const QModelIndex& parent) const {
    // Flat list: only the invisible root has rows, so views never descend into a card.
    return parent.isValid() ? 0 : int(m_cards.size());
}

QVariant ProfileCardModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid indexes, indexes with a parent and rows out of range, which keeps the at()
    // below in bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Card& card = m_cards.at(index.row());
    switch (role) {
    // DisplayRole and NameRole both give the profile name.
    case Qt::DisplayRole:
    case NameRole:
        return card.name;
    case ColorRole:
        return card.color;
    case GlyphRole:
        return card.glyph;
    case IsActiveRole:
        return card.isActive;
    case HasPinRole:
        return card.hasPin;
    case IsXtreamRole:
        return card.isXtream;
    default:
        return {};
    }
}

QHash<int, QByteArray> ProfileCardModel::roleNames() const {
    // The names are the card's required properties (ProfileCard.qml).
    return {{NameRole, "name"},         {ColorRole, "profileColor"}, {GlyphRole, "glyph"},
            {IsActiveRole, "isActive"}, {HasPinRole, "hasPin"},      {IsXtreamRole, "isXtream"}};
}

// The card model is parented to the screen, so it is deleted with the screen.
AccountScreen::AccountScreen(AppContext* context) : Screen(context), m_cards(new ProfileCardModel(this)) {
    _loadProfiles();
}

void AccountScreen::_loadProfiles() {
    // The active address is read before the list because refreshCards needs both to mark the
    // active card.
    const ProfileStore store(context()->preferences(), context()->scrambler());
    m_activeUrl = store.activeUrl();
    const ProfileList list = store.read();
    m_profiles = list.profiles;
    m_unreadable = list.unreadable;
    refreshCards();
    // The profile host allowlist is rebuilt from exactly these profiles' addresses.
    _syncAllowedHosts(context()->http(), m_profiles);
}

void AccountScreen::refreshCards() {
    // profilesChanged also drives the isEmpty and listUnreadable properties, so the view re-reads
    // them after every reset.
    m_cards->reset(m_profiles, m_activeUrl);
    emit profilesChanged();
}

// Fast path when the same record is still at its old row. Otherwise the first equal record
// anywhere is used. For example, if row 0 was removed while a dialog was open, the profile that
// was at row 3 is found at row 2. The result is -1 when no equal record remains.
int AccountScreen::indexOf(int index, const ProfileRecord& profile) const {
    if (index >= 0 && index < m_profiles.size() && m_profiles.at(index) == profile)
        return index;
    return int(m_profiles.indexOf(profile));
}

QCoro::Task<std::optional<QString>> AccountScreen::_askProfilePin() {
    AppContext* ctx = context();
    co_return co_await _showPinPromptSheet(ctx, ctx->t(QStringLiteral("pin_prompt_title")));
}

// The profile is taken by value, so the copy lives in the coroutine frame while the keypad is
// open, whatever happens to m_profiles meanwhile.
QCoro::Task<bool> AccountScreen::_unlock(ProfileRecord profile) {
    if (!profile.hasPin())
        co_return true;
    QPointer<AccountScreen> self(this);
    AppContext* ctx = context();
    const std::optional<QString> pin = co_await _askProfilePin();
    // A destroyed screen or a dismissed keypad both count as still locked.
    if (!self || !pin)
        co_return false;
    // The stored pin is the SHA-256 hex digest from _hashPin, so the typed digits are hashed
    // before the comparison.
    if (_hashPin(*pin) != profile.pin) {
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("pin_wrong")), true);
        co_return false;
    }
    co_return true;
}

QCoro::Task<> AccountScreen::_selectProfile(int index) {
    if (index < 0 || index >= m_profiles.size())
        co_return;
    // Copied before any wait, because the list can change while the keypad is open.
    const ProfileRecord profile = m_profiles.at(index);
    AppContext* ctx = context();
    if (profile.url.isEmpty()) {
        // A stored record without an address has nothing to open.
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_m3u_url")), true);
        co_return;
    }
    QPointer<AccountScreen> self(this);
    const bool unlocked = co_await _unlock(profile);
    if (!self || !unlocked)
        co_return;
    co_await _setActiveProfile(profile.url);
}

QCoro::Task<> AccountScreen::_setActiveProfile(QString url) {
    ProfileStore store(context()->preferences(), context()->scrambler());
    // Navigates only when the new active address was written and flushed and this screen is still
    // current; a failed write leaves the user on this screen.
    if (!store.setActiveUrl(url) || !isCurrent())
        co_return;
    context()->routes().openDashboard(url, Routes::Placement::Reset);
}

QCoro::Task<> AccountScreen::_askAndDelete(int index) {
    if (index < 0 || index >= m_profiles.size())
        co_return;
    const ProfileRecord profile = m_profiles.at(index);
    QPointer<AccountScreen> self(this);
    AppContext* ctx = context();
    // The PIN comes first, so the question naming the profile appears only after unlock.
    const bool unlocked = co_await _unlock(profile);
    if (!self || !unlocked)
        co_return;
    ConfirmOptions question;
    question.title = ctx->t(QStringLiteral("remove"));
    question.text = ctx->t(QStringLiteral("delete_profile_confirm")).arg(shortName(profile.name));
    question.yesText = ctx->t(QStringLiteral("remove"));
    question.noText = ctx->t(QStringLiteral("cancel"));
    question.destructive = true;
    const DialogResult<bool> answer = co_await confirm(ctx->dialogs(), question);
    // A dismissed question counts as No.
    if (!self || !answer.value_or(false))
        co_return;
    // The list may have changed during both waits. The row holding this same record is deleted, or
    // nothing is deleted if it is gone.
    const int now = self->indexOf(index, profile);
    if (now >= 0)
        co_await self->_deleteProfile(now);
}

QCoro::Task<> AccountScreen::_deleteProfile(int index) {
    if (index < 0 || index >= m_profiles.size())
        co_return;
    AppContext* ctx = context();
    // takeAt removes the row and keeps the record for the checks below. The cards and the host
    // allowlist change before the write, so a failed write returns with them already showing the
    // removal.
    const ProfileRecord removed = m_profiles.takeAt(index);
    refreshCards();
    _syncAllowedHosts(ctx->http(), m_profiles);
    ProfileStore store(ctx->preferences(), ctx->scrambler());
    if (!store.write(m_profiles))
        co_return;

    // Counts as the active profile only if no remaining profile shares its address. With two cards
    // on the same address, deleting one keeps the other active.
    const bool wasActive = !m_activeUrl.isEmpty() && removed.url == m_activeUrl &&
                           std::none_of(m_profiles.cbegin(), m_profiles.cend(),
                                        [&removed](const ProfileRecord& p) { return p.url == removed.url; });
    // Snapshots kept under the address are removed only when no remaining profile uses it.
    if (std::none_of(m_profiles.cbegin(), m_profiles.cend(),
                     [&removed](const ProfileRecord& p) { return p.url == removed.url; }))
        ctx->session().removeSnapshots(removed.url);
    // The session is closed only when it is open on that same address, and the Guide host list is
    // emptied along with it.
    if (wasActive && ctx->session().profileUrl() == removed.url) {
        // Its catalogue and guide are gone with it.
        ctx->session().close();
        ctx->http().updateAllowedHosts(HttpClientFactory::TrustSource::Guide, {});
    }
    // After the last profile goes, the active key is removed and m_activeDeleted makes goBack lead
    // to start-up as well. Navigation happens only after preferences are saved and while this
    // screen is current.
    if (m_profiles.isEmpty()) {
        ctx->preferences().remove(QLatin1String(keys::kActiveProfileUrl));
        m_activeUrl.clear();
        m_activeDeleted = true;
        if (!ctx->savePreferences() || !isCurrent())
            co_return;
        // The decider finds no profile and opens the editor.
        ctx->routes().openStartup();
        co_return;
    }
    if (wasActive) {
        // The next start must not open a profile that no longer exists; the
        // start-up decider chooses again.
        ctx->preferences().remove(QLatin1String(keys::kActiveProfileUrl));
        m_activeUrl.clear();
        m_activeDeleted = true;
        // Refreshed again so no card stays marked active after the active address was cleared.
        refreshCards();
        ctx->savePreferences();
    }
}

QCoro::Task<> AccountScreen::_showEditProfileSheet(int index) {
    if (index < 0 || index >= m_profiles.size())
        co_return;
    const ProfileRecord before = m_profiles.at(index);
    QPointer<AccountScreen> self(this);
    AppContext* ctx = context();
    // The dialog shows the whole address, an Xtream Codes password included,
    // and can remove the PIN: it opens only after the PIN.
    const bool unlocked = co_await _unlock(before);
    if (!self || !unlocked)
        co_return;
    const DialogResult<ProfileEditResult> edited =
        co_await ctx->dialogs()->show(new ProfileEditState(ctx, before));
    // A dismissed edit dialog changes nothing.
    if (!self || !edited)
        co_return;
    // The dialog already trimmed both texts; a blank one ends the flow silently.
    if (edited->name.isEmpty() || edited->url.isEmpty())
        co_return;
    // The new address must not belong to another profile. before.url is excluded, so keeping the
    // same address passes.
    if (profileAddressTaken(m_profiles, edited->url, before.url)) {
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("profile_address_taken")), true);
        co_return;
    }
    // Both the PIN keypad and the dialog were open, so the row is looked up again by content.
    const int at = self->indexOf(index, before);
    if (at < 0)
        co_return;

    ProfileRecord record;
    record.name = edited->name;
    record.url = edited->url;
    // The record is built only from the dialog's values. The icon code is the decimal code point
    // of the chosen icon, with its index clamped to 0..7, and the colour is its six-digit hex
    // text.
    record.iconCode = QString::number(kProfileIcons[qBound(0, edited->look.iconIndex, 7)].codePoint);
    record.color = profileColorText(edited->look.colorIndex);
    // A digest from the dialog means an unchanged PIN and is kept as is. Freshly typed digits are
    // hashed. An empty pin leaves the record without one, which removes the PIN.
    if (!edited->look.pin.isEmpty())
        record.pin = edited->look.pinIsDigest ? edited->look.pin : _hashPin(edited->look.pin);

    m_profiles[at] = record;
    refreshCards();
    _syncAllowedHosts(ctx->http(), m_profiles);
    ProfileStore store(ctx->preferences(), ctx->scrambler());
    if (!store.write(m_profiles))
        co_return;
    // The active address follows the edit only when the edited profile was the active one; the
    // dashboard then reopens on the new address if this screen is current.
    if (m_activeUrl.isEmpty() || m_activeUrl != before.url)
        co_return;
    if (!store.setActiveUrl(record.url))
        co_return;
    m_activeUrl = record.url;
    refreshCards();
    if (isCurrent())
        ctx->routes().openDashboard(record.url, Routes::Placement::Reset);
}

void AccountScreen::addProfile() {
    context()->routes().openEditor({}, Routes::Placement::Push);
}

void AccountScreen::goBack() {
    if (m_activeDeleted) {
        // The screens below belong to the deleted profile.
        context()->routes().openStartup();
        return;
    }
    // A depth above 1 means another screen lies below this one.
    if (context()->navigator()->depth() > 1) {
        Screen::goBack();
        return;
    }
    track(confirmExit());
}

QCoro::Task<> AccountScreen::confirmExit() {
    QPointer<AccountScreen> self(this);
    AppContext* ctx = context();
    // Quits only when the question was confirmed and the screen still exists and is current
    // afterwards.
    if (co_await _confirmExitApp(ctx) && self && self->isCurrent())
        ctx->quitApp();
}

} // namespace korvala
