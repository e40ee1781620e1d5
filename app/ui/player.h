#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace korvala {

// The User-Agent every stream request carries (full screen, preview, multi-view).
inline constexpr char kPlayerUserAgent[] = "Mozilla/5.0 (Linux; Android 9; TV) AppleWebKit/537.36 (KHTML, "
                                           "like Gecko) Chrome/91.0.4472.101 Safari/537.36";

// How a player is made: decoding, the request's identity, how long a silent
// server may keep it waiting.
struct PlayerOptions {
    bool hardwareDecoding = true;
    QByteArray userAgent;
    int networkTimeoutSeconds = 20;
    // The hosts whose certificates are not verified (the certificate rule's
    // trusted set), asked at each open; none when not given.
    std::function<QStringList()> trustedHosts;
};

// One subtitle track of the open stream, as the library lists it.
struct SubtitleTrack {
    QString id; // the library's identifier ("no" is the track that turns subtitles off)
    QString title;
    QString language;
    bool operator==(const SubtitleTrack&) const = default;
};

// One video player: opens one address at a time, plays, pauses, seeks and
// reports its state. Getters return the last known state and never block;
// every change is signalled. The screens hold players through this interface
// (the program's players are libmpv's; tests use a stand-in).
class Player : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the player factory")
    Q_PROPERTY(double position READ position NOTIFY positionChanged)
    Q_PROPERTY(double duration READ duration NOTIFY durationChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY pausedChanged)
    Q_PROPERTY(int videoHeight READ videoHeight NOTIFY videoHeightChanged)
    Q_PROPERTY(bool buffering READ buffering NOTIFY bufferingChanged)
    Q_PROPERTY(bool hasFrame READ hasFrame NOTIFY hasFrameChanged)
    Q_PROPERTY(int volume READ volume NOTIFY volumeChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY mutedChanged)
    Q_PROPERTY(double speed READ speed NOTIFY speedChanged)
    Q_PROPERTY(QString subtitleId READ subtitleId NOTIFY tracksChanged)
    Q_PROPERTY(QString path READ path NOTIFY pathChanged)
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    using QObject::QObject;

    double position() const { return m_position; }
    double duration() const { return m_duration; }
    bool paused() const { return m_paused; }
    int videoHeight() const { return m_videoHeight; }
    bool buffering() const { return m_buffering; }
    bool hasFrame() const { return m_hasFrame; }
    int volume() const { return m_volume; }
    bool muted() const { return m_muted; }
    double speed() const { return m_speed; }
    // The subtitle tracks of the open stream, in the library's order.
    QList<SubtitleTrack> subtitleTracks() const { return m_subtitleTracks; }
    // The track shown, also one the library chose by itself; "no" when none.
    QString subtitleId() const { return m_subtitleId; }
    // The address the library is playing, as it reports it; empty when none.
    QString path() const { return m_path; }

    // Starts playing the address with these request headers.
    virtual void open(const QString& url, const Headers& headers) = 0;
    Q_INVOKABLE virtual void play() = 0;
    Q_INVOKABLE virtual void pause() = 0;
    Q_INVOKABLE void togglePause() { m_paused ? play() : pause(); }
    Q_INVOKABLE virtual void stop() = 0;
    // Resolves with the empty string when done, else the failure's text.
    virtual QCoro::Task<QString> seek(double seconds) = 0;
    // For the controls: seek without waiting.
    Q_INVOKABLE void seekTo(double seconds);
    Q_INVOKABLE virtual void setVolume(int percent) = 0;
    virtual void setMuted(bool muted) = 0;
    virtual void setSpeed(double speed) = 0;
    // "no" turns subtitles off.
    virtual void setSubtitleTrack(const QString& id) = 0;

signals:
    void positionChanged();
    void durationChanged();
    void pausedChanged();
    void videoHeightChanged();
    void bufferingChanged();
    void hasFrameChanged();
    void volumeChanged();
    void mutedChanged();
    void speedChanged();
    // The subtitle tracks or the one shown changed.
    void tracksChanged();
    // The library has opened the stream and reads it: the opening is complete.
    void loaded();
    void pathChanged();
    // A failure while opening or playing, as the library says it.
    void errorOccurred(const QString& text);
    // The stream ended by itself (not by an error, not by stop()).
    void endReached();

protected:
    // For implementations: set the state and signal only real changes.
    void setPosition(double v);
    void setDuration(double v);
    void setPaused(bool v);
    void setVideoHeight(int v);
    void setBuffering(bool v);
    void setHasFrame(bool v);
    void setVolumeState(int v);
    void setMutedState(bool v);
    void setSpeedState(double v);
    void setSubtitles(const QList<SubtitleTrack>& tracks, const QString& shown);
    void setPath(const QString& v);

private:
    double m_position = 0;
    double m_duration = 0;
    bool m_paused = false;
    int m_videoHeight = 0;
    bool m_buffering = false;
    bool m_hasFrame = false;
    int m_volume = 100;
    bool m_muted = false;
    double m_speed = 1;
    QList<SubtitleTrack> m_subtitleTracks;
    QString m_subtitleId = QStringLiteral("no");
    QString m_path;
};

// Makes the players of the screens. The program's makes libmpv players; tests
// install their own.
class PlayerFactory {
public:
    virtual ~PlayerFactory() = default;
    virtual Player* create(const PlayerOptions& options, QObject* parent) = 0;
};

} // namespace korvala
