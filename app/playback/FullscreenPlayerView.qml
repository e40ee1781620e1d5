pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The full-screen player: the picture fitted on black, the amber indicator
// while the stream opens, the error view with its button, and on the desktop
// a control bar.
Rectangle {
    id: view

    required property FullscreenPlayerScreen screen

    objectName: "playerView"
    color: "black"
    focus: true

    VideoView {
        id: video
        objectName: "videoView"
        anchors.fill: parent
        player: view.screen.player
        visible: !view.screen.hasError
    }

    BusyIndicator {
        objectName: "playerLoading"
        anchors.centerIn: parent
        running: view.screen.loading
        visible: running
        palette.dark: Theme.amber
    }

    Column {
        id: errorView
        objectName: "playerError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 14
        visible: view.screen.hasError
        onVisibleChanged: if (visible) tryAgain.forceActiveFocus()
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: Theme.error
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: App.t("connection_error")
            font.pixelSize: 18
            font.bold: true
            color: Theme.text
        }
        Text {
            objectName: "playerErrorDetail"
            width: parent.width
            visible: view.screen.errorDetail.length > 0
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            text: view.screen.errorDetail
            font.pixelSize: 12
            color: Theme.textMuted
        }
        AppButton {
            id: tryAgain
            objectName: "tryAgainButton"
            anchors.horizontalCenter: parent.horizontalCenter
            activeFocusOnTab: true
            text: App.t("try_again")
            icon.width: 0
            onClicked: view.screen.tryAgain()
        }
    }

    PlayerControls {
        objectName: "playerControls"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: view.screen.showControls && view.screen.player !== null && !view.screen.hasError
        player: view.screen.player
        title: view.screen.title
        seekable: view.screen.isOnDemand
    }
}
