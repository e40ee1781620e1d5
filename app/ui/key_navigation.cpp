/*
 * Gives every screen remote-style key handling from one event filter on the window. A navigation
 * key is first re-sent to the window with m_delivering set, so the items see it. Only when no item
 * accepted it, or it bubbled up to a dialog's popup item (m_reachedDialog), does handleUnclaimed
 * act. Arrows move the focus through nearest() or first() inside scope(), Enter, Return and Select
 * go to activate(), and Escape, Back or Backspace call goBack() on the navigator's current screen.
 * Items are compared by their scene rectangles, so items under different parents can be weighed
 * against each other.
 */
#include "ui/key_navigation.h"

#include "ui/app_context.h"
#include "ui/navigator.h"
#include "ui/screen.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

#include <cmath>
#include <limits>

namespace korvala {

namespace {

// Walks from item up through its ancestors, so a key on anything inside a text field or text edit
// counts as typed into it; a null item gives false.
bool isTextInput(const QQuickItem* item) {
    for (const QQuickItem* i = item; i; i = i->parentItem()) {
        const char* name = i->metaObject()->className();
        if (qstrcmp(name, "QQuickTextInput") == 0 || qstrcmp(name, "QQuickTextEdit") == 0)
            return true;
        if (i->inherits("QQuickTextInput") || i->inherits("QQuickTextEdit"))
            return true;
    }
    return false;
}

bool isPopupItem(const QQuickItem* item) {
    return item && item->inherits("QQuickPopupItem");
}

QQuickItem* popupAncestor(QQuickItem* item) {
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        if (isPopupItem(i))
            return i;
    }
    return nullptr;
}

// Depth-first, in child order: a hidden or disabled item drops its whole subtree, while a
// focusable item with zero width or height is skipped but its children are still searched.
void collect(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible() || !item->isEnabled())
        return;
    if (item->activeFocusOnTab() && item->width() > 0 && item->height() > 0)
        out.append(item);
    for (QQuickItem* child : item->childItems())
        collect(child, out);
}

// The topmost open popup under root, if any.
QQuickItem* lastPopup(QQuickItem* root) {
    // Later visible children win over earlier ones, and a popup found inside a later child
    // replaces one found before; a popup's own children are not searched.
    QQuickItem* found = nullptr;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (!child->isVisible())
            continue;
        if (isPopupItem(child))
            found = child;
        else if (QQuickItem* inner = lastPopup(child))
            found = inner;
    }
    return found;
}

QRectF sceneRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

} // namespace

KeyNavigation::KeyNavigation(QQuickWindow* window, AppContext* context)
    : QObject(window), m_window(window), m_context(context) {
    window->installEventFilter(this);
}

bool KeyNavigation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched != m_window) {
        // A modal dialog takes every key that reaches it; a key that got this
        // far was claimed by none of its controls. Escape stays the dialog's.
        const bool navigation = key->key() != Qt::Key_Escape && key->key() != Qt::Key_Back;
        // Only while a key is being re-sent: the key came back up to the popup unclaimed, so it is
        // marked and swallowed before the popup can take it.
        if (m_delivering && navigation && isPopupItem(qobject_cast<QQuickItem*>(watched))) {
            m_reachedDialog = true;
            return true;
        }
        return false;
    }
    // The re-sent key reaches this filter again on the window; letting it through here gives the
    // items their turn and keeps the filter from recursing.
    if (m_delivering)
        return false;
    switch (key->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
    case Qt::Key_Escape:
    case Qt::Key_Back:
    case Qt::Key_Backspace:
        break;
    default:
        return false;
    }
    // Let the items have it first; act only on what none of them took.
    if (QQuickItem* dialog = popupAncestor(m_window->activeFocusItem()))
        dialog->installEventFilter(this);
    m_delivering = true;
    m_reachedDialog = false;
    // Cleared before the re-send, so the accepted flag afterwards tells only whether some item
    // took the key.
    key->setAccepted(false);
    QCoreApplication::sendEvent(m_window, key);
    m_delivering = false;
    if (key->isAccepted() && !m_reachedDialog)
        return true;
    handleUnclaimed(key);
    // The original delivery is always consumed, since the items have already had the key.
    return true;
}

// The popup holding the focus comes first, then the topmost open popup, else the whole content
// item.
QQuickItem* KeyNavigation::scope() const {
    QQuickItem* focus = m_window->activeFocusItem();
    if (QQuickItem* popup = popupAncestor(focus))
        return popup;
    if (QQuickItem* popup = lastPopup(m_window->contentItem()))
        return popup;
    return m_window->contentItem();
}

