/*
 * Shows the television text entry through the dialog host and waits for it. TextEntryState holds a
 * text only once accept was called.
 */
#include "ui/tv_input.h"

#include "ui/app_context.h"
#include "ui/dialog_host.h"

namespace korvala {

QCoro::Task<std::optional<QString>> openTvInput(AppContext* context, QString label, QString text, bool isUrl,
                                                bool obscure) {
    const DialogResult<QString> result = co_await context->dialogs()->show(
        new TextEntryState(std::move(label), std::move(text), isUrl, obscure));
    co_return std::optional<QString>(result);
}

} // namespace korvala
