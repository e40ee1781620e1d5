#include "playback/video_view.h"

#include "platform/keep_awake.h"
#include "playback/mpv_player.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QQuickOpenGLUtils>
#include <QQuickWindow>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <vector>

#include <mpv/render_gl.h>

namespace korvala {

namespace {

void* procAddress(void*, const char* name) {
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(name)) : nullptr;
}

// With the threaded render loop the interface thread waits whenever it asks
// for a frame while the render thread is still drawing the last one. A
// playing video asks for one with every picture, and a slow frame (a
// software renderer drawing several videos, a shader compiled on first use)
// would hold the interface thread for its whole length again and again.
// Video pictures are therefore asked for only when the render thread is
// free: one that arrives during a frame waits until that frame is shown,
// and the pictures that waited go into the next frame together.
//
// Several videos at once (the multi-view) are not in step: each of four
// 25 frames/s streams would start a frame of the whole window of its own.
// While more than one video asks, the window is asked at most 30 times a
// second, and each frame takes the new pictures of all of them.
class FramePacer : public QObject {
public:
    static FramePacer* of(QQuickWindow* window) {
        // By name: without a meta-object of its own, a cast could not tell it from other children.
        auto* pacer = window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly);
        return pacer ? static_cast<FramePacer*>(pacer) : new FramePacer(window);
    }

    void request(QQuickItem* item) {
        const qint64 now = m_clock.elapsed();
        m_lastAsked.insert(item, now);
        if (!m_waiting.contains(item))
            m_waiting.append(item);
        if (m_drawing.load(std::memory_order_acquire)) {
            // A frame that turned out to have nothing to draw is never shown:
            // the waiting pictures go after a short while all the same.
            if (!m_fallback.isActive())
                m_fallback.start();
            return;
        }
        flush();
    }

private:
    static constexpr int kLongestWaitMs = 50;
    static constexpr int kSeveralIntervalMs = 33;
    static constexpr int kAskingWithinMs = 250; // a video that asked this recently still plays
    static inline const QString kName = QStringLiteral("korvala-frame-pacer");

    explicit FramePacer(QQuickWindow* window) : QObject(window) {
        setObjectName(kName);
        m_clock.start();
        m_fallback.setSingleShot(true);
        m_fallback.setInterval(kLongestWaitMs);
        connect(&m_fallback, &QTimer::timeout, this, [this] {
            m_drawing.store(false, std::memory_order_release);
            flush();
        });
        m_pace.setSingleShot(true);
        connect(&m_pace, &QTimer::timeout, this, &FramePacer::flush);
        // Both on the render thread.
        connect(
            window, &QQuickWindow::beforeSynchronizing, this,
            [this] { m_drawing.store(true, std::memory_order_release); }, Qt::DirectConnection);
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [this] {
                m_drawing.store(false, std::memory_order_release);
                QMetaObject::invokeMethod(this, &FramePacer::flush, Qt::QueuedConnection);
            },
            Qt::DirectConnection);
    }

    bool severalAsking(qint64 now) {
        for (auto it = m_lastAsked.begin(); it != m_lastAsked.end();) {
            if (now - it.value() > kAskingWithinMs)
                it = m_lastAsked.erase(it);
            else
                ++it;
        }
        return m_lastAsked.size() > 1;
    }

    void flush() {
        // While a frame is drawn, its swap flushes again.
        if (m_waiting.isEmpty() || m_drawing.load(std::memory_order_acquire))
            return;
        const qint64 now = m_clock.elapsed();
        if (severalAsking(now) && now - m_lastFrame < kSeveralIntervalMs) {
            if (!m_pace.isActive())
                m_pace.start(int(kSeveralIntervalMs - (now - m_lastFrame)));
            return;
        }
        m_fallback.stop();
        m_pace.stop();
        m_lastFrame = now;
        const QList<QPointer<QQuickItem>> waiting = std::exchange(m_waiting, {});
        for (const QPointer<QQuickItem>& item : waiting) {
            if (item)
                item->update();
        }
    }

    std::atomic<bool> m_drawing{false};
    QList<QPointer<QQuickItem>> m_waiting;
    QHash<const QQuickItem*, qint64> m_lastAsked;
    QElapsedTimer m_clock;
    qint64 m_lastFrame = -kSeveralIntervalMs;
    QTimer m_fallback, m_pace;
};

} // namespace

