#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace korvala {

// What the film download asks of the desktop. Each hook may be replaced
// (tests record the program they would start); unset ones use the system.
struct DesktopServices {
    // The user's downloads folder; empty when the platform has none.
    std::function<QString()> downloadsFolder;
    // Starts a program without waiting for it; false when it could not start.
    std::function<bool(const QString& program, const QStringList& arguments)> startProgram;

    QString downloads() const;
    bool start(const QString& program, const QStringList& arguments) const;
};

// The platform's downloads folder (empty when there is none).
QString systemDownloadsFolder();

// The program that shows a folder in the desktop's file manager, with its
// arguments: "explorer" with the folder on Windows, "open" on macOS,
// "xdg-open" elsewhere.
struct FolderOpener {
    QString program;
    QStringList arguments;
};
FolderOpener folderOpener(const QString& nativeFolder);

} // namespace korvala
