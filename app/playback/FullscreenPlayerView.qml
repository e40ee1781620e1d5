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

    // A press on one of the buttons that stay on the picture's edges.
    function onButton(p: point): bool {
        const buttons = [overlay.backButton, errorBack, tryAgain]
        for (const b of buttons) {
            if (!b.visible)
                continue
            const q = b.mapFromItem(view, p.x, p.y)
            if (q.x >= 0 && q.y >= 0 && q.x < b.width && q.y < b.height)
                return true
        }
        return false
    }

    objectName: "playerView"
    focus: true
    // The error view's button takes the focus whenever the view gets it back.
    onActiveFocusChanged: if (activeFocus && view.screen.hasError) focusTryAgain.restart()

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
            holdPicture: view.screen.session.holdPicture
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

    // Sound without a picture: the channel's logo, else a large note, on black.
    Item {
        objectName: "audioOnlyView"
        anchors.fill: parent
        visible: view.screen.session.audioOnly && !view.screen.hasError
        Image {
            id: audioLogo
            anchors.centerIn: parent
            width: Math.min(parent.width, parent.height) / 3
            height: width
            source: view.screen.logo
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Icon {
            anchors.centerIn: parent
            visible: audioLogo.status !== Image.Ready
            name: "music_note"
            size: Math.min(parent.width, parent.height) / 4
            color: Theme.textMuted
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            y: parent.height * 0.72
            text: App.t("audio_only")
            color: Theme.textMuted
            font.pixelSize: 16
        }
    }

    Column {
        id: errorView
        objectName: "playerError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 560)
        spacing: 14
        visible: view.screen.hasError
        onVisibleChanged: if (visible) focusTryAgain.restart()
        // A failure found before the view was made (an address refused at once).
        Component.onCompleted: if (visible) focusTryAgain.restart()
        Timer {
            id: focusTryAgain
            interval: 0
            onTriggered: tryAgain.forceActiveFocus()
        }
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: Theme.error
        }
        Text {
            objectName: "playerErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: view.screen.errorText
            font.pixelSize: 18
            font.bold: true
            color: Theme.text
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            AppButton {
                id: errorBack
                objectName: "errorBackButton"
                activeFocusOnTab: true
                text: App.t("back")
                icon.width: 0
                onClicked: view.screen.goBack()
            }
            AppButton {
                id: tryAgain
                objectName: "tryAgainButton"
                activeFocusOnTab: true
                text: App.t("try_again")
                icon.width: 0
                onClicked: view.screen.tryAgain()
            }
        }
    }

    // The stream reconnects by itself: the last picture stays under this.
    Rectangle {
        objectName: "reconnectBadge"
        anchors.horizontalCenter: parent.horizontalCenter
        y: 72
        visible: view.screen.session.reconnecting && !view.screen.hasError
        width: reconnectRow.implicitWidth + 24
        height: 34
        radius: 17
        color: Qt.rgba(0, 0, 0, 0.7)
        Row {
            id: reconnectRow
            anchors.centerIn: parent
            spacing: 8
            BusyIndicator {
                width: 20
                height: 20
                running: parent.parent.visible
                palette.dark: Theme.amber
            }
            Text {
                objectName: "reconnectText"
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: App.t("reconnecting_badge").arg(view.screen.session.attempt).arg(3)
                color: "white"
                font.pixelSize: 14
            }
        }
    }

    // After an episode's end: the next one starts unless a key stops it.
    Rectangle {
        objectName: "nextEpisodeBox"
        anchors.right: parent.right
        anchors.rightMargin: 32
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 120
        visible: view.screen.nextEpisodeSeconds > 0
        width: Math.min(nextColumn.implicitWidth + 32, view.width - 64)
        height: nextColumn.implicitHeight + 24
        radius: 12
        color: Qt.rgba(0.06, 0.09, 0.16, 0.92)
        border.color: Theme.amber
        border.width: 1
        Column {
            id: nextColumn
            anchors.centerIn: parent
            spacing: 4
            Text {
                objectName: "nextEpisodeText"
                textFormat: Text.PlainText
                text: view.screen.nextEpisodeText
                color: "white"
                font.pixelSize: 16
                font.bold: true
            }
            Text {
                text: App.t("any_key_cancels")
                color: Theme.textMuted
                font.pixelSize: 12
            }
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
                    textFormat: Text.PlainText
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
                    textFormat: Text.PlainText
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

    // The number being typed, then a notice for a number without a channel;
    // top right, as a set-top box shows it.
    Rectangle {
        objectName: "numberEntry"
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 32
        // Below the overlay's top row of buttons.
        anchors.topMargin: 88
        visible: view.screen.numberEntry.active || view.screen.numberNotice.length > 0
        width: Math.max(96, numberEntryText.implicitWidth + 32)
        height: 64
        radius: 12
        color: Qt.rgba(0.06, 0.09, 0.16, 0.88)
        border.color: Theme.amber
        border.width: 2
        Text {
            id: numberEntryText
            objectName: "numberEntryText"
            anchors.centerIn: parent
            textFormat: Text.PlainText
            text: view.screen.numberEntry.active ? view.screen.numberEntry.digits + "_" : view.screen.numberNotice
            color: "white"
            font.pixelSize: view.screen.numberEntry.active ? 36 : 18
            font.bold: true
        }
    }

    // The volume: a bar with its value, over the picture's lower middle.
    Rectangle {
        objectName: "volumeOverlay"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Math.max(120, view.height * 0.18)
        visible: view.screen.volumeOverlayVisible
        width: 360
        height: 56
        radius: 14
        color: Qt.rgba(0.06, 0.09, 0.16, 0.88)
        Row {
            anchors.centerIn: parent
            spacing: 14
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: view.screen.muted || view.screen.volume === 0 ? "volume_off"
                      : view.screen.volume < 0.5 ? "volume_down" : "volume_up"
                size: 28
                color: "white"
            }
            Rectangle {
                objectName: "volumeBar"
                anchors.verticalCenter: parent.verticalCenter
                width: 220
                height: 8
                radius: 4
                color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    width: view.screen.volume * parent.width
                    height: parent.height
                    radius: 4
                    color: view.screen.muted ? Theme.textMuted : Theme.amber
                }
            }
            Text {
                objectName: "volumeText"
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                textFormat: Text.PlainText
                text: Math.round(view.screen.volume * 100)
                color: "white"
                font.pixelSize: 20
                font.bold: true
            }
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
                textFormat: Text.PlainText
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
                if (!active) {
                    view.screen.pointerReleased()
                    return
                }
                view.screen.cancelNextEpisode()
                // A press on a button is the button's (the back arrow sits on the left edge).
                if (view.onButton(pointer.point.position))
                    return
                view.screen.pointerPressed(pointer.point.position.x, pointer.point.position.y, view.width, view.height)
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
    // After the frame: on the television the sleep button, else the back button.
    Timer {
        id: focusOverlay
        interval: 0
        onTriggered: (App.isTvMode && overlay.sleepButton.visible ? overlay.sleepButton : overlay.backButton).forceActiveFocus()
    }
    Timer {
        id: focusPanel
        interval: 0
        onTriggered: panels.focusCategories()
    }
}
