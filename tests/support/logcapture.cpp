/*
 * Keeps the program's debug messages in the one live capture instead of printing them, and notes
 * warnings and worse while still passing those on to the earlier handler. The static handle finds
 * the capture through a global pointer that the constructor sets and the destructor clears. A
 * per-object mutex guards both lists against messages from other threads.
 */
#include "support/logcapture.h"

#include <QMutexLocker>
#include <QRegularExpression>

namespace korvala::test {

namespace {
LogCapture* g_capture = nullptr;
}

LogCapture::LogCapture() {
    // A second live capture would take over the pointer, and the first one's destructor would then
    // clear it.
    Q_ASSERT(!g_capture);
    g_capture = this;
    m_previous = qInstallMessageHandler(&LogCapture::handle);
}

LogCapture::~LogCapture() {
    qInstallMessageHandler(m_previous);
    g_capture = nullptr;
}

void LogCapture::handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    LogCapture* capture = g_capture;
    // Only non-debug messages are forwarded. Debug lines are kept and not printed, so the test
    // output stays free of them.
    if (type != QtDebugMsg) {
        if (capture) {
            {
                QMutexLocker lock(&capture->m_mutex);
                capture->m_warnings.append(message);
            }
            if (capture->m_previous)
                capture->m_previous(type, context, message);
        }
        return;
    }
    if (!capture)
        return;
    QMutexLocker lock(&capture->m_mutex);
    capture->m_lines.append(message);
}

QStringList LogCapture::lines() const {
    QMutexLocker lock(&m_mutex);
    return m_lines;
}

QStringList LogCapture::take() {
    QMutexLocker lock(&m_mutex);
    // The exchange reads the lines and empties the list in one locked step, so no line that
    // arrives in between is lost.
    return std::exchange(m_lines, {});
}

QStringList LogCapture::matching(const QString& pattern) const {
    return lines().filter(QRegularExpression(pattern));
}

QStringList LogCapture::warnings() const {
    QMutexLocker lock(&m_mutex);
    return m_warnings;
}

QByteArray LogCapture::describe() const {
    const QStringList all = lines();
    // For example, two lines "a" and "b" give "log lines:\na\nb".
    if (all.isEmpty())
        return "no log line";
    return "log lines:\n" + all.join(QLatin1Char('\n')).toUtf8();
}

} // namespace korvala::test
