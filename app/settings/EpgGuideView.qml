pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvala

// Today's programmes of one channel: the running one amber with its progress
// and the "now" badge, ended ones dimmed. "Choose guide channel" opens the
// chooser over the list: a search field and the guide's channels ("automatic"
// first); Enter chooses, Escape closes it.
Rectangle {
    id: view

    required property EpgGuideScreen screen

    objectName: "epgGuideView"
    color: Theme.background

    // The focus starts on the running programme (the list scrolls to it).
    onActiveFocusChanged: if (activeFocus) focusLater.restart()
    Component.onCompleted: focusLater.restart()
    Timer {
        id: focusLater
        interval: 0
        onTriggered: {
            if (view.screen.choosing) {
                channelSearch.forceActiveFocus()
                return
            }
            if (rows.count === 0) {
                bar.backButton.forceActiveFocus()
                return
            }
            if (rows.currentIndex < 0)
                rows.currentIndex = Math.max(0, view.screen.currentRow)
            rows.positionViewAtIndex(rows.currentIndex, ListView.Center)
            if (rows.currentItem)
                rows.currentItem.forceActiveFocus()
        }
    }

    AppBar {
        id: bar
        width: parent.width
        screen: view.screen
        backName: "guideBack"
        title: ""

        // The channel: its logo (a live-TV mark when it does not load) and name.
        Row {
            x: 64
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            Rectangle {
                visible: view.screen.hasLogo
                width: 48
                height: 32
                radius: 6
                color: Qt.rgba(1, 1, 1, 0.06)
                clip: true
                anchors.verticalCenter: parent.verticalCenter
                Image {
                    id: logoImage
                    objectName: "guideLogo"
                    anchors.fill: parent
                    source: view.screen.logo
                    sourceSize.width: 96
                    sourceSize.height: 64
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    visible: status === Image.Ready
                }
                Icon {
                    objectName: "guideLogoFallback"
                    anchors.centerIn: parent
                    name: "live_tv"
                    size: 22
                    color: Theme.textMuted
                    visible: logoImage.status !== Image.Ready
                }
            }
            Label {
                objectName: "guideChannelName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, view.width - 160)
                text: view.screen.channelName
                textFormat: Text.PlainText
                color: Theme.amber
                font.pixelSize: 20
                font.bold: true
                elide: Text.ElideRight
            }
        }
    }

    Connections {
        target: view.screen
        function onChoosingChanged() { focusLater.restart() }
        function onProgrammesChanged() { rows.currentIndex = -1 }
    }

    AppButton {
        id: chooseButton
        objectName: "guideChooseChannel"
        visible: view.screen.canChoose && !view.screen.choosing
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: bar.verticalCenter
        flat: true
        activeFocusOnTab: true
        text: App.t("epg_choose_channel")
        onClicked: view.screen.openChooser()
    }

    Label {
        objectName: "guideMatch"
        visible: text.length > 0 && !view.screen.choosing
        anchors.top: bar.bottom
        anchors.topMargin: 8
        anchors.right: parent.right
        anchors.rightMargin: 20
        text: view.screen.matchText
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 13
    }

    Label {
        objectName: "guideEmpty"
        anchors.centerIn: parent
        visible: view.screen.isEmpty && !view.screen.choosing
        text: App.t("no_epg_data")
        color: Theme.textMuted
        font.pixelSize: 16
    }

    Label {
        id: heading
        objectName: "guideHeading"
        visible: !view.screen.isEmpty && !view.screen.choosing
        anchors.top: bar.bottom
        anchors.topMargin: 8
        x: rows.x
        text: view.screen.dayText
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 17
        font.bold: true
    }
    // The days before, as far back as the channel's archive reaches ([ and ]).
    Row {
        objectName: "guideDays"
        visible: heading.visible && (view.screen.canGoBackADay || view.screen.canGoOnADay)
        anchors.verticalCenter: heading.verticalCenter
        x: rows.x + rows.width - width
        spacing: 8
        CircleIconButton {
            objectName: "guideDayBefore"
            activeFocusOnTab: true
            enabled: view.screen.canGoBackADay
            opacity: enabled ? 1 : 0.35
            iconCode: 0xe408 // navigate_before
            tooltip: App.t("guide_previous_day")
            onClicked: view.screen.previousDay()
        }
        CircleIconButton {
            objectName: "guideDayAfter"
            activeFocusOnTab: true
            enabled: view.screen.canGoOnADay
            opacity: enabled ? 1 : 0.35
            iconCode: 0xe409 // navigate_next
            tooltip: App.t("guide_next_day")
            onClicked: view.screen.nextDay()
        }
    }

    ListView {
        id: rows
        objectName: "guideRows"
        visible: !view.screen.isEmpty && !view.screen.choosing
        anchors.top: heading.bottom
        anchors.topMargin: 12
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 40, 900)
        spacing: 8
        clip: true
        currentIndex: -1
        boundsBehavior: Flickable.StopAtBounds
        ListKeys.enabled: true
        model: view.screen.programmes
        delegate: FocusScope {
            id: row
            required property int index
            required property string start
            required property string title
            required property string desc
            required property int look
            required property real progress
            required property bool archived
            readonly property bool current: look === GuideRowModel.Current
            readonly property bool past: look === GuideRowModel.Past

            objectName: "guideRow" + index
            width: rows.width
            height: rowContent.implicitHeight + 24
            activeFocusOnTab: true
            Keys.onReturnPressed: view.screen.activate(row.index)
            Keys.onEnterPressed: view.screen.activate(row.index)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Select) {
                    event.accepted = true
                    view.screen.activate(row.index)
                } else if (event.key === Qt.Key_BracketLeft || event.key === Qt.Key_BracketRight) {
                    event.accepted = true
                    const moved = event.key === Qt.Key_BracketLeft ? view.screen.previousDay() : view.screen.nextDay()
                    if (moved) {
                        rows.currentIndex = -1
                        focusLater.restart()
                    }
                }
            }
            TapHandler { onTapped: view.screen.activate(row.index) }

            Rectangle {
                anchors.fill: parent
                radius: 12
                color: row.current ? Qt.rgba(1.0, 0.757, 0.027, 0.12) : Theme.surface
                opacity: row.past ? 0.6 : 1
                border.width: row.activeFocus ? 2 : (row.current ? 1.5 : 0)
                border.color: row.activeFocus ? "white" : Theme.amber
            }
            RowLayout {
                id: rowContent
                x: 14
                y: 12
                width: row.width - 28
                spacing: 14
                Label {
                    objectName: row.objectName + "Start"
                    Layout.alignment: Qt.AlignTop
                    text: row.start
                    textFormat: Text.PlainText
                    font.pixelSize: 15
                    font.bold: row.current
                    color: row.current ? Theme.amber : row.past ? Qt.rgba(1, 1, 1, 0.35) : "#CBD5E1"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: row.objectName + "Title"
                        Layout.fillWidth: true
                        text: row.title
                        textFormat: Text.PlainText
                        font.pixelSize: 15
                        font.bold: row.current
                        color: row.past ? Qt.rgba(1, 1, 1, 0.4) : Theme.text
                        elide: Text.ElideRight
                    }
                    Rectangle {
                        visible: row.current
                        Layout.fillWidth: true
                        implicitHeight: 3
                        radius: 1.5
                        color: Qt.rgba(1.0, 0.757, 0.027, 0.25)
                        Rectangle {
                            width: parent.width * row.progress
                            height: parent.height
                            radius: 1.5
                            color: Theme.amber
                        }
                    }
                    Label {
                        objectName: row.objectName + "Desc"
                        visible: !row.current && row.desc.length > 0
                        Layout.fillWidth: true
                        text: row.desc
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: row.past ? Qt.rgba(1, 1, 1, 0.3) : Theme.textMuted
                        elide: Text.ElideRight
                        maximumLineCount: 1
                    }
                }
                // The archive plays it from its start.
                CatchupMark {
                    objectName: row.objectName + "Archive"
                    visible: row.archived
                    Layout.alignment: Qt.AlignVCenter
                }
                Rectangle {
                    objectName: row.objectName + "Now"
                    visible: row.current
                    Layout.alignment: Qt.AlignVCenter
                    implicitWidth: nowText.implicitWidth + 16
                    implicitHeight: nowText.implicitHeight + 6
                    radius: 6
                    color: Theme.error
                    Label {
                        id: nowText
                        anchors.centerIn: parent
                        text: App.t("now_on")
                        color: "white"
                        font.pixelSize: 11
                        font.bold: true
                    }
                }
            }
        }
    }

    // The chooser: over the day's list while open.
    Rectangle {
        id: chooser
        objectName: "guideChooser"
        visible: view.screen.choosing
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width - 40, 720)
        color: Theme.background

        Label {
            id: chooserTitle
            objectName: "guideChooserTitle"
            y: 8
            text: App.t("epg_choose_channel")
            color: Theme.text
            font.pixelSize: 17
            font.bold: true
        }
        TextField {
            id: channelSearch
            objectName: "guideChannelSearch"
            anchors.top: chooserTitle.bottom
            anchors.topMargin: 10
            width: parent.width
            height: 42
            activeFocusOnTab: true
            placeholderText: App.t("epg_match_search")
            placeholderTextColor: Theme.textMuted
            color: Theme.text
            text: view.screen.channelFilter
            onTextEdited: view.screen.channelFilter = channelSearch.text
            background: Rectangle {
                radius: 10
                color: Theme.surface
                border.width: channelSearch.activeFocus ? 2 : 1
                border.color: channelSearch.activeFocus ? Theme.amber : Theme.surfaceHigh
            }
        }
        ListView {
            id: channels
            objectName: "guideChannels"
            anchors.top: channelSearch.bottom
            anchors.topMargin: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 12
            width: parent.width
            spacing: 4
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ListKeys.enabled: true
            model: view.screen.guideChannels
            ScrollBar.vertical: ScrollBar {}
            delegate: ItemDelegate {
                id: channelRow
                required property int index
                required property string name
                required property string channelId
                required property bool chosen
                objectName: "guideChannel" + index
                width: ListView.view.width
                height: 44
                focusPolicy: Qt.StrongFocus
                activeFocusOnTab: true
                contentItem: Item {}
                onClicked: view.screen.choose(channelRow.index)
                Keys.onReturnPressed: view.screen.choose(channelRow.index)
                Keys.onEnterPressed: view.screen.choose(channelRow.index)
                background: Rectangle {
                    radius: 10
                    color: channelRow.activeFocus ? Theme.focusFill : Theme.surface
                    border.width: channelRow.activeFocus ? 2 : 0
                    border.color: Theme.amber
                }
                Row {
                    anchors.fill: parent
                    anchors.leftMargin: 14
                    spacing: 10
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: channelRow.chosen ? "radio_button_checked" : "radio_button_unchecked"
                        size: 20
                        color: channelRow.chosen ? Theme.amber : Theme.textMuted
                    }
                    Text {
                        objectName: channelRow.objectName + "Name"
                        anchors.verticalCenter: parent.verticalCenter
                        width: channelRow.width * 0.6
                        textFormat: Text.PlainText
                        text: channelRow.name
                        color: channelRow.activeFocus ? Theme.amber : Theme.text
                        font.pixelSize: 15
                        font.bold: channelRow.index === 0
                        elide: Text.ElideRight
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: channelRow.width * 0.3
                        textFormat: Text.PlainText
                        text: channelRow.channelId
                        color: Theme.textMuted
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }
}
