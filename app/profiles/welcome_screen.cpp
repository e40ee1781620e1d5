#include "profiles/welcome_screen.h"

#include "browse/dashboard_screen.h"
#include "catalogue/channel_entry.h"
#include "main/app_context.h"
#include "main/dialog_host.h"
#include "main/navigator.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "profiles/profile_store.h"
#include "profiles/qr_setup_screen.h"
#include "settings/tv_input.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrl>

namespace korvala {

namespace {

// An address "with a scheme" in the sense of the editor: the scheme, lower
// case, or empty when the text has none.
QString schemeOf(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    return url.scheme().toLower();
}

} // namespace

WelcomeScreen::WelcomeScreen(AppContext* context, QString editUrl) : Screen(context), m_editUrl(std::move(editUrl)) {
    if (editing())
        _prefillEditData();
}

QUrl WelcomeScreen::view() const {
    return moduleUrl("profiles/WelcomeView.qml");
}

void WelcomeScreen::setText(QString& slot, const QString& value) {
    if (slot == value)
        return;
    slot = value;
    emit textsChanged();
}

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
    return QColor::fromRgb(QRgb(0xFF000000u | kProfileColors[qBound(0, m_look.colorIndex, 7)]));
}

QString WelcomeScreen::profileGlyph() const {
    return QString(QChar(kProfileIcons[qBound(0, m_look.iconIndex, 7)].codePoint));
}

void WelcomeScreen::_prefillEditData() {
    const ProfileList list = readProfiles(context()->preferences());
    for (const ProfileRecord& p : list.profiles) {
        if (p.url != m_editUrl)
            continue;
        m_name = p.name;
        m_look.iconIndex = _profileIconIdx(p);
        m_look.colorIndex = _profileColorIdx(p);
        if (p.hasPin()) {
            m_look.pin = p.pin;
            m_look.pinIsDigest = true;
        }
        break;
    }
    static const QString xtream = QStringLiteral("xtream://");
    if (m_editUrl.startsWith(xtream)) {
        m_xtream = true;
        const QStringList parts = m_editUrl.mid(xtream.size()).split(QStringLiteral(":::"));
        if (parts.size() >= 3) {
            m_server = parts.at(0);
            m_user = parts.at(1);
            m_password = parts.at(2);
        }
    } else {
        m_link = m_editUrl;
    }
}

int WelcomeScreen::nextField(int from) const {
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

QCoro::Task<> WelcomeScreen::_saveAndContinue() {
    if (m_saving)
        co_return; // one save at a time: a second Enter must not add a second profile
    AppContext* ctx = context();
    const QString name = m_name.trimmed();
    if (name.isEmpty()) {
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("profile_name_required")), true);
        co_return;
    }
    QString source;
    if (m_xtream) {
        static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
        const QString server = m_server.trimmed().remove(trailingSlashes);
        const QString user = m_user.trimmed();
        const QString password = m_password.trimmed();
        if (server.isEmpty() || user.isEmpty() || password.isEmpty())
            co_return;
        if (!schemeOf(server).startsWith(QLatin1String("http"))) {
            ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_server_url")), true);
            co_return;
        }
        source = QStringLiteral("xtream://") + server + QStringLiteral(":::") + user + QStringLiteral(":::") + password;
    } else {
        const QString link = m_link.trimmed();
        if (link.isEmpty())
            co_return;
        const QString scheme = schemeOf(link);
        if (!scheme.startsWith(QLatin1String("http")) && scheme != QLatin1String("file")) {
            ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_m3u_url")), true);
            co_return;
        }
        source = link;
    }

    m_saving = true;
    QPointer<WelcomeScreen> self(this);
    if (!editing()) {
        const auto chosen = co_await _showPersonalizationSheet(ctx, m_look);
        if (!self)
            co_return;
        if (chosen) {
            m_look = *chosen;
            emit lookChanged();
        }
    }

    ProfileRecord record;
    record.name = name;
    record.url = source;
    record.iconCode = QString::number(kProfileIcons[qBound(0, m_look.iconIndex, 7)].codePoint);
    record.color = profileColorText(m_look.colorIndex);
    if (!m_look.pin.isEmpty())
        record.pin = m_look.pinIsDigest ? m_look.pin : _hashPin(m_look.pin);

    Preferences& prefs = ctx->preferences();
    QList<ProfileRecord> profiles = readProfiles(prefs).profiles;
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
    if (!replaced)
        profiles.append(record);
    writeProfiles(prefs, profiles);
    prefs.flush();
    _syncAllowedHosts(ctx->http(), profiles);
    writeActiveProfileUrl(prefs, source);
    prefs.flush();
    m_saving = false;
    if (isCurrent())
        ctx->navigator()->replace(new DashboardScreen(ctx, source));
}

QCoro::Task<> WelcomeScreen::_personalize() {
    QPointer<WelcomeScreen> self(this);
    const auto chosen = co_await _showPersonalizationSheet(context(), m_look);
    if (!self || !chosen)
        co_return;
    m_look = *chosen;
    emit lookChanged();
}

QCoro::Task<> WelcomeScreen::_pickM3uFile() {
    QPointer<WelcomeScreen> self(this);
    AppContext* ctx = context();
    const auto result = co_await ctx->dialogs()->open(QStringLiteral("profiles/M3uFileDialog.qml"), {});
    if (!self || !result)
        co_return;
    const QVariantMap answer = result->toMap();
    if (answer.contains(QStringLiteral("error"))) {
        logLine(QStringLiteral("[FilePicker] hata: ") + answer.value(QStringLiteral("error")).toString());
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("file_pick_error")), true);
        co_return;
    }
    _applyPickedFile(QUrl(answer.value(QStringLiteral("file")).toString()).toLocalFile());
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
    const auto result = co_await context()->dialogs()->open(QStringLiteral("profiles/SingleStreamSheet.qml"), {});
    if (!self || !result)
        co_return;
    const QString address = result->toString().trimmed();
    if (address.isEmpty())
        co_return;
    _playSingleStream(address);
}

bool WelcomeScreen::_playSingleStream(const QString& address) {
    AppContext* ctx = context();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !url.scheme().toLower().startsWith(QLatin1String("http"))) {
        ctx->dialogs()->showSnackBar(ctx->t(QStringLiteral("invalid_m3u_url")), true);
        return false;
    }
    ctx->http().updateAllowedHosts({url.host()});
    const QString label = ctx->t(QStringLiteral("single_stream_label"));
    ChannelEntry entry{{ChannelEntry::Field::Url, address},     {ChannelEntry::Field::Name, label},
                       {ChannelEntry::Field::Category, label},  {ChannelEntry::Field::Type, typeLive()},
                       {ChannelEntry::Field::Logo, QString()},  {ChannelEntry::Field::TvgId, QString()},
                       {ChannelEntry::Field::TvgName, QString()}};
    ctx->navigator()->push(new FullscreenPlayerScreen(ctx, QList<ChannelEntry>{entry}, 0, 0));
    return true;
}

void WelcomeScreen::openQrSetup() {
    context()->navigator()->push(new QrSetupScreen(context()));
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
    const auto result = co_await korvala::openTvInput(context(), context()->t(label), *text, isUrl, obscure);
    if (!self)
        co_return;
    emit focusRequested(field);
    if (!result)
        co_return;
    setText(*textOf(field), *result);
    emit focusRequested(nextField(field));
}

} // namespace korvala
