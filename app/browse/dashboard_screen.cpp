#include "browse/dashboard_screen.h"

#include "browse/continue_watching.h"
#include "catalogue/catalogue_loader.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"

#include <QLocale>
#include <QPointer>

#include <cmath>

namespace korvala {

DashboardScreen::DashboardScreen(AppContext* context, QString profileUrl)
    : Screen(context), m_url(std::move(profileUrl)) {
    m_loader = new CatalogueLoader(
        LoaderServices{&context->http(), &context->localisation(), context->network()}, this);
    connect(m_loader, &CatalogueLoader::changed, this, &DashboardScreen::loadStateChanged);
    connect(m_loader, &CatalogueLoader::finished, this, &DashboardScreen::loadFinished);
    load();
    _loadWatchHistory();
    // Back from the player (or a browser) the row shows what was watched.
    connect(this, &Screen::isCurrentChanged, this, [this] {
        if (isCurrent())
            _loadWatchHistory();
    });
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

void DashboardScreen::load() {
    // The loader belongs to this screen: when the screen closes, the loader
    // goes with it and its late results are dropped.
    context()->session().begin(m_url);
    QCoro::Task<> task = m_loader->_fetchM3UOnce(m_url);
    Q_UNUSED(task);
}

void DashboardScreen::loadFinished() {
    countTiles();
    if (!m_loader->failed())
        context()->session().loaded(m_url, m_loader->catalogue(), m_loader->guideAddress());
}

void DashboardScreen::_loadWatchHistory() {
    m_watchHistory->setItems(readWatchedItems(context()->preferences(), context()->scrambler()));
    emit watchHistoryChanged();
}

void DashboardScreen::countTiles() {
    int counts[3] = {0, 0, 0};
    if (!m_loader->failed()) {
        for (const ChannelEntry& e : catalogue().channels)
            ++counts[int(e.contentType())];
    }
    if (std::equal(std::begin(counts), std::end(counts), std::begin(m_tileCounts)))
        return;
    std::copy(std::begin(counts), std::end(counts), std::begin(m_tileCounts));
    emit tileCountsChanged();
}

QString DashboardScreen::upperText(const QString& key) const {
    return QLocale(context()->appLanguage()).toUpper(context()->t(key));
}

void DashboardScreen::openBrowser(BrowseMode mode) {
    context()->routes().openBrowser(catalogue(), mode);
}

void DashboardScreen::openLive() {
    openBrowser(BrowseMode::Live);
}
void DashboardScreen::openMovies() {
    openBrowser(BrowseMode::Movie);
}
void DashboardScreen::openSeries() {
    openBrowser(BrowseMode::Series);
}
void DashboardScreen::openFavourites() {
    openBrowser(BrowseMode::Favourites);
}
void DashboardScreen::openMultiView() {
    context()->routes().openMultiView(catalogue());
}
void DashboardScreen::openSearch() {
    context()->routes().openSearch(catalogue());
}
void DashboardScreen::openSettings() {
    context()->routes().openSettings();
}

void DashboardScreen::openHistoryItem(int index) {
    if (index < 0 || index >= watchHistory().size())
        return;
    const QJsonObject record = watchHistory().at(index);
    const QString address =
        context()->scrambler()._decodeStreamUrl(record.value(QStringLiteral("url")).toString());

    const QList<ChannelEntry>& channels = catalogue().channels;
    const QByteArray wanted = address.toUtf8();
    int found = -1;
    for (int i = 0; i < channels.size(); ++i) {
        if (channels.at(i).utf8(ChannelEntry::Field::Url).equals(wanted)) {
            found = i;
            break;
        }
    }
    const qint64 start = resumePosition(context()->preferences(), recordHash(record, context()->scrambler()));

    if (found >= 0) {
        context()->routes().openPlayer(channels, found, start, {});
        return;
    }
    // Gone from the catalogue: the record alone still plays.
    ChannelEntry alone = ChannelEntry::fromJsonObject(withPlainHeaders(record, context()->scrambler()));
    alone.setValue(ChannelEntry::Field::Url, address);
    context()->routes().openPlayer({alone}, 0, start, {});
}

void DashboardScreen::clearHistory() {
    clearWatchHistory(context()->preferences());
    m_watchHistory->clear();
    emit watchHistoryChanged();
}

void DashboardScreen::tryAgain() {
    // One load at a time: a second one would interleave its counts with the first.
    if (m_loader->loading())
        return;
    load();
}

void DashboardScreen::editProfile() {
    context()->routes().openEditor(m_url, Routes::Placement::Replace);
}

void DashboardScreen::switchProfiles() {
    context()->routes().openAccount(Routes::Placement::Replace);
}

void DashboardScreen::goBack() {
    switch (viewState()) {
    case MainView:
        track(confirmExit());
        break;
    case ErrorView:
        // The error view's back arrow: edit this profile's address.
        editProfile();
        break;
    case LoadingView:
        Screen::goBack();
        break;
    }
}

QCoro::Task<> DashboardScreen::confirmExit() {
    QPointer<DashboardScreen> self(this);
    AppContext* ctx = context();
    // "No" has the focus: an Escape too many must not close the program.
    const bool yes = co_await _confirmExitApp(ctx);
    if (yes && self && self->isCurrent())
        ctx->quitApp();
}

} // namespace korvala
