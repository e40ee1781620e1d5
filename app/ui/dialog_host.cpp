/*
 * Tracks open dialogs by id and tells the QML layer through signals when to show or close each
 * view. present() registers a state, emits openRequested and waits until the state emits closed.
 * It then removes the state, reports the close and returns any failure text that viewFailed()
 * stored for that id. The host keeps one snack note at most, and any new snack message closes the
 * previous note first.
 */
#include "ui/dialog_host.h"

#include "platform/log.h"

#include <qcoro/qcorosignal.h>

namespace korvala {

DialogHost::DialogHost(QObject* parent) : QObject(parent) {}

QString DialogHost::componentOf(int id) const {
    const DialogState* state = m_open.value(id);
    return state ? state->view() : QString();
}

QCoro::Task<QString> DialogHost::present(DialogState* state) {
    // Ids only grow, so a closed dialog's id is never given to a later dialog.
    const int id = m_nextId++;
    state->setParent(this);
    QPointer<DialogState> guard(state);
    QPointer<DialogHost> self(this);
    m_open.insert(id, state);
    emit openCountChanged();
    emit openRequested(id, QUrl(QStringLiteral("qrc:/qt/qml/Korvala/") + state->view()), state);

    // A slot on openRequested may already have closed the state, for example through viewFailed(),
    // and waiting then would never resume.
    if (guard && !guard->isFinished())
        co_await qCoro(guard.data(), &DialogState::closed);
    // The host itself was deleted while waiting, so none of its members may be touched.
    if (!self)
        co_return QString();
    const QString error = m_failures.take(id);
    m_open.remove(id);
    emit closeRequested(id);
    emit openCountChanged();
    if (guard)
        guard->deleteLater();
    co_return error;
}

void DialogHost::viewFailed(int id, const QString& error) {
    DialogState* state = m_open.value(id);
    if (!state)
        return;
    logLine(QStringLiteral("[Dialog] %1 açılamadı: %2").arg(state->view(), error));
    m_failures.insert(id, error.isEmpty() ? QStringLiteral("view failed") : error);
    state->dismiss();
}

void DialogHost::dismissAll() {
    // Iterates a copy, because each dismiss() can resume a present() that removes its entry from
    // m_open.
    const auto open = m_open;
    for (const QPointer<DialogState>& state : open) {
        if (state)
            state->dismiss();
    }
}

void DialogHost::showSnackBar(const QString& text, bool error) {
    if (m_note)
        m_note->close();
    emit snackBarRequested(text, error);
}

void DialogHost::showNote(SnackNote* note) {
    if (m_note)
        m_note->close();
    note->setParent(this);
    m_note = note;
    connect(note, &SnackNote::closed, note, &QObject::deleteLater);
    emit noteRequested(note);
}

} // namespace korvala
