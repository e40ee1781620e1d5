/*
 * Keeps the screen stack and the screens leaving it. Each operation adopts the new screen, moves
 * removed screens into m_leaving with their current flag cleared, emits changed for the StackView,
 * then runs settle(). Because changed comes before dropLeaving, the view lets go of a page before
 * its screen's deleteLater is queued. Settle then marks the new top current and signals depth and
 * current only when they differ from before the call.
 */
#include "ui/navigator.h"

#include "ui/screen.h"

#include <utility>

namespace korvala {

Navigator::Navigator(QObject* parent) : QObject(parent) {}

Navigator::~Navigator() {
    // Newest first, as closing them one by one would.
    while (!m_stack.isEmpty())
        delete m_stack.takeLast();
}

void Navigator::adopt(Screen* screen) {
    Q_ASSERT(screen);
    screen->setParent(this);
}

void Navigator::release(Screen* screen) {
    screen->setCurrent(false);
    // No longer the navigator's child; it waits in m_leaving until dropLeaving queues its
    // deletion.
    screen->setParent(nullptr);
    m_leaving.append(screen);
}

void Navigator::dropLeaving() {
    // Called after the view has let go of the pages, whose deletion it has
    // queued: queue the screens behind them, so no binding sees a dead screen.
    for (Screen* screen : std::exchange(m_leaving, {}))
        screen->deleteLater();
}

void Navigator::settle(Screen* previous, int previousDepth) {
    dropLeaving();
    if (Screen* top = current())
        top->setCurrent(true);
    // A replace keeps the depth, so it emits no depthChanged.
    if (previousDepth != depth())
        emit depthChanged();
    if (previous != current())
        emit currentChanged();
}

void Navigator::push(Screen* screen) {
    Screen* previous = current();
    const int previousDepth = depth();
    adopt(screen);
    if (previous)
        previous->setCurrent(false);
    m_stack.append(screen);
    emit changed(Push, screen, screen->view());
    settle(previous, previousDepth);
}

void Navigator::replace(Screen* screen) {
    Screen* previous = current();
    const int previousDepth = depth();
    adopt(screen);
    if (!m_stack.isEmpty())
        release(m_stack.takeLast());
    m_stack.append(screen);
    emit changed(Replace, screen, screen->view());
    settle(previous, previousDepth);
}

void Navigator::clearAndPush(Screen* screen) {
    Screen* previous = current();
    const int previousDepth = depth();
    adopt(screen);
    while (!m_stack.isEmpty())
        release(m_stack.takeLast());
    m_stack.append(screen);
    emit changed(ClearAndPush, screen, screen->view());
    settle(previous, previousDepth);
}

bool Navigator::pop() {
    // With at least two screens before the pop, current() below is never null.
    if (m_stack.size() <= 1)
        return false;
    Screen* previous = current();
    const int previousDepth = depth();
    release(m_stack.takeLast());
    emit changed(Pop, current(), current()->view());
    settle(previous, previousDepth);
    return true;
}

} // namespace korvala
