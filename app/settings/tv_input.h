#pragma once

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// Opens the full-screen text entry on `text`; yields the text as typed, or
// nothing when cancelled. The caller's field changes only through the result.
QCoro::Task<std::optional<QString>> openTvInput(AppContext* context, QString label, QString text, bool isUrl,
                                                bool obscure);

} // namespace korvala
