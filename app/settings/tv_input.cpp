/*
 * Turns the full-screen text-entry overlay into a coroutine: the arguments become the QML
 * overlay's properties, and the dialog's answer comes back as a string.
 */
#include "settings/tv_input.h"

#include "main/app_context.h"
#include "main/dialog_host.h"

namespace korvala {

QCoro::Task<std::optional<QString>> openTvInput(AppContext* context, QString label, QString text, bool isUrl,
                                                bool obscure) {
    QVariantMap properties;
    properties.insert(QStringLiteral("label"), label);
    properties.insert(QStringLiteral("text"), text);
    properties.insert(QStringLiteral("isUrl"), isUrl);
    properties.insert(QStringLiteral("obscure"), obscure);
    const auto result =
        co_await context->dialogs()->open(QStringLiteral("settings/TvInputOverlay.qml"), properties);
    // An absent or invalid answer yields nullopt rather than an empty string, so an emptied field
    // stays distinct from no answer.
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return result->toString();
}

} // namespace korvala
