#include "browse/dashboard_screen.h"

#include "main/app_context.h"
#include "main/app_dialogs.h"

#include <QPointer>

namespace korvala {

void DashboardScreen::goBack() {
    [](QPointer<DashboardScreen> self, AppContext* ctx) -> QCoro::Task<> {
        if (co_await _confirmExitApp(ctx) && self)
            ctx->quitApp();
    }(QPointer<DashboardScreen>(this), context());
}

} // namespace korvala
