pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The opened title's entries: a header with a way back, the season chips of a
// series and the episode rows of the chosen season.
Item {
    id: episodeView

    required property MainContentScreen screen

    // Puts the focus on the first season chip, else the first episode.
    function focusFirst() {
        if (seasonRow.count > 0) {
            seasonRow.forceLayout()
            seasonRow.currentIndex = Math.max(0, seasonRow.currentIndex)
            seasonRow.positionViewAtIndex(seasonRow.currentIndex, ListView.Contain)
            if (seasonRow.currentItem)
                seasonRow.currentItem.forceActiveFocus()
        } else {
            episodeList.focusCurrent()
        }
    }

    Row {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 12
        height: 72
        spacing: 12
        CircleIconButton {
            objectName: "episodesBack"
            activeFocusOnTab: true
            iconName: "arrow_back"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: episodeView.screen.closeEpisodes()
        }
        Image {
            width: 45
            height: 65
            anchors.verticalCenter: parent.verticalCenter
            source: episodeView.screen.openedLogo
            sourceSize.width: 90
            sourceSize.height: 130
            fillMode: Image.PreserveAspectCrop
            asynchronous: true
            visible: episodeView.screen.openedLogo.length > 0 && status === Image.Ready
        }
        Column {
            anchors.verticalCenter: parent.verticalCenter
            width: header.width - x - (episodeRatings.visible ? episodeRatings.width + header.spacing : 0)
            spacing: 4
            Text {
                objectName: "openedTitle"
                width: parent.width
                text: episodeView.screen.openedTitle
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: 17
                font.bold: true
                color: Theme.text
            }
            Text {
                text: episodeView.screen.openedCountText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Theme.textMuted
            }
        }
        RatingButtons {
            id: episodeRatings
            objectName: "episodeRatings"
            anchors.verticalCenter: parent.verticalCenter
            screen: episodeView.screen
        }
    }

    ListView {
        id: seasonRow
        objectName: "seasonChips"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        height: count > 0 ? 44 : 0
        visible: count > 0
        orientation: ListView.Horizontal
        spacing: 8
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        model: episodeView.screen.seasons
        delegate: TabChip {
            id: chip
            required property int index
            required property string season
            required label
            required selected
            objectName: "seasonChip" + season
            activeFocusOnTab: true
            onClicked: episodeView.screen.selectSeason(season)
            onActiveFocusChanged: if (activeFocus) episodeView.screen.focusSeason(season)
        }
    }

    ListView {
        id: episodeList
        objectName: "episodeList"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: seasonRow.bottom
        anchors.bottom: parent.bottom
        anchors.margins: 12
        spacing: 6
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        model: episodeView.screen.episodes

        function focusCurrent() {
            if (count === 0)
                return
            forceLayout()
            currentIndex = Math.max(0, currentIndex)
            positionViewAtIndex(currentIndex, ListView.Contain)
            if (currentItem)
                currentItem.forceActiveFocus()
        }

        delegate: AbstractButton {
            id: row
            required property int index
            required property string label
            required property bool selected
            required property real progress
            required property bool watched
            objectName: "episode" + index
            width: ListView.view.width
            implicitHeight: 56
            activeFocusOnTab: true
            focusPolicy: Qt.StrongFocus
            padding: 10

            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Select) {
                    event.accepted = true
                    episodeView.screen.enterEpisode(row.index)
                }
            }
            onClicked: episodeView.screen.activateEpisode(row.index)
            onActiveFocusChanged: if (activeFocus) episodeView.screen.focusEpisode(row.index)

            background: Rectangle {
                radius: 8
                color: row.selected ? Qt.rgba(1.0, 0.757, 0.027, 0.10) : Theme.surface
                border.width: row.activeFocus ? 3 : row.selected ? 1.5 : 0
                border.color: Theme.amber
                Behavior on border.width { NumberAnimation { duration: 150 } }
            }
            Item {
                x: row.leftPadding
                y: row.topPadding
                width: row.availableWidth
                height: row.availableHeight
                Icon {
                    id: playIcon
                    anchors.left: parent.left
                    anchors.verticalCenter: parent.verticalCenter
                    code: row.selected ? 0xe034 : 0xe037 // pause / play_arrow
                    size: 24
                    color: row.selected ? Theme.amber : Theme.text
                }
                Text {
                    anchors.left: playIcon.right
                    anchors.leftMargin: 10
                    anchors.right: fullButton.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.label
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 13
                    color: row.selected ? Theme.amber : Theme.text
                }
                CircleIconButton {
                    id: fullButton
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    focusPolicy: Qt.NoFocus
                    iconCode: 0xe5d0 // fullscreen
                    iconSize: 20
                    padding: 4
                    onClicked: episodeView.screen.enterEpisode(row.index)
                }
            }
            WatchMarks {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                anchors.topMargin: -2
                anchors.bottomMargin: 2
                progress: row.progress
                watched: row.watched
                checkCentred: true
                checkInset: 44
            }
        }
    }
}