// Lives on the interface thread and is deleted there, after the render
// context that posts to it is gone: mpv's update callback only ever posts
// to it, and it passes on to the item and the player while they exist.
class RenderSink : public QObject {
public:
    QPointer<VideoView> view;
    QPointer<MpvPlayer> player;

    static void updateCallback(void* self) {
        QMetaObject::invokeMethod(static_cast<RenderSink*>(self), &RenderSink::requestUpdate,
                                  Qt::QueuedConnection);
    }
    void requestUpdate() {
        if (view)
            view->requestFrame();
    }
    void contextReady(QPointer<MpvPlayer> forPlayer) {
        if (forPlayer)
            forPlayer->renderReady();
    }
    void frameDrawn(QPointer<MpvPlayer> forPlayer) {
        if (forPlayer)
            forPlayer->frameDrawn();
    }
};

class MpvRenderer : public QQuickFramebufferObject::Renderer {
public:
    // Made on the render thread; the sink belongs to the interface thread.
    explicit MpvRenderer(QThread* interfaceThread) : m_sink(new RenderSink) {
        m_sink->moveToThread(interfaceThread);
    }
    ~MpvRenderer() override {
        release();
        m_sink->deleteLater();
    }

    // The interface thread waits while this runs: the item's state is safe to read.
    void synchronize(QQuickFramebufferObject* item) override {
        auto* view = static_cast<VideoView*>(item);
        m_sink->view = view;
        m_hold = view->m_hold;
        auto* mpv = qobject_cast<MpvPlayer*>(view->m_player.data());
        std::shared_ptr<mpv_handle> handle = mpv ? mpv->handle() : nullptr;
        if (handle != m_handle) {
            retire();
            m_handle = std::move(handle);
            m_player = mpv;
            m_sink->player = mpv;
        }
    }

    // Colour only: mpv draws with neither depth nor stencil, and a software
    // rasteriser would keep both buffers for nothing (4 bytes a pixel more).
    QOpenGLFramebufferObject* createFramebufferObject(const QSize& size) override {
        return new QOpenGLFramebufferObject(size, QOpenGLFramebufferObjectFormat());
    }

