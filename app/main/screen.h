#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace korvala {

class AppContext;

// Base of every screen's state object. The navigator owns it; its QML view
// binds to it through the required property `screen`.
class Screen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Screens are opened through the navigator")
    Q_PROPERTY(bool isCurrent READ isCurrent NOTIFY isCurrentChanged)
public:
    explicit Screen(AppContext* context);

    // The QML file of this screen's view.
    virtual QUrl view() const = 0;

    AppContext* context() const { return m_context; }
    bool isCurrent() const { return m_current; }

    // The back action (Escape, the remote's Back, the app bar's back button).
    // By default it closes this screen unless it is the first one.
    Q_INVOKABLE virtual void goBack();

    // Set by the navigator.
    void setCurrent(bool current);

signals:
    void isCurrentChanged();

protected:
    // "qrc:" address of a view file inside the module, e.g. "main/Foo.qml".
    static QUrl moduleUrl(const char* path);

private:
    AppContext* m_context;
    bool m_current = false;
};

} // namespace korvala
