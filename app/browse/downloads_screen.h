#pragma once

#include "ui/download_list.h"
#include "ui/screen.h"

namespace korvala {

// The downloads of this run: each with its progress and cancel while it runs,
// "open folder" once saved, the failure when it failed. Downloads go on when
// the screen closes.
class DownloadsScreen : public korvala::Screen {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened through the navigator")
    Q_PROPERTY(korvala::DownloadList* downloads READ downloads CONSTANT)
public:
    explicit DownloadsScreen(AppContext* context);

    QUrl view() const override { return moduleUrl("browse/DownloadsView.qml"); }
    DownloadList* downloads() const;
};

} // namespace korvala
