pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// One of the three doors of the dashboard: icon badge, title, subtitle and
// the number of items, over a gradient of the type's colour. Amber when focused.
AbstractButton {
    id: tile

    property string title
    property string subtitle
    property int iconCode
    property color accent
    property int count
    property string countText

    readonly property bool focused: activeFocus
    readonly property color shownAccent: focused ? Theme.amber : accent

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    scale: focused ? 1.04 : (down ? 0.98 : 1.0)
    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }

    background: Item {
        // The glow: soft rings around the card that grow with the focus.
        Repeater {
            model: 3
            Rectangle {
                required property int index
                property real spread: (tile.focused ? 5 : 2) * (index + 1)
                x: -spread
                y: -spread
                width: tile.width + 2 * spread
                height: tile.height + 2 * spread
                radius: 20 + spread
                color: "transparent"
                border.width: tile.focused ? 5 : 2
                border.color: Qt.rgba(tile.shownAccent.r, tile.shownAccent.g, tile.shownAccent.b,
                                      (tile.focused ? 0.16 : 0.05) / (index + 1))
                Behavior on spread { NumberAnimation { duration: 150 } }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 20
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: Qt.rgba(tile.shownAccent.r, tile.shownAccent.g, tile.shownAccent.b, 0.38) }
                GradientStop { position: 1.0; color: Qt.rgba(tile.shownAccent.r * 0.3, tile.shownAccent.g * 0.3, tile.shownAccent.b * 0.3, 0.45) }
            }
        }
        // The diagonal: a darker veil over the lower right half.
        Rectangle {
            anchors.fill: parent
            radius: 20
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0.04, 0.055, 0.1, 0.55) }
            }
        }
        Rectangle {
            objectName: "tileBorder"
            anchors.fill: parent
            radius: 20
            color: "transparent"
            border.width: tile.focused ? 3 : 1.5
            border.color: Qt.rgba(tile.shownAccent.r, tile.shownAccent.g, tile.shownAccent.b, tile.focused ? 1 : 0.5)
            Behavior on border.width { NumberAnimation { duration: 150 } }
        }
    }

    contentItem: ColumnLayout {
        spacing: 6
        Item { Layout.fillHeight: true }
        Rectangle {
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: 64
            implicitHeight: 64
            radius: 32
            color: Qt.rgba(tile.shownAccent.r, tile.shownAccent.g, tile.shownAccent.b, 0.22)
            border.width: 1
            border.color: Qt.rgba(tile.shownAccent.r, tile.shownAccent.g, tile.shownAccent.b, 0.6)
            Icon {
                anchors.centerIn: parent
                code: tile.iconCode
                size: 34
                color: tile.focused ? Theme.amber : "white"
            }
        }
        Label {
            objectName: "tileTitle"
            text: tile.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            font.bold: true
            font.letterSpacing: 1.5
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            text: tile.subtitle
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 13
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            Layout.fillWidth: true
        }
        Label {
            objectName: "countText"
            visible: tile.count > 0
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            leftPadding: 10
            rightPadding: 10
            Layout.preferredHeight: 24
            verticalAlignment: Text.AlignVCenter
            text: tile.countText
            textFormat: Text.PlainText
            color: tile.focused ? Theme.amber : "white"
            font.pixelSize: 12
            font.bold: true
            background: Rectangle {
                objectName: "countBadge"
                radius: 12
                color: Qt.rgba(0, 0, 0, 0.35)
            }
        }
        Item { Layout.fillHeight: true }
    }
}
