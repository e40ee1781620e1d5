// The content browser's like and dislike marks and the "For You" category
// scored from them on a worker.
#include "browse/main_content_screen.h"

#include "platform/log.h"
#include "platform/preferences.h"
#include "ui/app_context.h"

#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

#include <exception>

namespace korvala {

namespace {

// The scorer's run on the worker; a failure comes back as its text.
struct ScoreResult {
    QStringList titles;
    bool failed = false;
    QString error;
};

ScoreResult runScorer(const MainContentScreen::Scorer& scorer, const RecommendationMessage& message) {
    try {
        return {scorer(message), false, {}};
    } catch (const std::exception& e) {
        return {{}, true, QString::fromLocal8Bit(e.what())};
    } catch (...) {
        return {{}, true, QStringLiteral("bilinmeyen hata")};
    }
}

} // namespace

void MainContentScreen::_loadVodRatings() {
    m_ratings = readVodRatings(context()->preferences());
    emit ratingsChanged();
    _refreshRecommendations();
}

void MainContentScreen::_toggleVodRating(const QString& title, const QString& value) {
    m_ratings = toggledVodRating(std::move(m_ratings), title, value);
    emit ratingsChanged();
    writeVodRatings(context()->preferences(), m_ratings);
    _refreshRecommendations();
}

void MainContentScreen::toggleRating(const QString& value) {
    if (showRatings() && (value == QLatin1String(kLike) || value == QLatin1String(kDislike)))
        _toggleVodRating(m_openedTitle, value);
}

void MainContentScreen::_refreshRecommendations() {
    // Every refresh is a run, an emptying one too: an older run that is
    // still scoring must never install its list over a newer answer.
    const quint64 generation = ++m_recommendGeneration;
    const bool anyLike = std::any_of(m_ratings.cbegin(), m_ratings.cend(),
                                     [](const QString& v) { return v == QLatin1String(kLike); });
    if (groupedChannels().isEmpty() || !anyLike) {
        setRecommendations({});
        return;
    }
    track(recommendTask(RecommendationMessage{m_grouped, m_ratings}, generation));
}

QCoro::Task<> MainContentScreen::recommendTask(RecommendationMessage message, quint64 generation) {
    QPointer<MainContentScreen> self(this);
    // The future in a statement of its own (g++ 12 and temporaries in co_await).
    QFuture<ScoreResult> future = QtConcurrent::run(runScorer, m_scorer, std::move(message));
    const ScoreResult result = co_await future;
    if (!self || generation != m_recommendGeneration)
        co_return;
    if (result.failed) {
        // No stack trace in C++: the line names where it failed instead.
        logLine(QStringLiteral("[Recommendations]"),
                QStringLiteral("hesaplama hatası: %1\n    _computeVodRecommendations").arg(result.error));
        co_return;
    }
    setRecommendations(result.titles);
}

void MainContentScreen::setRecommendations(QStringList titles) {
    if (titles == m_recommendations)
        return;
    m_recommendations = std::move(titles);
    rebuildCategories();
    if (m_selectedCategory == QLatin1String(kForYouKey) && m_searchQuery.isEmpty())
        refreshTitles();
}

} // namespace korvala
