import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// One tab of a row: amber with black text when selected, grey text otherwise,
// a white border while focused.
AbstractButton {
    id: chip

    property string label
    property bool selected: false

    focusPolicy: Qt.StrongFocus
    Layout.fillWidth: true
    implicitHeight: 44
    implicitWidth: implicitContentWidth + 32

    background: Rectangle {
        radius: height / 2
        color: chip.selected ? Theme.amber : "transparent"
        border.width: chip.activeFocus ? 2 : 0
        border.color: "white"
        Behavior on color { ColorAnimation { duration: 200 } }
        Behavior on border.width { NumberAnimation { duration: 200 } }
    }
    contentItem: Text {
        text: chip.label
        textFormat: Text.PlainText
        color: chip.selected ? "black" : Theme.textMuted
        font.pixelSize: 15
        font.bold: chip.selected
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Behavior on color { ColorAnimation { duration: 200 } }
    }
}
