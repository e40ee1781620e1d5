#include "browse/global_search_screen.h"

#include "playback/watch_history.h"

#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "session/profile_session.h"
#include "ui/app_context.h"
#include "ui/tv_input.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace korvala {

QString GlobalSearchScreen::typeLabel(const QString& type) const {
    if (type == QLatin1String("Live"))
        return context()->t(QStringLiteral("live_short"));
    if (type == QLatin1String("Movie"))
        return context()->t(QStringLiteral("movie_short"));
    if (type == QLatin1String("Series"))
        return context()->t(QStringLiteral("series_short"));
    if (type == QLatin1String("All"))
        return context()->t(QStringLiteral("all_types"));
    return type;
}

namespace {

QList<qint32> findNames(const NameIndexPtr& index, const QByteArray& query, NameIndex::TypeFilter filter,
                        const std::shared_ptr<std::atomic<bool>>& stale) {
    return index->find(query, filter, stale.get());
}

QList<ChannelEntry> entriesAt(const QList<ChannelEntry>& catalogue, const QList<qint32>& positions) {
    QList<ChannelEntry> out;
    out.reserve(positions.size());
    for (const qint32 position : positions)
        out.append(catalogue.at(position));
    return out;
}

} // namespace

GlobalSearchScreen::GlobalSearchScreen(AppContext* context, Catalogue channels)
    : Screen(context), m_catalogue(std::move(channels)),
      m_results(new SearchResultModel(m_catalogue.channels, this)),
      m_historyModel(new SearchHistoryModel(this)) {
    // Hidden categories and channels are found too, marked as hidden.
    m_results->setOrganisation(loadOrganisation(
        context->preferences(), activeProfileHash(context->preferences(), context->scrambler())));
    m_searchDebounce.setSingleShot(true);
    m_searchDebounce.setInterval(kSearchDelayMs);
    connect(&m_searchDebounce, &QTimer::timeout, this, [this] {
        setSearchText(m_pendingText);
        _recomputeResults();
        if (!m_pendingText.trimmed().isEmpty())
            _saveToHistory(m_pendingText);
    });
    m_spinnerDelay.setSingleShot(true);
    m_spinnerDelay.setInterval(kSpinnerDelayMs);
    connect(&m_spinnerDelay, &QTimer::timeout, this, [this] {
        if (!m_searching)
            return;
        // A slow answer: the body now stands for the query being looked for.
        m_shownText = m_searchText;
        m_spinnerDue = true;
        emit bodyChanged();
    });
    // The names are lower-cased on a worker while the user starts typing; the
    // session keeps them for later searches of the same catalogue.
    m_indexFuture = context->session().nameIndex(m_catalogue.channels);
    _loadHistory();
}

GlobalSearchScreen::~GlobalSearchScreen() {
    m_searchDebounce.stop();
    if (m_stale)
        m_stale->store(true);
}

QStringList GlobalSearchScreen::typeChips() const {
    return {QStringLiteral("All"), QStringLiteral("Live"), QStringLiteral("Movie"), QStringLiteral("Series")};
}

bool GlobalSearchScreen::tvMode() const {
    return context()->isTvMode();
}

GlobalSearchScreen::Body GlobalSearchScreen::body() const {
    if (!m_shownText.isEmpty()) {
        if (m_results->rowCount() > 0)
            return Results;
        return m_spinnerDue ? Searching : NoResults;
    }
    return m_historyModel->rowCount() == 0 ? Hint : History;
}

QString GlobalSearchScreen::emptyText() const {
    return QLatin1Char('"') + m_shownText + QStringLiteral("\" — ") +
           context()->t(QStringLiteral("no_results_query"));
}

bool GlobalSearchScreen::offerAllTypes() const {
    return m_typeFilter != QLatin1String("All");
}

void GlobalSearchScreen::_onSearchChanged(const QString& text) {
    m_pendingText = text;
    m_searchDebounce.start();
}

void GlobalSearchScreen::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
}

void GlobalSearchScreen::_recomputeResults() {
    const quint64 generation = ++m_generation;
    if (m_stale)
        m_stale->store(true); // the running search's answer is no longer wanted
    m_stale.reset();
    if (m_searchText.isEmpty()) {
        install({}, m_searchText, m_typeFilter);
        return;
    }
    // Nothing on screen changes until the answer is installed (a scan takes
    // some 10 to 20 ms, so the list goes from the old answer to the new one in
    // one frame), unless it takes longer than the spinner's delay.
    if (!m_searching) {
        m_searching = true;
        emit searchingChanged();
        m_spinnerDelay.start();
    }
    track(search(generation, m_searchText, m_typeFilter));
}

