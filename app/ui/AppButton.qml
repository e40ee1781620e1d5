import QtQuick
import QtQuick.Controls
import Korvala

// A text button of the theme: filled, or flat; amber ring while focused; an
// icon of the theme's font before the text when `iconCode` is set.
Button {
    id: control

    property color fillColor: Theme.amber
    property color textColor: "black"
    property int iconCode: 0
    readonly property color foreground: control.flat ? (control.activeFocus ? Theme.amber : Theme.text)
                                                     : control.textColor

    focusPolicy: Qt.StrongFocus
    padding: 12
    font.pixelSize: 15
    font.bold: true

    // No ids inside (controls build it late): the parts are found as children.
    contentItem: Item {
        readonly property real iconRoom: control.iconCode > 0 ? control.font.pixelSize + 13 : 0
        implicitWidth: iconRoom + (children[0].children[1] as Text).implicitWidth
        implicitHeight: Math.max((children[0].children[1] as Text).implicitHeight, control.font.pixelSize + 5)
        Row {
            anchors.centerIn: parent
            spacing: control.iconCode > 0 ? 8 : 0
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconCode > 0
                code: control.iconCode
                size: control.font.pixelSize + 5
                color: control.foreground
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, (parent.parent as Item).width - (control.iconCode > 0 ? control.font.pixelSize + 13 : 0))
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: control.foreground
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                elide: Text.ElideRight
            }
        }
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
