#pragma once

#include "ui/dialog_state.h"

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// The full-screen text entry of television mode.
class TextEntryState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(QString label READ label CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(bool isUrl READ isUrl CONSTANT)
    Q_PROPERTY(bool obscure READ obscure CONSTANT)
public:
    using Result = QString;
    TextEntryState(QString label, QString text, bool isUrl, bool obscure)
        : m_label(std::move(label)), m_text(std::move(text)), m_isUrl(isUrl), m_obscure(obscure) {}

    QString view() const override { return m_view; }
    // Another view that takes one line of text (the single-stream sheet).
    void setView(const QString& view) { m_view = view; }
    QString label() const { return m_label; }
    QString text() const { return m_text; }
    bool isUrl() const { return m_isUrl; }
    bool obscure() const { return m_obscure; }

    // OK with the text as typed.
    Q_INVOKABLE void accept(const QString& text) {
        m_result = text;
        finish();
    }
    std::optional<QString> result() const { return m_result; }

private:
    QString m_view = QStringLiteral("ui/TvInputOverlay.qml");
    QString m_label, m_text;
    bool m_isUrl, m_obscure;
    std::optional<QString> m_result;
};

// Opens the full-screen text entry on `text`; yields the text as typed, or
// nothing when cancelled. The caller's field changes only through the result.
QCoro::Task<std::optional<QString>> openTvInput(AppContext* context, QString label, QString text, bool isUrl,
                                                bool obscure);

} // namespace korvala
