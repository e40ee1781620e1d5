pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Korvala

// The channel picker: slides in from the right edge over the multi-view, with
// the type chips, the search field, the categories as tabs and the entries of
// the chosen tab. Escape or a tap outside closes it without a choice.
Popup {
    id: panel

    required property ChannelPickerPanel state
    property Item returnFocusTo: null

    readonly property real windowWidth: parent ? parent.width : 1280

    objectName: "channelPicker"
    parent: Overlay.overlay
    modal: true
    dim: true
    focus: true
    padding: 0
    width: panel.state.panelWidth(windowWidth)
    height: parent ? parent.height : 720
    x: windowWidth - width
    y: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: panel.state.dismiss()
    onOpened: searchField.forceActiveFocus()

    enter: Transition {
        NumberAnimation { property: "x"; from: panel.windowWidth; to: panel.windowWidth - panel.width; duration: 220; easing.type: Easing.OutCubic }
    }
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, 0.5)
        Accessible.name: App.t("channel_picker")
    }
    background: Rectangle {
        color: Theme.surface
        Rectangle {
            // The shadow on its left.
            anchors.right: parent.left
            width: 16
            height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: "transparent" }
                GradientStop { position: 1; color: Qt.rgba(0, 0, 0, 0.45) }
            }
        }
    }

    Connections {
        target: panel.state
        function onTabChanged() {
            tabBar.currentIndex = panel.state.currentTab
            entryList.currentIndex = 0
            entryList.positionViewAtBeginning()
        }
    }

    Item {
        anchors.fill: parent

        // Header.
        Item {
            id: header
            width: parent.width
            height: 56
            Text {
                objectName: "pickerHeader"
                anchors.left: parent.left
                anchors.leftMargin: 16
                anchors.right: closeButton.left
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
                text: panel.state.headerText
                color: Theme.amber
                font.pixelSize: 17
                font.bold: true
                elide: Text.ElideRight
            }
            CircleIconButton {
                id: closeButton
                objectName: "pickerClose"
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                onClicked: panel.state.dismiss()
            }
        }

        // Type chips.
        Row {
            id: chips
            anchors.top: header.bottom
            anchors.left: parent.left
            anchors.leftMargin: 12
            spacing: 8
            Repeater {
                model: [["Live", "live_short"], ["Movie", "movie_short"], ["Series", "series_short"]]
                delegate: AbstractButton {
                    id: chip
                    required property var modelData
                    readonly property string typeValue: modelData[0]
                    readonly property bool selected: panel.state.pickerType === typeValue
                    objectName: "pickerType" + typeValue
                    focusPolicy: Qt.StrongFocus
                    implicitHeight: 36
                    implicitWidth: chipText.implicitWidth + 28
                    onClicked: panel.state.pickerType = chip.typeValue
                    background: Rectangle {
                        radius: 18
                        color: chip.selected ? Theme.amber : Theme.surfaceHigh
                        border.width: chip.activeFocus ? 2 : 0
                        border.color: "white"
                    }
                    Text {
                        id: chipText
                        anchors.centerIn: parent
                        textFormat: Text.PlainText
                        text: App.t(chip.modelData[1])
                        color: chip.selected ? "black" : Theme.text
                        font.pixelSize: 14
                        font.bold: chip.selected
                    }
                }
            }
        }

        // Search field: Arrow Down leaves it for the first item below.
        TextField {
            id: searchField
            objectName: "pickerSearch"
            anchors.top: chips.bottom
            anchors.topMargin: 10
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.margins: 12
            height: 42
            activeFocusOnTab: true
            placeholderText: App.t("search_channel_hint")
            placeholderTextColor: Theme.textMuted
            color: Theme.text
            leftPadding: 36
            onTextEdited: panel.state.pickerQuery = searchField.text
            Keys.onDownPressed: (event) => {
                event.accepted = true
                if (!panel.state.isEmpty) {
                    entryList.currentIndex = 0
                    const first = entryList.itemAtIndex(0)
                    if (first)
                        first.forceActiveFocus()
                }
            }
            background: Rectangle {
                radius: 10
                color: Theme.background
                border.width: searchField.activeFocus ? 2 : 1
                border.color: searchField.activeFocus ? Theme.amber : Theme.surfaceHigh
            }
            Icon {
                x: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "search"
                size: 20
                color: Theme.textMuted
            }
        }

        Text {
            objectName: "pickerEmpty"
            visible: panel.state.isEmpty
            anchors.centerIn: parent
            text: App.t("no_channel_found")
            color: Theme.textMuted
            font.pixelSize: 15
        }

        // Tabs.
        ListView {
            id: tabBar
            objectName: "pickerTabs"
            visible: !panel.state.isEmpty
            anchors.top: searchField.bottom
            anchors.topMargin: 8
            anchors.left: parent.left
            anchors.right: parent.right
            height: 40
            orientation: ListView.Horizontal
            clip: true
            model: panel.state.tabs
            currentIndex: panel.state.currentTab
            boundsBehavior: Flickable.StopAtBounds
            delegate: AbstractButton {
                id: tab
                required property int index
                required property string name
                readonly property bool selected: index === panel.state.currentTab
                objectName: "pickerTab" + index
                focusPolicy: Qt.StrongFocus
                height: 40
                implicitWidth: tabText.implicitWidth + 24
                onClicked: panel.state.currentTab = tab.index
                Text {
                    id: tabText
                    anchors.centerIn: parent
                    textFormat: Text.PlainText
                    text: tab.name
                    color: tab.selected ? Theme.amber : Theme.textMuted
                    font.pixelSize: 14
                    font.bold: tab.selected
                }
                Rectangle {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 3
                    color: Theme.amber
                    visible: tab.selected
                }
                Rectangle {
                    anchors.fill: parent
                    color: "transparent"
                    border.width: tab.activeFocus ? 2 : 0
                    border.color: "white"
                    radius: 6
                }
            }
        }

        // The entries of the chosen tab.
        ListView {
            id: entryList
            objectName: "pickerEntries"
            visible: !panel.state.isEmpty
            anchors.top: tabBar.bottom
            anchors.topMargin: 6
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 8
            clip: true
            spacing: 6
            model: panel.state.entries
            boundsBehavior: Flickable.StopAtBounds
            ListKeys.enabled: true
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: row
                required property int index
                required property string name
                required property string logo
                objectName: "pickerEntry" + index
                width: ListView.view.width
                height: 52
                focusPolicy: Qt.StrongFocus
                contentItem: Item {}
                onClicked: panel.state.choose(row.index)
                Keys.onReturnPressed: panel.state.choose(row.index)
                Keys.onEnterPressed: panel.state.choose(row.index)
                background: Rectangle {
                    radius: 10
                    color: row.activeFocus ? Theme.focusFill : Theme.background
                    border.width: row.activeFocus ? 2 : 0
                    border.color: Theme.amber
                }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 10
                    spacing: 10
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 32
                        height: 32
                        Image {
                            id: logoImage
                            anchors.fill: parent
                            source: row.logo
                            fillMode: Image.PreserveAspectFit
                            asynchronous: true
                            visible: status === Image.Ready
                        }
                        Icon {
                            anchors.centerIn: parent
                            visible: logoImage.status !== Image.Ready
                            name: "tv"
                            size: 24
                            color: Theme.textMuted
                        }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: row.width - 64
                        textFormat: Text.PlainText
                        text: row.name
                        color: row.activeFocus ? Theme.amber : Theme.text
                        font.pixelSize: 14
                        font.bold: row.activeFocus
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
            }
        }
    }
}
