#pragma once

#include "ui/player.h"

#include <QPointer>
#include <QQuickFramebufferObject>

namespace korvala {

class MpvPlayer;

// Draws a player's picture, fitted inside the item on black. The renderer
// runs on the scene graph's thread and makes mpv's render context there; the
// item may go before its renderer or after it: the renderer holds mpv itself
// and frees its context on its own thread.
class VideoView : public QQuickFramebufferObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvala::Player* player READ player WRITE setPlayer NOTIFY playerChanged)
    // While true the last picture stays on screen, whatever the player does
    // (a stream that reconnects keeps its last frame instead of going black).
    Q_PROPERTY(bool holdPicture READ holdPicture WRITE setHoldPicture NOTIFY holdPictureChanged)
public:
    explicit VideoView(QQuickItem* parent = nullptr);
    ~VideoView() override;

    Player* player() const { return m_player; }
    void setPlayer(Player* player);
    bool holdPicture() const { return m_hold; }
    void setHoldPicture(bool hold);

    Renderer* createRenderer() const override;

    // A new picture to draw: asked of the window at once, or, while the
    // render thread still draws a frame, as soon as that frame is shown.
    void requestFrame();

signals:
    void playerChanged();
    void holdPictureChanged();

private:
    friend class MpvRenderer;
    // The display stays awake while the picture plays.
    void updateKeepAwake();
    QPointer<Player> m_player;
    QMetaObject::Connection m_pausedWatch, m_frameWatch;
    bool m_holdsAwake = false;
    bool m_hold = false;
};

} // namespace korvala
