#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

#include <qcoro/qcorotask.h>

namespace korvala {

class AppContext;

// Base of every screen's state object. The navigator owns it; its QML view
// binds to it through the required property `screen`. Subclasses name it
// with its namespace (`public korvala::Screen`): Qt 6.4's type registrar
// finds a base class only by its full name, and QML tools would not know it.
class Screen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are opened through the navigator")
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY isCurrentChanged)
    // True while one of the screen's own operations (a save, a dialog it
    // waits on) is running; tests wait for it to turn false.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    explicit Screen(AppContext* context);

    // The QML file of this screen's view.
    virtual QUrl view() const = 0;

    AppContext* context() const { return m_context; }
    bool isCurrent() const { return m_current; }
    bool busy() const { return m_running > 0; }

    // The back action (Escape, the remote's Back, the app bar's back button).
    // By default it closes this screen unless it is the first one.
    Q_INVOKABLE virtual void goBack();

    // Set by the navigator.
    void setCurrent(bool current);

signals:
    void isCurrentChanged();
    void busyChanged();

protected:
    // Runs one operation of the screen. The coroutine keeps its own lifetime
    // rules (a QPointer check after every co_await); this only counts it, so
    // busy tells when everything the screen started has ended.
    void track(QCoro::Task<> task);

    // "qrc:" address of a view file inside the module, e.g. "ui/Foo.qml".
    static QUrl moduleUrl(const char* path);

private:
    AppContext* m_context;
    bool m_current = false;
    int m_running = 0;
};

} // namespace korvala
