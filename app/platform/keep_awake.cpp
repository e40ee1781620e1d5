/*
 * Counts display-sleep holds across the whole process. Only the first acquire and the release that
 * brings the count back to zero reach the system through askSystem. On Linux, the cookie returned
 * by Inhibit is kept so the matching UnInhibit can hand it back.
 */
#include "platform/keep_awake.h"

#include "platform/log.h"

#ifdef Q_OS_WIN
#include <windows.h>
#elif defined(Q_OS_LINUX)
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#endif

namespace korvala {

namespace {

int g_holds = 0;
#ifdef Q_OS_LINUX
quint32 g_cookie = 0;
#endif

void askSystem(bool awake) {
#ifdef Q_OS_WIN
    // ES_CONTINUOUS on its own clears the display requirement that the awake call set.
    SetThreadExecutionState(awake ? (ES_CONTINUOUS | ES_DISPLAY_REQUIRED) : ES_CONTINUOUS);
#elif defined(Q_OS_LINUX)
    if (!QDBusConnection::sessionBus().isConnected())
        return;
    QDBusInterface saver(QStringLiteral("org.freedesktop.ScreenSaver"),
                         QStringLiteral("/org/freedesktop/ScreenSaver"),
                         QStringLiteral("org.freedesktop.ScreenSaver"));
    if (!saver.isValid())
        return;
    if (awake) {
        const QDBusReply<quint32> reply = saver.call(
            QStringLiteral("Inhibit"), QStringLiteral("Korvala IPTV"), QStringLiteral("video playing"));
        if (reply.isValid())
            g_cookie = reply.value();
    } else if (g_cookie != 0) {
        saver.call(QStringLiteral("UnInhibit"), g_cookie);
        g_cookie = 0;
    }
#else
    Q_UNUSED(awake);
#endif
}

} // namespace

void KeepAwake::acquire() {
    if (g_holds++ == 0)
        askSystem(true);
}

void KeepAwake::release() {
    // An unmatched release is ignored, so the count never drops below zero.
    if (g_holds <= 0)
        return;
    if (--g_holds == 0)
        askSystem(false);
}

int KeepAwake::holds() {
    return g_holds;
}

} // namespace korvala
