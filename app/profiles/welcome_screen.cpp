/*
 * Edits the fields of one profile and saves it. The fields hold either a playlist link or an
 * Xtream Codes server, user and password, and source() builds the ProfileSource from whichever set
 * the mode selects. Saving checks that source, refuses an address another profile already uses,
 * asks a new profile for icon, colour and PIN, rewrites the whole stored list and opens the
 * dashboard. Each dialog-driven operation is a coroutine that guards the screen with a QPointer
 * across its await, because the screen can close while the dialog is open.
 */
#include "profiles/welcome_screen.h"

#include "catalogue/channel_entry.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/web_address.h"
#include "profiles/profile_store.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"
#include "ui/file_pick.h"
#include "ui/navigator.h"
#include "ui/tv_input.h"

#include <QPointer>
#include <QUrl>

namespace korvala {

WelcomeScreen::WelcomeScreen(AppContext* context, QString editUrl)
    : Screen(context), m_editUrl(std::move(editUrl)) {
    // Only an edit starts with filled fields; a new profile starts empty with the default look.
    if (editing())
        _prefillEditData();
}

QUrl WelcomeScreen::view() const {
    return moduleUrl("profiles/WelcomeView.qml");
}

void WelcomeScreen::setText(QString& slot, const QString& value) {
    // An unchanged value emits nothing, so a binding that writes back the same text does not
    // trigger another round of textsChanged.
    if (slot == value)
        return;
    slot = value;
    emit textsChanged();
}

// SaveButton holds no text, so it maps to null, which _openTvInput treats as nothing to open.
QString* WelcomeScreen::textOf(Field field) {
    switch (field) {
    case NameField:
        return &m_name;
    case LinkField:
        return &m_link;
    case ServerField:
        return &m_server;
    case UserField:
        return &m_user;
    case PasswordField:
        return &m_password;
    case SaveButton:
        break;
    }
    return nullptr;
}

void WelcomeScreen::setXtreamMode(bool on) {
    if (on == m_xtream)
        return;
    m_xtream = on;
    emit xtreamModeChanged();
}

void WelcomeScreen::setPasswordHidden(bool hidden) {
    if (hidden == m_passwordHidden)
        return;
    m_passwordHidden = hidden;
    emit passwordHiddenChanged();
}

QColor WelcomeScreen::profileColor() const {
    // The index is clamped to 0..7, so an out-of-range stored index such as 12 picks the eighth
    // colour; OR-ing 0xFF000000 makes the colour fully opaque.
    return QColor::fromRgb(QRgb(0xFF000000u | kProfileColors[qBound(0, m_look.colorIndex, 7)]));
}

QString WelcomeScreen::profileGlyph() const {
    return QString(QChar(kProfileIcons[qBound(0, m_look.iconIndex, 7)].codePoint));
}

void WelcomeScreen::_prefillEditData() {
    const ProfileList list = ProfileStore(context()->preferences(), context()->scrambler()).read();
    _syncAllowedHosts(context()->http(), list.profiles);
    for (const ProfileRecord& p : list.profiles) {
        if (p.url != m_editUrl)
            continue;
        m_name = p.name;
        m_look.iconIndex = _profileIconIdx(p);
        m_look.colorIndex = _profileColorIdx(p);
        // A stored PIN is kept as its digest and flagged, so saving does not hash it a second
        // time.
        if (p.hasPin()) {
            m_look.pin = p.pin;
            m_look.pinIsDigest = true;
        }
        break;
    }
    const std::optional<ProfileSource> source = ProfileSource::parse(m_editUrl);
    if (source && source->isXtream()) {
        m_xtream = true;
        m_server = source->server();
        m_user = source->user();
        m_password = source->password();
    } else {
        // A playlist, or an Xtream Codes address too short to split: shown as it is.
        m_xtream = m_editUrl.startsWith(QLatin1String("xtream://"));
        if (!m_xtream)
            m_link = m_editUrl;
    }
}

int WelcomeScreen::nextField(int from) const {
    // Name leads to the server in Xtream mode and to the link otherwise; Xtream then walks server,
    // user and password; every other field, and any unknown number, ends on SaveButton.
    switch (Field(from)) {
    case NameField:
        return m_xtream ? ServerField : LinkField;
    case ServerField:
        return UserField;
    case UserField:
        return PasswordField;
    case PasswordField:
    case LinkField:
    case SaveButton:
        return SaveButton;
    }
    return SaveButton;
}

ProfileSource WelcomeScreen::source() const {
    return m_xtream ? ProfileSource::xtream(m_server, m_user, m_password) : ProfileSource::playlist(m_link);
}

QCoro::Task<> WelcomeScreen::_saveAndContinue() {
    if (m_saving)
        co_return; // one save at a time: a second Enter must not add a second profile
    AppContext* ctx = context();
    const QString name = m_name.trimmed();
    // The name is trimmed first, so a name of only spaces is refused.
    if (name.isEmpty()) {
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("profile_name_required")), true);
        co_return;
    }
    const ProfileSource chosen = source();
    switch (chosen.problem()) {
    case ProfileSource::Problem::None:
        break;
    case ProfileSource::Problem::MissingField:
        // A missing field stops the save without a message.
        co_return;
    case ProfileSource::Problem::BadLink:
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_m3u_url")), true);
        co_return;
    case ProfileSource::Problem::BadServer:
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_server_url")), true);
        co_return;
    case ProfileSource::Problem::SeparatorInCredentials:
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("xtream_separator_not_allowed")), true);
        co_return;
    }
    const QString address = chosen.toString();
    {
        const ProfileStore store(ctx->preferences(), ctx->scrambler());
        // While editing, the edited profile's own address is excluded, so saving it under an
        // unchanged address passes.
        if (profileAddressTaken(store.read().profiles, address, editing() ? m_editUrl : QString())) {
            ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("profile_address_taken")), true);
            co_return;
        }
    }

    // m_saving is raised only after every check has passed; a new profile then waits for the
    // personalisation sheet, and a cancelled sheet keeps the current look and still saves.
    m_saving = true;
    QPointer<WelcomeScreen> self(this);
    if (!editing()) {
        const auto look = co_await _showPersonalizationSheet(ctx, m_look);
        if (!self)
            co_return;
        if (look) {
            m_look = *look;
            emit lookChanged();
        }
    }

    ProfileRecord record;
    record.name = name;
    record.url = address;
    record.iconCode = QString::number(kProfileIcons[qBound(0, m_look.iconIndex, 7)].codePoint);
    record.color = profileColorText(m_look.colorIndex);
    // An empty PIN stores no PIN; a digest loaded from the store is reused as it is, and a newly
    // typed PIN is hashed.
    if (!m_look.pin.isEmpty())
        record.pin = m_look.pinIsDigest ? m_look.pin : _hashPin(m_look.pin);

    ProfileStore store(ctx->preferences(), ctx->scrambler());
    // The list is read again after the sheet, so the write starts from what is stored at that
    // moment rather than from the list checked before the await.
    const ProfileList stored = store.read();
    QList<ProfileRecord> profiles = stored.profiles;
    bool replaced = false;
    if (editing()) {
        for (ProfileRecord& p : profiles) {
            if (p.url == m_editUrl) {
                p = record;
                replaced = true;
                break;
            }
        }
    }
    // A new profile, or an edited address no longer found in the store, is appended.
    if (!replaced)
        profiles.append(record);
    // A failed write leaves the screen where it is, with the red message the
    // context shows; nothing was stored.
    const bool written = store.write(profiles) && store.setActiveUrl(address);
    // m_saving is cleared before the early return, so a failed write allows another attempt.
    m_saving = false;
    if (!written)
        co_return;
    _syncAllowedHosts(ctx->http(), profiles);
    // The dashboard opens only while the editor is still on top.
    if (isCurrent())
        ctx->routes().openDashboard(address, Routes::Placement::Replace);
}

