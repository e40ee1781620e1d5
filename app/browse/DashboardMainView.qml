pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// The loaded dashboard: app bar, the three big tiles and the recently
// watched row.
Rectangle {
    id: mainView

    required property DashboardScreen screen

    objectName: "dashboardMain"
    color: Theme.background

    // Coming back from a screen it opened, the focus returns to the control that opened it.
    property Item lastUsed: null
    function focusFirst() {
        if (lastUsed && lastUsed.visible)
            lastUsed.forceActiveFocus()
        else
            liveTile.forceActiveFocus()
    }
    function use(control) { lastUsed = control }

    // Tile size: at most 210 high, a third of the width less the gaps, 110 to 220 wide.
    readonly property real tileWidth: Math.max(110, Math.min(220, (width - 96) / 3))
    readonly property real tileHeight: Math.min(210, Math.max(0, body.height - (historyBlock.visible ? historyBlock.implicitHeight + 32 : 0) - 24))

    RowLayout {
        id: appBar
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 24
        anchors.rightMargin: 16
        height: 72
        spacing: 12

        AppLogo { size: 36 }
        Label {
            text: "KORVALA"
            color: Theme.amber
            font.pixelSize: 22
            font.bold: true
            font.letterSpacing: 2
        }
        Item { Layout.fillWidth: true }
        // How old the catalogue shown is, and a quiet word when a refresh failed.
        Column {
            objectName: "catalogueAge"
            Layout.alignment: Qt.AlignVCenter
            Label {
                objectName: "catalogueAgeText"
                anchors.right: parent.right
                text: mainView.screen.refreshing ? App.t("catalogue_refreshing") : mainView.screen.updatedText
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 13
            }
            Label {
                objectName: "guideAgeText"
                anchors.right: parent.right
                visible: mainView.screen.guideUpdatedText !== ""
                text: App.t("guide_short") + ": " + mainView.screen.guideUpdatedText
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
            }
            Label {
                objectName: "refreshNotice"
                anchors.right: parent.right
                visible: mainView.screen.refreshFailed
                text: App.t("catalogue_refresh_failed")
                textFormat: Text.PlainText
                color: Theme.amber
                font.pixelSize: 12
            }
        }
        // The downloads of this run: a button until there is one, then their chip.
        TvAppBarIconButton {
            id: downloadsButton
            objectName: "downloadsButton"
            visible: App.downloads.count === 0
            activeFocusOnTab: true
            iconCode: 0xe2c4 // file_download
            tooltip: App.t("downloads_title")
            onClicked: { mainView.use(downloadsButton); mainView.screen.openDownloads() }
        }
        DownloadChip {
            id: downloadChip
            Layout.alignment: Qt.AlignVCenter
            onClicked: { mainView.use(downloadChip); mainView.screen.openDownloads() }
        }
        TvAppBarIconButton {
            id: refreshButton
            objectName: "refreshButton"
            activeFocusOnTab: true
            enabled: !mainView.screen.refreshing
            opacity: enabled ? 1 : 0.5
            iconCode: 0xe5d5 // refresh
            onClicked: { mainView.use(refreshButton); mainView.screen.refresh() }
        }
        TvAppBarIconButton {
            id: favouritesButton
            objectName: "favouritesButton"
            activeFocusOnTab: true
            iconCode: 0xe87d // favorite
            iconColor: "#FF4081"
            onClicked: { mainView.use(favouritesButton); mainView.screen.openFavourites() }
        }
        TvAppBarIconButton {
            id: guideGridButton
            objectName: "guideGridButton"
            activeFocusOnTab: true
            iconCode: 0xe616 // event_note
            tooltip: App.t("guide_grid_title")
            onClicked: { mainView.use(guideGridButton); mainView.screen.openGuideGrid() }
        }
        TvAppBarIconButton {
            id: multiViewButton
            objectName: "multiViewButton"
            activeFocusOnTab: true
            iconCode: 0xe9b0 // grid_view
            tooltip: App.t("multiview_title")
            onClicked: { mainView.use(multiViewButton); mainView.screen.openMultiView() }
        }
        TvAppBarIconButton {
            id: searchButton
            objectName: "searchButton"
            activeFocusOnTab: true
            iconCode: 0xe8b6 // search
            onClicked: { mainView.use(searchButton); mainView.screen.openSearch() }
        }
        TvAppBarIconButton {
            id: settingsButton
            objectName: "settingsButton"
            activeFocusOnTab: true
            iconCode: 0xe8b8 // settings
            onClicked: { mainView.use(settingsButton); mainView.screen.openSettings() }
        }
    }

    Item {
        id: body
        anchors.top: appBar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24

        Flickable {
            id: tileRow
            objectName: "tileRow"
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(8, (body.height - (historyBlock.visible ? historyBlock.implicitHeight + 32 : 0) - height) / 2)
            width: Math.min(parent.width, tiles.implicitWidth + 48)
            height: mainView.tileHeight + 24
            contentWidth: tiles.implicitWidth + 48
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            clip: contentWidth > width

            RowLayout {
                id: tiles
                x: 24
                y: 12
                spacing: 24
                BigTile {
                    id: liveTile
                    objectName: "liveTile"
                    title: mainView.screen.upperText("live_short")
                    subtitle: App.t("live_channels")
                    iconCode: 0xe639 // live_tv
                    accent: "#448AFF"
                    count: mainView.screen.liveTileCount
                    countText: count + " " + App.t("content_count")
                    Layout.preferredWidth: mainView.tileWidth
                    Layout.preferredHeight: mainView.tileHeight
                    onClicked: { mainView.use(liveTile); mainView.screen.openLive() }
                }
                BigTile {
                    id: movieTile
                    objectName: "movieTile"
                    title: mainView.screen.upperText("movie_short")
                    subtitle: App.t("movies")
                    iconCode: 0xe02c // movie
                    accent: "#009688"
                    count: mainView.screen.movieTileCount
                    countText: count + " " + App.t("content_count")
                    Layout.preferredWidth: mainView.tileWidth
                    Layout.preferredHeight: mainView.tileHeight
                    onClicked: { mainView.use(movieTile); mainView.screen.openMovies() }
                }
                BigTile {
                    id: seriesTile
                    objectName: "seriesTile"
                    title: mainView.screen.upperText("series_short")
                    subtitle: App.t("series")
                    iconCode: 0xe04a // video_library
                    accent: "#7C4DFF"
                    count: mainView.screen.seriesTileCount
                    countText: count + " " + App.t("content_count")
                    Layout.preferredWidth: mainView.tileWidth
                    Layout.preferredHeight: mainView.tileHeight
                    onClicked: { mainView.use(seriesTile); mainView.screen.openSeries() }
                }
            }
        }

        ColumnLayout {
            id: historyBlock
            objectName: "historyBlock"
            visible: mainView.screen.hasWatchHistory
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 32
            anchors.rightMargin: 32
            spacing: 10

            RowLayout {
                Layout.fillWidth: true
                Icon { code: 0xe889; size: 20; color: Theme.amber } // history
                Label {
                    text: App.t("recent_watched")
                    color: Theme.text
                    font.pixelSize: 17
                    font.bold: true
                }
                Item { Layout.fillWidth: true }
                AppButton {
                    objectName: "clearHistory"
                    activeFocusOnTab: true
                    flat: true
                    padding: 6
                    font.pixelSize: 13
                    text: App.t("clear")
                    onClicked: mainView.screen.clearHistory()
                }
            }
            ListView {
                id: historyRow
                objectName: "historyRow"
                Layout.fillWidth: true
                Layout.preferredHeight: 90
                orientation: ListView.Horizontal
                spacing: 10
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ListKeys.enabled: true
                model: mainView.screen.watchHistory
                delegate: WatchHistoryItem {
                    id: historyItem
                    required property int index
                    objectName: "historyItem" + index
                    onClicked: { mainView.use(historyItem); mainView.screen.openHistoryItem(index) }
                }
            }
        }
    }
}
