/*
 * Base state of a screen, created without a QObject parent. goBack pops only when this screen is
 * on top and is not the only one. setCurrent emits only on a real change, and moduleUrl builds qrc
 * addresses.
 */
#include "main/screen.h"

#include "main/app_context.h"
#include "main/navigator.h"

namespace korvala {

Screen::Screen(AppContext* context) : QObject(nullptr), m_context(context) {}

void Screen::goBack() {
    Navigator* nav = m_context->navigator();
    if (nav->depth() > 1 && nav->current() == this)
        nav->pop();
}

void Screen::setCurrent(bool current) {
    if (current == m_current)
        return;
    m_current = current;
    emit isCurrentChanged();
}

QUrl Screen::moduleUrl(const char* path) {
    return QUrl(QStringLiteral("qrc:/qt/qml/Korvala/") + QLatin1String(path));
}

} // namespace korvala