QCoro::Task<> WelcomeScreen::_personalize() {
    QPointer<WelcomeScreen> self(this);
    const auto chosen = co_await _showPersonalizationSheet(context(), m_look);
    // A cancelled sheet leaves the look unchanged.
    if (!self || !chosen)
        co_return;
    m_look = *chosen;
    emit lookChanged();
}

QCoro::Task<> WelcomeScreen::_pickM3uFile() {
    QPointer<WelcomeScreen> self(this);
    AppContext* ctx = context();
    FilePickOptions options;
    options.title = ctx->t(QStringLiteral("pick_m3u_file"));
    options.nameFilters = {QStringLiteral("M3U (*.m3u *.m3u8)")};
    const DialogResult<FilePickState::Pick> pick = co_await ctx->dialogs()->show(new FilePickState(options));
    if (!self)
        co_return;
    // The error comes either from the dialog failing or from the pick's own error field; a closed
    // dialog has neither, and its empty path is ignored by _applyPickedFile.
    const QString error = pick.failed() ? pick.error() : pick ? pick->error : QString();
    if (!error.isEmpty()) {
        logLine(QStringLiteral("[FilePicker] hata: ") + error);
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("file_pick_error")), true);
        co_return;
    }
    if (pick)
        _applyPickedFile(pick->localPath);
}

