// The content browser's poster look-up: titles of the film and series views
// without a picture are searched for at the poster service, one request at a
// time, and every proper answer is cached in the preferences.
#include "browse/main_content_screen.h"

#include "platform/clock.h"
#include "platform/http.h"
#include "platform/log.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "ui/app_context.h"

#include <QPointer>
#include <QSet>

namespace korvala {

namespace {

const QString kTag = QStringLiteral("[TMDB]");

QString titleOf(const ChannelEntry& entry) {
    const QString show = entry.value(ChannelEntry::Field::ShowTitle);
    return show.isEmpty() ? entry.name() : show;
}

} // namespace

QString MainContentScreen::_tmdbKey() const {
    return context()->installSettings().tmdbApiKey;
}

void MainContentScreen::_loadTmdbCache() {
    m_posterCache =
        PosterCache::fromStored(context()->preferences().stringOr(QString::fromLatin1(keys::kPosterCache)));
}

void MainContentScreen::_saveTmdbCache() {
    context()->preferences().setString(QString::fromLatin1(keys::kPosterCache), m_posterCache.toStored());
}

QList<ChannelEntry> MainContentScreen::entriesWantingPosters() const {
    // The category on screen first, then the others in order. Entries whose
    // title has a cached answer cost no request and do not count against the
    // run's limit (a bound keeps the list short all the same).
    QList<ChannelEntry> out;
    int counted = 0;
    const bool series = m_mode == BrowseMode::Series;
    const auto visit = [&](const GroupedCategory& c) {
        for (const GroupedTitle& t : c.titles) {
            const bool cached = m_posterCache.contains(PosterCache::key(series, t.title));
            for (const ChannelEntry& e : t.entries) {
                if (!series && !e.utf8(ChannelEntry::Field::Logo).isEmpty())
                    continue;
                out.append(e);
                if ((!cached && ++counted == kPosterRunLimit) || out.size() == kPosterRunLimit * 20)
                    return false;
            }
        }
        return true;
    };
    const GroupedCategory* shown = groupedChannels().category(m_selectedCategory);
    if (shown && !visit(*shown))
        return out;
    for (const GroupedCategory& c : groupedChannels().categories()) {
        if (&c != shown && !visit(c))
            break;
    }
    return out;
}

void MainContentScreen::lookUpPostersOnScreen() {
    if ((m_mode != BrowseMode::Movie && m_mode != BrowseMode::Series) || _tmdbKey().isEmpty())
        return;
    // A running run goes on with the new order: what is on screen now first.
    if (QList<ChannelEntry> wanting = entriesWantingPosters(); !wanting.isEmpty() || m_posterRunning)
        _enrichMissingPosters(wanting);
}

ChannelEntry MainContentScreen::withPoster(ChannelEntry entry) const {
    if (const auto it = m_posters.constFind(titleOf(entry)); it != m_posters.cend() && entry.logo() != *it)
        entry.setValue(ChannelEntry::Field::Logo, *it);
    return entry;
}

void MainContentScreen::applyPoster(const QString& title, const QString& address) {
    m_posters.insert(title, address);
    // Only the cells of this title change: the grid keeps its place and focus.
    m_titleModel->setPoster(title, address);
    if (m_openedEntries && m_openedTitle == title)
        emit selectionChanged();
}

void MainContentScreen::_enrichMissingPosters(const QList<ChannelEntry>& entries) {
    // Without a key there is nothing to ask, and nothing is cached.
    if (_tmdbKey().isEmpty())
        return;
    m_posterQueue = entries;
    if (m_posterRunning)
        return; // the run takes the new queue at its next title
    m_posterRunning = true;
    track(posterRun());
}

QCoro::Task<> MainContentScreen::posterRun() {
    QPointer<MainContentScreen> self(this);
    const bool series = m_mode == BrowseMode::Series;
    QSet<QString> seen;
    int failuresInARow = 0;
    while (!m_posterQueue.isEmpty()) {
        const ChannelEntry entry = m_posterQueue.takeFirst();
        const QString title = titleOf(entry);
        if (title.isEmpty() || title == kUntitledSeries || seen.contains(title))
            continue;
        seen.insert(title);
        const QString key = PosterCache::key(series, title);
        QString answer;
        if (m_posterCache.contains(key)) {
            answer = m_posterCache.value(key);
        } else {
            const PosterAnswer found = co_await _tmdbSearchPoster(series, title);
            if (!self)
                co_return; // the browser closed: its destructor saved the cache
            if (found.kind == PosterAnswer::Unauthorized) {
                logLine(kTag, QStringLiteral("anahtar reddedildi (HTTP 401); afiş araması durdu"));
                break;
            }
            if (found.kind == PosterAnswer::Found || found.kind == PosterAnswer::None) {
                failuresInARow = 0;
                answer = found.kind == PosterAnswer::Found ? found.address : QString::fromLatin1(kNoPoster);
                m_posterCache.insert(key, answer);
            } else if (++failuresInARow == kPosterFailuresInARow) {
                logLine(kTag, QStringLiteral("art arda %1 arama başarısız (son: %2); afiş araması durdu")
                                  .arg(kPosterFailuresInARow)
                                  .arg(sanitizeUrlForLog(found.reason)));
                break;
            }
            co_await sleepOnClock(context()->clock(), kPosterSpacingMs, this);
            if (!self)
                co_return;
        }
        if (!answer.isEmpty() && answer != QLatin1String(kNoPoster))
            applyPoster(title, answer);
    }
    m_posterRunning = false;
    m_posterQueue.clear();
    _saveTmdbCache();
}

QCoro::Task<PosterAnswer> MainContentScreen::_tmdbSearchPoster(bool series, QString title) {
    QPointer<MainContentScreen> self(this);
    PosterAnswer answer;
    const QString key = _tmdbKey();
    if (key.isEmpty())
        co_return answer;
    const InstallSettings& install = context()->installSettings();
    const QUrl url = tmdbSearchUrl(install.tmdbApiUrl, series, title, key, context()->appLanguage());
    HttpGetOptions options;
    options.timeoutMs = context()->options().posterTimeoutMs;
    options.maxBytes = 1 << 20;
    options.owner = this;
    for (int attempt = 0; attempt < 2; ++attempt) {
        const HttpResult result = co_await httpGet(context()->network(), url, options);
        if (!self)
            co_return answer;
        answer = readPosterAnswer(result, install.tmdbImageUrl);
        if (answer.kind != PosterAnswer::RateLimited)
            co_return answer;
        if (attempt == 0) {
            co_await sleepOnClock(context()->clock(), qint64(answer.retryAfterS) * 1000, this);
            if (!self)
                co_return answer;
        }
    }
    // Still limited after one wait: a failure of this run, tried next time.
    answer.kind = PosterAnswer::Failed;
    co_return answer;
}

} // namespace korvala
