import QtQuick
import QtQuick.Controls
import Korvala

// Short messages at the bottom of the window; red for errors.
Item {
    id: host

    property string message: ""
    property bool error: true

    Connections {
        target: App.dialogs
        function onSnackBarRequested(text, error) {
            host.message = text
            host.error = error
            hideTimer.restart()
        }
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
            color: "white"
            font.pixelSize: 15
            wrapMode: Text.WordWrap
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
