#pragma once

#include "ui/dialog_state.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <memory>

namespace korvala {

// A message at the bottom of the window with one action (the download's
// "open folder"). It stays until the user uses the action or dismisses it, or
// until another message takes its place.
class SnackNote : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Shown through the dialog host")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString actionText READ actionText CONSTANT)
    Q_PROPERTY(bool error READ error CONSTANT)
public:
    SnackNote(QString text, QString actionText, bool error = false)
        : m_text(std::move(text)), m_actionText(std::move(actionText)), m_error(error) {}

    QString text() const { return m_text; }
    QString actionText() const { return m_actionText; }
    bool error() const { return m_error; }
    bool isClosed() const { return m_closed; }

    // The action: tells the owner, then closes the note.
    Q_INVOKABLE void act() {
        if (m_closed)
            return;
        emit acted();
        close();
    }
    Q_INVOKABLE void close() {
        if (m_closed)
            return;
        m_closed = true;
        emit closed();
    }

signals:
    void acted();
    void closed();

private:
    QString m_text;
    QString m_actionText;
    bool m_error = false;
    bool m_closed = false;
};

// Modal dialogs, bottom sheets, pop-up menus and snack bars. Screens await a
// dialog's typed result from C++; the QML dialog layer shows the state's
// view and reports when it could not.
class DialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application context")
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)
public:
    explicit DialogHost(QObject* parent = nullptr);

    // Shows the dialog of state (the host takes it over and deletes it after
    // the dialog closed) and resumes with its result: nothing when dismissed,
    // failed() when the view could not be loaded (logged as "[Dialog]").
    template <class S> QCoro::Task<DialogResult<typename S::Result>> show(S* state) {
        QPointer<S> guard(state);
        QString error = co_await present(state);
        if (!error.isEmpty())
            co_return DialogResult<typename S::Result>::failure(error);
        if (!guard || !guard->isAccepted())
            co_return DialogResult<typename S::Result>();
        co_return DialogResult<typename S::Result>(guard->result());
    }

    // A short message at the bottom of the window; red for errors.
    Q_INVOKABLE void showSnackBar(const QString& text, bool error = true);

    // Shows a note with an action (the host takes it over and deletes it once
    // it has closed). A newer message of either kind closes it.
    void showNote(SnackNote* note);
    SnackNote* currentNote() const { return m_note; }

    // From the layer: the view of dialog id could not be created.
    Q_INVOKABLE void viewFailed(int id, const QString& error);

    int openCount() const { return int(m_open.size()); }
    QList<int> openIds() const { return m_open.keys(); }
    DialogState* stateOf(int id) const { return m_open.value(id); }
    QString componentOf(int id) const;
    // Closes every open dialog without a result (the screen under them left).
    void dismissAll();

signals:
    void openRequested(int id, const QUrl& component, korvala::DialogState* state);
    void closeRequested(int id);
    void snackBarRequested(const QString& text, bool error);
    void noteRequested(korvala::SnackNote* note);
    void openCountChanged();

private:
    // Shows the state's view and waits until it closes; the error text when
    // the view failed, else empty.
    QCoro::Task<QString> present(DialogState* state);

    int m_nextId = 1;
    QHash<int, QPointer<DialogState>> m_open;
    QHash<int, QString> m_failures;
    QPointer<SnackNote> m_note;
};

} // namespace korvala
