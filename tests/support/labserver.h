#pragma once

#include <QJsonArray>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace korvala::test {

// The local test lab (tools/lab/lab.py) as a child process: HTTP and HTTPS
// servers on 127.0.0.1 with playlists, guides, an Xtream Codes API, failure
// endpoints and short media. tools/lab/README.md lists every path and account.
//
// All labs of a build share one work folder (KORVALA_LAB_DIR, else
// <build>/lab), so certificates and media are made once. The lab ends when
// this object is destroyed, and by itself if the test process dies.
class LabServer {
public:
    LabServer() = default;
    ~LabServer();
    LabServer(const LabServer&) = delete;
    LabServer& operator=(const LabServer&) = delete;

    // Starts the lab and waits for its address line. The first start in a
    // fresh work folder makes the media and takes a few seconds. A given
    // httpPort restarts a stopped lab on the address it had.
    bool start(int timeoutMs = 180000, int httpPort = 0);
    void stop();
    bool isRunning() const;
    QString errorString() const { return m_error; }

    // Addresses on the lab: base + pathAndQuery, e.g. http("/m3u/small.m3u").
    QUrl http(const QString& pathAndQuery = {}) const;
    QUrl https(const QString& pathAndQuery = {}) const;
    // The HTTPS server under the host name localhost: the same certificate,
    // another host for the trusted-hosts rule.
    QUrl httpsLocalhost(const QString& pathAndQuery = {}) const;
    int httpPort() const { return m_httpPort; }
    int httpsPort() const { return m_httpsPort; }

    // Profile address of a lab Xtream Codes account ("demo", "big", ...):
    // "xtream://" + server + ":::" + user + ":::" + password.
    QString xtreamAddress(const QString& user, const QString& password, const QUrl& server) const;
    QString xtreamAddress(const QString& user, const QString& password) const {
        return xtreamAddress(user, password, http());
    }

    // This run's folder of local playlists (small.m3u, cp1254.m3u,
    // crlf-bom.m3u, empty.m3u, guide.xml); removed when the lab stops.
    QString filesDir() const { return m_filesDir; }
    QString localFile(const QString& name) const;
    QString workDir() const { return m_workDir; }
    // The self-signed certificate (PEM) of the HTTPS server.
    QString certificateFile() const { return m_certFile; }
    // The code of the marker in a media file's picture ("film.mkv",
    // "live.ts", "hls/index.m3u8", ...; tools/lab/README.md), as the media
    // manifest lists it; empty for a file without one.
    QString pictureCode(const QString& mediaFile) const;
    // The code a lab stream address shows (/media/NAME, /vod/, /movie/,
    // /series/: the film of its extension, /stream/live/, /stream/hd/,
    // /hls/live/, /live/); empty for an address that shows no lab picture.
    QString pictureCodeFor(const QString& address) const;

    // Requests the lab received (oldest first) whose path starts with
    // pathPrefix: objects with "method", "path" (with query), "scheme",
    // "headers" and "time". clear empties the record afterwards.
    QJsonArray requests(const QString& pathPrefix = {}, bool clear = false) const;

    static QString defaultWorkDir();

    // An address on 127.0.0.1 where nothing listens: connections are refused.
    static QUrl refusingAddress(const QString& pathAndQuery = {});

private:
    QUrl join(const QString& base, const QString& pathAndQuery) const;

    QProcess m_process;
    QString m_error;
    QString m_http, m_https, m_httpsLocalhost;
    int m_httpPort = 0;
    int m_httpsPort = 0;
    QString m_workDir, m_filesDir, m_certFile;
};

} // namespace korvala::test
