import QtQuick
import QtQuick.Controls
import Korvala

// One poster of the browser's grid: the picture (loaded at the cell's size
// from the shared image cache) or a film sign, and the title in a band over
// its bottom. The properties are the roles of the title model.
AbstractButton {
    id: item

    required property string title
    required property string logo
    required property bool opened
    required property real progress
    required property bool watched
    property real titleSize: 12
    property real bandHeight: 46

    signal entered()
    // The menu key or a long press: the favourites' order menu.
    signal menuRequested()

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    onPressAndHold: item.menuRequested()
    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Menu) {
            event.accepted = true
            item.menuRequested()
        } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            item.entered()
        }
    }

    background: Rectangle {
        radius: 8
        color: "#111827"
    }

    Item {
        anchors.fill: parent
        Icon {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -item.bandHeight / 2
            name: "movie"
            size: Math.min(parent.width, parent.height) * 0.3
            color: Theme.textMuted
            visible: poster.status !== Image.Ready
        }
        Image {
            id: poster
            objectName: "posterImage"
            anchors.fill: parent
            anchors.margins: 1
            source: item.logo
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
        WatchMarks {
            anchors.fill: parent
            anchors.margins: 1
            progress: item.progress
            watched: item.watched
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            height: item.bandHeight
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
            }
            Text {
                anchors.fill: parent
                anchors.margins: 6
                text: item.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignBottom
                lineHeight: 1.25
                font.pixelSize: item.titleSize
                font.bold: true
                color: item.opened ? "#FFE082" : "white"
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: item.activeFocus ? 3 : item.opened ? 2 : 1
            border.color: item.activeFocus || item.opened ? Theme.amber : Qt.rgba(1, 1, 1, 0.08)
        }
    }
}
