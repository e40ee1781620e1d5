#include "playback/mpv_player.h"

#include "platform/http.h"
#include "platform/log.h"

#include <QMetaObject>
#include <QThreadPool>

#include <mpv/client.h>
#include <qcoro/qcorofuture.h>

#include <clocale>

namespace korvala {

namespace {

std::atomic<int> g_liveInstances{0};

// Where mpv instances end. Its destructor, at the end of the program, waits
// for the last of them.
QThreadPool& teardownPool() {
    static QThreadPool pool;
    pool.setMaxThreadCount(8);
    return pool;
}

// Observed properties, by reply id.
enum Observed : quint64 {
    TimePos = 1,
    Duration,
    Pause,
    VideoHeight,
    PausedForCache,
    TrackList,
    Volume,
    IdleActive,
    Mute,
    Speed,
    Path,
    EofReached
};

// Replies to loadfile carry this bit and the opening's serial.
constexpr quint64 kLoadReply = quint64(1) << 62;

// The tracks of mpv's track list: subtitles and audio with the ones chosen,
// and whether there is any picture (cover art does not count).
struct Tracks {
    QList<SubtitleTrack> subtitles;
    QString subtitleShown = QStringLiteral("no");
    QList<AudioTrack> audio;
    QString audioHeard = QStringLiteral("no");
    int videoTracks = 0;
};

Tracks readTracks(const mpv_node* node) {
    Tracks out;
    if (!node || node->format != MPV_FORMAT_NODE_ARRAY)
        return out;
    for (int i = 0; i < node->u.list->num; ++i) {
        const mpv_node& track = node->u.list->values[i];
        if (track.format != MPV_FORMAT_NODE_MAP)
            continue;
        MediaTrack t;
        QString type;
        bool selected = false;
        bool albumArt = false;
        for (int k = 0; k < track.u.list->num; ++k) {
            const QByteArrayView key(track.u.list->keys[k]);
            const mpv_node& v = track.u.list->values[k];
            const QString text = v.format == MPV_FORMAT_STRING ? QString::fromUtf8(v.u.string) : QString();
            if (key == "type")
                type = text;
            else if (key == "id" && v.format == MPV_FORMAT_INT64)
                t.id = QString::number(v.u.int64);
            else if (key == "title")
                t.title = text;
            else if (key == "lang")
                t.language = text;
            else if (key == "selected" && v.format == MPV_FORMAT_FLAG)
                selected = v.u.flag;
            else if (key == "albumart" && v.format == MPV_FORMAT_FLAG)
                albumArt = v.u.flag;
        }
        if (t.id.isEmpty())
            continue;
        if (type == QLatin1String("sub")) {
            out.subtitles.append(t);
            if (selected)
                out.subtitleShown = t.id;
        } else if (type == QLatin1String("audio")) {
            out.audio.append(t);
            if (selected)
                out.audioHeard = t.id;
        } else if (type == QLatin1String("video") && !albumArt) {
            ++out.videoTracks;
        }
    }
    return out;
}

// Lines that say nothing about the stream: without a sound card mpv plays
// on without sound (audio-fallback-to-null), and says so on the way.
bool aboutTheSoundDevice(const mpv_event_log_message& m) {
    const QByteArrayView prefix(m.prefix);
    const QByteArrayView text(m.text);
    return prefix == "ao" || prefix.startsWith("ao/") || text.contains("audio device") ||
           text.contains("audio output") || text.contains("Audio output");
}

} // namespace

// Lives on the interface thread. mpv's threads post to it; it stays alive
// until mpv has ended (so no post ever reaches a deleted object) and forwards
// to the player while there is one.
class MpvPlayer::Waker : public QObject {
public:
    QPointer<MpvPlayer> player;
    void wake() {
        if (player)
            player->drain();
    }
    static void callback(void* self) {
        QMetaObject::invokeMethod(static_cast<Waker*>(self), &Waker::wake, Qt::QueuedConnection);
    }
};

MpvPlayer::MpvPlayer(const PlayerOptions& options, QObject* parent)
    : Player(parent), m_userAgent(options.userAgent), m_trustedHosts(options.trustedHosts) {
    mpv_handle* h = mpv_create();
    if (!h) {
        logLine(QStringLiteral("[Video]"), QStringLiteral("mpv başlatılamadı"));
        return;
    }
    const auto option = [h](const char* name, const QByteArray& value) {
        mpv_set_option_string(h, name, value.constData());
    };
    option("vo", "libmpv");
    option("terminal", "no");
    option("idle", "yes");
    // At its end a stream stays on its last picture, paused (eof-reached
    // says so); a live stream's end is the screen's to judge.
    option("keep-open", "yes");
    // Without a usable sound device: play on without sound, never fail.
    option("audio-fallback-to-null", "yes");
    option("ytdl", "no");
    option("input-default-bindings", "no");
    option("osc", "no");
    option("user-agent", options.userAgent);
    option("tls-verify", "yes");
#ifdef Q_OS_LINUX
    option("tls-ca-file", "/etc/ssl/certs/ca-certificates.crt");
#endif
    option("network-timeout", QByteArray::number(options.networkTimeoutSeconds));
    option("hwdec", options.hardwareDecoding ? "auto-safe" : "no");
    option("video-sync", "audio");
    option("gpu-hwdec-interop", "no");
    option("video-timing-offset", "0");
    // Subtitles: white, 32, on a translucent black ground, centred, kept off the edges.
    option("sub-color", "#FFFFFFFF");
    option("sub-font-size", "32");
    option("sub-back-color", "#AA000000");
    option("sub-border-size", "0");
    option("sub-shadow-offset", "0");
    option("sub-margin-x", "16");
    option("sub-margin-y", "24");
    option("sub-align-x", "center");
    if (!options.audioOutput.isEmpty())
        option("ao", options.audioOutput);
    if (mpv_initialize(h) < 0) {
        logLine(QStringLiteral("[Video]"), QStringLiteral("mpv başlatılamadı"));
        mpv_terminate_destroy(h);
        return;
    }
    mpv_request_log_messages(h, "warn");
    mpv_observe_property(h, TimePos, "time-pos", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Duration, "duration", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Pause, "pause", MPV_FORMAT_FLAG);
    mpv_observe_property(h, VideoHeight, "video-params/h", MPV_FORMAT_INT64);
    mpv_observe_property(h, PausedForCache, "paused-for-cache", MPV_FORMAT_FLAG);
    mpv_observe_property(h, TrackList, "track-list", MPV_FORMAT_NODE);
    mpv_observe_property(h, Volume, "volume", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, IdleActive, "idle-active", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Mute, "mute", MPV_FORMAT_FLAG);
    mpv_observe_property(h, Speed, "speed", MPV_FORMAT_DOUBLE);
    mpv_observe_property(h, Path, "path", MPV_FORMAT_STRING);
    mpv_observe_property(h, EofReached, "eof-reached", MPV_FORMAT_FLAG);

    m_waker = new Waker;
    m_waker->player = this;
    Waker* waker = m_waker;
    ++g_liveInstances;
    // The renderer may hold the handle a little longer than this object;
    // whoever lets go last ends mpv, and only then the waker goes.
    m_handle = std::shared_ptr<mpv_handle>(h, [waker](mpv_handle* handle) {
        // Ending mpv waits for its threads, and one may sit in a network read
        // for the whole time limit: never on the interface thread.
        teardownPool().start([handle, waker] {
            mpv_terminate_destroy(handle);
            waker->deleteLater();
            --g_liveInstances;
        });
    });
    mpv_set_wakeup_callback(h, &Waker::callback, waker);
}

MpvPlayer::~MpvPlayer() {
    if (m_handle) {
        // Silence at once, even if the view still holds mpv for a frame.
        const char* cmd[] = {"stop", nullptr};
        mpv_command_async(m_handle.get(), 0, cmd);
        m_waker->player = nullptr;
    }
    // Seeks still waiting resume with this answer.
    for (const auto& promise : std::as_const(m_pendingCommands)) {
        promise->addResult(QStringLiteral("player closed"));
        promise->finish();
    }
}

int MpvPlayer::liveInstances() {
    return g_liveInstances.load();
}

void MpvPlayer::open(const QString& url, const Headers& headers, double startSeconds) {
    m_pendingUrl = url;
    m_pendingHeaders = headers;
    m_pendingStart = startSeconds;
    m_openPending = true;
    // From here on, nothing of the stream before counts.
    m_opening = Opening{++m_openSerial, true};
    setHasFrame(false);
    setAudioOnly(false);
    if (!m_handle) {
        const quint64 serial = m_opening.serial;
        QMetaObject::invokeMethod(
            this,
            [this, serial] {
                if (m_opening.serial == serial && m_opening.active) {
                    finishOpening();
                    emit errorOccurred(QStringLiteral("video player could not be started"));
                }
            },
            Qt::QueuedConnection);
        return;
    }
    // mpv cannot load before the renderer has given it a render context.
    if (m_renderReady)
        startOpen();
}

void MpvPlayer::renderReady() {
    m_renderReady = true;
    if (m_openPending)
        startOpen();
}

void MpvPlayer::frameDrawn() {
    if (m_opening.fileLoaded && videoHeight() > 0)
        setHasFrame(true);
}

void MpvPlayer::finishOpening() {
    m_opening.active = false;
}

void MpvPlayer::startOpen() {
    m_openPending = false;
    mpv_handle* h = m_handle.get();
    // Set on every open, so that a handle reused for another entry never
    // keeps the previous entry's headers.
    QByteArray userAgent = m_userAgent;
    QByteArray referrer;
    QList<QByteArray> fields;
    for (const auto& [name, value] : m_pendingHeaders) {
        if (name.compare("User-Agent", Qt::CaseInsensitive) == 0)
            userAgent = value;
        else if (name.compare("Referer", Qt::CaseInsensitive) == 0)
            referrer = value;
        else
            fields.append(name + ": " + value);
    }
    // Never a synchronous call here: while a stream plays, mpv's core may
    // be waiting for its video output, which waits for the render thread,
    // which waits for this thread (a zap froze the program that way).
    // Asynchronous requests run in the order given, before the loadfile.
    const auto setString = [h](const char* name, const QByteArray& value) {
        const char* text = value.constData();
        mpv_set_property_async(h, 0, name, MPV_FORMAT_STRING, &text);
    };
    setString("user-agent", userAgent);
    setString("referrer", referrer);
    // The header list as a node: a value may hold commas (mpv copies it).
    QList<mpv_node> items(fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        items[i].format = MPV_FORMAT_STRING;
        items[i].u.string = fields[i].data();
    }
    mpv_node_list list{int(items.size()), items.data(), nullptr};
    mpv_node node;
    node.format = MPV_FORMAT_NODE_ARRAY;
    node.u.list = &list;
    mpv_set_property_async(h, 0, "http-header-fields", MPV_FORMAT_NODE, &node);
    const QStringList trusted = m_trustedHosts ? m_trustedHosts() : QStringList();
    setString("tls-verify", verifiesStreamCertificate(m_pendingUrl, trusted) ? "yes" : "no");

    setHasFrame(false);
    m_lastLog.clear();
    const QByteArray address = m_pendingUrl.toUtf8();
    // Per-file options of loadfile (mpv 0.35: url, flags, options).
    const QByteArray fileOptions =
        m_pendingStart > 0 ? "start=" + QByteArray::number(m_pendingStart, 'f', 3) : QByteArray();
    const char* cmd[] = {"loadfile", address.constData(), "replace",
                         fileOptions.isEmpty() ? nullptr : fileOptions.constData(), nullptr};
    const int rc = mpv_command_async(h, kLoadReply | m_opening.serial, cmd);
    if (rc < 0) {
        finishOpening();
        emit errorOccurred(failureText(rc));
    }
}

void MpvPlayer::play() {
    if (!m_handle)
        return;
    int flag = 0;
    mpv_set_property_async(m_handle.get(), 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::pause() {
    if (!m_handle)
        return;
    int flag = 1;
    mpv_set_property_async(m_handle.get(), 0, "pause", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::stop() {
    finishOpening();
    m_openPending = false;
    setHasFrame(false);
    if (!m_handle)
        return;
    const char* cmd[] = {"stop", nullptr};
    mpv_command_async(m_handle.get(), 0, cmd);
}

QCoro::Task<QString> MpvPlayer::seek(double seconds) {
    if (!m_handle)
        co_return QStringLiteral("video player could not be started");
    const quint64 id = ++m_nextReply;
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char* cmd[] = {"seek", target.constData(), "absolute", nullptr};
    const int rc = mpv_command_async(m_handle.get(), id, cmd);
    if (rc < 0)
        co_return QString::fromUtf8(mpv_error_string(rc));
    // One promise per command: a signal shared by every waiting seek could
    // queue two replies for one waiter, and the second then reached a waiter
    // that had gone (a crash when seeks follow each other closely, as
    // rewinding does).
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> reply = promise->future();
    promise->start();
    m_pendingCommands.insert(id, promise);
    const QString error = co_await reply;
    co_return error;
}

void MpvPlayer::setVolume(int percent) {
    if (!m_handle)
        return;
    double volume = std::clamp(percent, 0, 100);
    mpv_set_property_async(m_handle.get(), 0, "volume", MPV_FORMAT_DOUBLE, &volume);
}

void MpvPlayer::setMuted(bool muted) {
    if (!m_handle)
        return;
    int flag = muted ? 1 : 0;
    mpv_set_property_async(m_handle.get(), 0, "mute", MPV_FORMAT_FLAG, &flag);
}

void MpvPlayer::setSpeed(double speed) {
    if (!m_handle)
        return;
    mpv_set_property_async(m_handle.get(), 0, "speed", MPV_FORMAT_DOUBLE, &speed);
}

void MpvPlayer::setSubtitleTrack(const QString& id) {
    if (!m_handle)
        return;
    const QByteArray value = id.isEmpty() ? QByteArray("no") : id.toUtf8();
    const char* text = value.constData();
    mpv_set_property_async(m_handle.get(), 0, "sid", MPV_FORMAT_STRING, &text);
}

void MpvPlayer::setAudioTrack(const QString& id) {
    if (!m_handle)
        return;
    const QByteArray value = id.isEmpty() ? QByteArray("no") : id.toUtf8();
    const char* text = value.constData();
    mpv_set_property_async(m_handle.get(), 0, "aid", MPV_FORMAT_STRING, &text);
}

void MpvPlayer::setPictureMode(PictureMode mode) {
    if (!m_handle)
        return;
    // Fill crops to the item (panscan), Stretch ignores the picture's shape.
    double panscan = mode == PictureMode::Fill ? 1.0 : 0.0;
    int keepAspect = mode == PictureMode::Stretch ? 0 : 1;
    mpv_set_property_async(m_handle.get(), 0, "panscan", MPV_FORMAT_DOUBLE, &panscan);
    mpv_set_property_async(m_handle.get(), 0, "keepaspect", MPV_FORMAT_FLAG, &keepAspect);
}

void MpvPlayer::drain() {
    if (!m_handle)
        return;
    QPointer<MpvPlayer> self(this);
    while (self) {
        mpv_event* event = mpv_wait_event(m_handle.get(), 0);
        if (event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
}

QString MpvPlayer::failureText(int error) const {
    QString text = QString::fromUtf8(mpv_error_string(error));
    if (!m_lastLog.isEmpty())
        text += QStringLiteral(": ") + m_lastLog;
    return text;
}

void MpvPlayer::handleEvent(const mpv_event& event) {
    switch (event.event_id) {
    case MPV_EVENT_PROPERTY_CHANGE: {
        const auto* p = static_cast<const mpv_event_property*>(event.data);
        const bool none = p->format == MPV_FORMAT_NONE;
        const auto flag = [&] { return !none && *static_cast<int*>(p->data) != 0; };
        switch (event.reply_userdata) {
        case TimePos:
            setPosition(none ? 0 : *static_cast<double*>(p->data));
            break;
        case Duration:
            setDuration(none ? 0 : *static_cast<double*>(p->data));
            break;
        case Pause:
            setPaused(flag());
            break;
        case VideoHeight:
            setVideoHeight(none ? 0 : int(*static_cast<int64_t*>(p->data)));
            break;
        case PausedForCache:
            setBuffering(flag());
            break;
        case IdleActive:
            // Idle again while our file (or the file its playlist named)
            // should play, without an end of it: the address held nothing to
            // play (a web page read as an empty playlist, say).
            if (flag() && m_opening.active && (m_opening.started || m_opening.redirected)) {
                finishOpening();
                emit errorOccurred(m_lastLog.isEmpty() ? QStringLiteral("nothing to play at this address")
                                                       : QStringLiteral("nothing to play: ") + m_lastLog);
            }
            break;
        case EofReached:
            // keep-open: the end pauses on the last picture instead of ending
            // the file; sought back from there, the end may come again.
            if (!flag()) {
                m_opening.endSignalled = false;
            } else if (m_opening.active && m_opening.fileLoaded && !m_opening.endSignalled) {
                m_opening.endSignalled = true;
                emit endReached();
            }
            break;
        case Volume:
            if (!none)
                setVolumeState(int(std::lround(*static_cast<double*>(p->data))));
            break;
        case TrackList: {
            const Tracks tracks = readTracks(none ? nullptr : static_cast<const mpv_node*>(p->data));
            setSubtitles(tracks.subtitles, tracks.subtitleShown);
            setAudio(tracks.audio, tracks.audioHeard);
            setAudioOnly(m_opening.fileLoaded && tracks.videoTracks == 0 && !tracks.audio.isEmpty());
            break;
        }
        case Mute:
            setMutedState(flag());
            break;
        case Speed:
            if (!none)
                setSpeedState(*static_cast<double*>(p->data));
            break;
        case Path:
            setPath(none ? QString() : QString::fromUtf8(*static_cast<char**>(p->data)));
            break;
        default:
            break;
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto* m = static_cast<const mpv_event_log_message*>(event.data);
        // The cause of a failure is in these lines; the end-of-file event
        // itself only says "loading failed".
        if ((m->log_level <= MPV_LOG_LEVEL_ERROR || QByteArrayView(m->text).contains("HTTP error")) &&
            !aboutTheSoundDevice(*m))
            m_lastLog = QStringLiteral("%1: %2").arg(QString::fromUtf8(m->prefix),
                                                     QString::fromUtf8(m->text).trimmed());
        break;
    }
    case MPV_EVENT_COMMAND_REPLY:
        if (event.reply_userdata & kLoadReply) {
            if ((event.reply_userdata & ~kLoadReply) != m_opening.serial || !m_opening.active)
                break; // the answer to a replaced opening
            if (event.error < 0) {
                finishOpening();
                emit errorOccurred(failureText(event.error));
                break;
            }
            // loadfile answers with the playlist entry it made.
            m_opening.entryId = -2;
            const auto* reply = static_cast<const mpv_event_command*>(event.data);
            if (reply && reply->result.format == MPV_FORMAT_NODE_MAP) {
                const mpv_node_list* map = reply->result.u.list;
                for (int i = 0; i < map->num; ++i) {
                    if (QByteArrayView(map->keys[i]) == "playlist_entry_id" &&
                        map->values[i].format == MPV_FORMAT_INT64)
                        m_opening.entryId = map->values[i].u.int64;
                }
            }
            // Started before the answer was read (no id in the answer).
            if (m_opening.entryId == -2 && m_lastStartedId >= 0 && m_opening.started)
                m_opening.entryId = m_lastStartedId;
        } else if (const auto promise = m_pendingCommands.take(event.reply_userdata)) {
            promise->addResult(event.error < 0 ? failureText(event.error) : QString());
            promise->finish();
        }
        break;
    case MPV_EVENT_START_FILE: {
        const qint64 id = static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id;
        m_lastStartedId = id;
        if (!m_opening.active)
            break;
        if (id == m_opening.entryId || m_opening.entryId == -2 ||
            (m_opening.redirected && id > m_opening.entryId)) {
            m_opening.entryId = id;
            m_opening.started = true;
            m_opening.redirected = false;
            m_opening.fileLoaded = false;
        }
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        // It follows the start of the file it is about.
        if (m_opening.active && m_opening.started && m_lastStartedId == m_opening.entryId &&
            !m_opening.fileLoaded) {
            m_opening.fileLoaded = true;
            emit loaded();
        }
        break;
    case MPV_EVENT_END_FILE: {
        const auto* end = static_cast<const mpv_event_end_file*>(event.data);
        if (!m_opening.active || end->playlist_entry_id != m_opening.entryId)
            break; // a file we replaced or stopped
        if (end->reason == MPV_END_FILE_REASON_REDIRECT) {
            m_opening.redirected = true;
            m_opening.started = false;
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            finishOpening();
            emit errorOccurred(failureText(end->error));
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
            finishOpening();
            if (!m_opening.endSignalled) {
                m_opening.endSignalled = true;
                emit endReached();
            }
        } else {
            finishOpening();
        }
        break;
    }
    default:
        break;
    }
}

MpvPlayerFactory::MpvPlayerFactory() {
    // mpv refuses to start unless numbers are formatted the C way; the
    // application sets it at start, and a factory made elsewhere (tests,
    // benchmarks) gets it here, once.
    std::setlocale(LC_NUMERIC, "C");
}

Player* MpvPlayerFactory::create(const PlayerOptions& options, QObject* parent) {
    return new MpvPlayer(options, parent);
}

} // namespace korvala
