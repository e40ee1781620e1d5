/*
 * Each open call gets a new id and records the dialog in m_open. It asks the QML layer to show the
 * dialog, then suspends until a result for that id appears in m_results. A result arrives through
 * finish from the view, or through close or closeFor from C++. close moves the dialog from m_open
 * to m_results, tells the view to close, deletes the state object later and then emits finished,
 * which wakes the waiting coroutines.
 */
#include "main/dialog_host.h"

#include <qcoro/qcorosignal.h>

namespace korvala {

DialogHost::DialogHost(QObject* parent) : QObject(parent) {}

QCoro::Task<std::optional<QVariant>> DialogHost::open(QString component, QVariantMap properties,
                                                      QObject* state) {
    // Ids start at 1 and only grow, so an id is never reused.
    const int id = m_nextId++;
    if (state) {
        // The host becomes the parent, so the state object lives until close deletes it.
        state->setParent(this);
        properties.insert(QStringLiteral("state"), QVariant::fromValue(state));
    }
    m_open.insert(id, OpenDialog{component, state});
    emit openCountChanged();
    emit openRequested(id, QUrl(QStringLiteral("qrc:/qt/qml/Korvala/") + component), properties);

    // finished fires for every dialog, so each waiter checks for its own id again. The QPointer
    // notices a host destroyed during the wait; the coroutine then returns nothing without
    // touching members.
    QPointer<DialogHost> self(this);
    while (self && !m_results.contains(id))
        co_await qCoro(this, &DialogHost::finished);
    if (!self)
        co_return std::nullopt;
    // take removes the entry so m_results does not grow.
    co_return m_results.take(id);
}

QCoro::Task<std::optional<bool>> DialogHost::confirm(QString title, QString text, QString yesText,
                                                     QString noText, bool destructive) {
    // (A braced map inside co_await trips g++ 12; build it first.)
    QVariantMap properties;
    properties.insert(QStringLiteral("title"), title);
    properties.insert(QStringLiteral("text"), text);
    properties.insert(QStringLiteral("yesText"), yesText);
    properties.insert(QStringLiteral("noText"), noText);
    properties.insert(QStringLiteral("destructive"), destructive);
    const auto result = co_await open(QStringLiteral("main/ConfirmDialog.qml"), properties);
    // A dismissed dialog or an undefined value gives nothing; any other value goes through toBool.
    if (!result || !result->isValid())
        co_return std::nullopt;
    co_return result->toBool();
}

void DialogHost::showSnackBar(const QString& text, bool error) {
    emit snackBarRequested(text, error);
}

void DialogHost::finish(int id, const QVariant& result) {
    // An invalid QVariant, such as undefined from QML, counts as dismissed.
    close(id, result.isValid() ? std::optional<QVariant>(result) : std::nullopt);
}

void DialogHost::closeFor(QObject* state, std::optional<QVariant> result) {
    // Only the first dialog showing that state is closed; with no match nothing happens.
    for (auto it = m_open.cbegin(); it != m_open.cend(); ++it) {
        if (it->state == state) {
            close(it.key(), std::move(result));
            return;
        }
    }
}

void DialogHost::close(int id, std::optional<QVariant> result) {
    auto it = m_open.find(id);
    // An unknown or already closed id is ignored, so a second finish for the same dialog does
    // nothing.
    if (it == m_open.end())
        return;
    QPointer<QObject> state = it->state;
    m_open.erase(it);
    // The result is stored before finished is emitted; otherwise the waiting loop would find no
    // result and wait again.
    m_results.insert(id, result);
    emit closeRequested(id);
    emit openCountChanged();
    if (state)
        state->deleteLater();
    emit finished(id);
}

} // namespace korvala
