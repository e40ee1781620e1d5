pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The settings hub: four tiles and the version line. The screen decides the
// compact form from the height it is given.
Rectangle {
    id: view

    required property SettingsScreen screen
    readonly property bool compact: view.screen.compact

    objectName: "settingsView"
    color: Theme.background

    Binding {
        target: view.screen
        property: "availableHeight"
        value: view.height
    }

    // The navigator gives the focus to the view when it comes back on top:
    // it goes on to the tile last used.
    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            tiles.currentIndex = Math.max(0, tiles.currentIndex)
            if (tiles.currentItem)
                tiles.currentItem.forceActiveFocus()
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "settingsBack"
        title: App.t("settings")
        compact: view.compact
    }

    // The tiles, then the version line right under them (or at the bottom
    // when the tiles fill the height).
    ListView {
        id: tiles
        objectName: "settingTiles"
        anchors.top: bar.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: view.compact ? 4 : 12
        width: Math.min(parent.width - (view.compact ? 24 : 40), 720)
        height: Math.min(contentHeight, view.height - bar.height - anchors.topMargin - versionBox.height)
        spacing: view.compact ? 8 : 12
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        model: view.screen.tiles
        delegate: SettingTile {
            required property int index
            objectName: "settingTile" + index
            width: tiles.width
            compact: view.compact
            onClicked: view.screen.openTile(index)
        }
    }
    Item {
        id: versionBox
        anchors.top: tiles.bottom
        width: parent.width
        height: view.compact ? 36 : 56
        Label {
            objectName: "versionLine"
            anchors.centerIn: parent
            text: view.screen.versionText
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.3)
            font.pixelSize: 11
        }
    }
}
