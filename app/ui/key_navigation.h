#pragma once

#include <QObject>
#include <QPointer>
#include <QRectF>

class QQuickItem;
class QQuickWindow;
class QKeyEvent;

namespace korvala {

class AppContext;

// Remote-style keys for every screen, in one place. Items see a key first;
// when none takes it:
//  - the arrow keys move the focus to the nearest focusable item in that
//    direction (items with activeFocusOnTab, inside the open dialog if any);
//  - Enter, Return and the remote's Select activate the focused control;
//  - Escape, Back (and Backspace outside text fields) go back.
class KeyNavigation : public QObject {
    Q_OBJECT
public:
    KeyNavigation(QQuickWindow* window, AppContext* context);

    enum class Direction { Left, Right, Up, Down };

    // The focusable item nearest to `from` in that direction within scope;
    // null when there is none.
    static QQuickItem* nearest(QQuickItem* scope, QQuickItem* from, Direction direction);
    // The first focusable item of scope in reading order.
    static QQuickItem* first(QQuickItem* scope);
    // Activates a control (click(), else an "activate" method).
    static bool activate(QQuickItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool handleUnclaimed(QKeyEvent* event);
    QQuickItem* scope() const;

    QPointer<QQuickWindow> m_window;
    AppContext* m_context;
    bool m_delivering = false;
    bool m_reachedDialog = false;
};

} // namespace korvala
