import QtQuick
import Korvala

// Wraps one focusable row or tile. Reports focus changes, hands keys to the
// owner's handler and, on a television, scrolls every enclosing list so the
// focused element sits in the middle.
FocusScope {
    id: wrapper

    // The focus arrived (hasFocus) or left.
    signal focusChange(bool hasFocus)
    // A key (a KeyEvent) reached the element; a handler that takes it sets
    // event.accepted.
    signal keyPressed(var event)
    property real alignment: 0.5

    activeFocusOnTab: true
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    function _handleFocusChange() {
        wrapper.focusChange(wrapper.activeFocus)
        if (wrapper.activeFocus && App.isTvMode)
            scrollLater.start()
    }

    function _scrollIntoView() {
        if (!wrapper.visible || !wrapper.activeFocus)
            return
        for (let item = wrapper.parent; item; item = item.parent) {
            const p = item as Flickable
            if (!p)
                continue
            const pos = wrapper.mapToItem(p.contentItem, 0, 0)
            if (p.contentHeight > p.height) {
                const y = pos.y + wrapper.height / 2 - p.height * wrapper.alignment
                const lo = p.originY
                const hi = p.originY + p.contentHeight - p.height
                _animate(p, "contentY", Math.max(lo, Math.min(hi, y)))
            }
            if (p.contentWidth > p.width) {
                const x = pos.x + wrapper.width / 2 - p.width * wrapper.alignment
                const lo = p.originX
                const hi = p.originX + p.contentWidth - p.width
                _animate(p, "contentX", Math.max(lo, Math.min(hi, x)))
            }
        }
    }

    function _animate(target, property, to) {
        const anim = scrollAnimation.createObject(wrapper, { "target": target, "property": property, "to": to }) as NumberAnimation
        anim.finished.connect(anim.destroy)
        anim.start()
    }

    onActiveFocusChanged: _handleFocusChange()

    Keys.onPressed: (event) => {
        event.accepted = false
        wrapper.keyPressed(event)
    }

    // After the focus change has settled: a list may still be placing the row.
    Timer {
        id: scrollLater
        interval: 0
        onTriggered: wrapper._scrollIntoView()
    }

    Component {
        id: scrollAnimation
        NumberAnimation {
            duration: 250
            easing.type: Easing.InOutQuad
        }
    }
}
