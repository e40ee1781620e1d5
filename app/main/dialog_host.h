#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QUrl>
#include <QVariant>
#include <optional>

#include <qcoro/qcorotask.h>

namespace korvala {

// Modal dialogs, bottom sheets, pop-up menus and snack bars. Screens await a
// dialog's result from C++; the QML dialog layer shows the component and
// reports back with finish(). A dismissed dialog yields no result.
class DialogHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application context")
    Q_PROPERTY(int openCount READ openCount NOTIFY openCountChanged)
public:
    explicit DialogHost(QObject* parent = nullptr);

    // Shows the QML component (a path inside the module, e.g.
    // "main/ConfirmDialog.qml") with the given properties. `state`, when
    // given, is handed to the view as the property `state` and deleted when
    // the dialog closes. Resumes with the result, or nothing when dismissed.
    QCoro::Task<std::optional<QVariant>> open(QString component, QVariantMap properties,
                                              QObject* state = nullptr);

    // A yes/no question; nothing when dismissed.
    QCoro::Task<std::optional<bool>> confirm(QString title, QString text, QString yesText, QString noText,
                                             bool destructive);

    // A short message at the bottom of the window; red for errors.
    Q_INVOKABLE void showSnackBar(const QString& text, bool error = true);

    // From the view: the dialog closed with a result (undefined = dismissed).
    Q_INVOKABLE void finish(int id, const QVariant& result);
    // Closes a dialog from C++ (its view is asked to close) with a result.
    void close(int id, std::optional<QVariant> result);
    // Closes the dialog that shows this state object.
    void closeFor(QObject* state, std::optional<QVariant> result);

    int openCount() const { return int(m_open.size()); }
    QList<int> openIds() const { return m_open.keys(); }
    // The component of an open dialog, for tests and the key mechanism.
    QString componentOf(int id) const { return m_open.value(id).component; }
    QObject* stateOf(int id) const { return m_open.value(id).state; }

signals:
    void openRequested(int id, const QUrl& component, const QVariantMap& properties);
    void closeRequested(int id);
    void snackBarRequested(const QString& text, bool error);
    void openCountChanged();
    void finished(int id);

private:
    struct OpenDialog {
        QString component;
        QPointer<QObject> state;
    };
    int m_nextId = 1;
    QHash<int, OpenDialog> m_open;
    QHash<int, std::optional<QVariant>> m_results;
};

} // namespace korvala
