/*
 * Runs the lab script under python3 as a child process, reads the one JSON line it prints with its
 * addresses, ports and folders, and builds test addresses from those fields. start must succeed
 * before the address helpers give anything useful, since they join onto values that line filled.
 * stop closes the script's input and then escalates to terminate and kill. pictureCodeFor maps a
 * stream address to the media file behind it and looks its code up in the manifest in the work
 * folder, and requests fetches the lab's own request log over HTTP.
 */
#include "support/labserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

namespace korvala::test {

LabServer::~LabServer() {
    stop();
}

QString LabServer::defaultWorkDir() {
    const QString fromEnv = qEnvironmentVariable("KORVALA_LAB_DIR");
    // The environment variable wins when set and non-empty; otherwise a folder under the build
    // directory is used.
    return fromEnv.isEmpty() ? QStringLiteral(KORVALA_BUILD_DIR "/lab") : fromEnv;
}

bool LabServer::start(int timeoutMs, int httpPort) {
    // A lab already running with an address is kept as it is, so a second start launches nothing
    // and changes no address.
    if (isRunning())
        return true;
    m_error.clear();
    m_workDir = defaultWorkDir();
    QDir().mkpath(m_workDir);
    const QString script = QStringLiteral(KORVALA_SOURCE_DIR "/tools/lab/lab.py");
    m_process.setWorkingDirectory(m_workDir);
    // The lab's own complaints (a failed media preparation) reach the test log.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList arguments{script, QStringLiteral("--work-dir"), m_workDir,
                          QStringLiteral("--stdin-lifetime")};
    // A port of 0 or less leaves the choice to the lab.
    if (httpPort > 0)
        arguments << QStringLiteral("--http-port") << QString::number(httpPort);
    m_process.start(QStringLiteral("python3"), arguments);
    if (!m_process.waitForStarted(10000)) {
        m_error = QStringLiteral("python3 did not start: ") + m_process.errorString();
        return false;
    }

    // The whole wait shares one deadline; each read waits at most one second, so a process that
    // ended is noticed soon.
    const QDeadlineTimer deadline(timeoutMs);
    while (!m_process.canReadLine()) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_error = m_process.state() == QProcess::NotRunning
                          ? QStringLiteral("the lab ended with status %1").arg(m_process.exitCode())
                          : QStringLiteral("no address line from the lab within %1 ms").arg(timeoutMs);
            // stop ends a lab that is still running but silent, so a failed start leaves no child
            // behind.
            stop();
            return false;
        }
        m_process.waitForReadyRead(int(qMin<qint64>(deadline.remainingTime(), 1000)));
    }

    const QByteArray line = m_process.readLine();
    QJsonParseError parseError;
    // A line that is not a JSON object gives an empty object, so every field reads empty or 0 and
    // the check below rejects it.
    const QJsonObject info = QJsonDocument::fromJson(line, &parseError).object();
    m_http = info.value(QStringLiteral("http")).toString();
    m_https = info.value(QStringLiteral("https")).toString();
    m_httpsLocalhost = info.value(QStringLiteral("httpsLocalhost")).toString();
    m_httpPort = info.value(QStringLiteral("httpPort")).toInt();
    m_httpsPort = info.value(QStringLiteral("httpsPort")).toInt();
    m_filesDir = info.value(QStringLiteral("filesDir")).toString();
    m_certFile = info.value(QStringLiteral("certFile")).toString();
    // Only the two main addresses are required; the other fields may stay empty or 0.
    if (m_http.isEmpty() || m_https.isEmpty()) {
        m_error = QStringLiteral("unreadable address line from the lab: ") + QString::fromUtf8(line);
        stop();
        return false;
    }
    return true;
}

void LabServer::stop() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Closing its standard input is the lab's signal to stop and tidy up.
    m_process.closeWriteChannel();
    // Five seconds to end by itself, then three after terminate, then kill with a last
    // three-second wait.
    if (!m_process.waitForFinished(5000)) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

bool LabServer::isRunning() const {
    // A running process is not enough: the address line must have been read too.
    return m_process.state() == QProcess::Running && !m_http.isEmpty();
}

