import QtQuick
import QtQuick.Controls
import Korvala

// One profile of the chooser: a round badge in the profile's colour with its
// icon, a lock when it has a PIN, and the name below. The properties are the
// roles of the chooser's tile model.
AbstractButton {
    id: tile

    required property string name
    required property color profileColor
    required property string glyph
    required property bool isCurrent
    required property bool hasPin

    width: 120
    height: 150
    focusPolicy: Qt.StrongFocus

    background: Rectangle {
        radius: 16
        color: tile.activeFocus ? Theme.focusFill : (tile.hovered ? Qt.rgba(1, 1, 1, 0.05) : "transparent")
        border.width: tile.activeFocus ? 2 : 0
        border.color: Theme.amber
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    contentItem: Column {
        topPadding: 10
        spacing: 12
        Rectangle {
            objectName: "badge"
            width: 88
            height: 88
            radius: 44
            anchors.horizontalCenter: parent.horizontalCenter
            color: Qt.rgba(tile.profileColor.r, tile.profileColor.g, tile.profileColor.b, 0.15)
            border.width: tile.isCurrent ? 2.5 : 1.5
            border.color: tile.isCurrent ? tile.profileColor
                                         : Qt.rgba(tile.profileColor.r, tile.profileColor.g, tile.profileColor.b, 0.4)
            Text {
                anchors.centerIn: parent
                text: tile.glyph
                textFormat: Text.PlainText
                font.family: Theme.iconFont
                font.pixelSize: 44
                color: tile.profileColor
            }
            Rectangle {
                objectName: "lockBadge"
                visible: tile.hasPin
                width: 26
                height: 26
                radius: 13
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                color: Theme.background
                border.color: tile.profileColor
                border.width: 1.5
                Icon {
                    anchors.centerIn: parent
                    name: "lock"
                    size: 15
                    color: tile.profileColor
                }
            }
        }
        Label {
            width: parent.width
            text: tile.name
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 15
            elide: Text.ElideRight
            maximumLineCount: 1
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
