import QtQuick
import Korvala

// Wraps one focusable row or tile. Reports focus changes, hands keys to the
// owner's handler and, on a television, scrolls every enclosing list so the
// focused element sits in the middle.
FocusScope {
    id: wrapper

    // function(hasFocus) called when the focus arrives and when it leaves.
    property var onFocusChange: null
    // function(event) returning true when the key was handled.
    property var keyHandler: null
    property real alignment: 0.5

    activeFocusOnTab: true
    implicitWidth: childrenRect.width
    implicitHeight: childrenRect.height

    function _handleFocusChange() {
        if (typeof wrapper.onFocusChange === "function")
            wrapper.onFocusChange(wrapper.activeFocus)
        if (wrapper.activeFocus && App.isTvMode)
            Qt.callLater(wrapper._scrollIntoView)
    }

    function _scrollIntoView() {
        if (!wrapper.visible || !wrapper.activeFocus)
            return
        for (let p = wrapper.parent; p; p = p.parent) {
            if (p.contentY === undefined || p.contentHeight === undefined || p.flickableDirection === undefined)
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
        const anim = scrollAnimation.createObject(wrapper, { "target": target, "property": property, "to": to })
        anim.finished.connect(anim.destroy)
        anim.start()
    }

    onActiveFocusChanged: _handleFocusChange()

    Keys.onPressed: (event) => {
        if (typeof wrapper.keyHandler === "function")
            event.accepted = wrapper.keyHandler(event) === true
    }

    Component {
        id: scrollAnimation
        NumberAnimation {
            duration: 250
            easing.type: Easing.InOutQuad
        }
    }
}
