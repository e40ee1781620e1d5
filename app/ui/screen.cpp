/*
 * Gives every screen its shared behaviour: the back action through the navigator, the current flag
 * that the navigator sets, and the busy count of the screen's running operations.
 */
#include "ui/screen.h"

#include "ui/app_context.h"
#include "ui/navigator.h"

#include <QPointer>

namespace korvala {

Screen::Screen(AppContext* context) : QObject(nullptr), m_context(context) {}

void Screen::goBack() {
    Navigator* nav = m_context->navigator();
    // Only the screen on top pops, and never the last one left.
    if (nav->depth() > 1 && nav->current() == this)
        nav->pop();
}

void Screen::setCurrent(bool current) {
    if (current == m_current)
        return;
    m_current = current;
    emit isCurrentChanged();
}

void Screen::track(QCoro::Task<> task) {
    if (task.isReady())
        return;
    // busyChanged fires only when the count leaves zero or returns to it. The QPointer keeps a
    // task that ends after the screen was deleted from touching it.
    if (m_running++ == 0)
        emit busyChanged();
    QPointer<Screen> self(this);
    auto done = task.then([self]() {
        if (self && --self->m_running == 0)
            emit self->busyChanged();
    });
    Q_UNUSED(done);
}

QUrl Screen::moduleUrl(const char* path) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvala/") + QLatin1String(path));
}

} // namespace korvala
