import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// One tile of the settings hub: the icon on an amber square, the title, the
// description (not in the compact form) and a forward arrow.
AbstractButton {
    id: tile

    required property string iconName
    required property string title
    required property string description
    property bool compact: false

    focusPolicy: Qt.StrongFocus
    activeFocusOnTab: true
    padding: compact ? 10 : 16
    implicitHeight: row.implicitHeight + 2 * padding

    background: Rectangle {
        radius: 14
        color: tile.activeFocus ? "#2E3B52" : Theme.surface
        border.width: tile.activeFocus ? 2 : 0
        border.color: Theme.amber
        Behavior on color { ColorAnimation { duration: 150 } }
    }

    RowLayout {
        id: row
        x: tile.leftPadding
        y: tile.topPadding
        width: tile.availableWidth
        spacing: tile.compact ? 12 : 16

        Rectangle {
            implicitWidth: tile.compact ? 36 : 44
            implicitHeight: implicitWidth
            radius: 10
            color: Qt.rgba(1.0, 0.757, 0.027, 0.12)
            Icon {
                anchors.centerIn: parent
                name: tile.iconName
                size: tile.compact ? 20 : 22
                color: Theme.amber
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: tile.compact ? 14 : 15
                font.bold: true
                elide: Text.ElideRight
            }
            Label {
                objectName: tile.objectName + "Description"
                Layout.fillWidth: true
                visible: !tile.compact
                text: tile.description
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 13
                elide: Text.ElideRight
            }
        }
        Icon {
            name: "arrow_forward_ios"
            size: tile.compact ? 14 : 16
            color: tile.activeFocus ? Theme.amber : Theme.textMuted
        }
    }
}
