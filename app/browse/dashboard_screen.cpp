/*
 * Drives the dashboard: it loads the profile's catalogue, shows it, keeps counts per content type
 * and opens the other screens over the shown catalogue. A kept snapshot is shown first when one
 * exists, and the network load then runs behind it. Once any catalogue is shown, m_showing makes
 * the getters report it instead of the loader's partial state, so a later refresh or failure
 * leaves it in view. Each finished load arms a single-shot refresh timer and writes a new snapshot
 * in the background, and a minute timer keeps the age texts current.
 */
#include "browse/dashboard_screen.h"

#include "browse/continue_watching.h"
#include "catalogue/catalogue_loader.h"
#include "catalogue/catalogue_snapshot.h"
#include "guide/epg_service.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "playback/watch_history.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/app_dialogs.h"
#include "ui/dialog_host.h"

#include <QFileInfo>
#include <QLocale>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <cmath>

namespace korvala {

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;

// A plain function to hand to QtConcurrent::run, which runs it on a worker thread with its own
// copies of the arguments.
void writeSnapshot(const QString& path, const QString& url, const CatalogueSnapshot& snapshot) {
    writeCatalogueSnapshot(path, url, snapshot);
}

} // namespace

DashboardScreen::DashboardScreen(AppContext* context, QString profileUrl)
    : Screen(context), m_url(std::move(profileUrl)) {
    m_loader = new CatalogueLoader(
        LoaderServices{&context->http(), &context->localisation(), context->network()}, this);
    connect(m_loader, &CatalogueLoader::changed, this, &DashboardScreen::loadStateChanged);
    connect(m_loader, &CatalogueLoader::finished, this, &DashboardScreen::loadFinished);
    m_ageTimer = new ClockTimer(context->clock(), this);
    // Ticks once a minute so the age texts are recomputed even when nothing loads.
    m_ageTimer->setInterval(kMinuteMs);
    connect(m_ageTimer, &ClockTimer::timeout, this, &DashboardScreen::updatedTextChanged);
    m_ageTimer->start();
    m_refreshTimer = new ClockTimer(context->clock(), this);
    // Single-shot: each finished load arms it again through scheduleRefresh.
    m_refreshTimer->setSingleShot(true);
    connect(m_refreshTimer, &ClockTimer::timeout, this, &DashboardScreen::refresh);
    connect(&context->session().guide(), &EpgService::updatedChanged, this,
            &DashboardScreen::updatedTextChanged);

    const QString snapshot = context->session().catalogueSnapshotPath(m_url);
    // Without a kept file for this profile the network load starts at once.
    if (!snapshot.isEmpty() && QFileInfo::exists(snapshot))
        track(startFromSnapshot(snapshot));
    else
        load(); // today's start: nothing kept for this profile
    _loadWatchHistory();
    // Back from the player (or a browser) the row shows what was watched.
    connect(this, &Screen::isCurrentChanged, this, [this] {
        if (isCurrent())
            _loadWatchHistory();
    });
}

QCoro::Task<> DashboardScreen::startFromSnapshot(QString path) {
    // The screen can close while the snapshot is read on a worker thread; the guard stops the
    // coroutine from touching a destroyed screen.
    QPointer<DashboardScreen> self(this);
    context()->session().begin(m_url);
    std::optional<CatalogueSnapshot> kept = co_await QtConcurrent::run(readCatalogueSnapshot, path, m_url);
    if (!self)
        co_return;
    // An empty snapshot is not shown, so the loading view stays until the network load ends.
    if (kept && !kept->catalogue.channels.isEmpty())
        show(kept->catalogue, kept->guideAddress, kept->createdMs);
    // The network load runs behind the snapshot (or, without one, as ever).
    load();
}

DashboardScreen::~DashboardScreen() = default;

DashboardScreen::ViewState DashboardScreen::viewState() const {
    // A shown catalogue outranks the loader state, so a background refresh that is loading or has
    // failed never replaces the main view.
    if (m_showing)
        return MainView;
    if (m_loader->loading())
        return LoadingView;
    if (m_loader->failed())
        return ErrorView;
    return MainView;
}

