import QtQuick
import QtQuick.Controls
import Korvala

// One cell of the "__continue__" grid: the picture with a large play sign and,
// in a band over its bottom, the label and an amber progress bar. Enter or a
// tap resumes; a long press or Delete asks to remove.
AbstractButton {
    id: cell

    required property string label
    required property string logo
    required property real progress
    property real titleSize: 12
    property real bandHeight: 46

    signal entered()
    signal removeAsked()

    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            cell.entered()
        } else if (event.key === Qt.Key_Delete) {
            event.accepted = true
            cell.removeAsked()
        }
    }
    onPressAndHold: cell.removeAsked()

    background: Rectangle {
        radius: 8
        color: "#111827"
    }

    Item {
        anchors.fill: parent
        Icon {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -cell.bandHeight / 2
            name: "movie"
            size: Math.min(parent.width, parent.height) * 0.3
            color: Theme.textMuted
            visible: picture.status !== Image.Ready
        }
        Image {
            id: picture
            anchors.fill: parent
            anchors.margins: 1
            source: cell.logo
            sourceSize.width: Math.ceil(width)
            sourceSize.height: Math.ceil(height)
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: status === Image.Ready
        }
        Icon {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: -cell.bandHeight / 3
            code: 0xe038 // play_circle_filled
            size: Math.min(parent.width, parent.height) * 0.32
            color: Qt.rgba(1, 1, 1, 0.85)
        }
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 1
            height: cell.bandHeight + 3
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, 0.9) }
            }
            Text {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: bar.top
                anchors.margins: 6
                text: cell.label
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                horizontalAlignment: Text.AlignHCenter
                lineHeight: 1.25
                font.pixelSize: cell.titleSize
                font.bold: true
                color: "white"
            }
            Rectangle {
                id: bar
                objectName: "progressBar"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 3
                color: Qt.rgba(1, 1, 1, 0.15)
                Rectangle {
                    objectName: "progressFill"
                    width: parent.width * cell.progress
                    height: parent.height
                    color: Theme.amber
                }
            }
        }
        Rectangle {
            anchors.fill: parent
            radius: 8
            color: "transparent"
            border.width: cell.activeFocus ? 3 : 1
            border.color: cell.activeFocus ? Theme.amber : Qt.rgba(1, 1, 1, 0.08)
        }
    }
}
