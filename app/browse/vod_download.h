#pragma once

#include "catalogue/request_headers.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// --- the rules for the file -------------------------------------------------------

// The sub-folder of the downloads folder that receives every film.
inline constexpr auto kDownloadSubfolder = "Korvala IPTV";
// A full path stays shorter than this, on every platform.
inline constexpr int kDownloadPathLimit = 250;
// Beside the target while the body arrives; renamed when it is complete.
inline constexpr auto kPartialSuffix = ".part";

// One file name holds at most this many bytes (Linux) or UTF-16 units (Windows).
inline constexpr int kDownloadNameLimit = 255;
// Redirects followed for one download.
inline constexpr int kMaxRedirects = 10;

// The extension from the address's path (the query is not part of it) when
// it is one of a video container (".mkv", ".ts", ".mp4", ...; in lower
// case), else ".mp4".
QString downloadExtension(const QUrl& url);
// The file name (without extension) for a display name: the characters
// Windows forbids, control characters and Unicode format characters
// (direction marks and overrides, invisible joiners) become "_", trailing dots and blanks
// go, a device name (CON, NUL, COM1, ...) gets a leading "_", an empty name
// becomes "video", and the name is cut so that folder, name, a " (NN)" counter,
// extension and the partial suffix stay under kDownloadPathLimit, and the
// name with them within kDownloadNameLimit as the file system counts it.
QString downloadBaseName(const QString& displayName, int folderLength, int extensionLength);
// The first "base.ext", "base (2).ext", ... in folder that neither exists nor
// is in `taken` (the targets of running downloads). A partial file without a
// running download is left from an earlier run and does not count.
QString freeDownloadPath(const QString& folder, const QString& base, const QString& extension,
                         const QSet<QString>& taken);

// Windows marks a file from the internet with an alternate stream that its
// shell and Office read before opening it: "<path>:Zone.Identifier" holding
// the internet zone (3).
QString zoneIdentifierStream(const QString& path);
QByteArray zoneIdentifierText();
// Writes the mark on Windows; elsewhere there is none and it returns false.
bool markFromInternet(const QString& path);

// --- the download ---------------------------------------------------------------

// Saves films and episodes to "<downloads>/Korvala IPTV" in the background.
// Each download is a row of the context's DownloadList (the progress chip and
// the downloads list show it, and cancel it) and ends in a green note with
// "open folder", a red note with the failure, or nothing when cancelled. The body goes to a
// partial file beside the target, written piece by piece through a bounded
// read buffer, and is renamed only when complete; a cancel or a failure
// deletes it. Outlives the screens that start downloads: its notes show on
// whichever screen is in front when a download ends.
class VodDownloader : public QObject {
    Q_OBJECT
public:
    // Bytes the transfer holds at most before the file has taken them.
    static constexpr qint64 kReadBuffer = 256 * 1024;

    explicit VodDownloader(AppContext* context, QObject* parent = nullptr);

    // Starts one download; returns at once. headers replace the program's
    // own (see streamRequestHeaders).
    void _downloadVodToDisk(const QString& displayName, const QString& address,
                            const RequestHeaders& headers = {});

    int running() const { return m_running; }
    // The target paths of the running downloads.
    const QSet<QString>& targets() const { return m_targets; }

signals:
    // A download has ended, however it ended.
    void finished();

private:
    QCoro::Task<> download(QString displayName, QString address, RequestHeaders headers);
    void showSuccess(const QString& fileName, const QString& folder);
    void showFailure(const QString& text);
    void openFolder(const QString& folder);

    AppContext* m_context;
    QSet<QString> m_targets;
    int m_running = 0;
};

} // namespace korvala
