import QtQuick
import QtQuick.Controls
import Korvala

// Short messages at the bottom of the window (red for errors), and notes with
// an action that stay until used or dismissed.
Item {
    id: host

    property string message: ""
    property bool error: true
    property SnackNote note: null

    Connections {
        target: App.dialogs
        function onSnackBarRequested(text, error) {
            host.note = null
            host.message = text
            host.error = error
            hideTimer.restart()
        }
        function onNoteRequested(note: SnackNote) {
            hideTimer.stop()
            host.message = ""
            host.note = note
        }
    }
    Connections {
        target: host.note
        function onClosed() { host.note = null }
    }
    Timer {
        id: hideTimer
        interval: 4000
        onTriggered: host.message = ""
    }
    Rectangle {
        objectName: "snackBar"
        visible: host.message.length > 0
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 48, snackText.implicitWidth + 48)
        height: snackText.implicitHeight + 28
        radius: 10
        color: host.error ? Theme.error : Theme.surfaceHigh
        Label {
            id: snackText
            objectName: "snackBarText"
            anchors.centerIn: parent
            width: parent.width - 48
            text: host.message
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
    Rectangle {
        objectName: "snackNote"
        visible: host.note !== null
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(parent.width - 48, noteRow.implicitWidth + 32)
        height: noteRow.implicitHeight + 20
        radius: 10
        color: host.note !== null && host.note.error ? Theme.error : Theme.success
        Row {
            id: noteRow
            anchors.centerIn: parent
            spacing: 12
            Label {
                objectName: "snackNoteText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, host.width - 48 - 32 - noteAction.width - noteClose.width - 24)
                text: host.note !== null ? host.note.text : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                elide: Text.ElideMiddle
            }
            AbstractButton {
                id: noteAction
                objectName: "snackNoteAction"
                anchors.verticalCenter: parent.verticalCenter
                activeFocusOnTab: true
                focusPolicy: Qt.StrongFocus
                padding: 8
                text: host.note !== null ? host.note.actionText : ""
                onClicked: if (host.note !== null) host.note.act()
                background: Rectangle {
                    radius: 6
                    color: noteAction.activeFocus ? Qt.rgba(1, 1, 1, 0.2) : "transparent"
                    border.width: noteAction.activeFocus ? 2 : 0
                    border.color: Theme.amber
                }
                contentItem: Text {
                    text: noteAction.text
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.bold: true
                }
            }
            CircleIconButton {
                id: noteClose
                objectName: "snackNoteClose"
                anchors.verticalCenter: parent.verticalCenter
                activeFocusOnTab: true
                iconName: "close"
                iconSize: 18
                padding: 4
                onClicked: if (host.note !== null) host.note.close()
            }
        }
    }
}
