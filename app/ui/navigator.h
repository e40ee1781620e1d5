#pragma once

#include <QList>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

namespace korvala {

class Screen;

// The navigation stack. It owns the screen objects; the QML StackView of the
// root follows its `changed` signal. A screen leaving the stack is deleted
// once the view has let go of it, which releases its players, timers and servers.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application context")
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)
    Q_PROPERTY(korvala::Screen* current READ current NOTIFY currentChanged)
public:
    enum Operation { Push, Replace, ClearAndPush, Pop };
    Q_ENUM(Operation)

    explicit Navigator(QObject* parent = nullptr);
    ~Navigator() override;

    int depth() const { return int(m_stack.size()); }
    Screen* current() const { return m_stack.isEmpty() ? nullptr : m_stack.last(); }
    const QList<Screen*>& screens() const { return m_stack; }
    template <class T> T* currentAs() const { return qobject_cast<T*>(current()); }

    void push(Screen* screen);
    // Replaces the top screen.
    void replace(Screen* screen);
    // Removes every screen, then opens this one.
    void clearAndPush(Screen* screen);
    // Closes the top screen unless it is the only one.
    bool pop();

signals:
    // For the view: what happened, and the screen now on top (null for Pop).
    void changed(korvala::Navigator::Operation operation, korvala::Screen* screen, const QUrl& view);
    void depthChanged();
    void currentChanged();

private:
    void adopt(Screen* screen);
    void release(Screen* screen);
    void settle(Screen* previous, int previousDepth);
    void dropLeaving();

    QList<Screen*> m_stack;
    QList<Screen*> m_leaving;
};

} // namespace korvala