void WelcomeScreen::_applyPickedFile(const QString& localPath) {
    if (localPath.isEmpty())
        return;
    // file:///C:/Users/.../list.m3u on Windows, file:///home/.../list.m3u here,
    // with special characters percent-encoded.
    setLinkText(QUrl::fromLocalFile(localPath).toString(QUrl::FullyEncoded));
}

QCoro::Task<> WelcomeScreen::_showSingleStreamDialog() {
    QPointer<WelcomeScreen> self(this);
    auto* state = new TextEntryState({}, {}, true, false);
    state->setView(QStringLiteral("profiles/SingleStreamSheet.qml"));
    const DialogResult<QString> result = co_await context()->dialogs()->show(state);
    if (!self || !result)
        co_return;
    const QString address = result->trimmed();
    if (address.isEmpty())
        co_return;
    _playSingleStream(address);
}

bool WelcomeScreen::_playSingleStream(const QString& address) {
    AppContext* ctx = context();
    const QUrl url = parseWebAddress(address);
    // The scheme check is case-insensitive and matches any scheme starting with "http", so both
    // http and https pass.
    if (!url.isValid() || !url.scheme().toLower().startsWith(QLatin1String("http"))) {
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_m3u_url")), true);
        return false;
    }
    // The stream's host becomes the whole SingleStream trust set, replacing any host allowed
    // before.
    ctx->http().updateAllowedHosts(HttpClientFactory::TrustSource::SingleStream, {url.host()});
    const QString label = ctx->t(QStringLiteral("single_stream_label"));
    ChannelEntry entry{{ChannelEntry::Field::Url, address},      {ChannelEntry::Field::Name, label},
                       {ChannelEntry::Field::Category, label},   {ChannelEntry::Field::Type, typeLive()},
                       {ChannelEntry::Field::Logo, QString()},   {ChannelEntry::Field::TvgId, QString()},
                       {ChannelEntry::Field::TvgName, QString()}};
    ctx->routes().openPlayer(QList<ChannelEntry>{entry}, 0, 0, {});
    // The stream's host is trusted only while it plays: the player's screen
    // takes the trust with it when it closes.
    if (Screen* player = ctx->navigator()->current(); player && player != this) {
        QPointer<HttpClientFactory> http(&ctx->http());
        connect(player, &QObject::destroyed, &ctx->http(), [http] {
            if (http)
                http->updateAllowedHosts(HttpClientFactory::TrustSource::SingleStream, {});
        });
    } else {
        ctx->http().updateAllowedHosts(HttpClientFactory::TrustSource::SingleStream, {});
    }
    return true;
}

void WelcomeScreen::openQrSetup() {
    context()->routes().openQrSetup();
}

void WelcomeScreen::goBack() {
    // With a screen below, back simply pops this one.
    if (context()->navigator()->depth() > 1) {
        Screen::goBack();
        return;
    }
    if (editing())
        context()->routes().openDashboard(m_editUrl, Routes::Placement::Replace);
    else
        track(confirmExit());
}

QCoro::Task<> WelcomeScreen::confirmExit() {
    QPointer<WelcomeScreen> self(this);
    AppContext* ctx = context();
    // The app quits only if the screen still exists and is still on top after the question.
    if (co_await _confirmExitApp(ctx) && self && self->isCurrent())
        ctx->quitApp();
}

QCoro::Task<> WelcomeScreen::_openTvInput(Field field) {
    QString* text = textOf(field);
    if (!text)
        co_return;
    QString label;
    bool isUrl = false;
    bool obscure = false;
    switch (field) {
    case NameField:
        label = QStringLiteral("profile_name_hint");
        break;
    case LinkField:
        label = QStringLiteral("m3u_link");
        isUrl = true;
        break;
    case ServerField:
        label = QStringLiteral("xtream_server");
        isUrl = true;
        break;
    case UserField:
        label = QStringLiteral("xtream_username");
        break;
    case PasswordField:
        label = QStringLiteral("xtream_password");
        obscure = true;
        break;
    case SaveButton:
        co_return;
    }
    QPointer<WelcomeScreen> self(this);
    // The field's current text is passed in, so the entry starts from what is already typed.
    const auto result = co_await korvala::openTvInput(context(), context()->t(label), *text, isUrl, obscure);
    if (!self)
        co_return;
    // Focus comes back to the field even when the entry was cancelled; with a value it then moves
    // to the next field.
    emit focusRequested(field);
    if (!result)
        co_return;
    setText(*textOf(field), *result);
    emit focusRequested(nextField(field));
}

} // namespace korvala
