/*
 * Wraps the dialog host in awaitable yes/no questions. confirm() hands a ConfirmState to the host
 * and yields its typed result, and askYesNo() fills in the texts and the red yes. The exit
 * question chooses its wording from the number of downloads still running.
 */
#include "ui/app_dialogs.h"

#include "ui/app_context.h"
#include "ui/dialog_host.h"

namespace korvala {

QCoro::Task<DialogResult<bool>> confirm(DialogHost* dialogs, ConfirmOptions options) {
    co_return co_await dialogs->show(new ConfirmState(std::move(options)));
}

QCoro::Task<bool> askYesNo(AppContext* context, QString title, QString text, bool yesFocused) {
    ConfirmOptions options;
    options.title = std::move(title);
    options.text = std::move(text);
    options.yesText = context->t(QStringLiteral("yes"));
    options.noText = context->t(QStringLiteral("no"));
    options.destructive = true;
    options.yesFocused = yesFocused;
    const DialogResult<bool> answer = co_await confirm(context->dialogs(), std::move(options));
    // A dismissed dialog and a view that failed to load both count as no.
    co_return answer.value_or(false);
}

QCoro::Task<bool> _confirmExitApp(AppContext* context, bool yesFocused) {
    // Quitting stops the downloads that still run: the question says so, and
    // "no" holds the focus whatever the caller prefers.
    const int running = context->downloads()->running();
    if (running > 0)
        return askYesNo(context, context->t(QStringLiteral("exit_app")),
                        context->t(QStringLiteral("exit_app_downloads")).arg(running), false);
    // The inner task is returned directly rather than awaited, so the caller awaits askYesNo's
    // task itself.
    return askYesNo(context, context->t(QStringLiteral("exit_app")),
                    context->t(QStringLiteral("exit_app_confirm")), yesFocused);
}

} // namespace korvala
