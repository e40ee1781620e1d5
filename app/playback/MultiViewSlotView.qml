pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// One slot of the multi-view: empty, reconnecting, in error, loading or the
// picture, with its top band and, on the active slot, its controls.
FocusScope {
    id: tile

    required property MultiViewScreen screen
    required property MultiViewSlot slotState
    readonly property int slotIndex: slotState.index
    readonly property bool showControls: slotState.active && screen.controlsVisible && slotState.hasEntry
    readonly property Player player: slotState.player

    // An arrow asks for the slot next to this one.
    signal neighbourWanted(int to)

    objectName: "slot" + slotIndex
    activeFocusOnTab: true
    clip: true

    Keys.onPressed: (event) => {
        if (tile.screen.handleSlotKey(tile.slotIndex, event.key)) {
            event.accepted = true
            return
        }
        const to = tile.screen.neighbourSlot(tile.slotIndex, event.key)
        if (to >= 0) {
            event.accepted = true
            tile.neighbourWanted(to)
        }
    }

    // A press anywhere on the card makes the slot active.
    TapHandler {
        gesturePolicy: TapHandler.WithinBounds
        onPressedChanged: if (pressed) tile.screen._selectActiveSlot(tile.slotIndex)
    }
    WheelHandler {
        onWheel: (event) => tile.screen.wheel(tile.slotIndex, -event.angleDelta.y, event.x, event.y,
                                              tile.width, tile.height)
    }

    Rectangle {
        id: card
        anchors.fill: parent
        radius: 12
        color: "black"
    }

    // --- the picture ------------------------------------------------------------------
    VideoView {
        id: video
        objectName: "slotVideo" + tile.slotIndex
        anchors.fill: parent
        anchors.margins: 3
        player: tile.player
        visible: tile.player !== null && !tile.slotState.reconnecting && !tile.slotState.hasError
        transform: Scale {
            origin.x: (tile.slotState.zoomAlignment.x + 1) / 2 * video.width
            origin.y: (tile.slotState.zoomAlignment.y + 1) / 2 * video.height
            xScale: tile.slotState.zoom
            yScale: tile.slotState.zoom
        }
    }

    // --- empty ------------------------------------------------------------------------
    Column {
        visible: !tile.slotState.hasEntry
        anchors.centerIn: parent
        spacing: 12
        CircleIconButton {
            objectName: "slotAddIcon" + tile.slotIndex
            anchors.horizontalCenter: parent.horizontalCenter
            iconName: "add"
            iconSize: 56
            iconColor: Theme.textMuted
            onClicked: tile.screen._openChannelPicker(tile.slotIndex)
        }
        AppButton {
            objectName: "slotAdd" + tile.slotIndex
            anchors.horizontalCenter: parent.horizontalCenter
            text: App.t("add_channel")
            onClicked: tile.screen._openChannelPicker(tile.slotIndex)
        }
    }

    // --- reconnecting -----------------------------------------------------------------
    Column {
        objectName: "slotReconnecting" + tile.slotIndex
        visible: tile.slotState.hasEntry && tile.slotState.reconnecting
        anchors.centerIn: parent
        spacing: 10
        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32
            running: parent.visible
        }
        Text {
            objectName: "slotReconnectText" + tile.slotIndex
            anchors.horizontalCenter: parent.horizontalCenter
            textFormat: Text.PlainText
            text: tile.slotState.reconnectText
            color: Theme.text
            font.pixelSize: 14
        }
    }

    // --- error ------------------------------------------------------------------------
    Column {
        objectName: "slotError" + tile.slotIndex
        visible: tile.slotState.hasEntry && tile.slotState.hasError
        anchors.centerIn: parent
        spacing: 10
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 40
            color: Theme.error
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: App.t("connection_error_short")
            color: Theme.text
            font.pixelSize: 15
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 8
            CircleIconButton {
                objectName: "slotRefresh" + tile.slotIndex
                iconName: "refresh"
                onClicked: tile.screen.refreshSlot(tile.slotIndex)
            }
            CircleIconButton {
                objectName: "slotErrorClose" + tile.slotIndex
                iconName: "close"
                onClicked: tile.screen._clearSlot(tile.slotIndex)
            }
        }
    }

    // --- loading ----------------------------------------------------------------------
    BusyIndicator {
        anchors.centerIn: parent
        visible: tile.slotState.loading
        running: visible
    }

    // --- top band: logo, name, speaker ----------------------------------------------------
    Rectangle {
        visible: tile.slotState.hasEntry
        width: parent.width
        height: 36
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.55)
        Row {
            anchors.fill: parent
            anchors.leftMargin: 10
            anchors.rightMargin: 4
            spacing: 8
            Image {
                anchors.verticalCenter: parent.verticalCenter
                width: 20
                height: 20
                source: tile.slotState.logo
                visible: tile.slotState.logo.length > 0 && status === Image.Ready
                fillMode: Image.PreserveAspectFit
                asynchronous: true
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 80
                textFormat: Text.PlainText
                text: tile.slotState.name
                color: Theme.text
                font.pixelSize: 14
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            CircleIconButton {
                objectName: "slotSpeaker" + tile.slotIndex
                anchors.verticalCenter: parent.verticalCenter
                padding: 4
                iconSize: 20
                iconName: tile.slotState.audible ? "volume_up" : "volume_off"
                iconColor: tile.slotState.audible ? Theme.amber : Theme.textMuted
                onClicked: tile.screen.speakerTapped(tile.slotIndex)
            }
        }
    }

    // --- controls of the active slot --------------------------------------------------
    Column {
        objectName: "slotSwitch" + tile.slotIndex
        visible: tile.showControls
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        CircleIconButton {
            objectName: "slotChannelUp" + tile.slotIndex
            iconName: "keyboard_arrow_up"
            onClicked: tile.screen._changeChannel(tile.slotIndex, -1)
        }
        CircleIconButton {
            objectName: "slotChannelDown" + tile.slotIndex
            iconName: "keyboard_arrow_down"
            onClicked: tile.screen._changeChannel(tile.slotIndex, 1)
        }
    }

    Rectangle {
        id: bottomBand
        objectName: "slotControls" + tile.slotIndex
        visible: tile.showControls
        anchors.bottom: parent.bottom
        width: parent.width
        height: bandColumn.implicitHeight + 12
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.6)
        Column {
            id: bandColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 6
            spacing: 2
            // Progress bar (films and episodes).
            Item {
                visible: tile.slotState.isOnDemand && tile.player !== null
                width: parent.width
                height: visible ? (tile.player && tile.player.duration >= 0.001 ? 28 : 6) : 0
                Row {
                    anchors.fill: parent
                    spacing: 8
                    visible: tile.player !== null && tile.player.duration >= 0.001
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: tile.screen._formatDuration(tile.player ? tile.player.position : 0)
                        color: Theme.text
                        font.pixelSize: 12
                    }
                    Slider {
                        id: progress
                        objectName: "slotProgress" + tile.slotIndex
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 120
                        from: 0
                        to: tile.player ? tile.player.duration * 1000 : 1
                        // Only a shown bar follows the picture (a live slot's never is).
                        value: tile.player && visible
                               ? PlayTime.onBar(Math.max(0, Math.min(tile.player.position * 1000, to)), to, availableWidth)
                               : 0
                        focusPolicy: Qt.NoFocus
                        onMoved: tile.screen.seekSlotTo(tile.slotIndex, progress.value)
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                        text: tile.screen._formatDuration(tile.player ? tile.player.duration : 0)
                        color: Theme.text
                        font.pixelSize: 12
                    }
                }
            }
            Row {
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 4
                CircleIconButton {
                    objectName: "slotBack10_" + tile.slotIndex
                    visible: tile.slotState.isOnDemand
                    iconName: "replay_10"
                    tooltip: App.t("ten_seconds_back")
                    onClicked: tile.screen._seekRelative(tile.slotIndex, -10)
                }
                CircleIconButton {
                    objectName: "slotPlayPause" + tile.slotIndex
                    visible: tile.slotState.isOnDemand
                    iconName: tile.slotState.playing ? "pause" : "play_arrow"
                    tooltip: tile.slotState.playing ? App.t("pause") : App.t("play")
                    onClicked: tile.screen._togglePlayPause(tile.slotIndex)
                }
                CircleIconButton {
                    objectName: "slotForward10_" + tile.slotIndex
                    visible: tile.slotState.isOnDemand
                    iconName: "forward_10"
                    tooltip: App.t("ten_seconds_forward")
                    onClicked: tile.screen._seekRelative(tile.slotIndex, 10)
                }
                CircleIconButton {
                    objectName: "slotFullscreen" + tile.slotIndex
                    iconName: "fullscreen"
                    tooltip: App.t("fullscreen")
                    onClicked: tile.screen._openFullscreen(tile.slotIndex)
                }
                CircleIconButton {
                    objectName: "slotChange" + tile.slotIndex
                    iconName: "swap_horiz"
                    tooltip: App.t("change")
                    onClicked: tile.screen._openChannelPicker(tile.slotIndex)
                }
                CircleIconButton {
                    objectName: "slotRemove" + tile.slotIndex
                    iconName: "delete"
                    tooltip: App.t("remove")
                    onClicked: tile.screen._clearSlot(tile.slotIndex)
                }
            }
        }
    }

    // The frame: amber and glowing on the active slot, faint on the others,
    // amber-white while the slot has the keyboard focus.
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "transparent"
        border.width: tile.slotState.active ? 2.5 : 1
        border.color: tile.slotState.active ? Theme.amber : Qt.rgba(1, 1, 1, 0.12)
        Rectangle {
            visible: tile.slotState.active
            anchors.fill: parent
            anchors.margins: -3
            radius: 14
            color: "transparent"
            border.width: 3
            border.color: Qt.rgba(1.0, 0.757, 0.027, 0.3)
        }
    }
    Rectangle {
        visible: tile.activeFocus
        anchors.fill: parent
        anchors.margins: 5
        radius: 10
        color: "transparent"
        border.width: 2
        border.color: "white"
        opacity: 0.7
    }
}
