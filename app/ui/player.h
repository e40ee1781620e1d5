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
    QByteArray audioOutput; // the library's sound output; empty: its own choice
};

// One subtitle or audio track of the open stream, as the library lists it.
struct MediaTrack {
    QString id; // the library's identifier ("no" is the track that turns subtitles off)
    QString title;
    QString language;
    bool operator==(const MediaTrack&) const = default;
};
using SubtitleTrack = MediaTrack;
using AudioTrack = MediaTrack;

// How the picture fills the item: whole inside it (black bars), filling it
// (the edges cropped), or stretched to it.
enum class PictureMode { Fit, Fill, Stretch };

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
    Q_PROPERTY(bool audioOnly READ audioOnly NOTIFY audioOnlyChanged)
    Q_PROPERTY(QString audioId READ audioId NOTIFY tracksChanged)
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
    // The open stream has sound but no picture (a radio channel).
    bool audioOnly() const { return m_audioOnly; }
    // The audio tracks of the open stream and the one heard ("no": none).
    QList<AudioTrack> audioTracks() const { return m_audioTracks; }
    QString audioId() const { return m_audioId; }

    // Starts playing the address with these request headers, from
    // startSeconds on (0: the start, or the live edge). Opening again
    // replaces the stream: every event of an earlier opening is dropped here,
    // so what the player reports after open() is about this address only.
    virtual void open(const QString& url, const Headers& headers, double startSeconds = 0) = 0;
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
    virtual void setAudioTrack(const QString& id) = 0;
    virtual void setPictureMode(PictureMode mode) = 0;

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
    // The subtitle or audio tracks, or the ones chosen, changed.
    void tracksChanged();
    void audioOnlyChanged();
    // The library has opened the stream and reads it: the opening is complete.
    void loaded();
    void pathChanged();
    // A failure while opening or playing, as the library says it.
    void errorOccurred(const QString& text);
    // The stream reached its end by itself (not by an error, not by stop()).
    // The last picture stays and the player pauses there.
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
    void setAudioOnly(bool v);
    void setAudio(const QList<AudioTrack>& tracks, const QString& heard);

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
    bool m_audioOnly = false;
    QList<AudioTrack> m_audioTracks;
    QString m_audioId = QStringLiteral("no");
};

// Makes the players of the screens. The program's makes libmpv players; tests
// install their own.
class PlayerFactory {
public:
    virtual ~PlayerFactory() = default;
    virtual Player* create(const PlayerOptions& options, QObject* parent) = 0;
};

} // namespace korvala
