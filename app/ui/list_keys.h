#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlEngine>

class QQuickItem;
class QQuickWindow;

namespace korvala {

// Arrow and paging keys inside a ListView or GridView, the same for every list:
//
//     ListView { ListKeys.enabled: true; ... }
//
// An arrow that no delegate took and that points along the view moves its
// current index one step (a GridView through its moveCurrentIndexLeft/Right/
// Up/Down), brings the new current item into sight (to the middle on a
// television) and gives it the focus. Only the current item needs to exist,
// so it works on long lists whose delegates are made as they scroll in. At
// the first or last item, and across the view's direction, the key stays
// unclaimed and the window's key navigation takes the focus out of the view.
//
// Page Up and Page Down move by the rows in sight (a grid by its whole rows),
// Home and End to the first and last item.
//
// Focus that arrives in a delegate by other ways (the nearest-item search, a
// click) makes that delegate the current item. Delegates are the focusable
// items themselves, or focus scopes.
class ListKeys : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(korvala::ListKeys)
    QML_UNCREATABLE("Attached to a ListView or GridView")
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
public:
    explicit ListKeys(QObject* attachee);
    static ListKeys* qmlAttachedProperties(QObject* object);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);

signals:
    void enabledChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Kind { None, List, Grid };

    bool handleKey(int key);
    // The index of the delegate holding item, or -1 when it is not in the view.
    int delegateIndex(QQuickItem* item) const;
    void watchWindow(QQuickWindow* window);
    void focusMoved();
    void bringIntoView(int index);
    void focusCurrent();
    int currentIndex() const;
    bool centred() const;
    int pageSize() const;

    QPointer<QQuickItem> m_view;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_focusConnection;
    Kind m_kind = Kind::None;
    bool m_enabled = true;
};

} // namespace korvala