QCoro::Task<> GlobalSearchScreen::search(quint64 generation, QString query, QString type) {
    QPointer<GlobalSearchScreen> self(this);
    if (!m_index) {
        QFuture<NameIndexPtr> pending = m_indexFuture;
        NameIndexPtr index = co_await pending;
        if (!self)
            co_return;
        m_index = std::move(index);
    }
    if (generation != m_generation)
        co_return; // a newer query came while the names were being prepared
    auto stale = std::make_shared<std::atomic<bool>>(false);
    m_stale = stale;
    // The future is made in a statement of its own: g++ 12 destroys a
    // temporary inside a co_await expression twice.
    QFuture<QList<qint32>> future =
        QtConcurrent::run(findNames, m_index, NameIndex::fold(query), NameIndex::filterFor(type), stale);
    QList<qint32> found = co_await future;
    if (!self || generation != m_generation)
        co_return; // closed, or overtaken by a newer query
    m_stale.reset();
    install(std::move(found), query, type);
}

void GlobalSearchScreen::install(QList<qint32> positions, const QString& query, const QString& type) {
    if (m_searching) {
        m_searching = false;
        emit searchingChanged();
    }
    m_spinnerDelay.stop();
    m_spinnerDue = false;
    m_shownText = query;
    m_results->setPositions(std::move(positions));
    if (m_shownText.isEmpty())
        m_historyModel->setItems(m_history); // shown again: with the queries stored meanwhile
    emit bodyChanged();
    emit resultsInstalled(query, type);
}

void GlobalSearchScreen::_loadHistory() {
    // A stored value that is not a list of strings reads as no history.
    m_history =
        context()->preferences().getStringList(QLatin1String(keys::kSearchHistory)).value_or(QStringList());
    if (m_history.size() > kHistoryLimit)
        m_history = m_history.mid(0, kHistoryLimit);
    m_historyModel->setItems(m_history);
    emit bodyChanged();
}

void GlobalSearchScreen::_saveToHistory(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return;
    m_history.removeAll(trimmed);
    m_history.prepend(trimmed);
    if (m_history.size() > kHistoryLimit)
        m_history = m_history.mid(0, kHistoryLimit);
    context()->preferences().setStringList(QLatin1String(keys::kSearchHistory), m_history);
    // The history is hidden behind a query's answer: its rows are brought up
    // to date when it is shown again.
    if (m_shownText.isEmpty() && !m_searching) {
        m_historyModel->setItems(m_history);
        emit bodyChanged();
    }
}

void GlobalSearchScreen::_applyHistory(const QString& text) {
    m_searchDebounce.stop();
    m_pendingText = text;
    emit fieldTextRequested(text);
    setSearchText(text);
    _recomputeResults();
}

void GlobalSearchScreen::clearHistory() {
    context()->preferences().remove(QLatin1String(keys::kSearchHistory));
    m_history.clear();
    m_historyModel->setItems(m_history);
    emit bodyChanged();
}

void GlobalSearchScreen::clearSearch() {
    m_searchDebounce.stop();
    m_pendingText.clear();
    emit fieldTextRequested(QString());
    setSearchText(QString());
    _recomputeResults();
}

void GlobalSearchScreen::selectType(const QString& type) {
    if (!typeChips().contains(type))
        return;
    if (type != m_typeFilter) {
        m_typeFilter = type;
        emit typeFilterChanged();
        emit bodyChanged();
    }
    _recomputeResults();
}

void GlobalSearchScreen::editOnTv() {
    track(tvEntry());
}

QCoro::Task<> GlobalSearchScreen::tvEntry() {
    QPointer<GlobalSearchScreen> self(this);
    const QString current = m_searchDebounce.isActive() ? m_pendingText : m_searchText;
    QCoro::Task<std::optional<QString>> entry =
        openTvInput(context(), context()->t(QStringLiteral("search_global_hint")), current, false, false);
    const std::optional<QString> text = co_await std::move(entry);
    if (!self || !text)
        co_return;
    emit fieldTextRequested(*text);
    _onSearchChanged(*text);
}

void GlobalSearchScreen::openResult(int row) {
    if (row < 0 || row >= m_results->rowCount() || m_opening)
        return;
    track(openPlayer(row));
}

QCoro::Task<> GlobalSearchScreen::openPlayer(int row) {
    QPointer<GlobalSearchScreen> self(this);
    const QList<qint32> positions = m_results->positions();
    QList<ChannelEntry> playList;
    if (positions.size() == m_catalogue.channels.size()) {
        // Every entry matched, in catalogue order: the catalogue is the list.
        playList = m_catalogue.channels;
    } else if (positions.size() <= kPlayListOnWorker) {
        playList = entriesAt(m_catalogue.channels, positions);
    } else {
        m_opening = true;
        QFuture<QList<ChannelEntry>> future = QtConcurrent::run(entriesAt, m_catalogue.channels, positions);
        playList = co_await future;
        if (!self)
            co_return;
        m_opening = false;
        if (!isCurrent())
            co_return; // the user went elsewhere meanwhile
    }
    context()->routes().openPlayer(playList, row, 0, {});
}

void GlobalSearchScreen::goBack() {
    m_searchDebounce.stop();
    Screen::goBack();
}

} // namespace korvala
