pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The overlay layer over the picture: back, title row with the clock,
// badges and the sleep, favourite, subtitle, speed and download buttons,
// the zap buttons, and for live channels the guide box and the neighbours.
Item {
    id: overlay

    required property FullscreenPlayerScreen screen
    readonly property alias sleepButton: sleepButton
    readonly property alias backButton: backButton

    // Where a menu's button is, in window coordinates.
    function anchorRect(which: int): rect {
        const button = which === FullscreenPlayerScreen.Sleep ? sleepButton
                     : which === FullscreenPlayerScreen.Subtitle ? subtitleButton
                     : which === FullscreenPlayerScreen.Audio ? audioButton : speedButton
        const p = button.mapToItem(null, 0, 0)
        return Qt.rect(p.x, p.y, button.width, button.height)
    }

    PlayerOverlayButton {
        id: backButton
        objectName: "backButton"
        x: 16
        y: 16
        iconName: "arrow_back"
        onClicked: overlay.screen.goBack()
    }

    Row {
        objectName: "titleRow"
        x: 72
        y: 20
        width: overlay.width - 72 - 320
        spacing: 10
        Image {
            width: 28
            height: 28
            anchors.verticalCenter: parent.verticalCenter
            source: overlay.screen.logo
            visible: overlay.screen.logo.length > 0 && status === Image.Ready
            fillMode: Image.PreserveAspectFit
            asynchronous: true
        }
        Rectangle {
            objectName: "playerChannelNumber"
            anchors.verticalCenter: parent.verticalCenter
            visible: overlay.screen.channelNumber > 0
            width: numberText.implicitWidth + 12
            height: 24
            radius: 6
            color: Theme.amber
            Text {
                id: numberText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: overlay.screen.channelNumber
                color: "black"
                font.pixelSize: 14
                font.bold: true
            }
        }
        Text {
            objectName: "playerTitle"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            width: Math.min(implicitWidth, parent.width - 120)
            text: overlay.screen.title
            color: "white"
            font.pixelSize: 18
            font.bold: true
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.8)
        }
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: clock.implicitWidth + 14
            height: 24
            radius: 6
            color: Qt.rgba(0, 0, 0, 0.6)
            ClockText {
                id: clock
                objectName: "playerClock"
                anchors.centerIn: parent
            }
        }
    }

    // A programme of the archive: the channel and the programme's times.
    Text {
        objectName: "catchupLine"
        x: 72
        y: 52
        visible: overlay.screen.isCatchup
        width: overlay.width - 72 - 320
        textFormat: Text.PlainText
        text: overlay.screen.catchupLine
        color: Theme.amber
        font.pixelSize: 14
        elide: Text.ElideRight
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.8)
    }

    Row {
        objectName: "topRightButtons"
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        spacing: 8
        Rectangle {
            objectName: "resolutionBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: overlay.screen.resolutionLabel.length > 0
            width: resolutionText.implicitWidth + 12
            height: 22
            radius: 5
            color: Qt.rgba(0, 0, 0, 0.6)
            Text {
                id: resolutionText
                anchors.centerIn: parent
                textFormat: Text.PlainText
                text: overlay.screen.resolutionLabel
                color: Theme.amber
                font.pixelSize: 12
                font.bold: true
            }
        }
        AbstractButton {
            id: sleepBadge
            objectName: "sleepBadge"
            anchors.verticalCenter: parent.verticalCenter
            visible: overlay.screen.sleepMinutesLeft > 0
            focusPolicy: Qt.NoFocus
            onClicked: overlay.screen._showSleepMenu()
            contentItem: Row {
                spacing: 4
                Icon { name: "bedtime"; size: 16; color: "#81D4FA" }
                Text {
                    textFormat: Text.PlainText
                    text: overlay.screen.sleepMinutesLeft + App.t("sleep_min_short")
                    color: "#81D4FA"
                    font.pixelSize: 13
                    font.bold: true
                }
            }
            background: Rectangle { radius: 6; color: Qt.rgba(0, 0, 0, 0.6) }
            padding: 5
        }
        // Back to the channel, live (Home).
        PlayerOverlayButton {
            objectName: "liveButton"
            upTarget: backButton
            visible: overlay.screen.isCatchup
            iconName: "live_tv"
            iconColor: Theme.error
            tooltip: App.t("catchup_live")
            onClicked: overlay.screen.goLive()
        }
        PlayerOverlayButton {
            id: sleepButton
            objectName: "sleepButton"
            upTarget: backButton
            iconName: overlay.screen.sleepMinutesLeft > 0 ? "bedtime" : "dark_mode"
            iconColor: overlay.screen.sleepMinutesLeft > 0 ? "#81D4FA" : Theme.textMuted
            onClicked: overlay.screen._showSleepMenu()
        }
        PlayerOverlayButton {
            objectName: "guideGridButton"
            upTarget: backButton
            visible: overlay.screen.isLive
            iconName: "event_note"
            tooltip: App.t("guide_grid_title")
            onClicked: overlay.screen.openGuideGrid()
        }
        PlayerOverlayButton {
            objectName: "favoriteButton"
            upTarget: backButton
            iconName: overlay.screen.isFavorite ? "favorite" : "favorite_border"
            iconColor: overlay.screen.isFavorite ? "#F06292" : Theme.textMuted
            onClicked: overlay.screen._toggleFavorite()
        }
        PlayerOverlayButton {
            id: subtitleButton
            objectName: "subtitleButton"
            upTarget: backButton
            visible: !overlay.screen.isLive
            iconName: overlay.screen.hasSubtitle ? "subtitles" : "closed_caption"
            iconColor: overlay.screen.hasSubtitle ? Theme.amber : Theme.textMuted
            onClicked: overlay.screen._showSubtitleMenu()
        }
        PlayerOverlayButton {
            id: audioButton
            objectName: "audioButton"
            upTarget: backButton
            visible: overlay.screen.hasAudioChoice
            iconName: "audiotrack"
            iconColor: Theme.textMuted
            tooltip: App.t("audio_track")
            onClicked: overlay.screen._showAudioMenu()
        }
        PlayerOverlayButton {
            objectName: "pictureButton"
            upTarget: backButton
            iconName: overlay.screen.pictureMode === FullscreenPlayerScreen.Fill ? "crop"
                      : overlay.screen.pictureMode === FullscreenPlayerScreen.Stretch ? "aspect_ratio" : "crop_free"
            iconColor: overlay.screen.pictureMode === FullscreenPlayerScreen.Fit ? Theme.textMuted : Theme.amber
            tooltip: App.t("picture_mode")
            onClicked: overlay.screen.cyclePictureMode()
        }
        PlayerOverlayButton {
            id: speedButton
            objectName: "speedButton"
            upTarget: backButton
            visible: !overlay.screen.isLive
            iconName: "speed"
            iconColor: overlay.screen.playbackSpeed !== 1 ? Theme.amber : Theme.textMuted
            onClicked: overlay.screen._showSpeedMenu()
        }
        PlayerOverlayButton {
            objectName: "downloadButton"
            upTarget: backButton
            visible: !overlay.screen.isLive && !overlay.screen.isCatchup
            iconName: "file_download"
            iconColor: Theme.amber
            onClicked: overlay.screen._downloadVodToDisk()
        }
    }

    Column {
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 12
        PlayerOverlayButton {
            id: zapUpButton
            objectName: "zapUpButton"
            upTarget: backButton
            iconName: "keyboard_arrow_up"
            onClicked: overlay.screen._zap(-1)
        }
        PlayerOverlayButton {
            objectName: "zapDownButton"
            upTarget: zapUpButton
            iconName: "keyboard_arrow_down"
            onClicked: overlay.screen._zap(1)
        }
    }

    // The guide box, 72 above the bottom, and the neighbour bar under it.
    Rectangle {
        objectName: "guideBox"
        visible: overlay.screen.isLive && overlay.screen.guideVisible
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 72 + (App.isTvMode ? 48 : 4) + 8
        width: Math.min(overlay.width - 16 - 80, 640)
        height: guideColumn.implicitHeight + 20
        radius: 12
        color: Qt.rgba(0.06, 0.09, 0.16, 0.85)
        Column {
            id: guideColumn
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 6
            Row {
                visible: overlay.screen.guideNowTitle.length > 0
                spacing: 8
                width: parent.width
                Rectangle {
                    width: nowBadge.implicitWidth + 10
                    height: 18
                    radius: 4
                    color: Theme.error
                    Text { id: nowBadge; anchors.centerIn: parent; text: App.t("now_on"); color: "white"; font.pixelSize: 11; font.bold: true }
                }
                Text {
                    objectName: "guideNowTitle"
                    width: parent.width - 200
                    textFormat: Text.PlainText
                    text: overlay.screen.guideNowTitle
                    color: "white"
                    font.bold: true
                    font.pixelSize: 14
                    elide: Text.ElideRight
                }
                Text { textFormat: Text.PlainText; text: overlay.screen.guideNowRange; color: Theme.textMuted; font.pixelSize: 12 }
            }
            Rectangle {
                visible: overlay.screen.guideNowTitle.length > 0
                width: parent.width
                height: 3
                color: Qt.rgba(1, 1, 1, 0.15)
                Rectangle {
                    width: parent.width * Math.max(0, Math.min(1, overlay.screen.guideNowProgress))
                    height: parent.height
                    color: Theme.amber
                }
            }
            Row {
                visible: overlay.screen.guideNextTitle.length > 0
                spacing: 8
                width: parent.width
                Rectangle {
                    width: nextBadge.implicitWidth + 10
                    height: 18
                    radius: 4
                    color: Theme.surfaceHigh
                    Text { id: nextBadge; anchors.centerIn: parent; text: App.t("next_up"); color: "white"; font.pixelSize: 11 }
                }
                Text {
                    objectName: "guideNextTitle"
                    width: parent.width - 200
                    textFormat: Text.PlainText
                    text: overlay.screen.guideNextTitle
                    color: Theme.text
                    font.pixelSize: 13
                    elide: Text.ElideRight
                }
                Text { textFormat: Text.PlainText; text: overlay.screen.guideNextStart; color: Theme.textMuted; font.pixelSize: 12 }
            }
        }
    }

    Row {
        objectName: "neighbourBar"
        visible: overlay.screen.isLive
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.rightMargin: 80
        anchors.bottom: parent.bottom
        anchors.bottomMargin: App.isTvMode ? 48 : 4
        height: 64
        spacing: 6
        Repeater {
            model: overlay.screen.neighbourModel
            delegate: AbstractButton {
                id: tile
                required property int index
                required property string name
                required property string logo
                required property int entryIndex
                required property bool after
                objectName: "neighbour" + index
                Keys.onUpPressed: overlay.backButton.forceActiveFocus()
                width: (overlay.width - 80 - 6 * 3) / 4
                height: 64
                focusPolicy: Qt.StrongFocus
                onClicked: overlay.screen._zapTo(entryIndex)
                background: Rectangle {
                    radius: 8
                    color: tile.activeFocus ? Theme.focusFill : Qt.rgba(0, 0, 0, 0.6)
                    border.width: tile.activeFocus ? 2 : 1
                    border.color: tile.activeFocus || tile.after ? Theme.amber : Qt.rgba(1, 1, 1, 0.25)
                }
                // Content as a plain child: a control's contentItem holds no ids.
                Column {
                    anchors.fill: parent
                    anchors.topMargin: 6
                    spacing: 2
                    Item {
                        width: parent.width
                        height: 28
                        Image {
                            id: tileLogo
                            anchors.centerIn: parent
                            width: 28
                            height: 28
                            source: tile.logo
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                        }
                        Icon {
                            anchors.centerIn: parent
                            visible: tileLogo.status !== Image.Ready
                            name: "tv"
                            size: 22
                            color: Theme.textMuted
                        }
                    }
                    Text {
                        width: parent.width
                        horizontalAlignment: Text.AlignHCenter
                        textFormat: Text.PlainText
                        text: tile.name
                        color: "white"
                        font.pixelSize: 11
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
