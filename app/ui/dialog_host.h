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
    void openCountChanged();

private:
    // Shows the state's view and waits until it closes; the error text when
    // the view failed, else empty.
    QCoro::Task<QString> present(DialogState* state);

    int m_nextId = 1;
    QHash<int, QPointer<DialogState>> m_open;
    QHash<int, QString> m_failures;
};

} // namespace korvala
