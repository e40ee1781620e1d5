/*
 * Asks through the dialog host whether to exit, with the texts from the context's table and the
 * destructive style, and treats a dismissed dialog as no.
 */
#include "main/app_dialogs.h"

#include "main/app_context.h"
#include "main/dialog_host.h"

namespace korvala {

QCoro::Task<bool> _confirmExitApp(AppContext* context) {
    const auto answer = co_await context->dialogs()->confirm(
        context->t(QStringLiteral("exit_app")), context->t(QStringLiteral("exit_app_confirm")),
        context->t(QStringLiteral("yes")), context->t(QStringLiteral("no")), true);
    co_return answer.value_or(false);
}

} // namespace korvala
