import QtQuick
import QtQuick.Controls
import Korvala

// A round icon button whose look follows the keyboard focus.
AbstractButton {
    id: control

    property string iconName
    property int iconCode: 0
    property color iconColor: "white"
    property real iconSize: 24
    property color focusFill: Qt.rgba(1.0, 0.757, 0.027, 0.15)
    property real focusRing: 2.5
    property string tooltip: ""

    readonly property bool focused: activeFocus

    focusPolicy: Qt.StrongFocus
    padding: 8
    implicitWidth: iconSize + 2 * padding
    implicitHeight: iconSize + 2 * padding

    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
    ToolTip.delay: 500

    background: Rectangle {
        radius: width / 2
        color: control.focused ? control.focusFill : (control.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent")
        border.width: control.focused ? control.focusRing : 0
        border.color: Theme.amber
        Behavior on color { ColorAnimation { duration: 150 } }
        Behavior on border.width { NumberAnimation { duration: 150 } }
    }
    contentItem: Icon {
        name: control.iconName
        code: control.iconCode > 0 ? control.iconCode : (control.iconName.length > 0 ? (Theme.icons[control.iconName] || 0) : 0)
        size: control.iconSize
        color: control.focused ? Theme.amber : control.iconColor
        Behavior on color { ColorAnimation { duration: 150 } }
    }
}
