import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The right-hand panel of the browser: the chosen entry's picture area, name
// and category, in the live view its programme now and next, and its actions.
Rectangle {
    id: panel

    required property MainContentScreen screen

    color: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        // The picture area (16:9): the preview while a stream of the
        // selection is open, else the selection's poster, else a large icon.
        Rectangle {
            objectName: "previewArea"
            Layout.fillWidth: true
            Layout.preferredHeight: width * 9 / 16
            radius: 10
            color: "black"
            clip: true
            VideoView {
                objectName: "previewVideo"
                anchors.fill: parent
                player: panel.screen.previewPlayer
                visible: panel.screen.previewShown && !panel.screen.previewError
            }
            Image {
                objectName: "previewPoster"
                anchors.fill: parent
                anchors.margins: 6
                visible: !panel.screen.previewShown && !panel.screen.previewError && status === Image.Ready
                source: panel.screen.selectedPoster
                fillMode: Image.PreserveAspectFit
                asynchronous: true
                sourceSize.height: 400
            }
            Icon {
                objectName: "previewIcon"
                anchors.centerIn: parent
                visible: !panel.screen.previewShown && !panel.screen.previewError
                         && !(parent.children[1] as Image).visible
                name: panel.screen.isLive ? "live_tv" : "tv"
                size: Math.min(parent.height * 0.45, 96)
                color: Qt.rgba(1, 1, 1, 0.25)
            }
            BusyIndicator {
                anchors.centerIn: parent
                running: panel.screen.previewLoading
                visible: running
                palette.dark: Theme.amber
            }
            Icon {
                objectName: "previewErrorIcon"
                anchors.centerIn: parent
                visible: panel.screen.previewError
                name: "error_outline"
                size: Math.min(parent.height * 0.35, 56)
                color: Theme.error
            }
            PlayerControls {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                compact: true
                visible: !panel.screen.tvMode && panel.screen.previewShown && !panel.screen.previewError
                player: panel.screen.previewPlayer
                seekable: !panel.screen.isLive
            }
        }
        Text {
            objectName: "selectContentHint"
            Layout.fillWidth: true
            visible: !panel.screen.hasSelectedEntry
            text: App.t("select_content")
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
            font.pixelSize: 14
        }
        Item {
            Layout.fillHeight: true
            visible: !panel.screen.hasSelectedEntry
        }

        // What is known of the selection.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 10
            visible: panel.screen.hasSelectedEntry

            Text {
                objectName: "infoName"
                Layout.fillWidth: true
                text: panel.screen.selectedName
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 3
                elide: Text.ElideRight
                font.pixelSize: 18
                font.bold: true
                color: Theme.text
            }
            Text {
                objectName: "infoCategory"
                Layout.fillWidth: true
                text: panel.screen.selectedEntryCategory
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 13
                font.bold: true
                color: Theme.amber
            }
            RatingButtons {
                objectName: "infoRatings"
                screen: panel.screen
            }
            // The guide block of a live channel.
            ColumnLayout {
                objectName: "infoGuide"
                Layout.fillWidth: true
                visible: panel.screen.isLive
                spacing: 4
                RowLayout {
                    visible: panel.screen.selectedGuide.hasNow
                    spacing: 8
                    Rectangle {
                        implicitWidth: badgeText.implicitWidth + 10
                        implicitHeight: badgeText.implicitHeight + 4
                        radius: 3
                        color: "#E53935"
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: App.t("now_on")
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.bold: true
                            color: "white"
                        }
                    }
                    CatchupMark {
                        objectName: "infoCatchupMark"
                        visible: panel.screen.selectedHasCatchup
                        size: 14
                    }
                    Text {
                        objectName: "infoNow"
                        Layout.fillWidth: true
                        text: panel.screen.selectedGuide.title
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 14
                        color: Theme.text
                    }
                }
                Text {
                    visible: panel.screen.selectedGuide.hasNow
                    text: panel.screen.selectedGuide.timeRange
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Theme.textMuted
                }
                Rectangle {
                    visible: panel.screen.selectedGuide.hasNow
                    Layout.fillWidth: true
                    implicitHeight: 3
                    color: Qt.rgba(1, 1, 1, 0.1)
                    Rectangle {
                        width: parent.width * panel.screen.selectedGuide.progress
                        height: parent.height
                        color: Theme.amber
                    }
                }
                // The next programme, also before the first one and between two.
                RowLayout {
                    objectName: "infoNext"
                    visible: panel.screen.selectedGuide.nextTitle.length > 0
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle {
                        implicitWidth: nextBadge.implicitWidth + 10
                        implicitHeight: nextBadge.implicitHeight + 4
                        radius: 3
                        color: Qt.rgba(1, 1, 1, 0.18)
                        Text {
                            id: nextBadge
                            anchors.centerIn: parent
                            text: App.t("next_up")
                            font.pixelSize: 10
                            font.bold: true
                            color: Theme.text
                        }
                    }
                    Text {
                        objectName: "infoNextLine"
                        Layout.fillWidth: true
                        text: panel.screen.selectedGuide.nextStart + "  " + panel.screen.selectedGuide.nextTitle
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        font.pixelSize: 12
                        color: Theme.textMuted
                    }
                }
                Text {
                    visible: panel.screen.selectedGuide.loading
                    text: App.t("epg_loading")
                    font.pixelSize: 12
                    color: Theme.textMuted
                }
            }
            Item { Layout.fillHeight: true }
            // Downloads run on in the background: their progress, and the way to their list.
            DownloadChip {
                objectName: "browserDownloadChip"
                Layout.alignment: Qt.AlignRight
                onClicked: panel.screen.openDownloads()
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 10
                AppButton {
                    objectName: "fullScreenButton"
                    Layout.fillWidth: true
                    activeFocusOnTab: true
                    text: App.t("full_screen")
                    iconCode: Theme.icons["fullscreen"]
                    onClicked: panel.screen.openSelectedFullscreen()
                }
                // The running programme from its start, from the channel's archive.
                CircleIconButton {
                    objectName: "fromStartButton"
                    visible: panel.screen.selectedHasCatchup && panel.screen.selectedGuide.hasNow
                    activeFocusOnTab: true
                    iconCode: Theme.icons["history"]
                    tooltip: App.t("catchup_from_start")
                    onClicked: panel.screen.watchSelectedFromStart()
                }
                CircleIconButton {
                    objectName: "guideButton"
                    visible: panel.screen.canOpenGuide
                    activeFocusOnTab: true
                    iconCode: 0xe896 // list
                    tooltip: App.t("epg_guide")
                    onClicked: panel.screen.openSelectedGuide()
                }
                CircleIconButton {
                    objectName: "downloadButton"
                    visible: panel.screen.canDownload
                    activeFocusOnTab: true
                    iconCode: 0xe2c4 // file_download
                    tooltip: App.t("download_vod")
                    onClicked: panel.screen.downloadSelected()
                }
                CircleIconButton {
                    objectName: "favouriteButton"
                    activeFocusOnTab: true
                    iconCode: panel.screen.selectedIsFavourite ? 0xe87d : 0xe87e // favorite / favorite_border
                    iconColor: "#FF4081"
                    onClicked: panel.screen.toggleSelectedFavourite()
                }
            }
        }
    }
}