bool DashboardScreen::loading() const {
    return !m_showing && m_loader->loading();
}
QString DashboardScreen::errorMessage() const {
    return m_showing ? QString() : m_loader->errorMessage();
}
double DashboardScreen::loadProgress() const {
    return m_loader->loadProgress();
}
int DashboardScreen::percent() const {
    // The share is clamped to 0..1 and rounded: 0.456 gives 46.
    return int(std::lround(std::clamp(m_loader->loadProgress(), 0.0, 1.0) * 100));
}
int DashboardScreen::liveCount() const {
    return m_showing ? m_tileCounts[0] : m_loader->liveCount();
}
int DashboardScreen::movieCount() const {
    return m_showing ? m_tileCounts[1] : m_loader->movieCount();
}
int DashboardScreen::seriesCount() const {
    return m_showing ? m_tileCounts[2] : m_loader->seriesCount();
}
bool DashboardScreen::hasChannels() const {
    return m_showing ? !m_shown.channels.isEmpty() : m_loader->hasChannels();
}
const Catalogue& DashboardScreen::catalogue() const {
    return m_showing ? m_shown : m_loader->catalogue();
}
bool DashboardScreen::refreshing() const {
    return m_showing && m_loader->loading();
}

void DashboardScreen::load() {
    // The loader belongs to this screen: when the screen closes, the loader
    // goes with it and its late results are dropped.
    context()->session().begin(m_url);
    // The returned task is not awaited; the load reports through the loader's changed and finished
    // signals.
    QCoro::Task<> task = m_loader->_fetchM3UOnce(m_url);
    Q_UNUSED(task);
}

void DashboardScreen::loadFinished() {
    // The next refresh is armed whether the load failed or not.
    scheduleRefresh();
    if (m_loader->failed()) {
        if (m_showing) {
            // The older catalogue stays; the main view says so quietly.
            m_refreshFailed = true;
            emit loadStateChanged();
            return;
        }
        // With nothing shown and a failed load, countTiles sets every count to 0.
        countTiles();
        return;
    }
    const qint64 now = context()->clock().nowMs();
    // The shown time is now, when the fresh catalogue arrived, and the same time goes into the
    // snapshot.
    show(m_loader->catalogue(), m_loader->guideAddress(), now);
    const QString path = context()->session().catalogueSnapshotPath(m_url);
    if (!path.isEmpty()) {
        // Written behind the view; a failure is logged there and changes nothing.
        QFuture<void> written = QtConcurrent::run(writeSnapshot, path, m_url,
                                                  CatalogueSnapshot{m_shown, m_loader->guideAddress(), now});
        Q_UNUSED(written);
    }
}

void DashboardScreen::show(const Catalogue& catalogue, const QString& guideAddress, qint64 updatedMs) {
    m_shown = catalogue;
    m_showing = true;
    m_refreshFailed = false;
    m_updatedMs = updatedMs;
    countTiles();
    // The session gets the shown catalogue and guide address before the change signals go out.
    context()->session().loaded(m_url, m_shown, guideAddress);
    emit loadStateChanged();
    emit updatedTextChanged();
}

void DashboardScreen::refresh() {
    // One load at a time: a second one would interleave its counts with the first.
    if (m_loader->loading())
        return;
    // A manual refresh stops the pending timer; loadFinished arms it again.
    m_refreshTimer->stop();
    m_refreshFailed = false;
    load();
    QCoro::Task<> guide = context()->session().guide().refresh();
    Q_UNUSED(guide);
}

void DashboardScreen::scheduleRefresh() {
    const int hours = catalogueRefreshHours(context()->preferences());
    if (hours == 0) {
        m_refreshTimer->stop();
        return;
    }
    // Hours become milliseconds in 64 bits: 6 hours give 21,600,000 ms. A setting of 0 turns
    // automatic refresh off above.
    m_refreshTimer->start(qint64(hours) * 60 * kMinuteMs);
}

