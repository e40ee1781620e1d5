/*
 * Gives the downloads screen the application's shared download list.
 */
#include "browse/downloads_screen.h"

#include "ui/app_context.h"

namespace korvala {

DownloadsScreen::DownloadsScreen(AppContext* context) : Screen(context) {}

DownloadList* DownloadsScreen::downloads() const {
    return context()->downloads();
}

} // namespace korvala
