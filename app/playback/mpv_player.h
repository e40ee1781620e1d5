#pragma once

#include "ui/player.h"

#include <QHash>
#include <QPointer>
#include <QPromise>

#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_event;

namespace korvala {

// A player on libmpv: one mpv instance, drawn by a VideoView through mpv's
// render API. mpv's threads only ever post a wake-up to the interface thread,
// which drains the events and keeps the observed state; nothing here blocks
// on mpv while it plays.
class MpvPlayer : public korvala::Player {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player factory")
public:
    MpvPlayer(const PlayerOptions& options, QObject* parent = nullptr);
    ~MpvPlayer() override;

    // False when mpv could not be started (then every open fails at once).
    bool isValid() const { return m_handle != nullptr; }

    void open(const QString& url, const Headers& headers, double startSeconds = 0) override;
    void play() override;
    void pause() override;
    void stop() override;
    QCoro::Task<QString> seek(double seconds) override;
    void setVolume(int percent) override;
    void setMuted(bool muted) override;
    void setSpeed(double speed) override;
    void setSubtitleTrack(const QString& id) override;
    void setAudioTrack(const QString& id) override;
    void setPictureMode(PictureMode mode) override;

    // For the view. The handle is shared with the renderer, which may outlive
    // this object by a frame; the last holder ends mpv.
    std::shared_ptr<mpv_handle> handle() const { return m_handle; }
    // The view's renderer has its render context: an open that waited for it starts.
    void renderReady();
    // The view drew a frame of the open stream.
    void frameDrawn();

    // mpv instances alive in the process (for tests and the benchmark).
    static int liveInstances();

private:
    void drain();
    void handleEvent(const mpv_event& event);
    void startOpen();
    QString failureText(int error) const;
    // The current opening is over (failed, ended or stopped): later events
    // of its file change nothing.
    void finishOpening();

    class Waker;
    std::shared_ptr<mpv_handle> m_handle;
    Waker* m_waker = nullptr;
    QString m_pendingUrl;
    Headers m_pendingHeaders;
    double m_pendingStart = 0;
    bool m_openPending = false;
    bool m_renderReady = false;

    // The opening in force. mpv numbers the files it plays (playlist entry
    // ids, rising); loadfile's reply names ours, and only events of that
    // entry count. A replaced file's end, a late frame or an idle state
    // from before the open are thus never taken for this stream's.
    struct Opening {
        quint64 serial = 0;
        bool active = false;     // asked for, not yet over
        qint64 entryId = -1;     // -1: loadfile not answered yet; -2: the next file started is ours
        bool started = false;    // mpv started our file
        bool fileLoaded = false; // ... and opened it (file-loaded)
        bool redirected = false; // our entry was a playlist: the file it names is ours next
        bool endSignalled = false;
    };
    Opening m_opening;
    quint64 m_openSerial = 0;
    qint64 m_lastStartedId = -1;
    quint64 m_nextReply = 100;
    // Commands waiting for mpv's reply: each answered once, with the empty
    // string or the failure's text.
    QHash<quint64, std::shared_ptr<QPromise<QString>>> m_pendingCommands;
    QString m_lastLog;
    QByteArray m_userAgent;
    std::function<QStringList()> m_trustedHosts;
};

// The factory of the program's players.
class MpvPlayerFactory : public PlayerFactory {
public:
    MpvPlayerFactory();
    Player* create(const PlayerOptions& options, QObject* parent) override;
};

} // namespace korvala
