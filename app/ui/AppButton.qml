import QtQuick
import QtQuick.Controls
import Korvala

// A text button of the theme: filled, or flat; amber ring while focused.
Button {
    id: control

    property color fillColor: Theme.amber
    property color textColor: "black"

    focusPolicy: Qt.StrongFocus
    padding: 12
    font.pixelSize: 15
    font.bold: true

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.flat ? (control.activeFocus ? Theme.amber : Theme.text) : control.textColor
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }
    background: Rectangle {
        implicitWidth: 96
        implicitHeight: 44
        radius: 10
        color: control.flat ? (control.activeFocus ? Theme.focusFill : "transparent")
                            : Qt.darker(control.fillColor, control.down ? 1.2 : 1.0)
        border.width: control.activeFocus ? 2.5 : 0
        border.color: control.flat ? Theme.amber : "white"
        Behavior on color { ColorAnimation { duration: 150 } }
    }
}
