pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Korvala

// The full-screen player. It draws the screen's state and forwards every key
// and pointer event to it: the picture (magnified about the zoom's fixed
// point), the loading indicator, the error view, the double-tap zones with
// their indicators, the overlay layer, the desktop control bar, the volume
// bar, the side panels and the fast-forward or rewind badge. A focus scope,
// so the keys stay here when a focused button hides.
FocusScope {
    id: view

    required property FullscreenPlayerScreen screen

    // A shown button or row holds the focus: it takes Select and Enter.
    function controlFocused(): bool {
        const f = view.Window.activeFocusItem
        return f !== null && f !== view && f.activeFocusOnTab && f.visible
    }

    objectName: "playerView"
    focus: true

    Keys.onPressed: (event) => {
        event.accepted = view.screen.handleKeyPress(event.key, view.controlFocused(), event.isAutoRepeat)
    }

    Rectangle {
        anchors.fill: parent
        color: "black"
    }

    Item {
        id: picture
        anchors.fill: parent
        clip: true
        VideoView {
            id: video
            objectName: "videoView"
            anchors.fill: parent
            player: view.screen.player
            visible: !view.screen.hasError
            transform: Scale {
                origin.x: (view.screen.zoomAlignment.x + 1) / 2 * video.width
                origin.y: (view.screen.zoomAlignment.y + 1) / 2 * video.height
                xScale: view.screen.zoom
                yScale: view.screen.zoom
            }
        }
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

    // Double taps seek by 10 s; the band at the bottom stays for the control bar.
    Item {
        id: tapZones
        objectName: "doubleTapZones"
        anchors.fill: parent
        anchors.bottomMargin: 80
        visible: view.screen.hasPicture
        TapHandler {
            id: doubleTap
            onDoubleTapped: view.screen._handleDoubleTap(doubleTap.point.position.x, doubleTap.point.position.y,
                                                         view.width, view.height)
        }
        Rectangle {
            objectName: "backIndicator"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: -parent.width / 4
            width: backRow.implicitWidth + 28
            height: 52
            radius: 26
            color: Qt.rgba(0, 0, 0, 0.6)
            opacity: view.screen.showBackIndicator ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Row {
                id: backRow
                anchors.centerIn: parent
                spacing: 6
                Icon { name: "fast_rewind"; size: 26; color: "white" }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "-" + view.screen.seekIndicatorSeconds + "s"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
            }
        }
        Rectangle {
            objectName: "forwardIndicator"
            anchors.centerIn: parent
            anchors.horizontalCenterOffset: parent.width / 4
            width: forwardRow.implicitWidth + 28
            height: 52
            radius: 26
            color: Qt.rgba(0, 0, 0, 0.6)
            opacity: view.screen.showForwardIndicator ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200 } }
            Row {
                id: forwardRow
                anchors.centerIn: parent
                spacing: 6
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "+" + view.screen.seekIndicatorSeconds + "s"
                    color: "white"
                    font.pixelSize: 18
                    font.bold: true
                }
                Icon { name: "fast_forward"; size: 26; color: "white" }
            }
        }
    }

    PlayerOverlay {
        id: overlay
        objectName: "playerOverlay"
        anchors.fill: parent
        // The neighbour bar and guide box sit above the desktop bar.
        anchors.bottomMargin: controlBar.enabledBar ? 80 : 0
        screen: view.screen
        opacity: view.screen.overlaysVisible ? 1 : 0
        // Shown at once (while it fades in), so a television's focus request
        // right after finds the sleep button there, not the back button.
        visible: view.screen.overlaysVisible || opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    DesktopControlBar {
        id: controlBar
        readonly property bool enabledBar: view.screen.showControls && view.screen.hasPicture
        objectName: "controlBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        screen: view.screen
        opacity: enabledBar && view.screen.overlaysVisible ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 300 } }
    }

    // The volume bar, 90 from the right edge.
    Column {
        objectName: "volumeOverlay"
        anchors.right: parent.right
        anchors.rightMargin: 90
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        visible: view.screen.volumeOverlayVisible
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: view.screen.volume === 0 ? "volume_off" : view.screen.volume < 0.5 ? "volume_down" : "volume_up"
            size: 24
            color: "white"
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 5
            height: 0.42 * view.height
            radius: 2.5
            color: Qt.rgba(1, 1, 1, 0.25)
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: view.screen.volume * parent.height
                radius: 2.5
                color: Theme.amber
            }
        }
        Text {
            objectName: "volumeText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: Math.round(view.screen.volume * 100) + "%"
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
    }

    PlayerSidePanels {
        id: panels
        anchors.fill: parent
        screen: view.screen
        visible: view.screen.hasCategoryPanel
    }

    // Fast forward or rewind.
    Rectangle {
        objectName: "specialBadge"
        anchors.centerIn: parent
        visible: view.screen.specialActive
        width: specialRow.implicitWidth + 40
        height: 90
        radius: 20
        color: Qt.rgba(0, 0, 0, 0.6)
        Row {
            id: specialRow
            anchors.centerIn: parent
            spacing: 8
            Icon {
                name: view.screen.isRewinding ? "fast_rewind" : "fast_forward"
                size: 48
                color: "white"
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: Math.round(view.screen.specialFactor) + "x"
                color: "white"
                font.pixelSize: 40
                font.bold: true
            }
        }
    }

    // Sees every press, move, release and wheel turn, whatever it lands on;
    // the press goes on to the button or row under it.
    Item {
        objectName: "pointerObserver"
        anchors.fill: parent
        PointHandler {
            id: pointer
            onActiveChanged: {
                if (active)
                    view.screen.pointerPressed(pointer.point.position.x, pointer.point.position.y, view.width, view.height)
                else
                    view.screen.pointerReleased()
            }
            onPointChanged: if (active) view.screen.pointerMoved(pointer.point.position.x, pointer.point.position.y,
                                                                 view.width, view.height)
        }
        WheelHandler {
            id: wheel
            acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
            onWheel: (event) => view.screen.wheel(-event.angleDelta.y, wheel.point.position.x, wheel.point.position.y,
                                                  view.width, view.height)
        }
    }

    Connections {
        target: view.screen
        function onOverlayFocusWanted() { focusOverlay.restart() }
        function onMenuAnchorWanted(which: int) {
            view.screen.setMenuAnchor(which, overlay.anchorRect(which))
        }
        function onPanelChanged() {
            if (view.screen.categoryPanelOpen && !view.screen.channelPanelOpen)
                focusPanel.restart()
        }
    }
    // After the frame: the sleep button, else the back button (television).
    Timer {
        id: focusOverlay
        interval: 0
        onTriggered: (overlay.sleepButton.visible ? overlay.sleepButton : overlay.backButton).forceActiveFocus()
    }
    Timer {
        id: focusPanel
        interval: 0
        onTriggered: panels.focusCategories()
    }
}
