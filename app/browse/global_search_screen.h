#pragma once

#include "browse/search_models.h"
#include "catalogue/channel_entry.h"
#include "catalogue/name_index.h"
#include "ui/screen.h"

#include <QFuture>
#include <QStringList>
#include <QTimer>

#include <atomic>
#include <memory>

namespace korvala {

// Search across the whole catalogue by name, with a filter by type and a
// short history of recent searches. The names are lower-cased once on a
// worker (NameIndex) and every search scans them there; only the newest
// query's answer is installed, as positions into the catalogue behind a
// list model. GlobalSearchView only binds and forwards keys.
class GlobalSearchScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(QString searchText READ searchText NOTIFY searchTextChanged)
    Q_PROPERTY(QString typeFilter READ typeFilter NOTIFY typeFilterChanged)
    Q_PROPERTY(QStringList typeChips READ typeChips CONSTANT)
    Q_PROPERTY(korvala::SearchResultModel* results READ results CONSTANT)
    Q_PROPERTY(korvala::SearchHistoryModel* history READ historyModel CONSTANT)
    Q_PROPERTY(Body body READ body NOTIFY bodyChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY bodyChanged)
    Q_PROPERTY(bool offerAllTypes READ offerAllTypes NOTIFY bodyChanged)
    Q_PROPERTY(bool tvMode READ tvMode CONSTANT)
public:
    // What the body shows, decided in this order.
    enum Body {
        Results,   // a query and what it found
        Searching, // a query whose answer has taken longer than the spinner's delay
        NoResults, // a query that found nothing
        History,   // no query, recent searches
        Hint       // no query, no history
    };
    Q_ENUM(Body)

    static constexpr int kSearchDelayMs = 300;
    static constexpr int kHistoryLimit = 10;
    // A search answered within this time goes from the old body to the new
    // one without showing the spinner in between.
    static constexpr int kSpinnerDelayMs = 250;
    // Above this many results the play list is made on a worker.
    static constexpr int kPlayListOnWorker = 20'000;

    GlobalSearchScreen(AppContext* context, Catalogue channels);
    ~GlobalSearchScreen() override;

    QUrl view() const override { return moduleUrl("browse/GlobalSearchView.qml"); }

    const Catalogue& channels() const { return m_catalogue; }
    QString searchText() const { return m_searchText; }
    QString typeFilter() const { return m_typeFilter; }
    QStringList typeChips() const;
    SearchResultModel* results() const { return m_results; }
    SearchHistoryModel* historyModel() const { return m_historyModel; }
    const QStringList& history() const { return m_history; }
    Body body() const;
    bool searching() const { return m_searching; }
    QString emptyText() const;
    bool offerAllTypes() const;
    bool tvMode() const;
    // The results as entries (copies share their data).
    QList<ChannelEntry> resultEntries() const { return m_results->entries(); }
    bool debouncePending() const { return m_searchDebounce.isActive(); }
    // The names are prepared (the first search need not wait for them).
    bool indexReady() const { return m_index || m_indexFuture.isFinished(); }

    Q_INVOKABLE QColor typeColor(const QString& type) const { return searchTypeColor(type); }
    // A type ("All", "Live", "Movie", "Series") in the user's language.
    Q_INVOKABLE QString typeLabel(const QString& type) const;

    // Every edit of the field; the query follows 300 ms after the last one.
    Q_INVOKABLE void _onSearchChanged(const QString& text);
    // Looks for searchText under typeFilter on a worker; installs the answer
    // unless a newer query came first.
    void _recomputeResults();
    void _loadHistory();
    void _saveToHistory(const QString& text);
    // A history row: its text becomes the query (the history keeps its order).
    Q_INVOKABLE void _applyHistory(const QString& text);
    // The history's clear link.
    Q_INVOKABLE void clearHistory();
    // The field's clear button.
    Q_INVOKABLE void clearSearch();
    // A chip, or the empty state's link to all types.
    Q_INVOKABLE void selectType(const QString& type);
    Q_INVOKABLE void searchAllTypes() { selectType(QStringLiteral("All")); }
    // Television: the field opens the full-screen text entry; what comes
    // back counts as typed.
    Q_INVOKABLE void editOnTv();
    // A result row: the player with every result, starting at this row.
    Q_INVOKABLE void openResult(int row);
    void goBack() override;

signals:
    void searchTextChanged();
    void typeFilterChanged();
    void bodyChanged();
    void searchingChanged();
    // The view puts text into the field with the caret after it.
    void fieldTextRequested(const QString& text);
    // A search's answer was installed (query as searched, type filter).
    void resultsInstalled(const QString& query, const QString& type);

private:
    QCoro::Task<> search(quint64 generation, QString query, QString type);
    QCoro::Task<> openPlayer(int row);
    QCoro::Task<> tvEntry();
    void setSearchText(const QString& text);
    void install(QList<qint32> positions, const QString& query, const QString& type);

    Catalogue m_catalogue;
    QFuture<NameIndexPtr> m_indexFuture;
    NameIndexPtr m_index;
    QString m_searchText; // the query in effect
    QString m_shownText;  // the query whose answer the body shows
    QString m_pendingText;
    QString m_typeFilter = QStringLiteral("All");
    QStringList m_history;
    QTimer m_searchDebounce;
    QTimer m_spinnerDelay;
    bool m_spinnerDue = false;
    quint64 m_generation = 0;
    std::shared_ptr<std::atomic<bool>> m_stale; // of the running search
    bool m_searching = false;
    bool m_opening = false;
    SearchResultModel* m_results;
    SearchHistoryModel* m_historyModel;
};

} // namespace korvala
