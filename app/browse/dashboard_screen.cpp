#include "browse/dashboard_screen.h"

#include "browse/global_search_screen.h"
#include "browse/main_content_screen.h"
#include "catalogue/catalogue_loader.h"
#include "main/app_context.h"
#include "main/dialog_host.h"
#include "main/navigator.h"
#include "platform/preferences.h"
#include "playback/fullscreen_player_screen.h"
#include "playback/multi_view_screen.h"
#include "playback/watch_history.h"
#include "profiles/account_screen.h"
#include "profiles/profile_store.h"
#include "profiles/welcome_screen.h"
#include "settings/settings_screen.h"

#include <QLocale>
#include <QPointer>

#include <cmath>

namespace korvala {

DashboardScreen::DashboardScreen(AppContext* context, QString profileUrl)
    : Screen(context), m_url(std::move(profileUrl)) {
    m_loader =
        new CatalogueLoader(LoaderServices{&context->http(), &context->preferences(),
                                           &context->localisation(), &context->epg(), &context->network()},
                            this);
    connect(m_loader, &CatalogueLoader::changed, this, &DashboardScreen::loadStateChanged);
    connect(m_loader, &CatalogueLoader::finished, this, &DashboardScreen::countTiles);
    _fetchM3UOnce();
    _loadWatchHistory();
}

DashboardScreen::~DashboardScreen() = default;

DashboardScreen::ViewState DashboardScreen::viewState() const {
    if (m_loader->loading())
        return LoadingView;
    if (m_loader->failed())
        return ErrorView;
    return MainView;
}

bool DashboardScreen::loading() const {
    return m_loader->loading();
}
QString DashboardScreen::errorMessage() const {
    return m_loader->errorMessage();
}
double DashboardScreen::loadProgress() const {
    return m_loader->loadProgress();
}
int DashboardScreen::percent() const {
    return int(std::lround(std::clamp(m_loader->loadProgress(), 0.0, 1.0) * 100));
}
int DashboardScreen::liveCount() const {
    return m_loader->liveCount();
}
int DashboardScreen::movieCount() const {
    return m_loader->movieCount();
}
int DashboardScreen::seriesCount() const {
    return m_loader->seriesCount();
}
bool DashboardScreen::hasChannels() const {
    return m_loader->hasChannels();
}
const Catalogue& DashboardScreen::catalogue() const {
    return m_loader->catalogue();
}

QCoro::Task<> DashboardScreen::_fetchM3UOnce() {
    // The loader belongs to this screen: when the screen closes, the loader
    // goes with it and its late results are dropped.
    co_await m_loader->_fetchM3UOnce(m_url);
}

void DashboardScreen::_loadWatchHistory() {
    m_watchHistory = readWatchHistory(context()->preferences());
    emit watchHistoryChanged();
}

void DashboardScreen::countTiles() {
    int counts[3] = {0, 0, 0};
    if (!m_loader->failed()) {
        const QString live = typeLive();
        const QString movie = typeMovie();
        for (const ChannelEntry& e : catalogue().channels) {
            const QString type = e.type();
            ++counts[type == live ? 0 : type == movie ? 1 : 2];
        }
    }
    if (std::equal(std::begin(counts), std::end(counts), std::begin(m_tileCounts)))
        return;
    std::copy(std::begin(counts), std::end(counts), std::begin(m_tileCounts));
    emit tileCountsChanged();
}

QString DashboardScreen::upperText(const QString& key) const {
    return QLocale(context()->appLanguage()).toUpper(context()->t(key));
}

QVariantList DashboardScreen::watchHistoryItems() const {
    QVariantList out;
    out.reserve(m_watchHistory.size());
    for (const QJsonObject& r : m_watchHistory) {
        out.append(QVariantMap{
            {QStringLiteral("name"), r.value(QStringLiteral("name")).toVariant().toString()},
            {QStringLiteral("logo"), r.value(QStringLiteral("logo")).toVariant().toString()},
            {QStringLiteral("type"), r.value(QStringLiteral("type")).toVariant().toString()},
        });
    }
    return out;
}

void DashboardScreen::openBrowser(const QString& mode) {
    context()->navigator()->push(new MainContentScreen(context(), catalogue(), mode));
}

void DashboardScreen::openLive() {
    openBrowser(typeLive());
}
void DashboardScreen::openMovies() {
    openBrowser(typeMovie());
}
void DashboardScreen::openSeries() {
    openBrowser(typeSeries());
}
void DashboardScreen::openFavourites() {
    openBrowser(QStringLiteral("Favs"));
}
void DashboardScreen::openMultiView() {
    context()->navigator()->push(new MultiViewScreen(context(), catalogue()));
}
void DashboardScreen::openSearch() {
    context()->navigator()->push(new GlobalSearchScreen(context(), catalogue()));
}
void DashboardScreen::openSettings() {
    context()->navigator()->push(new SettingsScreen(context()));
}

void DashboardScreen::openHistoryItem(int index) {
    if (index < 0 || index >= m_watchHistory.size())
        return;
    const QJsonObject record = m_watchHistory.at(index);
    const QString address = _decodeStreamUrl(record.value(QStringLiteral("url")).toString());

    const QList<ChannelEntry>& channels = catalogue().channels;
    const QByteArray wanted = address.toUtf8();
    int found = -1;
    for (int i = 0; i < channels.size(); ++i) {
        if (channels.at(i).utf8(ChannelEntry::Field::Url).equals(wanted)) {
            found = i;
            break;
        }
    }
    const qint64 start = resumePosition(context()->preferences(), recordHash(record));

    if (found >= 0) {
        context()->navigator()->push(new FullscreenPlayerScreen(context(), channels, found, start));
        return;
    }
    // Gone from the catalogue: the record alone still plays.
    ChannelEntry alone = ChannelEntry::fromJsonObject(record);
    alone.setValue(ChannelEntry::Field::Url, address);
    context()->navigator()->push(new FullscreenPlayerScreen(context(), {alone}, 0, start));
}

void DashboardScreen::clearHistory() {
    clearWatchHistory(context()->preferences());
    m_watchHistory.clear();
    emit watchHistoryChanged();
}

void DashboardScreen::tryAgain() {
    // One load at a time: a second one would interleave its counts with the first.
    if (m_loader->loading())
        return;
    _fetchM3UOnce();
}

void DashboardScreen::editProfile() {
    context()->navigator()->replace(new WelcomeScreen(context(), m_url));
}

void DashboardScreen::switchProfiles() {
    context()->navigator()->replace(new AccountScreen(context()));
}

void DashboardScreen::goBack() {
    if (viewState() != MainView) {
        Screen::goBack();
        return;
    }
    confirmExit();
}

QCoro::Task<> DashboardScreen::confirmExit() {
    QPointer<DashboardScreen> self(this);
    AppContext* ctx = context();
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), ctx->t(QStringLiteral("exit_app")));
    properties.insert(QStringLiteral("text"), ctx->t(QStringLiteral("exit_app_confirm")));
    properties.insert(QStringLiteral("yesText"), ctx->t(QStringLiteral("yes")));
    properties.insert(QStringLiteral("noText"), ctx->t(QStringLiteral("no")));
    properties.insert(QStringLiteral("destructive"), true);
    properties.insert(QStringLiteral("yesFocused"), true);
    const auto answer = co_await ctx->dialogs()->open(QStringLiteral("main/ConfirmDialog.qml"), properties);
    if (!self || !self->isCurrent())
        co_return;
    if (answer && answer->isValid() && answer->toBool())
        ctx->quitApp();
}

} // namespace korvala