QUrl LabServer::join(const QString& base, const QString& pathAndQuery) const {
    // An empty path gives the base as it is; otherwise one slash is added when the path lacks it,
    // e.g. "m3u/small.m3u" and "/m3u/small.m3u" give the same address.
    if (pathAndQuery.isEmpty())
        return QUrl(base);
    return QUrl(base + (pathAndQuery.startsWith(u'/') ? QString() : QStringLiteral("/")) + pathAndQuery);
}

QUrl LabServer::http(const QString& pathAndQuery) const {
    return join(m_http, pathAndQuery);
}

QUrl LabServer::https(const QString& pathAndQuery) const {
    return join(m_https, pathAndQuery);
}

QUrl LabServer::httpsLocalhost(const QString& pathAndQuery) const {
    return join(m_httpsLocalhost, pathAndQuery);
}

QString LabServer::xtreamAddress(const QString& user, const QString& password, const QUrl& server) const {
    // Only scheme, host and port of server are kept: path and query go, and no trailing slash
    // remains.
    QString base = server.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::StripTrailingSlash);
    return QStringLiteral("xtream://") + base + QStringLiteral(":::") + user + QStringLiteral(":::") +
           password;
}

QUrl LabServer::refusingAddress(const QString& pathAndQuery) {
    // A port the system just handed out and took back stays free, in all
    // likelihood, for the few seconds a test needs it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    // pathAndQuery is appended unchanged, so it needs its own leading slash.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port) + pathAndQuery);
}

QString LabServer::localFile(const QString& name) const {
    return QDir(m_filesDir).filePath(name);
}

QString LabServer::pictureCode(const QString& mediaFile) const {
    // A missing file, unreadable JSON, missing "codes" object or missing entry all give an empty
    // string.
    QFile manifest(m_workDir + QStringLiteral("/media/manifest.json"));
    if (!manifest.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(manifest.readAll())
        .object()
        .value(QStringLiteral("codes"))
        .toObject()
        .value(mediaFile)
        .toString();
}

QString LabServer::pictureCodeFor(const QString& address) const {
    const QString path = QUrl(address).path();
    // The checks run in order and the first match wins: a /live/ path ending in .m3u8 is taken as
    // HLS before the plain /live/ rule, e.g. "/live/u/p/1.m3u8" gives the HLS code and
    // "/live/u/p/1.ts" the live.ts one.
    if (path.startsWith(QLatin1String("/media/")))
        return pictureCode(path.mid(int(qstrlen("/media/"))));
    if (path.startsWith(QLatin1String("/stream/live/")))
        return pictureCode(QStringLiteral("live.ts"));
    if (path.startsWith(QLatin1String("/stream/hd/")))
        return pictureCode(QStringLiteral("live720.ts"));
    if (path.startsWith(QLatin1String("/hls/live/")) ||
        (path.startsWith(QLatin1String("/live/")) && path.endsWith(QLatin1String(".m3u8"))))
        return pictureCode(QStringLiteral("hls/index.m3u8"));
    if (path.startsWith(QLatin1String("/live/")))
        return pictureCode(QStringLiteral("live.ts"));
    // The film routes choose by extension only: a .mkv path gives film.mkv's code, any other
    // film.mp4's.
    for (const char* films : {"/vod/", "/movie/", "/series/"}) {
        if (path.startsWith(QLatin1String(films)))
            return pictureCode(path.endsWith(QLatin1String(".mkv")) ? QStringLiteral("film.mkv")
                                                                    : QStringLiteral("film.mp4"));
    }
    return {};
}

QJsonArray LabServer::requests(const QString& pathPrefix, bool clear) const {
    // The prefix may hold '&' and '=' of an API query: encode it whole.
    QByteArray query = "path=" + QUrl::toPercentEncoding(pathPrefix);
    if (clear)
        query += "&clear=1";
    QUrl url = http(QStringLiteral("/lab/requests"));
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);

    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Ten seconds at most; on timeout the body stays empty and the result is an empty array.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    // abort ends a request still open after a timeout; deleteLater frees the reply once control
    // returns to the event loop.
    reply->abort();
    reply->deleteLater();
    // A body that is not a JSON array gives an empty array.
    return QJsonDocument::fromJson(body).array();
}

} // namespace korvala::test