bool KeyNavigation::handleUnclaimed(QKeyEvent* event) {
    QQuickItem* focus = m_window->activeFocusItem();
    QQuickItem* within = scope();
    const auto move = [&](Direction d) {
        // A page or scope holding the focus is no starting point: begin at
        // its first control.
        QQuickItem* from = focus && focus->activeFocusOnTab() ? focus : nullptr;
        // Focus outside the scope's popup, such as on the page behind an open dialog (no popup
        // ancestor against the dialog's), restarts at the dialog's first control.
        if (from && popupAncestor(from) != popupAncestor(within))
            from = nullptr;
        QQuickItem* target = from ? nearest(within, from, d) : first(within);
        if (target)
            target->forceActiveFocus(Qt::TabFocusReason);
        return target != nullptr;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        return move(Direction::Left);
    case Qt::Key_Right:
        return move(Direction::Right);
    case Qt::Key_Up:
        return move(Direction::Up);
    case Qt::Key_Down:
        return move(Direction::Down);
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Select:
        return focus && activate(focus);
    case Qt::Key_Backspace:
        // Backspace in a text field is left to the field; nothing happens here.
        if (isTextInput(focus))
            return false;
        [[fallthrough]];
    case Qt::Key_Escape:
    case Qt::Key_Back:
        if (isPopupItem(within))
            return false; // the dialog handles its own dismissal
        // current() is null on an empty stack, and then nothing goes back.
        if (Screen* screen = m_context->navigator()->current()) {
            screen->goBack();
            return true;
        }
        return false;
    default:
        return false;
    }
}

QQuickItem* KeyNavigation::nearest(QQuickItem* scope, QQuickItem* from, Direction direction) {
    QList<QQuickItem*> candidates;
    collect(scope, candidates);
    const QRectF r = sceneRect(from);
    QQuickItem* best = nullptr;
    double bestScore = std::numeric_limits<double>::max();
    for (QQuickItem* item : std::as_const(candidates)) {
        // The focused item, the containers around it and the items inside it are never targets.
        if (item == from || item->isAncestorOf(from) || from->isAncestorOf(item))
            continue;
        const QRectF c = sceneRect(item);
        double along = 0, gap = 0, across = 0, overlap = 0;
        switch (direction) {
        case Direction::Right:
            along = c.center().x() - r.center().x();
            gap = c.left() - r.right();
            across = c.center().y() - r.center().y();
            overlap = std::min(c.bottom(), r.bottom()) - std::max(c.top(), r.top());
            break;
        case Direction::Left:
            along = r.center().x() - c.center().x();
            gap = r.left() - c.right();
            across = c.center().y() - r.center().y();
            overlap = std::min(c.bottom(), r.bottom()) - std::max(c.top(), r.top());
            break;
        case Direction::Down:
            along = c.center().y() - r.center().y();
            gap = c.top() - r.bottom();
            across = c.center().x() - r.center().x();
            overlap = std::min(c.right(), r.right()) - std::max(c.left(), r.left());
            break;
        case Direction::Up:
            along = r.center().y() - c.center().y();
            gap = r.top() - c.bottom();
            across = c.center().x() - r.center().x();
            overlap = std::min(c.right(), r.right()) - std::max(c.left(), r.left());
            break;
        }
        // A candidate must lie more than half a pixel ahead, and may overlap the focused item by
        // at most half its smaller side.
        if (along <= 0.5 || gap < -std::min(r.width(), r.height()) * 0.5)
            continue;
        // Items in line with the focus win over nearer ones off to the side.
        const double score = std::max(0.0, gap) + (overlap > 0 ? 0.0 : 2.0 * std::abs(across)) +
                             0.1 * std::abs(across) + 0.01 * along;
        // Moving Right from (0,0,100,40): an item at (120,10,100,40) has gap 20, across 10 and
        // overlap 30, scoring 20 + 1 + 1.2 = 22.2. One at (110,60,100,40) is nearer (gap 10) but
        // has overlap -20 and across 60, scoring 10 + 120 + 6 + 1.1 = 137.1, so the in-line item
        // wins. On a tie the earlier candidate stays.
        if (score < bestScore) {
            bestScore = score;
            best = item;
        }
    }
    return best;
}

QQuickItem* KeyNavigation::first(QQuickItem* scope) {
    QList<QQuickItem*> candidates;
    collect(scope, candidates);
    QQuickItem* best = nullptr;
    QPointF bestPos;
    for (QQuickItem* item : std::as_const(candidates)) {
        const QPointF p = sceneRect(item).topLeft();
        // A top edge more than 1 pixel higher wins; tops within 1 pixel form one row, where the
        // leftmost wins. Tops 10 at x 50 and 10.5 at x 200 give the item at x 50.
        if (!best || p.y() < bestPos.y() - 1 || (std::abs(p.y() - bestPos.y()) <= 1 && p.x() < bestPos.x())) {
            best = item;
            bestPos = p;
        }
    }
    return best;
}

bool KeyNavigation::activate(QQuickItem* item) {
    // Tries the item, then its ancestors; on each, the first of click(), activate() and clicked()
    // that exists is invoked. False comes back when none is found before a focusable level.
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        const QMetaObject* mo = i->metaObject();
        // Buttons of this Qt version have no click() yet: emitting their
        // clicked() signal is what a click ends in.
        for (const char* method : {"click()", "activate()", "clicked()"}) {
            const int index = mo->indexOfMethod(method);
            if (index >= 0) {
                mo->method(index).invoke(i);
                return true;
            }
        }
        if (i->activeFocusOnTab())
            break; // do not activate an enclosing control by accident
    }
    return false;
}

} // namespace korvala
