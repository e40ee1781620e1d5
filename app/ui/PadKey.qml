import QtQuick
import QtQuick.Controls
import Korvala

// One key of the PIN keypad: a digit or an icon, amber while focused.
AbstractButton {
    id: key

    property string label: ""
    property string iconName: ""

    objectName: label.length > 0 ? "pinKey" + label : ""
    width: 64
    height: 64
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: width / 2
        color: key.activeFocus ? Theme.focusFill : (key.down ? Theme.surfaceHigh : Qt.rgba(1, 1, 1, 0.06))
        border.width: key.activeFocus ? 2.5 : 0
        border.color: Theme.amber
        Behavior on color { ColorAnimation { duration: 150 } }
    }
    contentItem: Item {
        Text {
            anchors.centerIn: parent
            visible: key.label.length > 0
            text: key.label
            textFormat: Text.PlainText
            color: key.activeFocus ? Theme.amber : Theme.text
            font.pixelSize: 24
            font.bold: true
        }
        Icon {
            anchors.centerIn: parent
            visible: key.iconName.length > 0
            name: key.iconName
            color: key.activeFocus ? Theme.amber : Theme.text
        }
    }
}
