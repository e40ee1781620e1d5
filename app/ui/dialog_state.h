#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <optional>

namespace korvala {

// The C++ side of one open dialog: what its view shows and the logic that
// runs while it is open. A subclass declares `using Result = ...;`, keeps
// its own typed result and calls finish() when it has one; DialogHost::show()
// hands the caller that result. The view closes the dialog without a result
// with dismiss(). Subclasses name it with its namespace
// (`public korvala::DialogState`), as screens do with Screen.
class DialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
public:
    explicit DialogState(QObject* parent = nullptr) : QObject(parent) {}

    // The QML file of the view inside the module, e.g. "ui/ConfirmDialog.qml".
    virtual QString view() const = 0;

    bool isFinished() const { return m_finished; }
    // Closed through finish(), with a result.
    bool isAccepted() const { return m_accepted; }

    // Closes without a result (Escape, a tap outside, the view's cancel).
    Q_INVOKABLE void dismiss() { close(false); }

signals:
    // The dialog is over, with or without a result.
    void closed();

protected:
    // The subclass has stored its result: close.
    void finish() { close(true); }

private:
    void close(bool accepted) {
        if (m_finished)
            return;
        m_finished = true;
        m_accepted = accepted;
        emit closed();
    }

    bool m_finished = false;
    bool m_accepted = false;
};

// What show() yields: the result, nothing when the user dismissed the dialog,
// or nothing and failed() when its view could not be shown at all.
template <class R> class DialogResult : public std::optional<R> {
public:
    DialogResult() = default;
    DialogResult(std::optional<R> value) : std::optional<R>(std::move(value)) {}
    static DialogResult failure(QString error) {
        DialogResult r;
        r.m_error = std::move(error);
        return r;
    }
    bool failed() const { return !m_error.isEmpty(); }
    QString error() const { return m_error; }

private:
    QString m_error;
};

} // namespace korvala