QString DashboardScreen::ageText(qint64 ms) const {
    // A time of 0 or less means none is known and gives an empty text.
    if (ms <= 0)
        return {};
    // A time in the future counts as 0 minutes. Below 2 hours the text is in minutes (90 gives
    // 90), below 2 days in whole hours (150 minutes give 2), beyond that in whole days (3000
    // minutes give 2).
    const qint64 minutes = std::max<qint64>(0, (context()->clock().nowMs() - ms) / kMinuteMs);
    if (minutes < 1)
        return context()->t(QStringLiteral("updated_just_now"));
    if (minutes < 120)
        return context()->t(QStringLiteral("updated_minutes_ago")).arg(minutes);
    if (minutes < 48 * 60)
        return context()->t(QStringLiteral("updated_hours_ago")).arg(minutes / 60);
    return context()->t(QStringLiteral("updated_days_ago")).arg(minutes / (24 * 60));
}

QString DashboardScreen::updatedText() const {
    return m_showing ? ageText(m_updatedMs) : QString();
}

QString DashboardScreen::guideUpdatedText() const {
    return ageText(context()->session().guide().updatedMs());
}

void DashboardScreen::_loadWatchHistory() {
    m_watchHistory->setItems(readWatchedItems(context()->preferences(), context()->scrambler()));
    emit watchHistoryChanged();
}

void DashboardScreen::countTiles() {
    int counts[3] = {0, 0, 0};
    // The loader's counts are reused only when the load finished without failure and the shown
    // list shares its data with the loader's, so it is the very list the loader counted.
    if (m_showing && !m_loader->loading() && !m_loader->failed() &&
        m_loader->catalogue().channels.constData() == m_shown.channels.constData()) {
        // The loader counted the same entries as they came in (by the same
        // rule): a second pass over half a million would hold the view.
        counts[0] = m_loader->liveCount();
        counts[1] = m_loader->movieCount();
        counts[2] = m_loader->seriesCount();
    } else if (m_showing || !m_loader->failed()) {
        // Otherwise each entry adds one to the count at its content type's index; a failed load
        // with nothing shown leaves all three at 0.
        for (const ChannelEntry& e : catalogue().channels)
            ++counts[int(e.contentType())];
    }
    // The signal goes out only when a count actually changed.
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
void DashboardScreen::openGuideGrid() {
    context()->routes().openGuideGrid(catalogue());
}
void DashboardScreen::openDownloads() {
    context()->routes().openDownloads();
}
void DashboardScreen::openSettings() {
    context()->routes().openSettings();
}

void DashboardScreen::openHistoryItem(int index) {
    // Indexes outside the history do nothing.
    if (index < 0 || index >= watchHistory().size())
        return;
    const QJsonObject record = watchHistory().at(index);
    const QString address =
        context()->scrambler()._decodeStreamUrl(record.value(QStringLiteral("url")).toString());

    const QList<ChannelEntry>& channels = catalogue().channels;
    const QByteArray wanted = address.toUtf8();
    int found = -1;
    // Linear search comparing the UTF-8 bytes of each entry's address; the first match wins.
    for (int i = 0; i < channels.size(); ++i) {
        if (channels.at(i).utf8(ChannelEntry::Field::Url).equals(wanted)) {
            found = i;
            break;
        }
    }
    // The resume position is looked up by the record's hash whether or not the catalogue still has
    // the entry.
    const qint64 start = resumePosition(context()->preferences(), recordHash(record, context()->scrambler()));

    if (found >= 0) {
        // The player gets the whole catalogue list and the index of the found entry.
        context()->routes().openPlayer(channels, found, start, {});
        return;
    }
    // Gone from the catalogue: the record alone still plays.
    ChannelEntry alone = ChannelEntry::fromJsonObject(withPlainHeaders(record, context()->scrambler()));
    // The entry built from the record gets the decoded address, since the record's own url is
    // scrambled.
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
        // While loading, back leaves the screen as on any other screen.
        Screen::goBack();
        break;
    }
}

QCoro::Task<> DashboardScreen::confirmExit() {
    QPointer<DashboardScreen> self(this);
    // The context is taken before the await, because the screen may be destroyed while the dialog
    // is open.
    AppContext* ctx = context();
    // "No" has the focus: an Escape too many must not close the program.
    const bool yes = co_await _confirmExitApp(ctx);
    // Quits only on yes, and only when the screen still exists and is still the current one.
    if (yes && self && self->isCurrent())
        ctx->quitApp();
}

} // namespace korvala
