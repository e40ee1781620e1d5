#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace korvala::test {

// Records the program's log lines while it lives. logLine() writes them as
// debug messages; they are kept here instead of being printed, so a test can
// check exactly which lines were written, including that none was. Other
// messages (warnings and worse) go on to the test framework as before.
// One capture at a time.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The debug lines so far, oldest first.
    QStringList lines() const;
    // lines(), then forgets them.
    QStringList take();
    // The debug lines that match the pattern.
    QStringList matching(const QString& pattern) const;
    // Forgets the lines so far.
    void clear() { take(); }
    // Warnings and worse seen meanwhile (they still reach the test framework).
    QStringList warnings() const;
    // lines() on separate lines, for a failure message.
    QByteArray describe() const;

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    mutable QMutex m_mutex;
    QStringList m_lines;
    QStringList m_warnings;
    QtMessageHandler m_previous = nullptr;
};

} // namespace korvala::test
