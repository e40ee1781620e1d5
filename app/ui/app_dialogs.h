#pragma once

#include "ui/dialog_state.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;
class DialogHost;

// A yes/no question.
struct ConfirmOptions {
    QString title;
    QString text;
    QString yesText;
    QString noText;
    bool destructive = false; // yes in red
    bool yesFocused = false;  // no is the safe default and holds the focus first
};

class ConfirmState : public korvala::DialogState {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString yesText READ yesText CONSTANT)
    Q_PROPERTY(QString noText READ noText CONSTANT)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
    Q_PROPERTY(bool yesFocused READ yesFocused CONSTANT)
public:
    using Result = bool;
    explicit ConfirmState(ConfirmOptions options) : m_options(std::move(options)) {}

    QString view() const override { return QStringLiteral("ui/ConfirmDialog.qml"); }
    QString title() const { return m_options.title; }
    QString text() const { return m_options.text; }
    QString yesText() const { return m_options.yesText; }
    QString noText() const { return m_options.noText; }
    bool destructive() const { return m_options.destructive; }
    bool yesFocused() const { return m_options.yesFocused; }

    Q_INVOKABLE void answer(bool yes) {
        m_result = yes;
        finish();
    }
    std::optional<bool> result() const { return m_result; }

private:
    ConfirmOptions m_options;
    std::optional<bool> m_result;
};

// Asks the question; nothing when dismissed.
QCoro::Task<DialogResult<bool>> confirm(DialogHost* dialogs, ConfirmOptions options);

// A question with no and a red yes (no holds the focus unless `yesFocused`);
// true only for yes.
QCoro::Task<bool> askYesNo(AppContext* context, QString title, QString text, bool yesFocused = false);

// "Exit the app?" with no and a red yes; true only for yes. With downloads
// running it says that quitting stops them, and "no" has the focus.
QCoro::Task<bool> _confirmExitApp(AppContext* context, bool yesFocused = false);

} // namespace korvala
