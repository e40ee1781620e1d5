#include "platform/log.h"

#include <QDebug>
#include <QRegularExpression>

namespace korvala {

void logLine(const QString& tag, const QString& text) {
    qDebug().noquote() << (tag + QLatin1Char(' ') + text);
}

void logLine(const QString& line) {
    qDebug().noquote() << line;
}

QString sanitizeUrlForLog(const QString& text) {
    // scheme "://" authority, then the rest up to a blank or a quote.
    static const QRegularExpression address(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*)://([^\s/?#\\"'<>]*)([^\s"'<>]*))"));
    static const QRegularExpression credentials(
        QStringLiteral(
            R"(((?:^|[?&;\s])(?:username|user|password|pass|pwd|token|key|auth|api_key)=)[^&#\s]*)"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    auto it = address.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).sliced(from, m.capturedStart(0) - from);
        // The host and port only: whatever stands before an "@" is a user name and password.
        const QString authority = m.captured(2);
        out += m.captured(1) + QStringLiteral("://") + authority.mid(authority.lastIndexOf(u'@') + 1);
        if (!m.captured(3).isEmpty())
            out += QStringLiteral("/…");
        from = m.capturedEnd(0);
    }
    out += QStringView(text).sliced(from);
    out.replace(credentials, QStringLiteral("\\1***"));
    return out;
}

} // namespace korvala
