import QtQuick
import QtQuick.Controls
import Korvala

// One result of the global search: picture (or the type icon on a tint of the
// type colour), name, and type with category in the type colour. The
// properties are the roles of the result model.
AbstractButton {
    id: row

    required property string name
    required property string logo
    required property string type
    required property string category
    required property color typeColor
    required property string typeIcon

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    implicitHeight: 64
    padding: 10

    background: Rectangle {
        radius: 10
        color: row.activeFocus ? Theme.focusFill : (row.hovered ? Qt.rgba(1, 1, 1, 0.04) : "transparent")
        border.width: row.activeFocus ? 2 : 0
        border.color: Theme.amber
    }

    Item {
        x: row.leftPadding
        y: row.topPadding
        width: row.availableWidth
        height: row.availableHeight
        Rectangle {
            id: picture
            width: 44
            height: 44
            anchors.verticalCenter: parent.verticalCenter
            radius: 8
            clip: true
            color: Qt.rgba(row.typeColor.r, row.typeColor.g, row.typeColor.b, 0.15)
            Icon {
                anchors.centerIn: parent
                name: row.typeIcon
                size: 24
                color: row.typeColor
                visible: logoImage.status !== Image.Ready
            }
            Image {
                id: logoImage
                objectName: "resultLogo"
                anchors.fill: parent
                source: row.logo
                sourceSize.width: 88
                sourceSize.height: 88
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
        }
        Column {
            anchors.left: picture.right
            anchors.leftMargin: 14
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 3
            Text {
                width: parent.width
                text: row.name
                elide: Text.ElideRight
                font.pixelSize: 15
                font.bold: true
                color: Theme.text
            }
            Text {
                width: parent.width
                text: row.type + " • " + row.category
                elide: Text.ElideRight
                font.pixelSize: 12
                color: row.typeColor
            }
        }
    }
}
