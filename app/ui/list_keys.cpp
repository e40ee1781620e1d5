/*
 * Attached to a ListView or GridView, it filters the view's key presses and drives the view only
 * through its properties and invokable methods. A handled key sets currentIndex, then
 * bringIntoView() scrolls to that index and focusCurrent() gives the current item the focus. A key
 * it cannot use is left unaccepted, so the window's key navigation sees it as unclaimed. The other
 * way round, each change of the window's active focus item runs focusMoved(), which makes the
 * delegate holding the focus current; windowChanged keeps that connection on the view's present
 * window.
 */
#include "ui/list_keys.h"

#include "ui/app_context.h"

#include <QKeyEvent>

#include <QMetaEnum>
#include <QQmlInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>

namespace korvala {

namespace {

// ListView and GridView keep their classes private: reach them through their
// properties and invokable methods.
int positionMode(const QObject* view, const char* name) {
    // Looks up the PositionMode enum on the view's meta-object and returns the value for a key
    // name such as Contain or Center.
    const QMetaObject* mo = view->metaObject();
    const QMetaEnum modes = mo->enumerator(mo->indexOfEnumerator("PositionMode"));
    return modes.keyToValue(name);
}

// The item the delegates are parented to; delegateIndex climbs to its direct children.
QQuickItem* contentItem(const QQuickItem* view) {
    return view->property("contentItem").value<QQuickItem*>();
}

} // namespace

ListKeys::ListKeys(QObject* attachee) : QObject(attachee), m_view(qobject_cast<QQuickItem*>(attachee)) {
    if (m_view && m_view->inherits("QQuickListView"))
        m_kind = Kind::List;
    else if (m_view && m_view->inherits("QQuickGridView"))
        m_kind = Kind::Grid;
    // On any other attachee, including a non-item that leaves m_view null, only a warning is
    // given: no filter is installed, so handleKey never runs on it.
    if (m_kind == Kind::None) {
        qmlWarning(attachee) << "ListKeys works on a ListView or a GridView";
        return;
    }
    m_view->installEventFilter(this);
    // The view may gain or change its window after attaching; the direct call covers the window it
    // has now, which may be null.
    connect(m_view, &QQuickItem::windowChanged, this, &ListKeys::watchWindow);
    watchWindow(m_view->window());
}

ListKeys* ListKeys::qmlAttachedProperties(QObject* object) {
    return new ListKeys(object);
}

void ListKeys::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}

void ListKeys::watchWindow(QQuickWindow* window) {
    if (window == m_window)
        return;
    // The previous window's focus signal must stop reaching focusMoved before the new one is
    // connected.
    disconnect(m_focusConnection);
    m_window = window;
    if (window)
        m_focusConnection =
            connect(window, &QQuickWindow::activeFocusItemChanged, this, &ListKeys::focusMoved);
}

bool ListKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_view || event->type() != QEvent::KeyPress || !m_enabled)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int k = key->key();
    const bool arrow = k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down;
    const bool paging = k == Qt::Key_PageUp || k == Qt::Key_PageDown || k == Qt::Key_Home || k == Qt::Key_End;
    // Any modifier except the keypad flag leaves the key alone, so Shift or Ctrl with an arrow is
    // not taken.
    if ((!arrow && !paging) || (key->modifiers() & ~Qt::KeypadModifier))
        return false;
    if (!handleKey(k)) {
        // The view's own key handling must not move it either: the key is
        // the window's now.
        key->ignore();
        return true;
    }
    key->accept();
    return true;
}

bool ListKeys::handleKey(int key) {
    const int count = m_view->property("count").toInt();
    // An empty view, or one without a window, claims nothing.
    if (count <= 0 || !m_window)
        return false;
    QQuickItem* focus = m_window->activeFocusItem();
    const int focused = delegateIndex(focus);
    if (focused < 0) {
        // The focus is on the view itself: the current item takes it.
        if (focus != m_view)
            return false;
        bringIntoView(currentIndex());
        focusCurrent();
        return true;
    }
    // Steps start from the focused delegate, so the current index is brought in line with it
    // first; a GridView's move methods read currentIndex.
    if (focused != currentIndex())
        m_view->setProperty("currentIndex", focused);

    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End) {
        const int page = pageSize();
        // With focused 5, a page of 4 and count 8, Page Down gives min(9, 7) = 7 and Page Up
        // max(1, 0) = 1. Home on the first item gives next == focused, and the key goes unclaimed.
        const int next = key == Qt::Key_Home       ? 0
                         : key == Qt::Key_End      ? count - 1
                         : key == Qt::Key_PageDown ? std::min(focused + page, count - 1)
                                                   : std::max(focused - page, 0);
        if (next == focused)
            return false;
        m_view->setProperty("currentIndex", next);
    } else if (m_kind == Kind::List) {
        // A horizontal list answers only Left and Right, a vertical one only Up and Down; any
        // other arrow keeps step 0 and stays unclaimed, so focus can leave across the view.
        const bool horizontal = m_view->property("orientation").toInt() == Qt::Horizontal;
        int step = 0;
        if (horizontal && (key == Qt::Key_Left || key == Qt::Key_Right)) {
            step = key == Qt::Key_Right ? 1 : -1;
            // Right-to-left layout, and below a bottom-to-top list, reverse the step so the arrow
            // follows the screen.
            if (m_view->property("effectiveLayoutDirection").toInt() == Qt::RightToLeft)
                step = -step;
        } else if (!horizontal && (key == Qt::Key_Up || key == Qt::Key_Down)) {
            step = key == Qt::Key_Down ? 1 : -1;
            if (m_view->property("verticalLayoutDirection").toInt() == 1) // ListView.BottomToTop
                step = -step;
        }
        const int next = focused + step;
        if (step == 0 || next < 0 || next >= count)
            return false;
        m_view->setProperty("currentIndex", next);
    } else {
        const char* method = key == Qt::Key_Left    ? "moveCurrentIndexLeft"
                             : key == Qt::Key_Right ? "moveCurrentIndexRight"
                             : key == Qt::Key_Up    ? "moveCurrentIndexUp"
                                                    : "moveCurrentIndexDown";
        // The grid moves its own current index; an unchanged index means it stood at an edge.
        QMetaObject::invokeMethod(m_view, method);
        if (currentIndex() == focused)
            return false;
    }
    bringIntoView(currentIndex());
    focusCurrent();
    return true;
}

