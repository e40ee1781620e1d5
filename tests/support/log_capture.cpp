/*
 * Keeps every Qt message in a process-wide list while a capture lives, and still passes each
 * message on to the handler that was installed before it. The list, that earlier handler and the
 * lock are shared globals, so lines() and matching() also see messages written on other threads.
 */
#include "support/log_capture.h"

#include <QMutex>

namespace korvala::test {

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;
} // namespace

LogCapture::LogCapture() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
    // The earlier handler is kept in the object, for the destructor to put back, and in the
    // global, because the static handler has no object to read it from.
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    g_previous = m_previous;
}

LogCapture::~LogCapture() {
    // The handler is unhooked before g_previous is cleared; a message already inside handler reads
    // g_previous under the lock.
    qInstallMessageHandler(m_previous);
    QMutexLocker lock(&g_mutex);
    g_previous = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    QtMessageHandler previous;
    {
        QMutexLocker lock(&g_mutex);
        g_lines << message;
        previous = g_previous;
    }
    // The earlier handler is called after the lock is released, so a handler that logs again
    // cannot block on the non-recursive mutex.
    if (previous)
        previous(type, context, message);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

QStringList LogCapture::matching(const QString& pattern) const {
    // The pattern is compiled again on each call and may match anywhere in a line.
    return lines().filter(QRegularExpression(pattern));
}

void LogCapture::clear() {
    QMutexLocker lock(&g_mutex);
    g_lines.clear();
}

} // namespace korvala::test
