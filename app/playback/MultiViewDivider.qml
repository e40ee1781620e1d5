import QtQuick
import Korvala

// A divider between two slots: a thin amber line, the resize cursor, and the
// drag distance reported in pixels along the direction it moves.
Item {
    id: divider

    property bool vertical: true
    signal dragged(real pixels)

    Rectangle {
        anchors.centerIn: parent
        width: divider.vertical ? 2 : parent.width
        height: divider.vertical ? parent.height : 2
        color: Theme.amber
        opacity: area.pressed || area.containsMouse ? 0.9 : 0.45
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: divider.vertical ? Qt.SplitHCursor : Qt.SplitVCursor
        property real last: 0
        function along(mouse: var): real {
            const p = area.mapToItem(null, mouse.x, mouse.y)
            return divider.vertical ? p.x : p.y
        }
        onPressed: (mouse) => last = along(mouse)
        onPositionChanged: (mouse) => {
            if (!pressed)
                return
            const now = along(mouse)
            divider.dragged(now - last)
            last = now
        }
    }
}
