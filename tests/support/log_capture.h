#pragma once

#include <QRegularExpression>
#include <QStringList>
#include <QtGlobal>

namespace korvala::test {

// Captures every message the program writes (its log lines included) while
// it lives, so a test can check that a line was written once, or not at all.
// The lines still reach the previous handler.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList lines() const;
    // The lines that match the pattern.
    QStringList matching(const QString& pattern) const;
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    QtMessageHandler m_previous = nullptr;
};

} // namespace korvala::test