int ListKeys::pageSize() const {
    const auto* current = m_view->property("currentItem").value<QQuickItem*>();
    if (m_kind == Kind::Grid) {
        const qreal cellW = m_view->property("cellWidth").toReal();
        const qreal cellH = m_view->property("cellHeight").toReal();
        if (cellW <= 0 || cellH <= 0)
            return 1;
        // A page of a grid is the rows in sight, whole rows at a time.
        const bool leftToRight = m_view->property("flow").toInt() == 0; // GridView.FlowLeftToRight
        // A left-to-right grid 800 by 450 with 200 by 150 cells holds 4 across and 3 along, a page
        // of 12; each count is at least 1.
        const int across = std::max(
            1, int((leftToRight ? m_view->width() : m_view->height()) / (leftToRight ? cellW : cellH)));
        const int along = std::max(
            1, int((leftToRight ? m_view->height() : m_view->width()) / (leftToRight ? cellH : cellW)));
        return across * along;
    }
    const bool horizontal = m_view->property("orientation").toInt() == Qt::Horizontal;
    const qreal spacing = m_view->property("spacing").toReal();
    // A list measures its page by the current item plus spacing, taking every delegate as that
    // size: a 600-high view with 80-high items and spacing 20 pages by 6.
    const qreal itemSize = current ? (horizontal ? current->width() : current->height()) + spacing : 0;
    if (itemSize <= 0)
        return 1;
    return std::max(1, int((horizontal ? m_view->width() : m_view->height()) / itemSize));
}

void ListKeys::focusCurrent() {
    if (auto* current = m_view->property("currentItem").value<QQuickItem*>())
        current->forceActiveFocus(Qt::TabFocusReason);
}

int ListKeys::currentIndex() const {
    return m_view->property("currentIndex").toInt();
}

int ListKeys::delegateIndex(QQuickItem* item) const {
    QQuickItem* content = contentItem(m_view);
    if (!content)
        return -1;
    // Climbs to the direct child of the content item, the delegate holding the item; an item
    // outside the view climbs to null.
    while (item && item->parentItem() != content)
        item = item->parentItem();
    if (!item)
        return -1;
    // The current item may lie outside the laid-out rows (just set, not yet scrolled to).
    if (item == m_view->property("currentItem").value<QQuickItem*>())
        return currentIndex();
    int index = -1;
    // Asks which index lies at the delegate's centre, in content coordinates, which the delegate's
    // own x and y already are.
    QMetaObject::invokeMethod(m_view, "indexAt", Q_RETURN_ARG(int, index),
                              Q_ARG(qreal, item->x() + item->width() / 2),
                              Q_ARG(qreal, item->y() + item->height() / 2));
    return index;
}

// Runs on every focus change in the window, so focus reaching a delegate by nearest() or a click
// also moves the current index and scrolls to it.
void ListKeys::focusMoved() {
    if (!m_enabled || !m_window)
        return;
    const int index = delegateIndex(m_window->activeFocusItem());
    if (index < 0)
        return;
    if (index != currentIndex())
        m_view->setProperty("currentIndex", index);
    bringIntoView(index);
}

bool ListKeys::centred() const {
    QQmlEngine* engine = qmlEngine(m_view);
    // Centring needs the AppContext of the view's engine; without one the view keeps to Contain.
    AppContext* context = engine ? AppContext::of(engine) : nullptr;
    return context && context->isTvMode();
}

void ListKeys::bringIntoView(int index) {
    const int mode = positionMode(m_view, centred() ? "Center" : "Contain");
    QMetaObject::invokeMethod(m_view, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, mode));
}

} // namespace korvala
