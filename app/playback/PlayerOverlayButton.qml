import QtQuick
import QtQuick.Controls
import Korvala

// A round button of the player's overlay: an 18 icon on a translucent dark
// ground; with the focus the ground turns amber with a white ring and the
// icon black.
AbstractButton {
    id: control

    property string iconName
    property color iconColor: "white"
    property string tooltip: ""
    // Where Arrow Up leads (the overlay's back arrow from its top row), so the
    // way out is never more than two presses away; null: the nearest control.
    property Item upTarget: null

    focusPolicy: Qt.StrongFocus
    padding: 10
    implicitWidth: 18 + 2 * padding
    implicitHeight: 18 + 2 * padding

    Keys.onUpPressed: (event) => {
        if (control.upTarget !== null && control.upTarget.visible) {
            control.upTarget.forceActiveFocus()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
    ToolTip.delay: 500

    background: Rectangle {
        radius: width / 2
        color: control.activeFocus ? Theme.amber : Qt.rgba(0, 0, 0, control.hovered ? 0.7 : 0.5)
        border.width: control.activeFocus ? 2 : 0
        border.color: "white"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    contentItem: Icon {
        name: control.iconName
        size: 18
        color: control.activeFocus ? "black" : control.iconColor
    }
}