    void render() override {
        QOpenGLFramebufferObject* fbo = framebufferObject();
        QOpenGLContext* gl = QOpenGLContext::currentContext();
        freeRetired(false);
        if (!m_context && m_handle) {
            mpv_opengl_init_params init{&procAddress, nullptr};
            int advanced = 1;
            mpv_render_param params[] = {
                {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
                {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
                {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
                {MPV_RENDER_PARAM_INVALID, nullptr}};
            if (mpv_render_context_create(&m_context, m_handle.get(), params) < 0) {
                m_context = nullptr;
                m_handle.reset();
            } else {
                mpv_render_context_set_update_callback(m_context, &RenderSink::updateCallback, m_sink);
                QMetaObject::invokeMethod(
                    m_sink, [sink = m_sink, player = m_player] { sink->contextReady(player); },
                    Qt::QueuedConnection);
            }
        }
        if (!m_context) {
            if (m_hold && m_drewOnce)
                return; // the last picture stays
            // Nothing to draw: black.
            if (gl) {
                gl->functions()->glClearColor(0, 0, 0, 1);
                gl->functions()->glClear(GL_COLOR_BUFFER_BIT);
            }
            return;
        }
        const uint64_t flags = mpv_render_context_update(m_context);
        if (m_hold && m_drewOnce) {
            // The framebuffer keeps the last picture drawn into it.
            QQuickOpenGLUtils::resetOpenGLState();
            return;
        }
        m_drewOnce = true;
        mpv_opengl_fbo target{int(fbo->handle()), fbo->width(), fbo->height(), 0};
        // mpv draws the picture's top line into the buffer's first row unless
        // told to flip, and Qt Quick shows a framebuffer object's texture with
        // its first row at the top (mirrorVertically false). Flipping is only
        // for a window's own framebuffer, whose rows count from the bottom:
        // here it turned the picture and mpv's subtitles upside down.
        int flip = 0;
        mpv_render_param params[] = {{MPV_RENDER_PARAM_OPENGL_FBO, &target},
                                     {MPV_RENDER_PARAM_FLIP_Y, &flip},
                                     {MPV_RENDER_PARAM_INVALID, nullptr}};
        mpv_render_context_render(m_context, params);
        if (flags & MPV_RENDER_UPDATE_FRAME)
            QMetaObject::invokeMethod(
                m_sink, [sink = m_sink, player = m_player] { sink->frameDrawn(player); },
                Qt::QueuedConnection);
        QQuickOpenGLUtils::resetOpenGLState();
    }

private:
    // A render context that drew a player this item no longer shows. Freeing
    // it at once would wait until mpv's core has taken the player's video
    // down, and it is asked to stop only now: that is a wait of 100 ms and
    // more, and synchronize() runs while the interface thread waits. By the
    // time it is freed here, the player has stopped and freeing is quick.
    struct Retired {
        mpv_render_context* context;
        std::shared_ptr<mpv_handle> handle;
        QElapsedTimer since;
    };
    static constexpr int kRetireAfterMs = 500;

    void retire() {
        if (m_context) {
            m_retired.push_back({m_context, std::move(m_handle), {}});
            m_retired.back().since.start();
            m_context = nullptr;
            askForRender(kRetireAfterMs + 20);
        }
        m_handle.reset();
    }

    // On the render thread, the OpenGL context current.
    void freeRetired(bool all) {
        for (auto it = m_retired.begin(); it != m_retired.end();) {
            if (!all && !it->since.hasExpired(kRetireAfterMs)) {
                ++it;
                continue;
            }
            mpv_render_context_free(it->context);
            it = m_retired.erase(it); // the handle goes after its context
        }
        if (!m_retired.empty())
            askForRender(100);
    }

    // An item with no player of its own draws only when asked to.
    void askForRender(int afterMs) {
        QMetaObject::invokeMethod(
            m_sink,
            [sink = m_sink, afterMs] {
                QTimer::singleShot(afterMs, sink, [sink] { sink->requestUpdate(); });
            },
            Qt::QueuedConnection);
    }

    // On the render thread: frees every context (mpv waits for its callbacks).
    void release() {
        freeRetired(true);
        if (m_context) {
            mpv_render_context_free(m_context);
            m_context = nullptr;
        }
        m_handle.reset();
    }

    RenderSink* m_sink;
    std::shared_ptr<mpv_handle> m_handle;
    QPointer<MpvPlayer> m_player; // only passed back to the interface thread
    mpv_render_context* m_context = nullptr;
    std::vector<Retired> m_retired;
    bool m_hold = false;
    bool m_drewOnce = false;
};

VideoView::VideoView(QQuickItem* parent) : QQuickFramebufferObject(parent) {
    setMirrorVertically(false);
}

VideoView::~VideoView() {
    if (m_holdsAwake)
        KeepAwake::release();
}

void VideoView::setPlayer(Player* player) {
    if (m_player == player)
        return;
    disconnect(m_pausedWatch);
    disconnect(m_frameWatch);
    m_player = player;
    if (player) {
        m_pausedWatch = connect(player, &Player::pausedChanged, this, &VideoView::updateKeepAwake);
        m_frameWatch = connect(player, &Player::hasFrameChanged, this, &VideoView::updateKeepAwake);
        connect(player, &QObject::destroyed, this, &VideoView::updateKeepAwake);
    }
    updateKeepAwake();
    emit playerChanged();
    update();
}

void VideoView::setHoldPicture(bool hold) {
    if (m_hold == hold)
        return;
    m_hold = hold;
    emit holdPictureChanged();
    update();
}

void VideoView::updateKeepAwake() {
    const bool playing = m_player && m_player->hasFrame() && !m_player->paused();
    if (playing == m_holdsAwake)
        return;
    m_holdsAwake = playing;
    playing ? KeepAwake::acquire() : KeepAwake::release();
}

void VideoView::requestFrame() {
    if (QQuickWindow* w = window())
        FramePacer::of(w)->request(this);
    else
        update();
}

QQuickFramebufferObject::Renderer* VideoView::createRenderer() const {
    return new MpvRenderer(thread());
}

} // namespace korvala
