#pragma once

#include "catalogue/channel_entry.h"
#include "ui/player.h"
#include "ui/routes.h"
#include "ui/screen.h"

#include <QPointer>
#include <QTimer>

#include <optional>

namespace korvala {

// Plays one entry of a play list over the whole window: opens it on a new
// player (the newest opening wins), resumes films and episodes where they were
// left, saves their position every 5 seconds and on leaving, and shows a clear
// error view with a way to try again when a stream fails.
class FullscreenPlayerScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::Player* player READ player NOTIFY playerChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString errorDetail READ errorDetail NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool isOnDemand READ isOnDemand NOTIFY stateChanged)
    Q_PROPERTY(bool showControls READ showControls CONSTANT)
public:
    // Seconds a stream may stop before its duration and still count as ended.
    static constexpr double kEndTolerance = 30;

    FullscreenPlayerScreen(AppContext* context, QList<ChannelEntry> playList, int startIndex,
                           double startPosition = 0, CategoryMap categories = {});
    ~FullscreenPlayerScreen() override;

    QUrl view() const override { return moduleUrl("playback/FullscreenPlayerView.qml"); }

    // The inputs.
    const QList<ChannelEntry>& playList() const { return m_channelList; }
    int startIndex() const { return m_startIndex; }
    double startPosition() const { return m_startPosition; }
    const CategoryMap& categories() const { return m_categories; }

    int currentIndex() const { return m_currentIndex; }
    ChannelEntry currentEntry() const;
    Player* player() const { return m_player; }
    bool hasError() const { return m_hasError; }
    QString errorText() const { return m_errorText; }
    // The error text without addresses, for the detail line (empty: no line).
    QString errorDetail() const;
    bool loading() const;
    QString title() const { return currentEntry().name(); }
    bool isOnDemand() const;
    bool showControls() const;
    quint64 openGeneration() const { return m_openGeneration; }
    bool resumeDone() const { return m_resumeDone; }
    // The resume point chosen for the open entry (0: none).
    double resumePoint() const { return m_resumePoint; }

    // Opens the entry at the current index, replacing whatever opening came before.
    void _init();
    void _savePosition();
    void startRetrySequence(const QString& reason);
    Q_INVOKABLE void tryAgain();
    // Closes the player (saving the position), then the screen.
    void goBack() override;

signals:
    void playerChanged();
    void stateChanged();

private:
    QCoro::Task<> initTask();
    QCoro::Task<> retryTask(QString reason, quint64 generation, double point);
    void armResume(quint64 generation);
    void onPlayerError(quint64 generation, const QString& text);
    void onPlayerEnd(quint64 generation);
    void fail(quint64 generation, const QString& text);
    void closePlayer();
    void watch();
    void releasePlayer(Player* player);

    QList<ChannelEntry> m_channelList;
    int m_startIndex = 0;
    double m_startPosition = 0;
    CategoryMap m_categories;
    int m_currentIndex = 0;
    bool m_firstOpening = true;

    QPointer<Player> m_player;
    bool m_hasError = false;
    QString m_errorText;
    quint64 m_openGeneration = 0;
    bool m_resumeDone = false;
    double m_resumePoint = 0;
    quint64 m_retryGeneration = 0; // the opening whose retry sequence has run
    double m_volume = 1.0;
    bool m_closed = false;
    QTimer m_saveTimer;
    // Checks once a second that the open stream moves on (see watch()).
    QTimer m_watchdog;
    double m_lastPosition = -1;
    qint64 m_lastProgressMs = 0;
    qint64 m_openedAtMs = 0;
    QTimer m_resumeTimeout;
    QMetaObject::Connection m_durationWatch;
};

} // namespace korvala
