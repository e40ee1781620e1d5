/*
 * Backs the desktop hooks the film download uses: each DesktopServices call runs its replacement
 * hook when one is set and otherwise falls back to the system, and folderOpener picks the
 * file-manager command for the platform being built.
 */
#include "platform/desktop.h"

#include <QProcess>
#include <QStandardPaths>

namespace korvala {

QString systemDownloadsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString DesktopServices::downloads() const {
    return downloadsFolder ? downloadsFolder() : systemDownloadsFolder();
}

// An unset startProgram falls back to a detached start, whose result only says whether the program
// launched.
bool DesktopServices::start(const QString& program, const QStringList& arguments) const {
    if (startProgram)
        return startProgram(program, arguments);
    // No added environment: the child inherits ours; it is not waited for.
    return QProcess::startDetached(program, arguments);
}

FolderOpener folderOpener(const QString& nativeFolder) {
#if defined(Q_OS_WIN)
    return {QStringLiteral("explorer"), {nativeFolder}};
#elif defined(Q_OS_MACOS)
    return {QStringLiteral("open"), {nativeFolder}};
#else
    return {QStringLiteral("xdg-open"), {nativeFolder}};
#endif
}

} // namespace korvala
