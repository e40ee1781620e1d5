import QtQuick
import QtQuick.Controls
import Korvala

// One card of the continue-watching row: the picture with a play sign, a red
// progress bar and the label on at most two lines. Enter or a tap resumes; a
// long press or Delete asks to remove. The properties are the model's roles.
AbstractButton {
    id: card

    required property string label
    required property string logo
    required property real progress

    signal entered()
    signal removeAsked()

    implicitWidth: 82
    implicitHeight: 130
    activeFocusOnTab: true
    focusPolicy: Qt.StrongFocus
    padding: 0

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
            event.accepted = true
            card.entered()
        } else if (event.key === Qt.Key_Delete) {
            event.accepted = true
            card.removeAsked()
        }
    }
    onPressAndHold: card.removeAsked()

    background: Rectangle {
        radius: 8
        color: "#111827"
        border.width: card.activeFocus ? 2 : 1
        border.color: card.activeFocus ? Theme.amber : Qt.rgba(1, 1, 1, 0.08)
    }

    Item {
        anchors.fill: parent
        anchors.margins: 2
        Rectangle {
            id: pictureArea
            width: parent.width
            height: parent.height - 36
            radius: 6
            color: "#0B1220"
            clip: true
            Icon {
                anchors.centerIn: parent
                name: "movie"
                size: 28
                color: Theme.textMuted
                visible: picture.status !== Image.Ready
            }
            Image {
                id: picture
                anchors.fill: parent
                source: card.logo
                sourceSize.width: 160
                sourceSize.height: 200
                fillMode: Image.PreserveAspectCrop
                asynchronous: true
                visible: status === Image.Ready
            }
            Icon {
                anchors.centerIn: parent
                code: 0xe038 // play_circle_filled
                size: 30
                color: Qt.rgba(1, 1, 1, 0.85)
            }
        }
        Rectangle {
            id: bar
            objectName: "progressBar"
            anchors.top: pictureArea.bottom
            width: parent.width
            height: 3
            color: Qt.rgba(1, 1, 1, 0.15)
            Rectangle {
                objectName: "progressFill"
                width: parent.width * card.progress
                height: parent.height
                color: "#E53935"
            }
        }
        Text {
            anchors.top: bar.bottom
            anchors.topMargin: 3
            width: parent.width
            height: 30
            text: card.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 10
            color: card.activeFocus ? Theme.amber : Theme.text
        }
    }
}
